#pragma once
// Files on the host for tests: a fresh directory per test, removed
// afterwards, the host folders of drives A: and C: inside one, and whole-file
// reads and writes.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace beacons::testing {

// "<temp>/<prefix>-XXXXXX", made by mkdtemp so parallel tests never meet.
class TempDir {
  public:
    explicit TempDir(std::string_view prefix = "beacons") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// A fresh directory holding A/ and C/, the host folders of drives A: and C:.
class DriveFolders {
  public:
    explicit DriveFolders(std::string_view prefix = "beacons") : dir_(prefix) {
        std::filesystem::create_directories(a());
        std::filesystem::create_directories(c());
    }

    const std::filesystem::path& root() const { return dir_.path(); }
    std::filesystem::path a() const { return root() / "A"; }
    std::filesystem::path c() const { return root() / "C"; }

  private:
    TempDir dir_;
};

inline void writeBytes(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The file's bytes; empty when it cannot be read.
inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of a text, each without its line end; a last line that lacks one
// is marked "<no line end>" so a comparison shows it.
inline std::vector<std::string> splitLines(const std::string& text, const std::string& end) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(end, from)) != std::string::npos; from = at + end.size()) {
        lines.push_back(text.substr(from, at - from));
    }
    if (from < text.size()) {
        lines.push_back(text.substr(from) + "<no line end>");
    }
    return lines;
}

}  // namespace beacons::testing
