// save_loop C_DIR NEW_FILE [--once]: saves the parameter set in NEW_FILE as
// C:\BEACON.PAR through the editor's own save, over and over until it is
// killed (or once). The killed-save test stops it at random moments.

#include <cstdio>
#include <string_view>

#include "params/parameter_file.h"
#include "platform/drives/files.h"

int main(int argc, char** argv) {
    using namespace beacons;
    if (argc < 3) {
        std::fputs("usage: save_loop C_DIR NEW_FILE [--once]\n", stderr);
        return 2;
    }
    const FileRead source = readWholeFile(argv[2]);
    const ParameterParse parsed = parseParameterBytes(source.bytes);
    if (!source.ok || !parsed.complete()) {
        std::fprintf(stderr, "save_loop: %s is no parameter file\n", argv[2]);
        return 2;
    }
    const Drives drives({{'C', argv[1]}});
    const bool once = argc > 3 && std::string_view(argv[3]) == "--once";
    do {
        if (Status saved = writeParameterFile(drives, parsed.params); !saved) {
            std::fprintf(stderr, "save_loop: %s\n", saved.message().c_str());
            return 1;
        }
    } while (!once);
    return 0;
}
