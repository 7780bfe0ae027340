/*
 * Decodes a 4 or 6 character locator into the centre of its area, checking the length before it
 * indexes any character.
 */
#include "geo/locator.h"

#include <cctype>
#include <string>

namespace beacons::geo {

namespace {

// Gives 0 for 'A' up to `last`, in either case, and -1 for anything else.
int letterIndex(char c, char last) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper >= 'A' && upper <= last ? upper - 'A' : -1;
}

int digitIndex(char c) {
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

Status badLocator(std::string_view locator) {
    std::string shown;
    // Caps the echoed input at 16 characters and masks unprintable ones, so it cannot upset the
    // terminal.
    for (char c : locator.substr(0, 16)) {
        shown += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    }
    return Status::failure("bad locator \"" + shown +
                           "\": a Maidenhead locator has 4 or 6 characters, like JN58 or JN58td");
}

}  // namespace

Result<Position> parseLocator(std::string_view locator) {
    if (locator.size() != 4 && locator.size() != 6) {
        return badLocator(locator);
    }
    const int fieldLon = letterIndex(locator[0], 'R');
    const int fieldLat = letterIndex(locator[1], 'R');
    const int squareLon = digitIndex(locator[2]);
    const int squareLat = digitIndex(locator[3]);
    if (fieldLon < 0 || fieldLat < 0 || squareLon < 0 || squareLat < 0) {
        return badLocator(locator);
    }
    // South-west corner: JN58 has J=9, N=13, which gives longitude -180+180+10 = 10 and latitude
    // -90+130+8 = 48; the centre is 48.5, 11.
    double lon = -180.0 + fieldLon * 20.0 + squareLon * 2.0;
    double lat = -90.0 + fieldLat * 10.0 + squareLat * 1.0;
    if (locator.size() == 4) {
        return Position{lat + 0.5, lon + 1.0};
    }
    const int subLon = letterIndex(locator[4], 'X');
    const int subLat = letterIndex(locator[5], 'X');
    if (subLon < 0 || subLat < 0) {
        return badLocator(locator);
    }
    // For JN58td, t=19 and d=3 move the corner to about 11.583, 48.125.
    lon += subLon * (2.0 / 24.0);
    lat += subLat * (1.0 / 24.0);
    return Position{lat + 0.5 / 24.0, lon + 1.0 / 24.0};
}

}  // namespace beacons::geo
