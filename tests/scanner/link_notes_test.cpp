// The notes of a port behind Hamlib on their own rows: the model on row 7,
// the skipped operations joined on row 6, next to the printer's warning on
// row 5 and the start message on row 8, none running into another.

#include <gtest/gtest.h>

#include "platform/text/memory_text_screen.h"
#include "scanner/link_notes.h"
#include "scanner/scan.h"

namespace beacons {
namespace {

const std::string model = "Hamlib: NET rigctl via rigctld localhost:4532";
const std::string printerWarning =
    "Warning: Printer /dev/usb/lp0: nothing reads from it. The printout will fail.";

struct NotesCase {
    const char* name;
    std::vector<std::string> notes;
    std::string row6;  // as the screen shows it
};

const NotesCase notesCases[] = {
    {"ModelOnly", {model}, ""},
    {"OneSkipped",
     {model, "Hamlib: not available, skipped: antenna 2"},
     " Hamlib: not available, skipped: antenna 2"},
    // A line too long for its row is cut there, marked, and leaves row 5 alone.
    {"LongSkippedCutToItsRow",
     {model, "Hamlib: not available, skipped: power on, VFO A, CW mode, antenna 2, filter width",
      "more"},
     " Hamlib: not available, skipped: power on, VFO A, CW mode, antenna 2, filter..."},
};

class LinkNotes : public ::testing::TestWithParam<NotesCase> {};

TEST_P(LinkNotes, KeepToTheirRows) {
    MemoryTextScreen screen;
    screen.moveCursor(8, 2);
    screen.write("transceiver identified, all O.K. , please wait...");
    screen.endLine();
    screen.showNotice(noticeRow, printerWarning);
    showLinkNotes(screen, GetParam().notes);

    EXPECT_EQ(screen.rowText(clockNoticeRow), "");
    EXPECT_EQ(screen.rowText(noticeRow), " " + printerWarning);
    EXPECT_EQ(screen.rowText(skippedOperationsRow), GetParam().row6);
    EXPECT_EQ(screen.rowText(linkModelRow), " " + model);
    EXPECT_EQ(screen.rowText(8), " transceiver identified, all O.K. , please wait...");
    EXPECT_EQ(screen.rowText(9), "");
}

INSTANTIATE_TEST_SUITE_P(Rows, LinkNotes, ::testing::ValuesIn(notesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every note is a notice of its own, so a screen that is no terminal sends
// each whole to standard error, the joined skipped operations as one line.
class NoticeRecorder : public MemoryTextScreen {
  public:
    void showNotice(int row, std::string_view cp437, int /*rows*/ = 1) override {
        notices.emplace_back(row, std::string(cp437));
    }
    std::vector<std::pair<int, std::string>> notices;
};

TEST(LinkNotesPlain, GoAsNoticesOneLineEach) {
    NoticeRecorder screen;
    showLinkNotes(screen, {model, "Hamlib: not available, skipped: antenna 2", "second"});
    EXPECT_EQ(screen.notices,
              (std::vector<std::pair<int, std::string>>{
                  {linkModelRow, model},
                  {skippedOperationsRow, "Hamlib: not available, skipped: antenna 2; second"}}));
    EXPECT_EQ(screen.transcript(), "") << "nothing on the screen itself";

    NoticeRecorder none;
    showLinkNotes(none, {});
    EXPECT_TRUE(none.notices.empty());
}

}  // namespace
}  // namespace beacons
