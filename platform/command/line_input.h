#pragma once
// One line typed at the keyboard, for the command processor's questions.

#include <optional>
#include <string>

namespace beacons {

class LineInput {
  public:
    virtual ~LineInput() = default;
    // The line without its end; nothing when the input has ended.
    virtual std::optional<std::string> readLine() = 0;
    // Whether the line and its end already appear on the screen (a terminal
    // echoes what is typed); otherwise the command processor ends the line.
    virtual bool echoesLine() const = 0;
};

// Standard input in the terminal's ordinary line mode.
class StdinLineInput : public LineInput {
  public:
    std::optional<std::string> readLine() override;
    bool echoesLine() const override;
};

}  // namespace beacons
