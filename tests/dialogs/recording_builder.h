/*
 * Stores the calls a dialog loader makes, and the text it writes to the screen, so that a test can
 * compare them afterwards. Each builder method packs its integers and texts into one record, adds
 * the addresses of the variables it was handed, and appends it to a single list in call order.
 * Methods that create a control also return its number, counted from 1 and restarted by each
 * opened dialog. The list itself is not emptied by a new dialog; a test that loads several clears
 * it in between. The screen turns its calls into one string with markers, so order and content are
 * checked together.
 */
#pragma once
// A DialogBuilder that records every call with its arguments and the
// variables it was handed, so a loaded description can be compared call by
// call. A recording text screen stands in for the console.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/text_screen.h"
#include "ui/toolkit/dialog_builder.h"

namespace beacons::testing {

// Members that a call has no use for keep their defaults, so a null pointer means that the call
// was given no such variable. The pointers own nothing and are valid only as long as the variables
// of the loader or its caller.
struct BuilderCall {
    std::string op;                  // "openDialog", "addInputField", ...
    std::vector<int> numbers;        // the integer arguments in order
    std::vector<std::string> texts;  // label / title / items, in order
    char format = 0;
    std::string* text = nullptr;
    std::string* list = nullptr;
    std::int16_t* value = nullptr;
    std::int16_t* positionRow = nullptr;
    std::int16_t* positionCol = nullptr;
};

class RecordingBuilder : public DialogBuilder {
  public:
    std::vector<BuilderCall> calls;
    // Kept apart from the list, so the last limit can still be read after calls has been cleared.
    int fieldWidthLimit = 0;

    // The calls that created controls, in order (control n is controls()[n-1]).
    std::vector<BuilderCall> controls() const {
        std::vector<BuilderCall> out;
        for (const BuilderCall& c : calls) {
            // Controls are found by excluding the other two names. Another builder call that
            // creates no control has to be excluded here as well, or it would shift the numbering.
            if (c.op != "openDialog" && c.op != "setFieldWidthLimit") {
                out.push_back(c);
            }
        }
        return out;
    }

    void setFieldWidthLimit(int limit) override {
        fieldWidthLimit = limit;
        calls.push_back(call("setFieldWidthLimit", {limit}, {}));
    }
    void openDialog(std::int16_t& positionRow, std::int16_t& positionCol, int height, int width,
                    const std::string& title, int framed) override {
        // Numbers restart with the dialog, while calls goes on growing. After a second load
        // without clearing, index n-1 would still give control n of the first dialog.
        controlCount_ = 0;
        // The position's values are copied at the time of the call; what happens to the variables
        // later is seen only through the two pointers set below.
        BuilderCall c =
            call("openDialog", {positionRow, positionCol, height, width, framed}, {title});
        c.positionRow = &positionRow;
        c.positionCol = &positionCol;
        calls.push_back(std::move(c));
    }
    int addInputField(int row, int col, const std::string& label, int fieldRow, int fieldCol,
                      int length, std::string& text) override {
        BuilderCall c = call("addInputField", {row, col, fieldRow, fieldCol, length}, {label});
        c.text = &text;
        return add(std::move(c));
    }
    int addFormattedField(int row, int col, const std::string& label, int fieldRow, int fieldCol,
                          char format, int length, int decimals, std::string& text) override {
        // The format goes into its own member, so length and decimals are the numbers at index 4
        // and 5.
        BuilderCall c =
            call("addFormattedField", {row, col, fieldRow, fieldCol, length, decimals}, {label});
        c.format = format;
        c.text = &text;
        return add(std::move(c));
    }
    int addHistoryField(int row, int col, const std::string& label, int fieldRow, int fieldCol,
                        int length, std::string& text, std::string& list) override {
        BuilderCall c = call("addHistoryField", {row, col, fieldRow, fieldCol, length}, {label});
        c.text = &text;
        c.list = &list;
        return add(std::move(c));
    }
    int addButton(int row, int col, const std::string& label) override {
        return add(call("addButton", {row, col}, {label}));
    }
    int addSwitch(int row, int col, const std::string& label, int rows, int columns) override {
        return add(call("addSwitch", {row, col, rows, columns}, {label}));
    }
    int addRadioGroup(int row, int col, const std::string& label, int itemsRow, int itemsCol,
                      const std::string& items, std::int16_t& value) override {
        BuilderCall c = call("addRadioGroup", {row, col, itemsRow, itemsCol}, {label, items});
        c.value = &value;
        return add(std::move(c));
    }
    int addCheckGroup(int row, int col, const std::string& label, int itemsRow, int itemsCol,
                      const std::string& items, std::int16_t& value) override {
        BuilderCall c = call("addCheckGroup", {row, col, itemsRow, itemsCol}, {label, items});
        c.value = &value;
        return add(std::move(c));
    }
    int addListBox(int row, int col, const std::string& label, int fieldRow, int fieldCol,
                   int width, std::string& list, std::int16_t& value, int popUp) override {
        // popUp is stored directly after the width, although the list and the value come between
        // them in the parameters.
        BuilderCall c = call("addListBox", {row, col, fieldRow, fieldCol, width, popUp}, {label});
        c.list = &list;
        c.value = &value;
        return add(std::move(c));
    }

  private:
    // Fills in what every call has; the pointers and the format are set by the caller where they
    // apply.
    static BuilderCall call(std::string op, std::vector<int> numbers,
                            std::vector<std::string> texts) {
        BuilderCall c;
        c.op = std::move(op);
        c.numbers = std::move(numbers);
        c.texts = std::move(texts);
        return c;
    }
    int add(BuilderCall call) {
        calls.push_back(std::move(call));
        // Incremented before it is returned, so the first control after openDialog is number 1.
        return ++controlCount_;
    }
    int controlCount_ = 0;
};

// Records what is written, with markers for line ends and beeps.
class RecordingScreen : public TextScreen {
  public:
    // Markers stand in the order of the calls: a line Hi, its end and a beep give Hi<eol><beep>.
    std::string output;
    int beeps = 0;

    void clear() override { output += "<clear>"; }
    void moveCursor(int row, int col) override {
        output += "<at " + std::to_string(row) + "," + std::to_string(col) + ">";
    }
    void write(std::string_view text) override { output += text; }
    void endLine() override { output += "<eol>"; }
    void beep() override {
        ++beeps;
        output += "<beep>";
    }
    // Cursor visibility and flushing leave no marker, so a comparison of output does not depend on
    // them.
    void setCursorVisible(bool) override {}
    void flush() override {}
};

}  // namespace beacons::testing
