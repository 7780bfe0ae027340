// A small dialog program for the end-to-end tests: a name field, a radio
// group and an OK button, run the way the programs run their dialogs; at
// the end it writes what the variables hold. With the argument "child" it
// hands the terminal over instead, as before a child program, and writes
// one line the way that program would.
#include <cstdio>
#include <string>

#include "ui/toolkit/terminal_toolkit.h"

int main(int argc, char** argv) {
    using namespace beacons;
    Result<std::unique_ptr<Toolkit>> made = makeTerminalToolkit();
    if (!made) {
        std::printf("%s\n", made.message().c_str());
        return 1;
    }
    Toolkit& kit = **made;
    kit.initToolkit();
    if (!kit.reserveScreenMemory()) {
        return 1;
    }
    kit.selectColourScheme(1);
    kit.setCursorHook(
        [&kit](std::int16_t& visible) { kit.console().setCursorVisible(visible != 0); });

    std::int16_t row = 0;
    std::int16_t col = 0;
    std::string name = "ABC";
    std::int16_t band = 0;
    kit.openDialog(row, col, 10, 50, "Demo", 1);
    const int nameField = kit.addInputField(2, 3, "^Name:", 2, 12, 10, name);
    kit.addRadioGroup(4, 3, "Band:", 4, 12, "^Low:^High", band);
    const int ok = kit.addButton(7, 20, "  ^OK  ");
    kit.bindControl(nameField, name);
    kit.startDialog();
    kit.writeDialogText(8, 3, "Esc leaves");
    for (;;) {
        const int n = kit.runDialog();
        const KeyCode key = kit.lastKey();
        if (key == keys::esc || (key == keys::enter && n == ok)) {
            break;
        }
    }
    if (argc > 1 && std::string(argv[1]) == "child") {
        kit.releaseTerminal();
        std::printf("child output\n");
        std::fflush(stdout);
        return 0;
    }
    kit.closeDialog();
    kit.console().moveCursor(2, 1);
    kit.console().write("name=" + name + " band=" + std::to_string(band) + " at " +
                        std::to_string(row) + "," + std::to_string(col));
    kit.console().endLine();
    return 0;
}
