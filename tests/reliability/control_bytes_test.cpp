// A parameter file whose callsigns and locations hold every C0 byte, DEL, a
// raw CSI (0x9B) and whole escape sequences: none of them reaches the
// terminal raw, from the scanner (on a pty and as plain lines) or from
// rigset's dialogs. What a program may send of its own:
//   ESC [ params intermediates final   (cursor, erase, modes, title stack)
//   ESC ] ... BEL or ESC \             (the window title)
//   CR, LF, and BEL (a beep; it also ends the title)
// Everything else must be printable: ASCII, or UTF-8 for code points from
// U+00A0 on (no C1 controls U+0080..U+009F, no stray byte such as 0x9B).

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/reliability/reliability_support.h"
#include "tests/support/pty_session.h"

namespace beacons::reliability {
namespace {

using beacons::testing::PtyOptions;
using beacons::testing::PtySession;

constexpr const char* fakedStart = "2026-12-22 11:59:57";
constexpr int speedUp = 100;
constexpr int wait_ms = 60000;

// Markers that would act if they reached the terminal raw.
const std::string csiMarker = "\x1b[7777X";
const std::string oscMarker = "\x1b]2;PWNED\x07";
const std::string c1Marker =
    "\x9b"
    "6666Z";

ParFile hostileBeacons() {
    ParFile par = plainBeacons();
    par.callsign[0] = csiMarker;
    par.location[0] = oscMarker;
    par.callsign[1] = c1Marker;
    par.location[1] = std::string("\x7f\x1b\x9b\x07", 4);
    // Every C0 byte, two per field, 0x00 included.
    for (int b = 0; b < 0x20; b += 4) {
        const std::size_t k = 2 + static_cast<std::size_t>(b / 4);
        par.callsign[k] = {static_cast<char>(b), static_cast<char>(b + 1), 'C', 'S'};
        par.location[k] = {static_cast<char>(b + 2), static_cast<char>(b + 3), 'L', 'O'};
    }
    par.serialPort = "3";
    par.outputChoice = "1";
    return par;
}

enum class Face { Terminal, Plain };

// The first byte that breaks the rules above, with its offset, or "".
std::string firstStrayByte(const std::string& out, Face face) {
    auto at = [&](std::size_t i, const std::string& what) {
        return what + " at byte " + std::to_string(i) + ": ..." +
               out.substr(i >= 20 ? i - 20 : 0, 40) + "...";
    };
    auto isIn = [](unsigned char c, unsigned char lo, unsigned char hi) {
        return c >= lo && c <= hi;
    };
    std::size_t i = 0;
    // Printable text up to a control byte; false on a stray byte.
    auto text = [&](std::string& why) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c < 0x80) {
            if (c == 0x7f) {
                why = at(i, "DEL");
                return false;
            }
            ++i;
            return true;
        }
        int more = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc2 ? 1 : -1;
        if (more < 0 || c > 0xf4 || i + static_cast<std::size_t>(more) >= out.size()) {
            why = at(i, "stray byte " + std::to_string(c));
            return false;
        }
        unsigned code = c & (0x3fu >> more);
        for (int k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(out[i + static_cast<std::size_t>(k)]);
            if (!isIn(d, 0x80, 0xbf)) {
                why = at(i, "broken UTF-8");
                return false;
            }
            code = code << 6 | (d & 0x3fu);
        }
        if (code < 0xa0) {
            why = at(i, "C1 control");
            return false;
        }
        i += static_cast<std::size_t>(more) + 1;
        return true;
    };
    std::string why;
    while (i < out.size()) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c == '\n' || c == '\r' || (face == Face::Terminal && c == '\a')) {
            ++i;
        } else if (face == Face::Terminal && c == 0x1b && i + 1 < out.size() && out[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < out.size() && isIn(static_cast<unsigned char>(out[j]), 0x30, 0x3f)) {
                ++j;
            }
            while (j < out.size() && isIn(static_cast<unsigned char>(out[j]), 0x20, 0x2f)) {
                ++j;
            }
            if (j >= out.size() || !isIn(static_cast<unsigned char>(out[j]), 0x40, 0x7e)) {
                return at(i, "unfinished CSI");
            }
            i = j + 1;
        } else if (face == Face::Terminal && c == 0x1b && i + 1 < out.size() && out[i + 1] == ']') {
            i += 2;
            for (;;) {
                if (i >= out.size()) {
                    return at(i, "unfinished OSC");
                }
                if (out[i] == '\a') {
                    ++i;
                    break;
                }
                if (out.compare(i, 2, "\x1b\\") == 0) {
                    i += 2;
                    break;
                }
                if (static_cast<unsigned char>(out[i]) < 0x20) {
                    return at(i, "control byte in the title");
                }
                if (!text(why)) {
                    return why;
                }
            }
        } else if (c < 0x20) {
            return at(i, "C0 byte " + std::to_string(c));
        } else if (!text(why)) {
            return why;
        }
    }
    return "";
}

// The checker itself, on bytes whose verdict is plain.
TEST(StrayByteCheck, TellsOwnSequencesFromRawControlBytes) {
    EXPECT_EQ(firstStrayByte("\x1b[8;2Hab\r\n\x1b[?25h\x1b]0;t \xe2\x86\x90\a\a", Face::Terminal),
              "");
    for (const std::string& bad :
         {std::string("a\x1b"
                      "c"),
          std::string("a\x9b"
                      "1m"),
          std::string("\xc2\x9b"), std::string("a\x7f"), std::string("\x1b]0;a\x01\a"),
          std::string(1, '\0'), std::string("\x1b[12")}) {
        EXPECT_NE(firstStrayByte(bad, Face::Terminal), "") << ::testing::PrintToString(bad);
    }
    EXPECT_NE(firstStrayByte("\x1b[H", Face::Plain), "");
    EXPECT_NE(firstStrayByte("\a", Face::Plain), "");
}

class ControlBytes : public ::testing::Test {
  protected:
    void SetUp() override {
        writeBytes(work_.c() / "BEACON.PAR", parameterBytes(hostileBeacons()));
    }
    std::vector<std::string> scannerArgs() const {
        return {BEACONS_REL_PTY_RUNNER, "--on-terminal", BEACONS_REL_BIN_DIR,
                work_.root().string(),  fakedStart,      std::to_string(speedUp)};
    }
    std::unique_ptr<PtySession> spawn(const std::vector<std::string>& argv) {
        PtyOptions options;
        options.argv = argv;
        options.env = {{"BEACONS_A", work_.a().string()}, {"BEACONS_C", work_.c().string()}};
        options.workDir = work_.root().string();
        std::string error;
        auto session = PtySession::spawn(options, &error);
        EXPECT_TRUE(session) << error;
        return session;
    }
    static std::optional<int> end(PtySession& s) {
        std::optional<int> status = s.waitForExit(wait_ms);
        if (!status) {
            ::kill(-s.pid(), SIGKILL);
        }
        s.waitForQuiet(100, 2000);
        return status;
    }

    WorkDir work_{"control-bytes"};
};

TEST_F(ControlBytes, ScannerOnATerminalShowsThemAsGlyphs) {
    auto s = spawn(scannerArgs());
    ASSERT_TRUE(s);
    const std::optional<int> status = end(*s);
    ASSERT_TRUE(status) << s->screen();
    EXPECT_EQ(*status, 0) << s->screen();
    EXPECT_EQ(firstStrayByte(s->output(), Face::Terminal), "");
    // The text around the control bytes arrived, shown as text.
    for (const char* shown : {"[7777X", "]2;PWNED", "6666Z"}) {
        EXPECT_NE(s->output().find(shown), std::string::npos) << shown;
    }
}

TEST_F(ControlBytes, ScannerAsPlainLinesWritesNoControlByte) {
    std::string command;
    for (const std::string& arg : scannerArgs()) {
        command += "'" + arg + "' ";
    }
    const fs::path plain = work_.root() / "plain.txt";
    command += "</dev/null >'" + plain.string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string out = readBytes(plain);
    EXPECT_NE(out.find("6666Z"), std::string::npos) << out;
    EXPECT_EQ(firstStrayByte(out, Face::Plain), "");
}

// Error lines carry setting values and wiring texts: they reach standard
// error through the same glyph filter.
TEST(ErrorLineBytes, HostileSettingOrDeviceNameReachesStandardErrorAsGlyphs) {
    struct Case {
        const char* name;
        std::string serialPort;
        std::string com1;  // BEACONS_COM1
        std::string shown;
    } cases[] = {
        {"setting", "\x1b]0;PWNED\x07\x1b[2J", "", "]0;PWNED"},
        {"device", "1", "/nonexistent\x1b]52;c;SGVsbG8=\x07" + c1Marker, "]52;c;SGVsbG8="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkDir work(std::string("errline-") + c.name);
        ParFile par = plainBeacons();
        par.serialPort = c.serialPort;
        writeBytes(work.c() / "BEACON.PAR", parameterBytes(par));
        const fs::path err = work.root() / "err.txt";
        const fs::path com1 = work.root() / "com1.txt";
        writeBytes(com1, c.com1);
        const std::string command = "BEACONS_A='" + work.a().string() + "' BEACONS_C='" +
                                    work.c().string() + "' BEACONS_COM1=\"$(cat '" + com1.string() +
                                    "')\" '" + BEACONS_REL_BIN_DIR +
                                    "/beacons' </dev/null >/dev/null 2>'" + err.string() + "'";
        EXPECT_NE(std::system(command.c_str()), 0);
        const std::string line = readBytes(err);
        EXPECT_EQ(line.rfind("beacons: ", 0), 0u) << line;
        EXPECT_NE(line.find(c.shown), std::string::npos) << line;
        EXPECT_EQ(firstStrayByte(line, Face::Plain), "");
    }
}

TEST_F(ControlBytes, RigsetDialogsShowThemAsGlyphs) {
    auto s = spawn({std::string(BEACONS_REL_BIN_DIR) + "/rigset"});
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->waitForText("new parameters or run ?", wait_ms)) << s->screen();
    s->sendKey(VTERM_KEY_ENTER);
    ASSERT_TRUE(s->waitForText("callsign and location of beacons", wait_ms)) << s->screen();
    // Through every field of the beacon dialog, each one shown as it is edited.
    for (int field = 0; field < 36; ++field) {
        s->sendKey(VTERM_KEY_ENTER);
        s->waitForQuiet(30, 2000);
    }
    ASSERT_TRUE(s->waitForText("6666Z", wait_ms)) << s->screen();
    s->sendBytes("\x03");  // Ctrl-C: out at once, nothing saved
    ASSERT_TRUE(end(*s)) << s->screen();
    EXPECT_EQ(firstStrayByte(s->output(), Face::Terminal), "");
    EXPECT_EQ(readBytes(work_.c() / "BEACON.PAR"), parameterBytes(hostileBeacons()));
}

}  // namespace
}  // namespace beacons::reliability
