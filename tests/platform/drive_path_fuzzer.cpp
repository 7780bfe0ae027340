// Any text as a DOS path: the mapping must end, refuse or give a host path
// inside the drive's directory, never above it, however the path is written.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "platform/drives/drives.h"

namespace {

namespace fs = std::filesystem;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Two drives with a few entries of mixed case, made once for the whole run.
struct DriveTree {
    fs::path top;
    fs::path a;
    fs::path c;

    DriveTree() {
        char name[] = "/tmp/beacons-drive-fuzz-XXXXXX";
        require(::mkdtemp(name) != nullptr);
        top = name;
        a = top / "A";
        c = top / "C";
        fs::create_directories(a);
        fs::create_directories(c / "Sub" / "deeper");
        for (const fs::path& file : {a / "BEACON.PAR", a / "install", c / "BEACON.PAR",
                                     c / "beacon.par", c / "Sub" / "Inner.TXT", c / "DCF"}) {
            std::ofstream(file) << "x";
        }
        fs::permissions(a / "install", fs::perms::owner_all);
        fs::permissions(c / "DCF", fs::perms::owner_all);
    }
    ~DriveTree() {
        std::error_code ec;
        fs::remove_all(top, ec);
    }
};

bool inside(const fs::path& host, const fs::path& root) {
    const fs::path relative = host.lexically_normal().lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const DriveTree tree;
    static const beacons::Drives drives({{'A', tree.a}, {'c', tree.c}}, 'C');
    const std::string_view dosPath(reinterpret_cast<const char*>(data), size);

    for (const bool program : {false, true}) {
        const beacons::Result<fs::path> host =
            program ? drives.programPath(dosPath) : drives.hostPath(dosPath);
        if (!host) {
            continue;
        }
        require(dosPath.find('\0') == std::string_view::npos);
        require(inside(host.value(), tree.a) || inside(host.value(), tree.c));
    }
    return 0;
}
