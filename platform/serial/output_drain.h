#pragma once
// Waits for a device's output queue to empty, the way tcdrain does, but
// bounded: a queue that makes no progress for stall_ms is given up on, so a
// transmitter held back (a hardware handshake the line ignores elsewhere, a
// broken UART) cannot keep the program from closing the port.

#include <functional>
#include <optional>

namespace beacons {

// queued: the characters still in the output queue, or nothing when the
// device cannot say (then there is nothing to wait for). wait: sleeps so
// many milliseconds. True when the queue emptied.
bool drainOutput(const std::function<std::optional<int>()>& queued,
                 const std::function<void(int wait_ms)>& wait, int stall_ms, int poll_ms);

}  // namespace beacons
