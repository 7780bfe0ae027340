// Any bytes as a result file: the reader, the grid and the picture must
// neither crash nor let a control byte through to the terminal.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "beaconview/grid_svg.h"
#include "beaconview/grid_text.h"
#include "beaconview/result_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace beacons::view;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    beacons::Result<ResultGrid> grid = parseResultFile(bytes);
    if (!grid) {
        return 0;
    }
    if (grid->entriesRead > entryTotal) {
        std::abort();
    }
    const std::string plain = renderGridText(*grid, "fuzz", Colour::Plain);
    for (char c : plain) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n') {
            std::abort();
        }
    }
    (void)renderGridSvg(*grid, "fuzz");
    return 0;
}
