#pragma once
// The toolkit operations that build a dialog: what the description loader
// calls for the frame line and for each control line. Variables passed by
// reference are the caller's; the toolkit keeps the reference, reads it to
// show the control and writes it after every completed change, so they must
// outlive the dialog.

#include <cstdint>
#include <string>

namespace beacons {

class DialogBuilder {
  public:
    virtual ~DialogBuilder() = default;

    // The most characters of an input field shown on the screen.
    virtual void setFieldWidthLimit(int limit) = 0;

    // Starts a new dialog; a 0 in positionRow becomes (screen rows - height) / 2 + 1,
    // a 0 in positionCol becomes (80 - width) / 2 + 1, each written back. Non-zero
    // framed draws the window (screen beneath saved, frame, shadow, title).
    virtual void openDialog(std::int16_t& positionRow, std::int16_t& positionCol, int height,
                            int width, const std::string& title, int framed) = 0;

    // Each returns the new control's number (1, 2, 3, ...), or 0 when the
    // dialog already holds 75 controls and this one is not created.
    virtual int addInputField(int row, int col, const std::string& label, int fieldRow,
                              int fieldCol, int length, std::string& text) = 0;
    virtual int addFormattedField(int row, int col, const std::string& label, int fieldRow,
                                  int fieldCol, char format, int length, int decimals,
                                  std::string& text) = 0;
    virtual int addHistoryField(int row, int col, const std::string& label, int fieldRow,
                                int fieldCol, int length, std::string& text, std::string& list) = 0;
    virtual int addButton(int row, int col, const std::string& label) = 0;
    virtual int addSwitch(int row, int col, const std::string& label, int rows, int columns) = 0;
    virtual int addRadioGroup(int row, int col, const std::string& label, int itemsRow,
                              int itemsCol, const std::string& items, std::int16_t& value) = 0;
    virtual int addCheckGroup(int row, int col, const std::string& label, int itemsRow,
                              int itemsCol, const std::string& items, std::int16_t& value) = 0;
    virtual int addListBox(int row, int col, const std::string& label, int fieldRow, int fieldCol,
                           int width, std::string& list, std::int16_t& value, int popUp) = 0;
};

}  // namespace beacons
