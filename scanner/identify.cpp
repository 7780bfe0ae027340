#include "scanner/identify.h"

#include <cmath>
#include <cstdint>
#include <string_view>

namespace beacons {

namespace {

constexpr std::string_view expectedReply = "ID015;";
constexpr std::string_view errorPrefix = "?;";
constexpr double replyWait_s = 0.8;
// A little past the moment, so the time of day is strictly beyond it.
constexpr double pastTheMark_s = 0.0001;
constexpr double refusedWait_s = 20.0;
constexpr int messageRow = 8;
constexpr int messageCol = 2;
constexpr std::size_t shownReply_max = 40;

// Until the time of day is more than 0.8 s past the whole second nearest to
// now. Measured once and slept on the monotonic clock, so the pause also ends
// when midnight falls inside it.
void replyPause(Clock& clock) {
    const double timeOfDay = clock.timeOfDay_s();
    const double monotonic = clock.monotonic_s();
    const auto mark = static_cast<std::int32_t>(std::nearbyint(timeOfDay));
    const double remaining_s = mark + replyWait_s - timeOfDay;
    clock.sleepUntilMonotonic(monotonic + remaining_s + pastTheMark_s);
}

// A reply that begins with an error mark counts by its last six characters.
bool replyAccepted(std::string reply) {
    if (reply.rfind(errorPrefix, 0) == 0 && reply.size() > expectedReply.size()) {
        reply = reply.substr(reply.size() - expectedReply.size());
    }
    return reply == expectedReply;
}

// The exchange on the open port: queries, pause, reply, set-up.
Result<std::string> exchange(const TransceiverCommands& commands, SerialLink& link, Clock& clock) {
    for (std::string_view command : {"PS1;", "AI0;"}) {
        if (auto sent = link.sendCommand(command); !sent.ok()) {
            return sent;
        }
    }
    if (auto discarded = link.readWaiting(); !discarded) {
        return discarded.status();
    }
    if (auto sent = link.sendCommand("ID;"); !sent.ok()) {
        return sent;
    }
    replyPause(clock);
    auto reply = link.readWaiting();
    if (!reply) {
        return reply;
    }
    for (std::string_view command :
         {std::string_view("FR0;"), std::string_view("MD3;"),
          std::string_view(commands.antennaCommand), std::string_view(commands.filterCommand)}) {
        if (auto sent = link.sendCommand(command); !sent.ok()) {
            return sent;
        }
    }
    return reply;
}

void showIdentified(TextScreen& screen) {
    screen.clear();
    screen.moveCursor(messageRow, messageCol);
    screen.write("transceiver identified ! Program will continue....");
    screen.endLine();
    screen.flush();
}

// What came back, so a missing cable and a different transceiver differ:
// "no reply from COM1 (/dev/ttyS0)", "received "ID019;" from COM1 (...)".
// A long reply is cut; the screen shows control bytes as glyphs.
std::string whatCameBack(const std::string& reply, const std::string& port) {
    if (reply.empty()) {
        return "no reply from " + port;
    }
    std::string shown = reply;
    if (shown.size() > shownReply_max) {
        shown = shown.substr(0, shownReply_max - 3) + "...";
    }
    return "received \"" + shown + "\" from " + port;
}

void showRefused(TextScreen& screen, const std::string& reply, const std::string& port) {
    screen.clear();
    screen.moveCursor(messageRow, messageCol);
    screen.write("wrong or missing transceiver");
    screen.endLine();
    screen.write("program aborted");
    screen.endLine();
    screen.write(whatCameBack(reply, port));
    screen.endLine();
    screen.flush();
}

}  // namespace

Result<IdentifyOutcome> identifyTransceiver(const TransceiverCommands& commands,
                                            const std::string& serialPort, SerialLink& link,
                                            TextScreen& screen, Clock& clock) {
    std::string reply(expectedReply);
    if (!decodePort(serialPort).simulation) {
        if (auto opened = link.openLink(commands.portSpec, SerialDirection::BothWays);
            !opened.ok()) {
            return opened;
        }
        auto exchanged = exchange(commands, link, clock);
        link.closeLink();
        if (!exchanged) {
            return exchanged.status();
        }
        reply = std::move(*exchanged);
    }
    if (replyAccepted(reply)) {
        showIdentified(screen);
        return IdentifyOutcome::Identified;
    }
    showRefused(screen, reply, link.portLabel());
    clock.sleepUntilMonotonic(clock.monotonic_s() + refusedWait_s);
    return IdentifyOutcome::Refused;
}

}  // namespace beacons
