#pragma once
// Maidenhead locators: "JN58" (a square, 2 by 1 degrees) or "JN58td" (a
// subsquare, 5 by 2.5 minutes), letters in any case.

#include <string_view>

#include "platform/common/status.h"

namespace beacons::geo {

struct Position {
    double latitude_deg = 0;   // north positive
    double longitude_deg = 0;  // east positive
};

// The centre of the square or subsquare.
Result<Position> parseLocator(std::string_view locator);

}  // namespace beacons::geo
