// Locators against their published centres, paths against well-known city
// pairs, and the shipped beacon table against its own locators.

#include <gtest/gtest.h>

#include "geo/beacon_positions.h"
#include "geo/great_circle.h"
#include "geo/locator.h"

namespace beacons::geo {
namespace {

// Runs small tables of cases through parseLocator, greatCircle and the beacon table, comparing
// figures within a tolerance and refusals by a piece of their message. A locator stands for the
// centre of its square: IO91 spans 2 degrees west to 0 and 51 to 52 north, so it must give 51.5,
// -1.0. The table test joins the parts, measuring with greatCircle how far each site lies from the
// centre parseLocator finds for it.
TEST(Locator, CentresOfSquaresAndSubsquares) {
    const struct {
        const char* locator;
        double lat, lon;
    } cases[] = {
        {"JN58td", 48.1458, 11.6250},   // Munich
        {"FN31pr", 41.7292, -72.7083},  // Newington, Connecticut
        {"fn31PR", 41.7292, -72.7083},  // any case
        {"IO91", 51.5, -1.0},          {"AA00aa", -89.9792, -179.9583},
        {"RR99xx", 89.9792, 179.9583},
    };
    for (const auto& c : cases) {
        Result<Position> p = parseLocator(c.locator);
        ASSERT_TRUE(p.ok()) << c.locator << ": " << p.message();
        EXPECT_NEAR(p.value().latitude_deg, c.lat, 1e-4) << c.locator;
        EXPECT_NEAR(p.value().longitude_deg, c.lon, 1e-4) << c.locator;
    }
}

// Covers wrong lengths, letters past R in the first pair or past X in the last, and a letter where
// a digit belongs. The final string has six characters, so it must be refused for its content, not
// its length.
TEST(Locator, RefusesBadOnesWithOneLine) {
    for (const char* bad : {"", "JN5", "JN58t", "JN58tdx", "SN58", "JS58", "JNx8", "JN5x", "JN58yd",
                            "JN58ty", "JN58\x1b["}) {
        Result<Position> p = parseLocator(bad);
        ASSERT_FALSE(p.ok()) << bad;
        EXPECT_NE(p.message().find("4 or 6 characters"), std::string::npos);
        EXPECT_EQ(p.message().find('\x1b'), std::string::npos) << "a control byte echoed raw";
    }
}

TEST(GreatCircle, KnownPaths) {
    const struct {
        const char* what;
        Position from, to;
        double bearing, distance;
    } cases[] = {
        {"London to Paris", {51.5074, -0.1278}, {48.8566, 2.3522}, 148.1, 343.6},
        {"Paris to London", {48.8566, 2.3522}, {51.5074, -0.1278}, 330.0, 343.6},
        {"JFK to Heathrow", {40.6413, -73.7781}, {51.4700, -0.4543}, 51.4, 5540.0},
        {"north along a meridian", {0, 10}, {10, 10}, 0.0, 1111.95},
        {"east along the equator", {0, 0}, {0, 90}, 90.0, 10007.5},
        {"across the date line", {0, 179}, {0, -179}, 90.0, 222.39},
        {"due south", {10, 10}, {-10, 10}, 180.0, 2223.9},
    };
    for (const auto& c : cases) {
        const Path p = greatCircle(c.from, c.to);
        EXPECT_NEAR(p.bearing_deg, c.bearing, 0.1) << c.what;
        // The tolerance grows with the path: 0.2 % is 0.44 km for the date line case and about 11
        // km for the Atlantic one.
        EXPECT_NEAR(p.distance_km, c.distance, c.distance * 0.002) << c.what;
    }
    // Between equal points a bearing has no meaning, so only the distance is checked.
    const Path same = greatCircle({45, 7}, {45, 7});
    EXPECT_NEAR(same.distance_km, 0.0, 1e-9);
}

TEST(BeaconPositions, TheShippedTableAgreesWithItsLocators) {
    const std::vector<BeaconSite>& sites = beaconSites();
    ASSERT_EQ(sites.size(), 18u);
    for (const BeaconSite& site : sites) {
        Result<Position> centre = parseLocator(site.locator);
        ASSERT_TRUE(centre.ok()) << site.callsign;
        // Within a subsquare (about 9 by 5 km): a typo in a figure shows.
        EXPECT_LT(greatCircle(site.position, centre.value()).distance_km, 10.0) << site.callsign;
    }
    // Lower case and a trailing space must still find the site.
    const std::optional<Position> un = beaconPosition("4u1un ");
    ASSERT_TRUE(un.has_value());
    EXPECT_NEAR(un->latitude_deg, 40.75, 0.01);
    EXPECT_FALSE(beaconPosition("XX1XX").has_value());
}

TEST(BeaconPositions, ATableWithABadLineIsRefused) {
    // The locator field is taken as it stands: XX lies beyond RR, yet the text is accepted. Only
    // the test above shows that the shipped locators parse.
    EXPECT_TRUE(parseBeaconPositions("# c\nAB1C 1.5 -2.5 XX00aa\n\n").ok());
    for (const char* bad : {"AB1C 1.5\n", "AB1C north 2\n", "AB1C 91 0\n", "AB1C 0 181\n"}) {
        Result<std::vector<BeaconSite>> parsed = parseBeaconPositions(bad);
        ASSERT_FALSE(parsed.ok()) << bad;
        EXPECT_NE(parsed.message().find("line 1"), std::string::npos);
    }
}

}  // namespace
}  // namespace beacons::geo
