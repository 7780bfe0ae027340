#pragma once
// Whole-file reading and checked writing for the programs' text files.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/common/status.h"

namespace beacons {

enum class ReadFailure { Missing, Unreadable };

struct FileRead {
    bool ok = false;
    ReadFailure failure = ReadFailure::Unreadable;
    std::string bytes;
    std::string message;  // set when !ok
};

// Reads a whole file. A file that does not exist is told apart from every
// other failure, because the editor recovers from that one alone.
FileRead readWholeFile(const std::filesystem::path& path);

// Far above any parameter file, dialog description or result file (a few
// kilobytes at most), far below what could hurt the machine.
inline constexpr std::size_t textFileLimit_bytes = 64 * 1024;

// Reads a text file the programs own, like readWholeFile, but only a regular
// file (a FIFO would hang, a device like /dev/zero never ends) and no more
// than the limit: a longer file is refused, saying so.
FileRead readTextFile(const std::filesystem::path& path,
                      std::size_t limit_bytes = textFileLimit_bytes);

// Replaces a file so that it is either the old one or the new one, whole:
// a temporary file in the same directory, flushed to disk, then renamed.
// The new file keeps the old one's permissions; a new file gets the usual
// ones (0666 less the umask). A symbolic link is followed and stays a link:
// its final target is replaced. A write-protected file (no write permission)
// is kept and the write fails. A character or block device and a FIFO with a
// reader are written directly (nothing is renamed over them); a directory, a
// socket and a FIFO that nobody reads are refused.
Status writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);
// The same with the new file's permission bits given (a copied program keeps
// its executable bits).
Status writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           std::filesystem::perms permissions);

// Whether a new file can be made in a directory: one is created and removed
// at once. The failure says what stands in the way (a read-only file
// system, no permission, a full disk).
Status checkCanCreateIn(const std::filesystem::path& dir);

// A file written piece by piece; every write is checked, and close() flushes
// and reports a failure of the last writes too (a full disk shows there).
class OutputFile {
  public:
    // Creates the file, replacing any file of that name.
    static Result<std::unique_ptr<OutputFile>> create(const std::filesystem::path& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    Status write(std::string_view bytes);
    Status close();

  private:
    OutputFile(int fd, std::filesystem::path path);
    int fd_ = -1;
    std::filesystem::path path_;
};

}  // namespace beacons
