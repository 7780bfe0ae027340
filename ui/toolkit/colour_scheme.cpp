#include "ui/toolkit/colour_scheme.h"

#include <array>

namespace beacons {
namespace {

// 1: white on blue windows, black-on-cyan fields; 2: black and white.
constexpr std::array<ColourScheme, 2> schemeTable = {
    ColourScheme{},
    ColourScheme{0x70, 0x70, 0x70, 0x7F, 0x70, 0x07, 0xF0, 0x0F, 0x07, 0xF0, 0x0F, 0x70, 0x0F,
                 FrameStyle::Single},
};

}  // namespace

const ColourScheme* builtInColourScheme(int scheme) {
    if (scheme < 1 || scheme > static_cast<int>(schemeTable.size())) {
        return nullptr;
    }
    return &schemeTable[static_cast<std::size_t>(scheme - 1)];
}

}  // namespace beacons
