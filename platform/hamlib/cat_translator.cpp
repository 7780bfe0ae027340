/*
 * Turns one command text into at most one action on the rig and hands the outcome to finish, which
 * decides whether a reply goes back, whether the connection counts as gone and whether a name
 * joins the skipped list. AI0; and unknown commands return an empty Translation without touching
 * the rig. Two things last from one command to the next: the chosen passband and the skipped
 * names.
 */
#include "platform/hamlib/cat_translator.h"

#include <algorithm>

#include "platform/hamlib/cat_request.h"
#include "platform/hamlib/s_meter_scale.h"

namespace beacons {

namespace {

constexpr const char* identityReply = "ID015;";

}  // namespace

// Hamlib's power-on can pause for a second; a rig that is on needs none.
CallOutcome CatTranslator::powerOn() {
    bool on = false;
    const CallOutcome read = rig_.readPowerOn(on);
    // After a Failed or Unsupported read the power state is unknown, so the switch is still tried
    // and its outcome is the one reported.
    if (read == CallOutcome::Lost || (read == CallOutcome::Done && on)) {
        return read;
    }
    return rig_.switchPowerOn();
}

Translation CatTranslator::finish(CallOutcome outcome, const std::string& operation,
                                  std::optional<std::string> reply) {
    if (outcome == CallOutcome::Unsupported &&
        std::find(skipped_.begin(), skipped_.end(), operation) == skipped_.end()) {
        skipped_.push_back(operation);
    }
    // The caller builds the reply before the outcome is checked; an S-meter text made from the
    // initial 0 must not pass for a reading.
    if (outcome != CallOutcome::Done) {
        reply.reset();
    }
    return {std::move(reply), outcome == CallOutcome::Lost};
}

Translation CatTranslator::run(std::string_view command) {
    const CatRequest request = parseCatCommand(command);
    switch (request.operation) {
        case CatOperation::PowerOn:
            return finish(powerOn(), "power on");
        case CatOperation::AutoInformationOff:
            return {};
        case CatOperation::Identify: {
            double frequency_hz = 0;
            // The frequency itself is dropped; reading it shows that the rig answers before the
            // fixed identity is given.
            return finish(rig_.readFrequency(frequency_hz), "frequency read", identityReply);
        }
        case CatOperation::ReceiveVfoA:
            return finish(rig_.selectVfoA(), "VFO A");
        case CatOperation::ModeCw:
            return finish(rig_.setCwMode(passband_hz_), "CW mode");
        case CatOperation::Antenna: {
            const int number = static_cast<int>(request.value);
            return finish(rig_.selectAntenna(number), "antenna " + std::to_string(number));
        }
        case CatOperation::FilterWidth:
            // Kept even if the call fails: after "FW0005;" a later "MD3;" asks for CW with 50 Hz
            // again.
            passband_hz_ = static_cast<int>(request.value);
            return finish(rig_.setCwMode(passband_hz_), "filter width");
        case CatOperation::Tune:
            return finish(rig_.tune(static_cast<double>(request.value)), "frequency");
        case CatOperation::SMeter: {
            int strength_db = 0;
            const CallOutcome outcome = rig_.readStrength(strength_db);
            return finish(outcome, "S-meter", sMeterReply(strength_db));
        }
        case CatOperation::Unknown:
            break;
    }
    return {};
}

}  // namespace beacons
