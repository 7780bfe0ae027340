// Any bytes at all as C:\BEACON.PAR: the parser must end, stay in bounds, and
// whatever it read must survive a save and a fresh read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "params/parameter_file.h"

namespace {

using beacons::ParameterParse;
using beacons::ParameterSet;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// What the writer makes of a value: a double quote cannot be stored, so it
// comes back as an apostrophe.
ParameterSet asStored(ParameterSet p) {
    auto fix = [](std::string& value) {
        for (char& c : value) {
            if (c == '"') {
                c = '\'';
            }
        }
    };
    for (auto& v : p.callsign) {
        fix(v);
    }
    for (auto& v : p.location) {
        fix(v);
    }
    for (auto& v : p.frequency) {
        fix(v);
    }
    for (auto& v : p.settings) {
        fix(v);
    }
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ParameterParse parse = beacons::parseParameterBytes(bytes);
    require(parse.itemCount <= beacons::parameterItemCount);

    const std::string formatted = beacons::formatParameterBytes(parse.params);
    const ParameterParse back = beacons::parseParameterBytes(formatted);
    require(back.complete());
    require(back.params == asStored(parse.params));
    require(beacons::formatParameterBytes(back.params) == formatted);
    return 0;
}
