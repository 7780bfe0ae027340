#include "tools/rigsim/cat_lines.h"

namespace beacons::rigsim {

std::vector<CatLine> CatLineSplitter::feed(std::string_view bytes) {
    std::vector<CatLine> lines;
    for (char c : bytes) {
        const bool wasAfterCr = afterCr_;
        afterCr_ = c == '\r';
        if (c == '\n' && wasAfterCr)
            continue;
        if (c == '\r' || c == '\n') {
            lines.push_back({std::move(pending_), c == '\r' ? LineEnd::Cr : LineEnd::Lf});
            pending_.clear();
            continue;
        }
        pending_ += c;
        if (pending_.size() >= maxLine) {
            lines.push_back({std::move(pending_), LineEnd::None});
            pending_.clear();
        }
    }
    return lines;
}

}  // namespace beacons::rigsim
