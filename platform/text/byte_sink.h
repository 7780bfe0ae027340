#pragma once
// Where a screen's bytes go: a file descriptor in the programs, a string in
// tests.

#include <string>
#include <string_view>

namespace beacons {

class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void writeBytes(std::string_view bytes) = 0;
};

// Writes to a file descriptor it does not own, retrying short writes and
// interrupted calls. A failing device (a closed pipe, a full disk) loses the
// output: a screen has nobody to report to.
class FdByteSink : public ByteSink {
  public:
    explicit FdByteSink(int fd) : fd_(fd) {}
    void writeBytes(std::string_view bytes) override;

  private:
    int fd_ = -1;
};

// Collects everything, for tests.
class StringByteSink : public ByteSink {
  public:
    void writeBytes(std::string_view bytes) override { bytes_.append(bytes); }
    const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

}  // namespace beacons
