#pragma once
// Cuts the bytes from the line into commands. A command ends with CR; a lone
// LF is taken as the end too, and the LF of a CR LF pair is skipped.

#include <string>
#include <string_view>
#include <vector>

namespace beacons::rigsim {

enum class LineEnd { Cr, Lf, None };

struct CatLine {
    std::string text;             // without the line end
    LineEnd end = LineEnd::None;  // None: cut because it grew too long
};

class CatLineSplitter {
  public:
    static constexpr std::size_t maxLine = 64;

    std::vector<CatLine> feed(std::string_view bytes);

  private:
    std::string pending_;
    bool afterCr_ = false;
};

}  // namespace beacons::rigsim
