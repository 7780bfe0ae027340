// beaconview: a scan's result file at a glance, as a grid on the terminal or
// an SVG picture. The one error line of a failure goes to standard error.

#include <unistd.h>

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
    const std::vector<std::string> args(argv + 1, argv + argc);
    const view::ViewOutcome outcome = view::runBeaconview(args, platform);
    if (!outcome.errorLine.empty())
        writeErrorLine("beaconview", outcome.errorLine);
    return outcome.exitStatus;
}
