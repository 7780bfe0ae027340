#pragma once
// COM ports on host serial devices (BEACONS_COMn, default /dev/ttyS<n-1>):
// raw, 9600 bit/s, 8N1, DCD/CTS/DSR ignored, no flow control; DTR and RTS on
// while open, off at close; opened for exclusive use; the input is flushed at
// every open. The receive side holds 256 characters; a character that finds
// it full, or a framing or overrun error, is reported by the next readWaiting
// that takes characters.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/status.h"

namespace beacons {

// How the caller means to use the port. The host driver opens every port both
// ways and ignores it; the fakes record it, so tests see the intent.
enum class SerialDirection { SendOnly, BothWays };

class SerialChannel {
  public:
    virtual ~SerialChannel() = default;
    // Puts the bytes on the line; no handshake wait.
    virtual Status send(std::string_view bytes) = 0;
    // Characters received and not yet read (at most 256); never waits.
    virtual Result<std::size_t> countWaiting() = 0;
    // Every character received and not yet read, as it came; never waits.
    virtual Result<std::string> readWaiting() = 0;
    // Closes the port; DTR and RTS go off; unread characters are lost.
    virtual void close() = 0;
    // How messages name the port and its device ("COM1 (/dev/ttyS0)");
    // empty when the channel has no name of its own.
    virtual std::string label() const { return {}; }
};

class SerialPorts {
  public:
    virtual ~SerialPorts() = default;
    // Opens the port named in DOS terms ("COM1"). Fails with a clear line
    // naming the port and the device when it is missing, busy or refuses the
    // settings.
    virtual Result<std::unique_ptr<SerialChannel>> open(std::string_view comName,
                                                        SerialDirection direction) = 0;
    // Lines that describe a port which is more than a device (a transceiver
    // behind Hamlib: its model and connection, the operations it skipped),
    // for the screen; none for a plain serial device.
    virtual std::vector<std::string> linkNotes(std::string_view comName) {
        (void)comName;
        return {};
    }
};

}  // namespace beacons
