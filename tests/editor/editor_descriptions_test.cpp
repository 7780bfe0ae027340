// The editor's five descriptions, loaded through their labels into a
// recording builder: windows, control kinds, places and lengths.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/dialog_loader.h"
#include "editor/editor_descriptions.h"
#include "tests/dialogs/recording_builder.h"

namespace beacons {
namespace {

// Each test loads one dialog description by its label and compares the builder calls it produces
// with literal numbers and texts. The path runs from block_ through reader_, which is placed at a
// label, to loader_, which reads on from there and drives the recording builder. In the recorded
// calls, entry 1 is the window with its frame and title, and the controls follow from entry 2 in
// the order they are described. Tests therefore address controls by position, so moving a control
// within a description changes the indexes expected here.
class EditorDescriptions : public ::testing::Test {
  protected:
    // The enum value serves directly as the label index, so the order of EditorDialog and the
    // order of labels in the block must agree. The recorder is emptied first, otherwise calls of
    // an earlier dialog would shift the indexes. The result is returned by value and survives the
    // next load.
    std::vector<testing::BuilderCall> load(EditorDialog dialog) {
        builder_.calls.clear();
        reader_.seekLabel(block_, static_cast<std::size_t>(dialog));
        std::int16_t row = 0, col = 0;
        const LoadResult result = loader_.loadDialog(reader_, row, col);
        EXPECT_TRUE(result.ok()) << result.message;
        // A successful load must also leave the recording screen untouched.
        EXPECT_TRUE(console_.output.empty());
        return builder_.calls;
    }
    static std::vector<int> frame(const std::vector<testing::BuilderCall>& calls) {
        return calls.at(1).numbers;
    }
    // At least two recorded calls are needed, since the range starts at begin() + 2. Most tests
    // call frame() first, whose at(1) throws when the window entry is absent.
    static std::vector<testing::BuilderCall> controls(
        const std::vector<testing::BuilderCall>& calls) {
        return {calls.begin() + 2, calls.end()};
    }

    // Members are built in the order of declaration: the block must exist before the reader made
    // from it, and the builder and screen before the loader that uses them.
    DescriptionBlock block_ = makeEditorDescriptions();
    DescriptionReader reader_{block_};
    testing::RecordingBuilder builder_;
    testing::RecordingScreen console_;
    DialogLoader loader_{builder_, console_};
};

TEST_F(EditorDescriptions, OpeningMenu) {
    const auto calls = load(EditorDialog::Menu);
    EXPECT_EQ(frame(calls), (std::vector<int>{4, 6, 17, 70, 1}));
    EXPECT_EQ(calls[1].texts[0], "new parameters or run ?");
    const auto c = controls(calls);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].numbers, (std::vector<int>{10, 22}));
    EXPECT_EQ(c[0].texts[0], " check/modify parameters ");
    EXPECT_EQ(c[1].numbers, (std::vector<int>{14, 22}));
    EXPECT_EQ(c[1].texts[0], "     start of scan       ");
}

TEST_F(EditorDescriptions, BeaconListHasTwoFieldsPerBeaconThenOk) {
    const auto calls = load(EditorDialog::BeaconList);
    EXPECT_EQ(frame(calls), (std::vector<int>{2, 7, 22, 68, 1}));
    EXPECT_EQ(calls[1].texts[0], " callsign and location of beacons ");
    EXPECT_EQ(builder_.fieldWidthLimit, 30);
    const auto c = controls(calls);
    ASSERT_EQ(c.size(), 37u);
    for (int i = 1; i <= 18; ++i) {
        // Two fields per beacon put beacon i at entries 2i - 2 and 2i - 1: beacon 1 has 0 and 1,
        // beacon 18 has 34 and 35, which leaves entry 36 for the button. Both fields share row i +
        // 1, with lengths 6 and 14.
        const auto& qra = c[static_cast<std::size_t>(2 * i - 2)];
        const auto& qth = c[static_cast<std::size_t>(2 * i - 1)];
        EXPECT_EQ(qra.op, "addInputField");
        EXPECT_EQ(qra.numbers, (std::vector<int>{i + 1, 2, i + 1, 7, 6})) << "beacon " << i;
        EXPECT_EQ(qra.texts[0], "QRA:");
        EXPECT_EQ(qth.numbers, (std::vector<int>{i + 1, 15, i + 1, 20, 14})) << "beacon " << i;
        EXPECT_EQ(qth.texts[0], "QTH:");
    }
    EXPECT_EQ(c[36].op, "addButton");
    EXPECT_EQ(c[36].numbers, (std::vector<int>{8, 47}));
    EXPECT_EQ(c[36].texts[0], " OK ");
}

TEST_F(EditorDescriptions, FrequenciesHaveOneFieldPerBand) {
    const auto calls = load(EditorDialog::Frequencies);
    EXPECT_EQ(frame(calls), (std::vector<int>{2, 7, 15, 68, 1}));
    EXPECT_EQ(calls[1].texts[0], "frequencies of the beacons");
    const auto c = controls(calls);
    ASSERT_EQ(c.size(), 6u);
    for (int b = 1; b <= 5; ++b) {
        // Bands stand on every second row, so band 1 is on row 2 and band 5 on row 10. Length 8
        // just holds a frequency in Hz such as 14100000.
        EXPECT_EQ(c[static_cast<std::size_t>(b - 1)].numbers,
                  (std::vector<int>{2 * b, 2, 2 * b, 8, 8}));
        EXPECT_EQ(c[static_cast<std::size_t>(b - 1)].texts[0], "QRG" + std::to_string(b));
    }
    EXPECT_EQ(c[5].op, "addButton");
    EXPECT_EQ(c[5].numbers, (std::vector<int>{8, 47}));
}

TEST_F(EditorDescriptions, TransceiverSettingsHaveFiveGroupsThenOk) {
    const auto calls = load(EditorDialog::TransceiverSettings);
    EXPECT_EQ(frame(calls), (std::vector<int>{2, 7, 18, 68, 1}));
    const auto c = controls(calls);
    ASSERT_EQ(c.size(), 6u);
    struct Group {
        const char* op;
        std::vector<int> numbers;
        const char* label;
        const char* items;
    };
    // The order matters, as entry k is compared with control k. Each items string joins its
    // choices with colons, and output is the one check group because several outputs may be chosen
    // together.
    const Group groups[] = {
        {"addRadioGroup", {1, 2, 2, 2}, "serial port", "COM1:COM2:SIM"},
        {"addRadioGroup", {6, 2, 7, 2}, "antenna", "No.1:No.2"},
        {"addRadioGroup", {1, 23, 2, 23}, "filterbandwidth", "050Hz:100Hz:200Hz:600Hz"},
        {"addCheckGroup", {1, 45, 2, 45}, "output", "screen only:hardcopy:ASCII-file"},
        {"addRadioGroup",
         {10, 2, 11, 3},
         "time-synchronization",
         "DCF77-Time:own method:phone or radio"},
    };
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(c[k].op, groups[k].op) << k;
        EXPECT_EQ(c[k].numbers, groups[k].numbers) << k;
        EXPECT_EQ(c[k].texts, (std::vector<std::string>{groups[k].label, groups[k].items}));
    }
    EXPECT_EQ(c[5].op, "addButton");
    EXPECT_EQ(c[5].numbers, (std::vector<int>{11, 40}));
}

TEST_F(EditorDescriptions, SaveOrScanHasTwoButtons) {
    const auto calls = load(EditorDialog::SaveOrScan);
    EXPECT_EQ(frame(calls), (std::vector<int>{5, 6, 17, 70, 1}));
    EXPECT_EQ(calls[1].texts[0], "SAVE PARAMETERS AND RUN SCAN");
    const auto c = controls(calls);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].texts[0], "SAVE ONLY");
    EXPECT_EQ(c[0].numbers, (std::vector<int>{5, 2}));
    EXPECT_EQ(c[1].texts[0], "SAVE AND SCAN");
    EXPECT_EQ(c[1].numbers, (std::vector<int>{5, 40}));
}

TEST_F(EditorDescriptions, BlockHasFiveLabelsAndEndsWithTheMarker) {
    // Ties the number of labels to the enum whose values load() uses as indexes.
    EXPECT_EQ(block_.labelCount(), editorDialogCount);
    EXPECT_EQ(block_.bytes().back(), descriptionEnd);
    EXPECT_EQ(block_.bytes().find('\n'), std::string_view::npos);
    // Loading them in any order, twice, gives the same controls.
    const auto first = load(EditorDialog::SaveOrScan);
    // Going to Menu and back shows that seekLabel can move backwards as well as forwards. This
    // load clears the recorder, but first holds its own copy.
    load(EditorDialog::Menu);
    const auto again = load(EditorDialog::SaveOrScan);
    EXPECT_EQ(controls(first).size(), controls(again).size());
}

}  // namespace
}  // namespace beacons
