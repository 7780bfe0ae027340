#include "scanner/result_output.h"

#include <memory>

#include "platform/drives/files.h"

namespace beacons {

namespace {

struct Destinations {
    bool printer = false;
    bool file = false;
};

// Exact text comparison: " 3" or "3 " is none of the choices.
Destinations destinationsFor(const std::string& outputChoice) {
    if (outputChoice == "3")
        return {true, false};
    if (outputChoice == "5")
        return {false, true};
    if (outputChoice == "7")
        return {true, true};
    return {};
}

const std::string printerName = "the printer (LPT1)";
const std::string fileName(resultFilePath);

Status printerFailure(const Status& s) {
    return Status::failure("Cannot print the results on " + printerName + ": " + s.message());
}

Status fileFailure(const std::string& what, const std::string& detail) {
    return Status::failure("Cannot " + what + " " + fileName + ": " + detail);
}

Result<std::unique_ptr<OutputFile>> createResultFile(const Drives& drives) {
    Result<std::filesystem::path> path = drives.hostPath(resultFilePath);
    if (!path)
        return fileFailure("create", path.message());
    Result<std::unique_ptr<OutputFile>> file = OutputFile::create(*path);
    if (!file)
        return fileFailure("create", file.message());
    return file;
}

// Sends every entry to the open destinations, the printer always a line
// ahead of the file; stops at the first failure.
Status writeEntries(const ResultTable& table, Printer* printer, OutputFile* file) {
    for (const auto& band : table) {
        for (const std::string& entry : band) {
            if (printer != nullptr) {
                if (Status s = printer->print(entry + "\r\n"); !s)
                    return printerFailure(s);
            }
            if (file != nullptr) {
                if (Status s = file->write("\"" + entry + "\"\r\n"); !s)
                    return fileFailure("write", s.message());
            }
        }
    }
    return Status::success();
}

}  // namespace

Status outputResults(const ResultTable& table, const std::string& outputChoice, Printer& printer,
                     const Drives& drives) {
    const Destinations to = destinationsFor(outputChoice);
    if (!to.printer && !to.file)
        return Status::success();

    // The file is created before anything is printed, so a missing disk
    // stops the output before the first printed line.
    std::unique_ptr<OutputFile> file;
    if (to.file) {
        Result<std::unique_ptr<OutputFile>> created = createResultFile(drives);
        if (!created)
            return created.status();
        file = std::move(*created);
    }

    Status status = writeEntries(table, to.printer ? &printer : nullptr, file.get());

    // Both are closed even after a failure, so what was written is kept;
    // the first failure is the one reported.
    if (to.printer) {
        Status finished = printer.finish();
        if (status && !finished)
            status = printerFailure(finished);
    }
    if (file) {
        Status closed = file->close();
        if (status && !closed)
            status = fileFailure("write", closed.message());
    }
    return status;
}

}  // namespace beacons
