#pragma once
// Builds a dialog from its description: the frame line opens the window, each
// control line creates one control, an empty keyword ends the description.
// The loader binds nothing and runs nothing; the dialog routine does that.

#include <cstdint>
#include <string>

#include "dialogs/description_block.h"
#include "platform/text/text_screen.h"
#include "ui/toolkit/dialog_builder.h"

namespace beacons {

enum class LoadOutcome {
    Loaded,
    // An unknown keyword: "DIADATA-Error" is already on the screen and the
    // program is to end at once, closing and saving nothing.
    UnknownKeyword,
    // The description ends early or holds a bad number: an internal fault.
    Damaged,
};

struct LoadResult {
    LoadOutcome outcome = LoadOutcome::Loaded;
    std::string message;  // the fault, for `damaged`
    bool ok() const { return outcome == LoadOutcome::Loaded; }
};

inline constexpr const char* unknownKeywordText = "DIADATA-Error";

// The window of the latest load as its frame line gave it.
struct DialogFrame {
    int height = 0;
    int width = 0;
    int framed = 0;
};

class DialogLoader {
  public:
    // `console` is where "DIADATA-Error" goes: the screen the dialogs are on.
    DialogLoader(DialogBuilder& builder, TextScreen& console)
        : builder_(builder), console_(console) {}
    DialogLoader(const DialogLoader&) = delete;
    DialogLoader& operator=(const DialogLoader&) = delete;

    // Loads the description at the reader's position. positionRow and
    // positionCol hold the window's corner between loads of the same dialog
    // (0 at first: the frame line's corner is taken and left in them); the
    // toolkit keeps both references. On success the reader stands just after
    // the terminator line.
    LoadResult loadDialog(DescriptionReader& reader, std::int16_t& positionRow,
                          std::int16_t& positionCol);

    const DialogFrame& lastFrame() const { return frame_; }

  private:
    LoadResult readControl(DescriptionReader& reader, const std::string& keyword);

    DialogBuilder& builder_;
    TextScreen& console_;
    // The values of every control of the latest load until the dialog routine
    // binds its own variables; the toolkit holds references to them, so they
    // live as long as the loader, and each load refills them.
    std::string defaultText_;
    std::int16_t defaultChoice_ = 1;
    DialogFrame frame_;
};

}  // namespace beacons
