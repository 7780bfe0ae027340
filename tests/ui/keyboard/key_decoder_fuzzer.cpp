// Feeds arbitrary bytes through the decoder the way the terminal loop does:
// every answer must consume bytes or ask for more, never past the input,
// and a timeout (noMoreInput) must always make progress.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui/keyboard/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        beacons::DecodeResult result = beacons::decodeInput(rest, false);
        if (result.status == beacons::DecodeStatus::NeedMore) {
            if (result.consumed != 0) {
                std::abort();
            }
            result = beacons::decodeInput(rest, true);
        }
        if (result.status == beacons::DecodeStatus::NeedMore || result.consumed == 0 ||
            result.consumed > rest.size()) {
            std::abort();
        }
        if (result.status == beacons::DecodeStatus::Event &&
            result.event.kind == beacons::InputKind::Mouse &&
            (result.event.mouse.row < 1 || result.event.mouse.col < 1)) {
            std::abort();
        }
        rest.remove_prefix(result.consumed);
    }
    return 0;
}
