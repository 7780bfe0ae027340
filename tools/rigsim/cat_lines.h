#pragma once
// Cuts the bytes from the line into commands. A command ends at its ";", as
// the transceiver takes it; a CR, LF or CR LF right after it is its line end
// and no command of its own. Text that ends with CR or LF but no ";" is a
// command too (one the rig refuses).

#include <string>
#include <string_view>
#include <vector>

namespace beacons::rigsim {

enum class LineEnd {
    Cr,         // CR, or ";" and CR
    Lf,         // LF, or ";" and LF
    Semicolon,  // ";" with nothing after it in the same read
    None,       // cut because it grew too long
};

struct CatLine {
    std::string text;  // up to and with its ";", without the line end
    LineEnd end = LineEnd::None;
};

class CatLineSplitter {
  public:
    static constexpr std::size_t maxLine = 64;

    std::vector<CatLine> feed(std::string_view bytes);

  private:
    std::string pending_;
    bool afterCr_ = false;
    bool afterSemicolon_ = false;
};

}  // namespace beacons::rigsim
