#include "ui/toolkit/terminal_toolkit.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/terminal/terminal.h"
#include "ui/keyboard/key_decoder.h"
#include "ui/window/ansi_renderer.h"

namespace beacons {
namespace {

std::string sizeMessage(int cols, int rows, int rowsNeeded) {
    return "the terminal is " + std::to_string(cols) + " x " + std::to_string(rows) +
           "; the dialogs need at least 80 columns and " + std::to_string(rowsNeeded) + " rows";
}

// How long a wait for a key sleeps before it looks at the resize flag again.
constexpr int idlePoll_ms = 500;

class TerminalDevice : public ToolkitDevice {
  public:
    TerminalDevice(std::unique_ptr<Terminal> terminal, int rows, TextEncoding encoding)
        : terminal_(std::move(terminal)), renderer_(encoding), rows_(rows) {}

    ~TerminalDevice() override { finish(); }

    int rows() const override { return rows_; }

    void start() override {
        (void)terminal_->enterRawMode();
        terminal_->setMouseReporting(true);
        // Scroll what the terminal showed into its scrollback, then start blank.
        terminal_->write("\x1b[0m\x1b[" + std::to_string(rows_) + ";1H" +
                         std::string(static_cast<std::size_t>(rows_), '\n') + "\x1b[H\x1b[2J");
        started_ = true;
        blankAssumed_ = true;
    }

    void present(const CellScreen& screen) override {
        if (!started_ || tooSmall_) {
            return;
        }
        if (blankAssumed_) {
            renderer_.assumeBlank(screen);
            blankAssumed_ = false;
        }
        std::string out = renderer_.render(screen);
        if (released_ && !out.empty()) {
            out += "\x1b[?25h";  // a child program's terminal keeps its cursor
        }
        terminal_->write(out);
        last_ = &screen;
        if (!released_ && !childRan_) {
            terminal_->setExitCursor(cursorBelow(screen));
        }
    }

    InputEvent nextEvent(const CellScreen& screen) override {
        present(screen);
        for (;;) {
            if (!pending_.empty()) {
                const DecodeResult r = decodeInput(pending_, false);
                if (r.status != DecodeStatus::NeedMore) {
                    pending_.erase(0, r.consumed);
                    if (r.status == DecodeStatus::Event) {
                        return r.event;
                    }
                    continue;
                }
            }
            // After a beep, first look whether more input is already there:
            // when none is, the burst that was refused has ended.
            const bool probing = pending_.empty() && bellRung_;
            const int wait_ms = probing ? 0 : (pending_.empty() ? idlePoll_ms : loneEscapeWait_ms);
            switch (terminal_->read(pending_, wait_ms)) {
                case ReadOutcome::Data:
                    if (tooSmall_) {
                        pending_.clear();  // no typing blind into a dialog that is not shown
                    }
                    break;
                case ReadOutcome::Timeout:
                    if (probing) {
                        bellRung_ = false;
                    } else if (!pending_.empty()) {
                        const DecodeResult r = decodeInput(pending_, true);
                        pending_.erase(0, std::max<std::size_t>(r.consumed, 1));
                        if (r.status == DecodeStatus::Event) {
                            return r.event;
                        }
                    }
                    break;
                case ReadOutcome::Resized:
                    if (!fitsTerminal()) {
                        showSizeMessage();
                        break;
                    }
                    if (tooSmall_) {
                        // Back from the size message: clear it, then every cell anew.
                        tooSmall_ = false;
                        terminal_->write("\x1b[0m\x1b[H\x1b[2J");
                    }
                    renderer_.invalidate();
                    present(screen);
                    return InputEvent::resize();
                case ReadOutcome::Closed:
                    // The terminal went away: end as a hangup would.
                    terminal_->restore();
                    std::raise(SIGHUP);
                    std::_Exit(1);
            }
        }
    }

    // One bell for a burst of refused keys (a paste into a full field), not
    // one per key: the next bell waits until the input has gone quiet.
    void beep() override {
        if (!bellRung_) {
            terminal_->write("\a");
            bellRung_ = true;
        }
    }

    void release(const CellScreen& screen) override {
        present(screen);
        terminal_->restore();
        released_ = true;
    }

    void acquire() override {
        (void)terminal_->enterRawMode();
        terminal_->setMouseReporting(true);
        // What the child wrote stays; only the cursor is not where we left it.
        renderer_.forgetCursor();
        released_ = false;
        childRan_ = true;
        terminal_->setExitCursor("");
    }

  private:
    // The dialogs are drawn for 80 columns and the rows the screen had at
    // the start; a smaller terminal would clip them.
    bool fitsTerminal() const {
        const TerminalSize size = terminal_->size();
        return size.cols >= screenColumns && size.rows >= rows_;
    }

    void showSizeMessage() {
        const TerminalSize size = terminal_->size();
        tooSmall_ = true;
        // A line break after the "; " keeps it readable in a narrow terminal.
        std::string message = sizeMessage(size.cols, size.rows, rows_);
        message.replace(message.find("; "), 2, ";\r\n");
        terminal_->write("\x1b[0m\x1b[?25l\x1b[H\x1b[2J" + message + "\r\n");
    }

    // At the end the cursor goes below what the screen shows, so the shell's
    // prompt does not land inside a dialog that stays on the screen. Once a
    // child program has written to the terminal, its output and its cursor
    // are left alone.
    void finish() {
        if (!started_ || released_) {
            return;
        }
        if (last_ != nullptr && !childRan_) {
            terminal_->write(renderer_.render(*last_));
            terminal_->write(cursorBelow(*last_));
        }
        terminal_->restore();
    }

    // The cursor move to the line below the lowest one the screen shows; a
    // signal that ends the program writes the same.
    std::string cursorBelow(const CellScreen& screen) const {
        int lowest = 0;
        for (int r = 1; r <= screen.rows(); ++r) {
            for (int c = 1; c <= screen.cols(); ++c) {
                if (!(screen.at(r, c) == Cell{})) {
                    lowest = r;
                }
            }
        }
        if (lowest < rows_) {
            return "\x1b[" + std::to_string(lowest + 1) + ";1H";
        }
        return "\x1b[" + std::to_string(rows_) + ";1H\r\n";
    }

    std::unique_ptr<Terminal> terminal_;
    AnsiRenderer renderer_;
    std::string pending_;
    int rows_ = 25;
    bool started_ = false;
    bool blankAssumed_ = false;
    bool released_ = false;
    bool childRan_ = false;
    bool bellRung_ = false;
    bool tooSmall_ = false;  // the size message stands in for the dialogs  // a bell went out in
                             // the burst of input being read
    const CellScreen* last_ = nullptr;
};

}  // namespace

Result<std::unique_ptr<ToolkitDevice>> makeTerminalDevice() {
    Result<std::unique_ptr<Terminal>> terminal = Terminal::open();
    if (!terminal) {
        return terminal.status();
    }
    const TerminalSize size = (*terminal)->size();
    if (size.rows < 25 || size.cols < screenColumns) {
        return Status::failure(sizeMessage(size.cols, size.rows, 25));
    }
    return std::unique_ptr<ToolkitDevice>(
        std::make_unique<TerminalDevice>(std::move(*terminal), size.rows, localeTextEncoding()));
}

Result<std::unique_ptr<Toolkit>> makeTerminalToolkit() {
    Result<std::unique_ptr<ToolkitDevice>> device = makeTerminalDevice();
    if (!device) {
        return device.status();
    }
    return std::make_unique<Toolkit>(std::move(*device));
}

}  // namespace beacons
