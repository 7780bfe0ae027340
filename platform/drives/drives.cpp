/*
 * Turns DOS paths into host paths through a map from drive letters to host directories.
 * fromEnvironment builds that map, creating the default folders on the way, and the const methods
 * then read it without changing it. hostPath takes off the letter, normalises the rest and matches
 * it name by name with matchEntry; programPath starts from its answer and searches for something
 * executable. checkStaysOnDrive compares where the drive's root and a host path lead after
 * resolveLinks. No directory contents are cached, so an answer holds for the moment of the call.
 */
#include "platform/drives/drives.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

#include "common/text_rules.h"

namespace beacons {
namespace fs = std::filesystem;
namespace {

// toupper is undefined for negative values other than EOF, which a plain char above 127 can be,
// hence the cast.
char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The size must exceed 4, so ".EXE" alone does not count and cutting the ending off never leaves
// an empty name.
bool endsWithExe(std::string_view name) {
    return name.size() > 4 && equalsIgnoringCase(name.substr(name.size() - 4), ".EXE");
}

// access also grants X_OK on a folder that may be entered, so the regular file test has to come
// first.
bool isExecutableFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// The link itself is looked at, not its target, so a dangling link counts as an entry that is
// there.
bool entryExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The components of the part after the drive letter; "." dropped and ".."
// taken back, never above the root.
std::vector<std::string> splitComponents(std::string_view rest) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // A last round with start equal to the size sees an empty part, which is dropped. For
    // "\A\..\B" the parts are "", "A", ".." and "B", and the result is just "B".
    while (start <= rest.size()) {
        std::size_t end = rest.find_first_of("\\/", start);
        if (end == std::string_view::npos) {
            end = rest.size();
        }
        std::string_view part = rest.substr(start, end - start);
        if (part == "..") {
            // With nothing left to take back, ".." is ignored: "..\X" gives "X".
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    return parts;
}

// The distribution floppy holds files only. Its folder may be the parent of
// the default drives themselves (an install under ~/.local), so nothing is
// copied but the files at its top, links followed.
void copyFloppyFiles(const fs::path& distributionDir, const fs::path& drive) {
    std::error_code ec;
    // A folder that cannot be opened gives an empty iteration, so nothing is copied.
    for (const fs::directory_entry& entry : fs::directory_iterator(distributionDir, ec)) {
        std::error_code fileError;
        if (entry.is_regular_file(fileError)) {
            // Without copy options an existing target is an error. The error is dropped, so one
            // file that fails does not stop the rest.
            fs::copy_file(entry.path(), drive / entry.path().filename(), fileError);
        }
    }
}

// Creates a default drive directory that is not there yet; a new A: gets
// the distribution floppy's files. A failure leaves the drive not ready.
void prepareDefaultDrive(char letter, const fs::path& dir,
                         const std::optional<fs::path>& distributionDir) {
    std::error_code ec;
    // A folder already there is left alone even when empty, so files the user deleted from A: do
    // not come back at the next start.
    if (fs::exists(dir, ec)) {
        return;
    }
    if (!fs::create_directories(dir, ec) || ec) {
        return;
    }
    if (letter == 'A' && distributionDir) {
        copyFloppyFiles(*distributionDir, dir);
    }
}

}  // namespace

Drives::Drives(std::map<char, fs::path> roots, std::optional<char> currentDrive)
    : currentDrive_(currentDrive ? std::optional<char>(upper(*currentDrive)) : std::nullopt) {
    for (auto& [letter, dir] : roots) {
        // Keys are stored in upper case, as root() looks them up. If the caller passes both 'C'
        // and 'c', the later one in map order, 'c', wins.
        roots_[upper(letter)] = std::move(dir);
    }
}

Drives Drives::fromEnvironment(const Environment& env, std::optional<fs::path> distributionDir) {
    std::map<char, fs::path> roots;
    const std::optional<fs::path> dataDir = defaultDataDirectory(env);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (auto value = env.get(std::string("BEACONS_") + letter)) {
            // Set but empty: the drive is deliberately not there.
            if (!value->empty()) {
                roots[letter] = *value;
            }
            // Also reached for an empty value, so A: and C: do not fall back to their defaults
            // once their variable is set.
            continue;
        }
        if ((letter == 'A' || letter == 'C') && dataDir) {
            fs::path dir = *dataDir / std::string(1, letter);
            prepareDefaultDrive(letter, dir, distributionDir);
            // Entered even when the folder could not be made; hostPath then reports the drive as
            // not ready.
            roots[letter] = dir;
        }
    }
    return Drives(std::move(roots), 'C');
}

std::optional<fs::path> Drives::root(char letter) const {
    auto it = roots_.find(upper(letter));
    if (it == roots_.end()) {
        return std::nullopt;
    }
    return it->second;
}

// Just a letter followed by a colon names a drive. "1:\X" is taken as a path on the current drive
// whose first component is "1:".
std::optional<char> Drives::letterOf(std::string_view dosPath) const {
    if (dosPath.size() >= 2 && dosPath[1] == ':' &&
        std::isalpha(static_cast<unsigned char>(dosPath[0]))) {
        return upper(dosPath[0]);
    }
    return currentDrive_;
}

Result<fs::path> Drives::hostPath(std::string_view dosPath) const {
    // A system call would end the name at the NUL and reach another file than the one given.
    if (dosPath.find('\0') != std::string_view::npos) {
        return Status::failure("Invalid path name");
    }
    const std::optional<char> letter = letterOf(dosPath);
    std::string_view rest = dosPath;
    // This test must stay the same as the one in letterOf, or the letter would be left in the
    // path. There is no current folder per drive: "C:X" and "C:\X" both start at the root.
    if (dosPath.size() >= 2 && dosPath[1] == ':' &&
        std::isalpha(static_cast<unsigned char>(dosPath[0]))) {
        rest.remove_prefix(2);
    }
    if (!letter) {
        return Status::failure("No drive given in \"" + std::string(dosPath) + "\"");
    }
    std::optional<fs::path> base = root(*letter);
    std::error_code ec;
    if (!base || !fs::is_directory(*base, ec)) {
        return Status::failure(std::string("Drive ") + *letter + ": is not ready");
    }
    fs::path host = *base;
    bool matching = true;  // below a missing directory nothing can match
    // With "data" present and nothing like "New" in it, "C:\DATA\New\x.txt" becomes data/New/x.txt
    // under the root: "DATA" is matched, "New" is kept and ends the matching, and the rest is
    // appended as written.
    for (const std::string& part : splitComponents(rest)) {
        if (matching) {
            host = matchEntry(host, part);
            matching = entryExists(host);
        } else {
            host /= part;
        }
    }
    return host;
}

Result<fs::path> Drives::programPath(std::string_view dosPath) const {
    auto host = hostPath(dosPath);
    if (!host) {
        return host.status();
    }
    // For "GAME.EXE" with just "game" on disk, hostPath keeps the unmatched name, and the search
    // in its parent folder then tries it without the ending.
    if (auto program = findProgramIn(host->parent_path(), host->filename().string())) {
        return *program;
    }
    return Status::failure("No program " + std::string(dosPath));
}

Status Drives::checkStaysOnDrive(std::string_view dosPath, const fs::path& host) const {
    const std::optional<char> letter = letterOf(dosPath);
    const std::optional<fs::path> base = letter ? root(*letter) : std::nullopt;
    if (!base) {
        return Status::failure("No drive given in \"" + std::string(dosPath) + "\"");
    }
    const std::string drive = std::string(1, *letter) + ":";
    // The root may itself be a link, so both sides are resolved before they are compared. Both are
    // made absolute first, so that they start from "/".
    Result<fs::path> rootLeadsTo = resolveLinks(fs::absolute(*base));
    Result<fs::path> leadsTo = resolveLinks(fs::absolute(host));
    if (!rootLeadsTo) {
        return rootLeadsTo.status();
    }
    if (!leadsTo) {
        return leadsTo.status();
    }
    // Component by component, so that C:'s "/x/c" does not take in "/x/c2".
    const fs::path& inside = *rootLeadsTo;
    // The root must be used up completely for the path to be inside. With root "/x/c", a path
    // leading to "/x" runs out before "c" and is refused.
    if (std::mismatch(inside.begin(), inside.end(), leadsTo->begin(), leadsTo->end()).first !=
        inside.end()) {
        return Status::failure(std::string(dosPath) + " leads outside drive " + drive + " (to " +
                               leadsTo->string() + ")");
    }
    return Status::success();
}

// Works on a stack of components still to be walked, so that ".." applies to where a link led and
// not to its spelling. With /a/l linking to /b/c, "/a/l/../f" goes through /b/c and /b to /b/f.
Result<fs::path> resolveLinks(const fs::path& path) {
    constexpr int maxLinks = 40;  // as the kernel allows
    int links = 0;
    std::vector<fs::path> pending(path.begin(), path.end());
    std::reverse(pending.begin(), pending.end());  // the next component last
    fs::path resolved;
    while (!pending.empty()) {
        const fs::path part = pending.back();
        pending.pop_back();
        if (part == "/") {
            // An absolute link target brings its own "/", which discards the path gathered so far.
            resolved = "/";
            continue;
        }
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            resolved = resolved.parent_path();
            continue;
        }
        const fs::path next = resolved / part;
        std::error_code ec;
        // A name that does not exist is no link either, so it is appended as it stands, and so are
        // names below it.
        if (!fs::is_symlink(fs::symlink_status(next, ec))) {
            resolved = next;
            continue;
        }
        // Counts the links met along the whole path, so a loop ends in a failure at the 41st.
        if (++links > maxLinks) {
            return Status::failure("Cannot follow the links of " + path.string() +
                                   ": too many levels of symbolic links");
        }
        const fs::path target = fs::read_symlink(next, ec);
        if (ec) {
            return Status::failure("Cannot follow the link " + next.string() + ": " + ec.message());
        }
        // The link's own components go next, before what followed it.
        std::vector<fs::path> parts(target.begin(), target.end());
        pending.insert(pending.end(), parts.rbegin(), parts.rend());
    }
    return resolved;
}

fs::path matchEntry(const fs::path& dir, std::string_view name) {
    fs::path exact = dir / fs::path(name);
    if (entryExists(exact)) {
        return exact;
    }
    std::error_code ec;
    std::optional<std::string> best;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        // If several entries differ only in case, the smallest in byte order wins, whatever order
        // the folder lists them in: "readme" finds "README" before "Readme".
        if (equalsIgnoringCase(entry, name) && (!best || entry < *best)) {
            best = entry;
        }
    }
    return best ? dir / *best : exact;
}

std::optional<fs::path> findProgramIn(const fs::path& dir, std::string_view programName) {
    // Joined to the folder, an empty name would stand for the folder itself.
    if (programName.empty()) {
        return std::nullopt;
    }
    if (fs::path direct = matchEntry(dir, programName); isExecutableFile(direct)) {
        return direct;
    }
    // Also tried when "NAME.EXE" exists but is not executable.
    if (endsWithExe(programName)) {
        fs::path bare = matchEntry(dir, programName.substr(0, programName.size() - 4));
        if (isExecutableFile(bare)) {
            return bare;
        }
    }
    return std::nullopt;
}

fs::path ownDirectory() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return fs::current_path(ec);
    }
    return exe.parent_path();
}

std::optional<fs::path> distributionDirectory() {
    // The ".." is removed from the text alone: /opt/bin/../share/beacons becomes
    // /opt/share/beacons.
    fs::path dir = (ownDirectory() / ".." / "share" / "beacons").lexically_normal();
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        return std::nullopt;
    }
    return dir;
}

std::optional<fs::path> defaultDataDirectory(const Environment& env) {
    // A relative XDG_DATA_HOME is passed over like an empty one, and HOME decides.
    if (auto xdg = env.get("XDG_DATA_HOME"); xdg && !xdg->empty() && (*xdg)[0] == '/') {
        return fs::path(*xdg) / "beacons";
    }
    if (auto home = env.get("HOME"); home && !home->empty()) {
        return fs::path(*home) / ".local" / "share" / "beacons";
    }
    return std::nullopt;
}

}  // namespace beacons
