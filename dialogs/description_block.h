#pragma once
// A program's dialog descriptions: one text with CR line ends and the
// end-of-text byte 0x1A at the end, and a label (read position) at the frame
// line of each description, so any description can be loaded at any time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/status.h"

namespace beacons {

inline constexpr char descriptionEnd = '\x1A';
inline constexpr char descriptionLineEnd = '\r';

class DescriptionBlock {
  public:
    // Joins the descriptions in order and ends the block with 0x1A; label i
    // is where description i (0-based) begins.
    static DescriptionBlock fromDescriptions(const std::vector<std::string>& descriptions);

    // A block as it stands, with its labels given.
    DescriptionBlock(std::string bytes, std::vector<std::size_t> labels);

    std::string_view bytes() const { return bytes_; }
    std::size_t labelCount() const { return labels_.size(); }
    // The read position of description `index`; past the end of the block
    // (so reading fails) for an index that has no description.
    std::size_t label(std::size_t index) const;

  private:
    std::string bytes_;
    std::vector<std::size_t> labels_;
};

// One item of the stream, as the reader took it.
struct DescriptionItem {
    std::string text;
    bool quoted = false;
};

// Reads the stream of items of a description block. Commas and line ends
// separate items alike; the reader never goes past the 0x1A byte or the end
// of the bytes, whichever comes first.
// Not the parameter file's reader: here a CR ends a quoted item, anything
// after its closing quote up to the separator is a comment, and an unquoted
// item keeps tabs and LFs but loses its trailing blanks.
class DescriptionReader {
  public:
    // The bytes must outlive the reader.
    explicit DescriptionReader(std::string_view bytes) : bytes_(bytes) {}
    explicit DescriptionReader(const DescriptionBlock& block) : bytes_(block.bytes()) {}

    void seek(std::size_t position) { position_ = position; }
    void seekLabel(const DescriptionBlock& block, std::size_t index) { seek(block.label(index)); }
    std::size_t position() const { return position_; }

    // Fails when the read position is at the end of the text.
    Result<DescriptionItem> readItem();
    // An item where text is expected: taken unchanged.
    Result<std::string> readText();
    // An item where a number is expected (see numberOfItem).
    Result<std::int16_t> readNumber();

  private:
    bool atEnd() const;
    bool atEnd(std::size_t at) const;
    void skipBlanksAndTabs();
    DescriptionItem readQuoted();
    DescriptionItem readUnquoted();
    Status damaged(std::size_t at, std::string_view what) const;

    std::string_view bytes_;
    std::size_t position_ = 0;
};

// The number an item stands for: an optional sign and a decimal number with
// an optional fraction, after leading blanks and tabs; whatever follows the
// number is ignored (a comment like '1), an empty item is 0, a fraction is
// rounded half away from zero. Quoted items, items that do not begin with a
// number and numbers outside the signed 16-bit range are refused.
Result<std::int16_t> numberOfItem(const DescriptionItem& item);

}  // namespace beacons
