// Any bytes as the transceiver's answers: identification and a whole scan on
// a virtual clock must end, and every entry keep its shape, whatever comes
// back, in whatever pieces and with whatever delays.
//
// The input is a script of answers, one per command sent: a byte with the
// delay (low four bits, in 0.05 s steps) and the length (high four bits),
// then that many bytes. Once the script is used up, "SM0000;" answers at once
// so that a run stays short.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock/virtual_clock.h"
#include "platform/text/memory_text_screen.h"
#include "scanner/identify.h"
#include "scanner/scan.h"
#include "tests/support/fake_serial.h"

namespace {

using beacons::testing::FakeSerialPorts;
using beacons::testing::Reply;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

class AnswerScript {
  public:
    explicit AnswerScript(std::string_view bytes) : rest_(bytes) {}

    std::vector<Reply> next() {
        if (rest_.empty()) {
            return {{0.0, "SM0000;"}};
        }
        const auto head = static_cast<unsigned char>(rest_.front());
        rest_.remove_prefix(1);
        const std::size_t length = std::min<std::size_t>(head >> 4, rest_.size());
        Reply reply{0.05 * (head & 0x0F), std::string(rest_.substr(0, length))};
        rest_.remove_prefix(length);
        return {reply};
    }

  private:
    std::string_view rest_;
};

beacons::ParameterSet scanParameters() {
    beacons::ParameterSet params;
    for (std::size_t k = 0; k < beacons::beaconCount; ++k) {
        params.callsign[k] = "DL" + std::to_string(k % 10) + "AB ";
        params.location[k] = "Town          ";
    }
    params.frequency = {"14100000", "18110000", "21150000", "24930000", "28200000"};
    params.setting(beacons::Setting::SerialPort) = "1";
    params.setting(beacons::Setting::Antenna) = "1";
    params.setting(beacons::Setting::FilterWidth) = "200";
    return params;
}

// " <callsign> <location> <frequency> <time>  S-Meter S/N: SS/<noise>": the
// signal is two digits whatever the replies were, the noise at most two
// characters or "--".
void requireEntryShape(const std::string& entry) {
    const std::string mark = "S-Meter S/N: ";
    const std::size_t at = entry.find(mark);
    require(at != std::string::npos);
    const std::string figures = entry.substr(at + mark.size());
    require(figures.size() >= 3 && figures.size() <= 5);
    require(isDigit(figures[0]) && isDigit(figures[1]) && figures[2] == '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace beacons;
    AnswerScript script(std::string_view(reinterpret_cast<const char*>(data), size));
    VirtualClock clock{43170.2};
    FakeSerialPorts ports{clock, [&script](const std::string&, double) { return script.next(); }};
    MemoryTextScreen screen;
    SerialLink link(ports);

    const ParameterSet params = scanParameters();
    const TransceiverCommands commands = buildTransceiverCommands(params);
    const Result<IdentifyOutcome> outcome =
        identifyTransceiver(commands, params.setting(Setting::SerialPort), link, screen, clock);
    // The fake port never fails: whatever came back, the answer is a verdict.
    require(outcome.ok());
    if (outcome.value() != IdentifyOutcome::Identified) {
        return 0;
    }

    ResultTable table;
    require(runScan(params, commands, link, screen, clock, table).ok());
    for (const auto& band : table) {
        for (const std::string& entry : band) {
            requireEntryShape(entry);
        }
    }
    require(ports.openChannels == 0);
    return 0;
}
