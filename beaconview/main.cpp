// beaconview: a scan's result file at a glance, as a grid on the terminal or
// an SVG picture. The one error line of a failure goes to standard error.

#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "beaconview/beaconview_program.h"
#include "platform/machine/host_machine.h"

int main(int argc, char** argv) {
    using namespace beacons;

    HostMachine machine;
    FdByteSink out(1);
    view::ViewPlatform platform{machine.drives(), machine.environment(), out, ::isatty(1) == 1};
    platform.nowUtc_ms = machine.clock().utcNow_ms();
    struct winsize size {};
    if (platform.outIsTerminal && ::ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col >= 40) {
        platform.terminalColumns = size.ws_col;
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    return finishProgram("beaconview", view::runBeaconview(args, platform));
}
