/*
 * Cuts the file at each line feed and each line at its first three tabs, so that notes keep any
 * further tabs and an unreadable file gives an empty log.
 */
#pragma once
// rigsim's log read back: one line per command, "hh:mm:ss.sss<TAB>command
// <TAB>reply<TAB>notes".

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_files.h"

namespace beacons::testing {

struct RigsimLogLine {
    double time_s = 0;  // time of day
    std::string command;
    std::string reply;
    std::string notes;
};

inline std::vector<RigsimLogLine> readRigsimLog(const std::filesystem::path& path) {
    std::vector<RigsimLogLine> log;
    for (const std::string& line : splitLines(readBytes(path), "\n")) {
        std::istringstream fields(line);
        std::string stamp;
        RigsimLogLine entry;
        std::getline(fields, stamp, '\t');
        std::getline(fields, entry.command, '\t');
        std::getline(fields, entry.reply, '\t');
        std::getline(fields, entry.notes);
        int h = 0, m = 0;
        double s = 0;
        // Without all three numbers time_s stays 0, but the line is kept; 12:01:02.500 gives 43200
        // + 60 + 2.5 = 43262.5.
        if (std::sscanf(stamp.c_str(), "%d:%d:%lf", &h, &m, &s) == 3) {
            entry.time_s = h * 3600 + m * 60 + s;
        }
        log.push_back(entry);
    }
    return log;
}

}  // namespace beacons::testing
