#pragma once
// A rig behind the RigControl interface that records every call, answers
// with the outcome a test chooses per call, and can hold a call until the
// test lets it go (to show that sending never waits for the rig).

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hamlib/rig_control.h"

namespace beacons::testing {

class FakeRig : public RigControl {
  public:
    std::map<std::string, CallOutcome> outcomes;  // by call name; Done when absent
    bool powerOn = true;
    int strength_db = 0;

    std::vector<std::string> calls() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    // Calls wait until release() while held.
    void hold() {
        const std::lock_guard<std::mutex> lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }

    CallOutcome readFrequency(double& frequency_hz) override {
        frequency_hz = 14100000;
        return record("readFrequency");
    }
    CallOutcome readPowerOn(bool& on) override {
        on = powerOn;
        return record("readPowerOn");
    }
    CallOutcome switchPowerOn() override { return record("switchPowerOn"); }
    CallOutcome selectVfoA() override { return record("selectVfoA"); }
    CallOutcome setCwMode(int passband_hz) override {
        return record("setCwMode", std::to_string(passband_hz));
    }
    CallOutcome selectAntenna(int number) override {
        return record("selectAntenna", std::to_string(number));
    }
    CallOutcome tune(double frequency_hz) override {
        return record("tune", std::to_string(static_cast<long>(frequency_hz)));
    }
    CallOutcome readStrength(int& db) override {
        db = strength_db;
        return record("readStrength");
    }
    std::string description() const override { return "Hamlib: Fake via test"; }

  private:
    CallOutcome record(const std::string& name, const std::string& argument = "") {
        std::unique_lock<std::mutex> lock(mutex_);
        released_.wait(lock, [this] { return !held_; });
        calls_.push_back(argument.empty() ? name : name + " " + argument);
        const auto chosen = outcomes.find(name);
        return chosen == outcomes.end() ? CallOutcome::Done : chosen->second;
    }

    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    std::vector<std::string> calls_;
};

}  // namespace beacons::testing
