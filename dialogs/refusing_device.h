#pragma once
// A toolkit device that refuses some typed characters: the toolkit answers
// them with a beep and takes nothing. The editor refuses the double quote,
// which its parameter file cannot carry inside a value.

#include <memory>
#include <string>
#include <utility>

#include "ui/toolkit/toolkit_device.h"

namespace beacons {

class RefusingDevice : public ToolkitDevice {
  public:
    RefusingDevice(std::unique_ptr<ToolkitDevice> inner, std::string refused)
        : inner_(std::move(inner)), refused_(std::move(refused)) {}

    int rows() const override { return inner_->rows(); }
    void start() override { inner_->start(); }
    void present(const CellScreen& screen) override { inner_->present(screen); }
    InputEvent nextEvent(const CellScreen& screen) override;
    void beep() override { inner_->beep(); }
    void release(const CellScreen& screen) override { inner_->release(screen); }
    void acquire() override { inner_->acquire(); }

  private:
    std::unique_ptr<ToolkitDevice> inner_;
    std::string refused_;
};

}  // namespace beacons
