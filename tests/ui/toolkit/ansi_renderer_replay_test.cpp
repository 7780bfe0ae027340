// The renderer's changes, replayed on a terminal emulator (libvterm), leave
// the terminal showing exactly what a full redraw of the same screen shows,
// over long runs of random edits.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "platform/text/cp437.h"
#include "ui/window/ansi_renderer.h"
#include "ui/window/cell_screen.h"

namespace beacons {
namespace {

// Both CellScreen and the emulated terminal are built with this height, so every row a test picks
// in 1..25 exists on both sides of the comparison.
constexpr int replayRows = 25;

// One emulated terminal fed with the renderer's bytes.
class EmulatedTerminal {
  public:
    // UTF-8 is switched on before any byte arrives, or the multi-byte glyphs would be read as
    // separate characters. The callbacks are registered before the reset, which libvterm needs
    // before the screen is used and which already reports the cursor as visible.
    EmulatedTerminal() : vt_(vterm_new(replayRows, screenColumns)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        callbacks_.settermprop = &EmulatedTerminal::onTermProp;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);
    }
    ~EmulatedTerminal() { vterm_free(vt_); }
    // libvterm keeps the addresses of callbacks_ and of this object, and the destructor frees vt_.
    // A copy would leave the callbacks pointing at the first object and free the same terminal
    // twice.
    EmulatedTerminal(const EmulatedTerminal&) = delete;
    EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

    void feed(const std::string& bytes) {
        vterm_input_write(vt_, bytes.data(), bytes.size());
        vterm_screen_flush_damage(screen_);
    }
    // Takes 1-based positions as CellScreen does, while libvterm counts from 0: cell(1, 1) reads
    // VTermPos{0, 0}.
    VTermScreenCell cell(int row, int col) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
        return c;
    }
    // Unlike cell(), this hands back libvterm's own 0-based position, so a caller has to subtract
    // 1 from a CellScreen cursor before comparing.
    VTermPos cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }
    bool cursorVisible() const { return cursorVisible_; }

  private:
    // A plain C callback has no object of its own, so the terminal comes back through the user
    // pointer given at registration. Properties other than cursor visibility are accepted and
    // ignored.
    static int onTermProp(VTermProp prop, VTermValue* value, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE) {
            static_cast<EmulatedTerminal*>(user)->cursorVisible_ = value->boolean != 0;
        }
        return 1;
    }

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
    bool cursorVisible_ = true;
};

// Decodes the first UTF-8 sequence of the glyph, because libvterm reports cells as code points.
// For ╔, bytes E2 95 94, the lead leaves 2, then 2 << 6 | 0x15 = 0x95, then 0x95 << 6 | 0x14 =
// 0x2554. The glyph must not be empty, since front() is read unchecked.
char32_t glyphCodePoint(std::uint8_t cp437) {
    const std::string_view utf8 = cp437GlyphUtf8(cp437);
    const auto lead = static_cast<unsigned char>(utf8.front());
    int extra = 0;
    char32_t cp = lead;
    // The longest form is tested first, as a lead of 0xF0 or more would also pass the two lower
    // limits. An ASCII lead matches none and stands as it is, with no continuation bytes.
    if (lead >= 0xF0) {
        cp = lead & 0x07;
        extra = 3;
    } else if (lead >= 0xE0) {
        cp = lead & 0x0F;
        extra = 2;
    } else if (lead >= 0xC0) {
        cp = lead & 0x1F;
        extra = 1;
    }
    for (int i = 1; i <= extra; ++i) {
        cp = (cp << 6) | (static_cast<unsigned char>(utf8[static_cast<std::size_t>(i)]) & 0x3F);
    }
    return cp;
}

// In libvterm the type also carries the flags for default foreground and background, so a cell in
// the terminal's default colour differs from one explicitly set to the same values.
bool sameColour(const VTermColor& a, const VTermColor& b) {
    if (a.type != b.type) {
        return false;
    }
    if (VTERM_COLOR_IS_INDEXED(&a)) {
        return a.indexed.idx == b.indexed.idx;
    }
    return a.rgb.red == b.rgb.red && a.rgb.green == b.rgb.green && a.rgb.blue == b.rgb.blue;
}

// What the terminal shows after the incremental renders, against the screen
// itself (characters) and a fresh terminal given a full redraw (colours,
// cursor).
void expectShowsScreen(const EmulatedTerminal& shown, const CellScreen& screen, int step) {
    // The reference is built anew on each call, so nothing left over from earlier steps can hide
    // in it.
    EmulatedTerminal reference;
    AnsiRenderer full;
    full.invalidate();
    reference.feed(full.render(screen));

    int wrongCells = 0;
    for (int r = 1; r <= replayRows; ++r) {
        for (int c = 1; c <= screenColumns; ++c) {
            const VTermScreenCell got = shown.cell(r, c);
            const VTermScreenCell want = reference.cell(r, c);
            // libvterm gives 0 for a cell that was erased or never written. It looks like a blank,
            // so it is compared as one.
            const char32_t gotChar = got.chars[0] == 0 ? U' ' : got.chars[0];
            // The character is checked against the screen itself, so a wrong glyph is found even
            // if the full redraw makes the same mistake. Colours and attributes are checked
            // against the redraw, which shows only where the two ways of rendering differ.
            const bool same =
                gotChar == glyphCodePoint(screen.at(r, c).ch) && sameColour(got.fg, want.fg) &&
                sameColour(got.bg, want.bg) && got.attrs.bold == want.attrs.bold &&
                got.attrs.reverse == want.attrs.reverse && got.attrs.blink == want.attrs.blink;
            // The counter rises for every wrong cell, but only the first three are described, so a
            // badly wrong screen doesn't flood the log.
            if (!same && wrongCells++ < 3) {
                ADD_FAILURE() << "step " << step << ": cell " << r << "," << c << " shows U+"
                              << std::hex << static_cast<std::uint32_t>(gotChar) << std::dec
                              << " unlike the screen or its full redraw (byte "
                              << int(screen.at(r, c).ch) << ", attribute "
                              << int(screen.at(r, c).attr) << ")";
            }
        }
    }
    EXPECT_EQ(wrongCells, 0) << "step " << step;
    EXPECT_EQ(shown.cursorVisible(), screen.cursor.visible) << "step " << step;
    // A hidden cursor may stand anywhere, so its position counts only while it is visible.
    if (screen.cursor.visible) {
        EXPECT_EQ(shown.cursor().row, screen.cursor.row - 1) << "step " << step;
        EXPECT_EQ(shown.cursor().col, screen.cursor.col - 1) << "step " << step;
    }
}

// One random edit of the kinds the toolkit makes: text runs, filled areas
// (windows, shadows), scrolling, clearing, the cursor moved or hidden.
void editAtRandom(CellScreen& screen, std::mt19937& dice) {
    auto pick = [&dice](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(dice);
    };
    const auto byte = [&pick] { return static_cast<std::uint8_t>(pick(0, 255)); };
    switch (pick(0, 9)) {
        case 0:
        case 1:
        case 2:
        case 3: {
            std::string text(static_cast<std::size_t>(pick(1, 30)), ' ');
            for (char& ch : text) {
                ch = static_cast<char>(byte());
            }
            // The start column is picked without regard to the length, so a run may ask for more
            // cells than its row has left.
            screen.putText(pick(1, replayRows), pick(1, screenColumns), text, byte());
            break;
        }
        case 4:
        case 5: {
            const int row = pick(1, replayRows);
            const int col = pick(1, screenColumns);
            // Height and width are limited by the corner already picked: from row 20 the height is
            // at most 25 - 20 + 1 = 6, which ends on row 25.
            screen.fill(
                Rect{row, col, pick(1, replayRows - row + 1), pick(1, screenColumns - col + 1)},
                Cell{byte(), byte()});
            break;
        }
        case 6:
            screen.scrollUp();
            break;
        case 7:
            // Clearing comes up in about one edit of 60 (1/10 times 1/6), so content builds up
            // over many steps between clears.
            if (pick(0, 5) == 0) {
                screen.clear();
            }
            break;
        default:
            screen.cursor =
                CursorState{pick(1, replayRows), pick(1, screenColumns), pick(0, 2) != 0};
            break;
    }
}

TEST(AnsiRendererReplay, IncrementalRendersShowWhatAFullRedrawShows) {
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 dice(seed);
        CellScreen screen(replayRows);
        AnsiRenderer renderer;
        EmulatedTerminal terminal;
        // A freshly reset terminal is blank, which makes this assumption true and lets the very
        // first render be incremental. It has to come before the first edit, while the screen is
        // blank too.
        renderer.assumeBlank(screen);
        for (int step = 0; step < 150; ++step) {
            // Several edits between two renders, as between two waits for a key.
            const int edits = std::uniform_int_distribution<int>(1, 4)(dice);
            for (int e = 0; e < edits; ++e) {
                editAtRandom(screen, dice);
            }
            terminal.feed(renderer.render(screen));
            expectShowsScreen(terminal, screen, step);
            // Each step builds on the terminal left by the one before, so going on after a
            // mismatch would mostly report the same damage again.
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

TEST(AnsiRendererReplay, ARenderAfterInvalidateRepairsAnyTerminal) {
    std::mt19937 dice(7);
    CellScreen screen(replayRows);
    AnsiRenderer renderer;
    EmulatedTerminal terminal;
    renderer.assumeBlank(screen);
    for (int step = 0; step < 40; ++step) {
        editAtRandom(screen, dice);
        // Someone else writes over the terminal (a child program).
        terminal.feed("\x1b[0;31;42m\x1b[5;5Hgarbage\x1b[2J\x1b[12;40Hmore");
        // The foreign bytes leave red on green as the current colours, an erased screen, stray
        // text and a moved cursor. The renderer can't see any of this, so without the call it
        // would send only the difference from what it last wrote itself.
        renderer.invalidate();
        terminal.feed(renderer.render(screen));
        expectShowsScreen(terminal, screen, step);
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace beacons
