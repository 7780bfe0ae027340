/*
 * Edits a fixed-length text in place: apply() takes one key at a time, changes the blank-padded
 * text and the cursor, then calls follow() to bring the visible part along. While the initial mark
 * is on, a printable key replaces the whole text; any other key or a click drops the mark and
 * works on the text as it stands. Removing a character is paired with adding a blank, so text_
 * stays exactly length_ long and cursor_ stays within 0 to length_.
 */
#include "ui/toolkit/field_editor.h"

#include <algorithm>

#include "common/text_rules.h"

namespace beacons {

bool isPrintableKey(KeyCode key) {
    // Bytes from 0x80 up count as printable too; a key whose character is 0 or a control code does
    // not.
    const std::uint8_t ch = keyChar(key);
    return ch >= 0x20 && ch != 0x7F;
}

FieldEditor::FieldEditor(std::string_view text, int length, int visibleWidth)
    : text_(text.substr(0, static_cast<std::size_t>(std::max(length, 0)))),
      length_(std::max(length, 0)),
      width_(std::clamp(visibleWidth, 0, std::max(length, 0))) {
    text_.resize(static_cast<std::size_t>(length_), ' ');
    cursor_ = endOfText();
    follow();
}

int FieldEditor::endOfText() const {
    const auto last = text_.find_last_not_of(' ');
    return last == std::string::npos ? 0 : static_cast<int>(last) + 1;
}

std::string FieldEditor::trimmed() const {
    return std::string(trimBlanks(text_));
}

// Keeps the cursor inside the visible part; a cursor after the last cell
// keeps the last cell in view.
void FieldEditor::follow() {
    if (width_ <= 0) {
        offset_ = 0;
        return;
    }
    // A cursor after the last cell is anchored to that cell. With width 5, offset 0 and cursor 7
    // of 10, the anchor lies past cell 4, so the offset becomes 3 and cells 3 to 7 show.
    const int anchor = std::min(cursor_, std::max(length_ - 1, 0));
    if (anchor < offset_) {
        offset_ = anchor;
    } else if (anchor > offset_ + width_ - 1) {
        offset_ = anchor - width_ + 1;
    }
}

EditOutcome FieldEditor::type(char ch, bool insertState) {
    // This test has to come first: it also turns away a zero-length field, whose empty text_ must
    // not reach back().
    if (cursor_ >= length_) {
        return EditOutcome::Refused;
    }
    const auto at = static_cast<std::size_t>(cursor_);
    if (insertState) {
        if (text_.back() != ' ') {
            return EditOutcome::Refused;  // the last character would be pushed out
        }
        text_.pop_back();
        text_.insert(at, 1, ch);
    } else {
        text_[at] = ch;
    }
    ++cursor_;
    return EditOutcome::Continue;
}

EditOutcome FieldEditor::apply(KeyCode key, bool& insertState) {
    if (isPrintableKey(key)) {
        if (marked_) {
            text_.assign(static_cast<std::size_t>(length_), ' ');
            cursor_ = 0;
            marked_ = false;
        }
        const EditOutcome outcome = type(static_cast<char>(keyChar(key)), insertState);
        follow();
        return outcome;
    }
    marked_ = false;
    EditOutcome outcome = EditOutcome::Continue;
    switch (key) {
        case keys::left:
            cursor_ = std::max(cursor_ - 1, 0);
            break;
        case keys::right:
            cursor_ = std::min(cursor_ + 1, length_);
            break;
        case keys::home:
            cursor_ = 0;
            break;
        case keys::end:
            cursor_ = endOfText();
            break;
        case keys::backspace:
            if (cursor_ > 0) {
                --cursor_;
                text_.erase(static_cast<std::size_t>(cursor_), 1);
                text_.push_back(' ');
            }
            break;
        case keys::del:
            if (cursor_ < length_) {
                text_.erase(static_cast<std::size_t>(cursor_), 1);
                text_.push_back(' ');
            }
            break;
        case keys::insert:
            insertState = !insertState;
            break;
        case keys::tab:
            outcome = insertState ? EditOutcome::End : EditOutcome::Continue;
            break;
        default:
            outcome = EditOutcome::End;
            break;
    }
    follow();
    return outcome;
}

void FieldEditor::clickAt(int visibleColumn) {
    marked_ = false;
    // The column counts from the left edge of the visible part: with offset 3, column 2 puts the
    // cursor on cell 5, even among the blanks after the text.
    cursor_ = std::clamp(offset_ + visibleColumn, 0, length_);
    follow();
}

}  // namespace beacons
