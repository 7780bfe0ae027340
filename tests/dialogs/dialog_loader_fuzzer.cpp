// Any bytes as a description block: the loader must end every load, with a
// dialog, "DIADATA-Error" or a damage report, and never crash or hang.

#include <cstddef>
#include <cstdint>
#include <string>

#include "dialogs/dialog_loader.h"
#include "tests/dialogs/recording_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace beacons;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    testing::RecordingBuilder builder;
    testing::RecordingScreen console;
    DialogLoader loader(builder, console);
    DescriptionReader reader(bytes);
    std::int16_t row = 0, col = 0;
    // Descriptions one after another, as a program's block holds them.
    for (int load = 0; load < 64; ++load) {
        const std::size_t before = reader.position();
        if (!loader.loadDialog(reader, row, col).ok() || reader.position() == before) {
            break;
        }
        // What a toolkit would do to the defaults while the dialog runs.
        for (const testing::BuilderCall& call : builder.calls) {
            if (call.text != nullptr) {
                *call.text += 'x';
            }
            if (call.value != nullptr) {
                ++*call.value;
            }
        }
        builder.calls.clear();
    }
    return 0;
}
