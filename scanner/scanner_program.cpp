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

ProgramOutcome failed(const Status& status) {
    return {exitStatusOf(ScannerExit::Failure), status.message()};
}

}  // namespace

ProgramOutcome runScanner(ScannerPlatform& platform) {
    // The parameter file comes first, before the port or the clock is touched.
    ParameterSet params;
    if (ParameterFileRead read = readParameterFile(platform.drives, params); !read.ok())
        return failed(read.status());
    const TransceiverCommands commands = buildTransceiverCommands(params);
    const DecodedSettings settings = decodeSettings(params);

    SerialLink link(platform.serialPorts);
    Result<IdentifyOutcome> identified = identifyTransceiver(
        commands, params.setting(Setting::SerialPort), link, platform.screen, platform.clock);
    if (!identified)
        return failed(identified.status());
    if (*identified == IdentifyOutcome::Refused)
        return {exitStatusOf(ScannerExit::TransceiverRefused), {}};
    if (!isSimulation(params))
        showLinkNotes(platform.screen, link.linkNotes(commands.portSpec));

    Result<ClockStepOutcome> clockStep =
        runClockStep(settings.clock, platform.commands, platform.screen);
    if (!clockStep)
        return failed(clockStep.status());
    if (*clockStep == ClockStepOutcome::ProgramEnds)
        return {exitStatusOf(ScannerExit::OwnClockMethod), {}};

    ScanOptions options;
    options.stop = platform.stop;
    // A printer that cannot work is told now, not after 16 minutes; the scan
    // runs all the same and the file is still written.
    if (settings.outputs.printer) {
        if (Status ready = platform.printer.check(); !ready)
            options.notice = ("Warning: " + ready.message() + ". The printout will fail.")
                                 .substr(0, noticeLimit_chars);
    }

    ResultTable table;
    const Status scanned =
        runScan(params, commands, link, platform.screen, platform.clock, table, options);
    // A scan that cannot go on still keeps what it measured.
    const std::size_t measured = measuredEntries(table);
    if (!scanned && measured == 0)
        return failed(scanned);
    const Status output =
        outputResults(table, settings.outputs, platform.printer, platform.drives, measured);
    if (!scanned) {
        std::string line = scanned.message() + " (" + std::to_string(measured) + " of " +
                           std::to_string(allEntries) + " entries measured)";
        if (!output)
            line += "; " + output.message();
        return {exitStatusOf(ScannerExit::Failure), line};
    }
    if (!output)
        return failed(output);
    return {};
}

}  // namespace beacons
