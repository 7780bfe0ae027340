#!/usr/bin/env bash
# Builds the Debian package from a build tree, installs it on this machine
# and checks the first start on a fresh account: RIGSET copies the default
# parameter file through its own recovery path and shows its menu; a plain
# pass through the dialogs (Enter on every settings group) saves the file
# unchanged, its clock method included; "start of scan" runs a simulated
# scan. Removes the package and the account afterwards.
# Usage: scripts/package-check.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$1
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

(cd "$tree" && cpack -G DEB -B package >/dev/null)
deb=$(ls "$PWD/$tree"/package/beacons_*.deb)
echo "package: $deb"
dpkg-deb --info "$deb" | grep -E '^ (Package|Version|Depends):'

user=beacons-first-start
checker_dir=$(mktemp -d)
cleanup() {
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq beacons >/dev/null 2>&1 || true
    if id "$user" >/dev/null 2>&1; then $sudo userdel -r "$user" >/dev/null 2>&1 || true; fi
    rm -rf "$checker_dir"
}
trap cleanup EXIT

$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall "$deb" >/dev/null
if id "$user" >/dev/null 2>&1; then $sudo userdel -r "$user" >/dev/null 2>&1 || true; fi
$sudo useradd --create-home --shell /bin/bash "$user"
# The checker must be readable by the new account wherever this tree lives.
chmod 755 "$checker_dir"
install -m 755 "$tree/tests/first_start_check" "$checker_dir/"
$sudo runuser -u "$user" -- env -i HOME="/home/$user" PATH=/usr/bin:/bin LANG=C.UTF-8 TERM=xterm \
    "$checker_dir/first_start_check" first-start /usr/bin/rigset /usr/share/beacons
