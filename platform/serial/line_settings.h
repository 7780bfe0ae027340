#pragma once
// The line settings every port gets: raw, 9600 bit/s, 8 data bits, no parity,
// 1 stop bit, modem lines ignored, no flow control.

#include <termios.h>

#include <string>

#include "platform/common/status.h"

namespace beacons {

// Fills t with the settings, starting from what the device had.
void makeLineSettings(termios& t);

// True when the device kept every setting that matters.
bool lineSettingsTaken(const termios& wanted, const termios& actual);

// Applies the settings to an open terminal device and reads them back; a
// device that refuses or changes them is a failure naming it by label.
Status applyLineSettings(int fd, const std::string& label);

}  // namespace beacons
