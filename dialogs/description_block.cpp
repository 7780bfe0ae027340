/*
 * Joins dialog descriptions into one run of bytes closed by an end mark, and reads it back item by
 * item. A comma or a line end closes an item, and each read leaves position_ behind that
 * separator, so calls must follow the order of the items. readText and readNumber both go through
 * readItem, which picks the quoted or unquoted form by the first character after the blanks.
 * Reading past the end or a bad number comes back as a failed status that names the byte.
 */
#include "dialogs/description_block.h"

#include <cstdlib>
#include <utility>

#include "common/number_text.h"

namespace beacons {

DescriptionBlock DescriptionBlock::fromDescriptions(const std::vector<std::string>& descriptions) {
    std::string bytes;
    std::vector<std::size_t> labels;
    for (const std::string& description : descriptions) {
        // The label is taken before the text is added, so it is where this description starts:
        // "ab" and "cde" get 0 and 2. Nothing is put between them, so a text without a closing
        // separator runs on into the next.
        labels.push_back(bytes.size());
        bytes += description;
    }
    bytes += descriptionEnd;
    return DescriptionBlock(std::move(bytes), std::move(labels));
}

DescriptionBlock::DescriptionBlock(std::string bytes, std::vector<std::size_t> labels)
    : bytes_(std::move(bytes)), labels_(std::move(labels)) {}

std::size_t DescriptionBlock::label(std::size_t index) const {
    // An unknown index gives the offset behind the end mark, which atEnd reports as the end.
    return index < labels_.size() ? labels_[index] : bytes_.size();
}

bool DescriptionReader::atEnd(std::size_t at) const {
    return at >= bytes_.size() || bytes_[at] == descriptionEnd;
}

bool DescriptionReader::atEnd() const {
    return atEnd(position_);
}

Status DescriptionReader::damaged(std::size_t at, std::string_view what) const {
    return Status::failure("dialog description damaged at byte " + std::to_string(at) + ": " +
                           std::string(what));
}

void DescriptionReader::skipBlanksAndTabs() {
    while (!atEnd() && (bytes_[position_] == ' ' || bytes_[position_] == '\t')) {
        ++position_;
    }
}

DescriptionItem DescriptionReader::readQuoted() {
    DescriptionItem item{.text = {}, .quoted = true};
    ++position_;  // the opening quote
    // A comma inside the quotes belongs to the text: "a,b" is one item.
    while (!atEnd() && bytes_[position_] != '"' && bytes_[position_] != descriptionLineEnd) {
        item.text += bytes_[position_++];
    }
    if (atEnd()) {
        return item;
    }
    if (bytes_[position_] == descriptionLineEnd) {
        ++position_;  // no closing quote: the line end ends the item
        return item;
    }
    ++position_;  // the closing quote
    // Whatever stands between the closing quote and the separator (a comment)
    // is skipped with the separator; the end of the text stays unread.
    while (!atEnd()) {
        const char c = bytes_[position_++];
        if (c == ',' || c == descriptionLineEnd) {
            break;
        }
    }
    return item;
}

DescriptionItem DescriptionReader::readUnquoted() {
    DescriptionItem item;
    while (!atEnd()) {
        const char c = bytes_[position_];
        if (c == ',' || c == descriptionLineEnd) {
            ++position_;
            break;
        }
        item.text += c;
        ++position_;
    }
    // Only the length of the trimmed view is used, so shortening the text it points into does no
    // harm. Spaces go, but a trailing tab stays.
    item.text.resize(trimTrailingBlanks(item.text).size());
    return item;
}

Result<DescriptionItem> DescriptionReader::readItem() {
    if (atEnd()) {
        return damaged(position_, "read past the end of the descriptions");
    }
    // If only blanks were left before the end, the read still succeeds, with an empty unquoted
    // item.
    skipBlanksAndTabs();
    if (!atEnd() && bytes_[position_] == '"') {
        return readQuoted();
    }
    return readUnquoted();
}

Result<std::string> DescriptionReader::readText() {
    Result<DescriptionItem> item = readItem();
    if (!item) {
        return item.status();
    }
    return std::move(item->text);
}

Result<std::int16_t> DescriptionReader::readNumber() {
    // Kept because readItem moves position_ past the item, while the message should name where the
    // item began, leading blanks included.
    const std::size_t start = position_;
    Result<DescriptionItem> item = readItem();
    if (!item) {
        return item.status();
    }
    Result<std::int16_t> number = numberOfItem(*item);
    if (!number) {
        return damaged(start, number.message());
    }
    return number;
}

Result<std::int16_t> numberOfItem(const DescriptionItem& item) {
    if (item.quoted) {
        return Status::failure("a quoted item where a number belongs");
    }
    const LeadingNumber number = readLeadingNumber(item.text, descriptionNumberRules);
    switch (number.fault) {
        case NumberFault::None:
        // An empty item counts as 0, so "5,,7" reads as 5, 0, 7. The cast loses nothing, since the
        // rules refuse values beyond 16 bits.
        case NumberFault::Empty:
            return static_cast<std::int16_t>(number.value);
        case NumberFault::NoNumber:
            return Status::failure("an item that is not a number where a number belongs");
        case NumberFault::OutOfRange:
            return Status::failure("a number outside the 16-bit range");
    }
    return Status::failure("an item that is not a number where a number belongs");
}

}  // namespace beacons
