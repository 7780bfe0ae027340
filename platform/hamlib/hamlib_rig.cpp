/*
 * Opens a transceiver through libhamlib and wraps the handle as a RigControl. openHamlibRig sets
 * up the handle, configures it and opens it; until a HamlibRig takes the handle over, each failing
 * step has to free it itself. From then on each method makes one Hamlib call, and outcomeOf
 * reduces its code to a CallOutcome. Failures to open become one line of text that says what to
 * look at.
 */
#include "platform/hamlib/hamlib_rig.h"

#include <hamlib/rig.h>

#include <cerrno>
#include <cstring>

namespace beacons {

namespace {

// Hamlib returns its error codes negated, while the RIG_E constants are positive, so the sign is
// removed first. Only RIG_EIO counts as a lost connection; a timeout, for example, is Failed and
// the link goes on.
CallOutcome outcomeOf(int code) {
    switch (code < 0 ? -code : code) {
        case RIG_OK:
            return CallOutcome::Done;
        case RIG_ENAVAIL:
        case RIG_ENIMPL:
        case RIG_ENTARGET:
            return CallOutcome::Unsupported;
        case RIG_EIO:
            return CallOutcome::Lost;
        default:
            return CallOutcome::Failed;
    }
}

// Owns a handle that is already open.
class HamlibRig : public RigControl {
  public:
    HamlibRig(RIG* rig, std::string description)
        : rig_(rig), description_(std::move(description)) {}
    ~HamlibRig() override {
        // The order matters: rig_cleanup frees the handle that rig_close still needs.
        rig_close(rig_);
        rig_cleanup(rig_);
    }
    HamlibRig(const HamlibRig&) = delete;
    HamlibRig& operator=(const HamlibRig&) = delete;

    CallOutcome readFrequency(double& frequency_hz) override {
        freq_t frequency = 0;
        const CallOutcome outcome = outcomeOf(rig_get_freq(rig_, RIG_VFO_CURR, &frequency));
        frequency_hz = frequency;
        return outcome;
    }
    CallOutcome readPowerOn(bool& on) override {
        powerstat_t state = RIG_POWER_UNKNOWN;
        const CallOutcome outcome = outcomeOf(rig_get_powerstat(rig_, &state));
        // Any state but RIG_POWER_ON, standby and unknown included, reads as not on. After a
        // failed call the value says nothing; the outcome must be checked first.
        on = state == RIG_POWER_ON;
        return outcome;
    }
    CallOutcome switchPowerOn() override {
        return outcomeOf(rig_set_powerstat(rig_, RIG_POWER_ON));
    }
    CallOutcome selectVfoA() override { return outcomeOf(rig_set_vfo(rig_, RIG_VFO_A)); }
    CallOutcome setCwMode(int passband_hz) override {
        // Hamlib sets mode and width in one call, so "no change" has to be passed to leave the
        // filter alone.
        const pbwidth_t width = passband_hz > 0 ? passband_hz : RIG_PASSBAND_NOCHANGE;
        return outcomeOf(rig_set_mode(rig_, RIG_VFO_CURR, RIG_MODE_CW, width));
    }
    CallOutcome selectAntenna(int number) override {
        value_t option{};
        // RIG_ANT_N counts from 0 and the commands from 1: antenna 2 becomes RIG_ANT_N(1). The
        // option is passed as zero.
        return outcomeOf(rig_set_ant(rig_, RIG_VFO_CURR, RIG_ANT_N(number - 1), option));
    }
    CallOutcome tune(double frequency_hz) override {
        return outcomeOf(rig_set_freq(rig_, RIG_VFO_CURR, frequency_hz));
    }
    CallOutcome readStrength(int& strength_db) override {
        value_t value{};
        const CallOutcome outcome =
            outcomeOf(rig_get_level(rig_, RIG_VFO_CURR, RIG_LEVEL_STRENGTH, &value));
        strength_db = value.i;
        return outcome;
    }
    std::string description() const override { return description_; }

  private:
    RIG* rig_ = nullptr;
    std::string description_;
};

// False both when the rig's backend has no setting of that name and when it refuses the value.
bool setConf(RIG* rig, const char* name, const std::string& value) {
    const token_t token = rig_token_lookup(rig, name);
    return token != RIG_CONF_END && rig_set_conf(rig, token, value.c_str()) == RIG_OK;
}

// errno tells why the device or socket would not open; after any other
// failure it is left over from Hamlib's own work and means nothing.
Status openFailure(const HamlibWiring& wiring, const std::string& label, int code, int error) {
    if (code != -RIG_EIO) {
        error = 0;
    }
    if (wiring.form == HamlibForm::Rigctld) {
        if (error == ECONNREFUSED) {
            return Status::failure(label + ": connection refused; is rigctld running?");
        }
        // With no usable errno the text comes from Hamlib's own code instead.
        std::string why = error != 0 ? std::string(std::strerror(error)) : rigerror2(code);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) {
            why.pop_back();  // Hamlib's texts end in a line feed
        }
        return Status::failure(label + ": rigctld cannot be reached (" + why + ")");
    }
    // From here on the wiring is a device. Three causes a user can act on get their own line; the
    // rest show Hamlib's text.
    if (error == ENOENT) {
        return Status::failure(label + ": " + wiring.pathname + " does not exist");
    }
    if (error == EACCES) {
        return Status::failure(
            label + ": " + wiring.pathname +
            " cannot be opened: permission denied; is the user in the dialout group?");
    }
    if (error == EBUSY) {
        return Status::failure(label + ": " + wiring.pathname + " is in use by another program");
    }
    return Status::failure(label + ": the transceiver does not answer through Hamlib (" +
                           std::string(rigerror2(code)) + ")");
}

}  // namespace

Result<std::unique_ptr<RigControl>> openHamlibRig(const HamlibWiring& wiring,
                                                  const std::string& label) {
    // Hamlib would otherwise write its own messages to stderr.
    rig_set_debug(RIG_DEBUG_NONE);
    RIG* rig = rig_init(static_cast<rig_model_t>(wiring.model));
    if (rig == nullptr) {
        return Status::failure(label + ": Hamlib knows no model " + std::to_string(wiring.model) +
                               " (rigctl -l lists them)");
    }
    // Path and speed must be set before rig_open, which uses them. A baud of 0 is not passed on,
    // so the model's default stays.
    bool configured = setConf(rig, "rig_pathname", wiring.pathname);
    if (configured && wiring.baud > 0) {
        configured = setConf(rig, "serial_speed", std::to_string(wiring.baud));
    }
    if (!configured) {
        rig_cleanup(rig);
        return Status::failure(label + ": Hamlib does not take this device or speed");
    }
    // Cleared so that an older error cannot be taken for the reason, and copied right after the
    // call because rig_cleanup may change it.
    errno = 0;
    const int code = rig_open(rig);
    const int error = errno;
    if (code != RIG_OK) {
        rig_cleanup(rig);
        return openFailure(wiring, label, code, error);
    }
    // Gives "Hamlib: <model name> via rigctld localhost:4532" or "Hamlib: <model name> on
    // /dev/ttyUSB0"; the word rigctld comes from connection().
    std::string description = std::string("Hamlib: ") + rig->caps->model_name;
    description += wiring.form == HamlibForm::Rigctld ? " via " : " on ";
    description += wiring.connection();
    // The handle now belongs to the HamlibRig, whose destructor closes and frees it.
    return std::unique_ptr<RigControl>(std::make_unique<HamlibRig>(rig, std::move(description)));
}

}  // namespace beacons
