// The one number reader under the three rule sets in use: each row shows
// where the sets agree and where they part.

#include "common/number_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace beacons {
namespace {

enum class Set { Reply, Setting, Description };

const NumberRules& rulesOf(Set set) {
    switch (set) {
        case Set::Reply:
            return replyFigureRules;
        case Set::Setting:
            return settingValueRules;
        case Set::Description:
            return descriptionNumberRules;
    }
    return replyFigureRules;
}

const char* nameOf(Set set) {
    return set == Set::Reply ? "reply" : set == Set::Setting ? "setting" : "description";
}

struct Row {
    const char* text;
    // value and fault under each set, in the order reply, setting, description
    long value[3];
    NumberFault fault[3];
};

constexpr NumberFault ok = NumberFault::None;
constexpr NumberFault empty = NumberFault::Empty;
constexpr NumberFault none = NumberFault::NoNumber;
constexpr NumberFault range = NumberFault::OutOfRange;

// clang-format off
const Row rows[] = {
    // the same under every set
    {"15",      {15, 15, 15},          {ok, ok, ok}},
    {"+7",      {7, 7, 7},             {ok, ok, ok}},
    {"-3",      {-3, -3, -3},          {ok, ok, ok}},
    {"9x",      {9, 9, 9},             {ok, ok, ok}},
    {"007",     {7, 7, 7},             {ok, ok, ok}},
    {".7",      {1, 1, 1},             {ok, ok, ok}},
    {"2.49",    {2, 2, 2},             {ok, ok, ok}},
    {"3.5",     {4, 4, 4},             {ok, ok, ok}},
    {"35'1",    {35, 35, 35},          {ok, ok, ok}},
    {"",        {0, 0, 0},             {empty, empty, empty}},
    {"-",       {0, 0, 0},             {none, none, none}},
    {".",       {0, 0, 0},             {none, none, none}},
    {"M0",      {0, 0, 0},             {none, none, none}},
    // what comes before the number: blanks; tabs; line feeds
    {"  5",     {5, 5, 5},             {ok, ok, ok}},
    {"\t5",     {0, 5, 5},             {none, ok, ok}},
    {"\n5",     {0, 5, 0},             {none, ok, none}},
    {"\r1",     {0, 0, 0},             {none, none, none}},
    // half to even by the whole fraction, or half away from zero by its first digit
    {"2.5",     {2, 3, 3},             {ok, ok, ok}},
    {"-2.5",    {-2, -3, -3},          {ok, ok, ok}},
    {"2.51",    {3, 3, 3},             {ok, ok, ok}},
    {".5",      {0, 1, 1},             {ok, ok, ok}},
    // beyond the 16-bit range: kept, held at its end, or refused
    {"32767",   {32767, 32767, 32767}, {ok, ok, ok}},
    {"-32768",  {-32768, -32768, -32768}, {ok, ok, ok}},
    {"32768",   {32768, 32767, 0},     {ok, ok, range}},
    {"-99999",  {-99999, -32768, 0},   {ok, ok, range}},
    {"99999999999999999999", {std::numeric_limits<int>::max(), 32767, 0}, {ok, ok, range}},
};
// clang-format on

TEST(LeadingNumber, OneReaderThreeRuleSets) {
    for (const Row& row : rows) {
        for (Set set : {Set::Reply, Set::Setting, Set::Description}) {
            const auto i = static_cast<std::size_t>(set);
            const LeadingNumber read = readLeadingNumber(row.text, rulesOf(set));
            EXPECT_EQ(read.value, row.value[i]) << nameOf(set) << " '" << row.text << "'";
            EXPECT_EQ(read.fault, row.fault[i]) << nameOf(set) << " '" << row.text << "'";
        }
    }
}

}  // namespace
}  // namespace beacons
