#pragma once
// The few Hamlib calls the link makes, behind an interface so the
// translation can be tested with a fake rig. There is deliberately no call
// that transmits: no PTT, no keying, no voice or morse memory.

#include <string>

namespace beacons {

enum class CallOutcome {
    Done,
    Unsupported,  // the rig or Hamlib does not have this operation
    Failed,       // the rig did not answer or refused
    Lost,         // the connection or the device has gone
};

class RigControl {
  public:
    virtual ~RigControl() = default;
    virtual CallOutcome readFrequency(double& frequency_hz) = 0;
    virtual CallOutcome readPowerOn(bool& on) = 0;
    virtual CallOutcome switchPowerOn() = 0;
    virtual CallOutcome selectVfoA() = 0;
    // passband_hz 0 keeps the rig's filter.
    virtual CallOutcome setCwMode(int passband_hz) = 0;
    virtual CallOutcome selectAntenna(int number) = 0;
    virtual CallOutcome tune(double frequency_hz) = 0;
    virtual CallOutcome readStrength(int& strength_db) = 0;
    // "Hamlib: <model name> via rigctld localhost:4532".
    virtual std::string description() const = 0;
};

}  // namespace beacons
