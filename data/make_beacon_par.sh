#!/usr/bin/env bash
# Writes the distribution default BEACON.PAR (CR LF lines, no end-of-file
# byte): the international beacon schedule in slot order, callsigns filled to
# 6 characters and locations to 14. Usage: data/make_beacon_par.sh > data/BEACON.PAR
set -euo pipefail

beacons=(
    "4U1UN|New York" "VE8AT|Canada" "W6WX|California" "KH6RS|Hawaii"
    "ZL6B|New Zealand" "VK6RBP|Australia" "JA2IGY|Japan" "RR9O|Russia"
    "VR2B|Hong Kong" "4S7B|Sri Lanka" "ZS6DN|South Africa" "5Z4B|Kenya"
    "4X6TU|Israel" "OH2B|Finland" "CS3B|Madeira" "LU4AA|Argentina"
    "OA4B|Peru" "YV5B|Venezuela"
)
frequencies=(14100000 18110000 21150000 24930000 28200000)
# serial port 3 = simulation (a first run needs no radio), antenna 1, filter
# 200 Hz, output 5 = screen and file, clock 4 = no clock step (the system
# clock, kept by NTP, is trusted; the dialog marks none of its three items and
# keeps the 4, where a 0 would become DCF77), then the five spare settings.
settings=(3 1 200 5 4 0 0 0 0 0)

for b in "${beacons[@]}"; do
    printf '"%-6s","%-14s"\r\n' "${b%%|*}" "${b#*|}"
done
for f in "${frequencies[@]}"; do
    printf '"%s"\r\n' "$f"
done
for s in "${settings[@]}"; do
    printf '"%s"\r\n' "$s"
done
