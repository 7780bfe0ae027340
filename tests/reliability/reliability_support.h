#pragma once
// What the reliability tests share: a fresh work folder with drives A: and C:,
// the parameter file written byte by byte, and small file helpers.

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace beacons::reliability {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::vector<std::string> splitLines(const std::string& text, const std::string& end) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(end, from)) != std::string::npos; from = at + end.size())
        lines.push_back(text.substr(from, at - from));
    if (from < text.size())
        lines.push_back(text.substr(from) + "<no line end>");
    return lines;
}

// A work folder with A/ and C/, removed at the end.
class WorkDir {
  public:
    explicit WorkDir(const std::string& name)
        : root_(fs::temp_directory_path() /
                ("beacons-rel-" + name + "-" + std::to_string(::getpid()))) {
        fs::remove_all(root_);
        fs::create_directories(a());
        fs::create_directories(c());
    }
    ~WorkDir() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    fs::path root() const { return root_; }
    fs::path a() const { return root_ / "A"; }
    fs::path c() const { return root_ / "C"; }

  private:
    fs::path root_;
};

constexpr std::array<const char*, 5> frequencies = {"14100000", "18110000", "21150000", "24930000",
                                                    "28200000"};

struct ParFile {
    std::array<std::string, 18> callsign{};
    std::array<std::string, 18> location{};
    std::string serialPort = "1";  // "3": simulation
    std::string outputChoice = "7";
};

inline ParFile plainBeacons() {
    ParFile par;
    for (std::size_t k = 0; k < par.callsign.size(); ++k) {
        par.callsign[k] = ("DL" + std::to_string(k + 1) + "AB    ").substr(0, 6);
        par.location[k] = "Town " + std::to_string(k + 1);
        par.location[k].resize(14, ' ');
    }
    return par;
}

// C:\BEACON.PAR: antenna 1, 200 Hz, no clock step.
inline std::string parameterBytes(const ParFile& par) {
    std::string text;
    for (std::size_t k = 0; k < par.callsign.size(); ++k)
        text += "\"" + par.callsign[k] + "\",\"" + par.location[k] + "\"\r\n";
    for (const char* f : frequencies)
        text += "\"" + std::string(f) + "\"\r\n";
    for (const std::string& s :
         {par.serialPort, std::string("1"), std::string("200"), par.outputChoice, std::string("0"),
          std::string("0"), std::string("0"), std::string("0"), std::string("0"), std::string("0")})
        text += "\"" + s + "\"\r\n";
    return text;
}

}  // namespace beacons::reliability
