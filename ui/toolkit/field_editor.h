#pragma once
// Editing one text field: the text held exactly `length` long, the cursor,
// the visible part that follows it, the mark shown on entering, and insert
// or overwrite typing. Keys are PC key codes.

#include <algorithm>
#include <string>
#include <string_view>

#include "ui/keyboard/key_codes.h"

namespace beacons {

enum class EditOutcome {
    Continue,  // the key was an editing key
    Refused,   // no room for the character: beep
    End,       // the key ends editing
};

class FieldEditor {
  public:
    FieldEditor(std::string_view text, int length, int visibleWidth);

    EditOutcome apply(KeyCode key, bool& insertState);
    // A mouse click on the field: the cursor to that visible column.
    void clickAt(int visibleColumn);

    const std::string& text() const { return text_; }
    int cursor() const { return cursor_; }
    // The cell the cursor is shown on: in a full field, with the cursor
    // after its last character, that last cell, so it never leaves the field.
    int cursorCell() const { return std::max(std::min(cursor_, length_ - 1), 0); }
    int offset() const { return offset_; }
    bool marked() const { return marked_; }
    int visibleWidth() const { return width_; }
    // The text without leading and trailing blanks: what is stored.
    std::string trimmed() const;

  private:
    EditOutcome type(char ch, bool insertState);
    void follow();
    int endOfText() const;
    std::string text_;
    int length_ = 0;
    int width_ = 0;
    int cursor_ = 0;
    int offset_ = 0;
    bool marked_ = true;
};

bool isPrintableKey(KeyCode key);

}  // namespace beacons
