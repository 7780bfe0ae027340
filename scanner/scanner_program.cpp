#include "scanner/scanner_program.h"

#include "params/parameter_file.h"
#include "scanner/clock_sync.h"
#include "scanner/identify.h"
#include "scanner/link_notes.h"
#include "scanner/result_output.h"
#include "scanner/result_table.h"
#include "scanner/scan.h"
#include "scanner/serial_link.h"
#include "scanner/transceiver_commands.h"

namespace beacons {

namespace {

ScannerOutcome failed(const Status& status) {
    return {ScannerExit::Failure, status.message()};
}

}  // namespace

ScannerOutcome runScanner(ScannerPlatform& platform) {
    // The parameter file comes first, before the port or the clock is touched.
    ParameterSet params;
    if (ParameterFileRead read = readParameterFile(platform.drives, params); !read.ok())
        return failed(read.status());
    const TransceiverCommands commands = buildTransceiverCommands(params);

    SerialLink link(platform.serialPorts);
    Result<IdentifyOutcome> identified = identifyTransceiver(
        commands, params.setting(Setting::serialPort), link, platform.screen, platform.clock);
    if (!identified)
        return failed(identified.status());
    if (*identified == IdentifyOutcome::Refused)
        return {ScannerExit::TransceiverRefused, {}};
    if (!isSimulation(params))
        showLinkNotes(platform.screen, link.linkNotes(commands.portSpec));

    Result<ClockStepOutcome> clockStep =
        runClockStep(params.setting(Setting::clockSync), platform.commands, platform.screen);
    if (!clockStep)
        return failed(clockStep.status());
    if (*clockStep == ClockStepOutcome::ProgramEnds)
        return {ScannerExit::OwnClockMethod, {}};

    ResultTable table;
    if (Status scanned = runScan(params, commands, link, platform.screen, platform.clock, table);
        !scanned)
        return failed(scanned);

    if (Status output = outputResults(table, params.setting(Setting::outputChoice),
                                      platform.printer, platform.drives);
        !output)
        return failed(output);
    return {};
}

}  // namespace beacons
