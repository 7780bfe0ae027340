# Writes INPUT as a C++ raw string constant into OUTPUT.
file(READ ${INPUT} text)
file(WRITE ${OUTPUT} "// Generated from ${INPUT}; do not edit.\n"
    "#include <string_view>\n"
    "namespace beacons::geo {\n"
    "extern const std::string_view beaconPositionsText;\n"
    "const std::string_view beaconPositionsText = R\"positions(${text})positions\";\n"
    "}\n")
