// beaconview: a scan's result file at a glance, as a grid on the terminal or
// an SVG picture. The one error line of a failure goes to standard error.

#include <sys/ioctl.h>
#include <unistd.h>

#include <ctime>

#include <cstdio>
#include <string>
#include <vector>

#include "beaconview/beaconview_program.h"
#include "platform/text/error_line.h"

int main(int argc, char** argv) {
    using namespace beacons;

    const Environment environment = Environment::process();
    const Drives drives = Drives::fromEnvironment(environment, distributionDirectory());
    FdByteSink out(1);
    view::ViewPlatform platform{drives, environment, out, ::isatty(1) == 1};
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    platform.nowUtc_ms = static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    struct winsize size {};
    if (platform.outIsTerminal && ::ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col >= 40)
        platform.terminalColumns = size.ws_col;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ProgramOutcome outcome = view::runBeaconview(args, platform);
    if (!outcome.errorLine.empty())
        writeErrorLine("beaconview", outcome.errorLine);
    return outcome.exitStatus;
}
