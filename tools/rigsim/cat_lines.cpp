/*
 * Cuts a stream of bytes into commands, however the reads happen to split it. Text gathers in
 * pending_ until a semicolon, a line end or the length limit cuts it, and stays there for the next
 * call when none has come. Two flags carry over whether the last byte was a CR or a semicolon, so
 * a line end that arrives in a later read is still not taken for a command.
 */
#include "tools/rigsim/cat_lines.h"

namespace beacons::rigsim {

namespace {

LineEnd endOf(char c) {
    return c == '\r' ? LineEnd::Cr : LineEnd::Lf;
}

}  // namespace

std::vector<CatLine> CatLineSplitter::feed(std::string_view bytes) {
    std::vector<CatLine> lines;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const bool wasAfterCr = afterCr_;
        const bool wasAfterSemicolon = afterSemicolon_;
        afterCr_ = c == '\r';
        afterSemicolon_ = false;
        // The CR has already ended the line or been skipped after a ";", so the LF of a CR LF adds
        // nothing.
        if (c == '\n' && wasAfterCr) {
            continue;
        }
        if ((c == '\r' || c == '\n') && wasAfterSemicolon) {
            continue;  // the line end of the command just cut
        }
        if (c == '\r' || c == '\n') {
            lines.push_back({std::move(pending_), endOf(c)});
            // A moved-from string has no promised content, so it is emptied before the next
            // command gathers in it.
            pending_.clear();
            continue;
        }
        pending_ += c;
        if (c == ';') {
            // The end as far as this read shows it; the rig answers at once.
            const bool more = i + 1 < bytes.size();
            const char next = more ? bytes[i + 1] : '\0';
            const LineEnd end =
                more && (next == '\r' || next == '\n') ? endOf(next) : LineEnd::Semicolon;
            lines.push_back({std::move(pending_), end});
            pending_.clear();
            afterSemicolon_ = true;
            continue;
        }
        // Keeps pending_ from growing without end: the 64th byte cuts the text, unless it is
        // itself a ";" or a line end.
        if (pending_.size() >= maxLine) {
            lines.push_back({std::move(pending_), LineEnd::None});
            pending_.clear();
        }
    }
    return lines;
}

}  // namespace beacons::rigsim
