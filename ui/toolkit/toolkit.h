#pragma once
// The dialog toolkit: windows, input fields, buttons and groups on the text
// screen, worked with the keyboard and the mouse. Group items and list-box
// entries are given as one text with ':' between them; a '^' marks the
// selection letter that follows it. The creation operations
// come from DialogBuilder; this adds the start-up sequence, binding, running
// and closing. Make one with makeTerminalToolkit() (terminal_toolkit.h) or,
// in tests, TestToolkit (test_toolkit.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/common/status.h"
#include "ui/keyboard/key_codes.h"
#include "platform/text/text_screen.h"
#include "ui/toolkit/dialog_builder.h"
#include "ui/toolkit/toolkit_device.h"
#include "ui/window/cell_screen.h"

namespace beacons {

struct ToolkitSettings {
    int fieldWidthLimit = 25;  // most characters of an input field shown
    int listRows = 10;         // rows of a list box, entries kept by a history field
    int cursorOnValue = 1;     // passed to the cursor hook when a control is entered
    int titlePosition = 2;     // 1 left, 2 centred, 3 right in the top border
    int shadow = 2;            // 0 none; otherwise 2 columns right, 1 row below
    int colourScheme = 1;
};

class Toolkit : public DialogBuilder {
  public:
    explicit Toolkit(std::unique_ptr<ToolkitDevice> device);
    ~Toolkit() override;
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;

    // Start-up, in this order: initToolkit, reserveScreenMemory, settings(),
    // selectColourScheme(1).
    void initToolkit();
    Status reserveScreenMemory();
    ToolkitSettings& settings();
    // Colours and frame style from the built-in table; the settings stay.
    void selectColourScheme(int scheme);
    // Called with 0 to hide and non-zero to show the text cursor. The toolkit
    // also shows or hides the cursor itself, so the hook may do nothing more.
    void setCursorHook(std::function<void(std::int16_t&)> hook);

    // DialogBuilder
    void setFieldWidthLimit(int limit) override;
    void openDialog(std::int16_t& positionRow, std::int16_t& positionCol, int height, int width,
                    const std::string& title, int framed) override;
    int addInputField(int row, int col, const std::string& label, int fieldRow, int fieldCol,
                      int length, std::string& text) override;
    int addFormattedField(int row, int col, const std::string& label, int fieldRow, int fieldCol,
                          char format, int length, int decimals, std::string& text) override;
    int addHistoryField(int row, int col, const std::string& label, int fieldRow, int fieldCol,
                        int length, std::string& text, std::string& list) override;
    int addButton(int row, int col, const std::string& label) override;
    int addSwitch(int row, int col, const std::string& label, int rows, int columns) override;
    int addRadioGroup(int row, int col, const std::string& label, int itemsRow, int itemsCol,
                      const std::string& items, std::int16_t& value) override;
    int addCheckGroup(int row, int col, const std::string& label, int itemsRow, int itemsCol,
                      const std::string& items, std::int16_t& value) override;
    int addListBox(int row, int col, const std::string& label, int fieldRow, int fieldCol,
                   int width, std::string& list, std::int16_t& value, int popUp) override;

    // Ties control n to the caller's variable; n outside 1..count is ignored.
    void bindControl(int n, std::string& text);
    void bindControl(int n, std::int16_t& value);
    // Text control n takes only these typed characters; any other is refused
    // with a beep. What the bound text already holds stays as it is.
    void acceptOnly(int n, std::string_view characters);
    void startDialog();
    // Text at offsets from the window's corner, in the text colour.
    void writeDialogText(int row, int col, std::string_view text);
    // One interaction; the number of the control it ended on.
    int runDialog();
    KeyCode lastKey() const;
    void closeDialog();

    // The stream face over the same screen: writes at the cursor on top of
    // whatever the dialogs left, in the terminal's own colours, shown at once.
    TextScreen& console();

    // Hands the terminal to a child program in its ordinary modes (cursor on,
    // mouse off, line input), the screen left as it is; the console still
    // writes. acquireTerminal takes it back; what the child wrote stays.
    // Destroying the toolkit restores the terminal too, so a program's main
    // lets go of it before printing its error line.
    void releaseTerminal();
    void acquireTerminal();

    // The cells as they stand (tests and the end of a program read them).
    const CellScreen& cellScreen() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace beacons
