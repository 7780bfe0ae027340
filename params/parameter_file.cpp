#include "params/parameter_file.h"

#include <optional>

#include "platform/drives/files.h"

namespace beacons {

namespace {

constexpr char quote = '"';
constexpr char comma = ',';
constexpr char cr = '\r';
constexpr char lf = '\n';
constexpr char tab = '\t';
constexpr char space = ' ';
constexpr char endOfFile = '\x1A';

// Walks the bytes item by item. Every item consumes at least one byte, so a
// parse is one pass over at most the whole input.
// Not the dialog descriptions' reader (DescriptionReader): here a quoted item
// may span a CR, only blanks, tabs and LFs may follow its closing quote, and an
// unquoted one drops LFs and tabs and keeps its trailing blanks.
class ItemReader {
  public:
    explicit ItemReader(std::string_view bytes) : bytes_(bytes) {}

    // The next item, or nothing when the data ends where an item should begin.
    std::optional<std::string> next() {
        while (!atEnd() && peek() == space) {
            ++pos_;
        }
        if (atEnd() || peek() == endOfFile) {
            return std::nullopt;
        }
        if (peek() == quote) {
            ++pos_;
            return quotedItem();
        }
        return unquotedItem();
    }

  private:
    bool atEnd() const { return pos_ >= bytes_.size(); }
    char peek() const { return bytes_[pos_]; }

    // After a CR, a directly following LF belongs to the same line end.
    void consumeLineEnd() {
        ++pos_;
        if (!atEnd() && peek() == lf) {
            ++pos_;
        }
    }

    std::string quotedItem() {
        const std::size_t close = bytes_.find(quote, pos_);
        const std::size_t end = close == std::string_view::npos ? bytes_.size() : close;
        std::string item(bytes_.substr(pos_, end - pos_));
        pos_ = end;
        if (atEnd()) {
            return item;
        }
        ++pos_;  // the closing quote
        while (!atEnd() && (peek() == space || peek() == tab || peek() == lf)) {
            ++pos_;
        }
        if (!atEnd() && peek() == comma) {
            ++pos_;
        } else if (!atEnd() && peek() == cr) {
            consumeLineEnd();
        }
        return item;
    }

    static bool endsUnquoted(char c) { return c == comma || c == cr || c == endOfFile; }

    std::string unquotedItem() {
        std::size_t end = pos_;
        while (end < bytes_.size() && !endsUnquoted(bytes_[end])) {
            ++end;
        }
        std::string item;
        item.reserve(end - pos_);
        for (std::size_t i = pos_; i < end; ++i) {
            if (bytes_[i] != lf && bytes_[i] != tab) {
                item.push_back(bytes_[i]);
            }
        }
        pos_ = end;
        if (atEnd() || peek() == endOfFile) {
            return item;  // 0x1A is left for the next item, which then finds the file short
        }
        if (peek() == comma) {
            ++pos_;
        } else {
            consumeLineEnd();
        }
        return item;
    }

    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// Item n (0-based) in file order: callsign 1, location 1, ... location 18,
// frequencies 1 to 5, settings 1 to 10.
std::string& itemField(ParameterSet& params, std::size_t n) {
    if (n < 2 * beaconCount) {
        return n % 2 == 0 ? params.callsign[n / 2] : params.location[n / 2];
    }
    n -= 2 * beaconCount;
    if (n < bandCount) {
        return params.frequency[n];
    }
    return params.settings[n - bandCount];
}

void appendQuoted(std::string& out, std::string_view value) {
    out.push_back(quote);
    for (char c : value) {
        out.push_back(c == quote ? '\'' : c);
    }
    out.push_back(quote);
}

void appendLineEnd(std::string& out) {
    out.push_back(cr);
    out.push_back(lf);
}

}  // namespace

ParameterParse parseParameterBytes(std::string_view bytes) {
    ParameterParse parse;
    ItemReader reader(bytes);
    while (parse.itemCount < parameterItemCount) {
        std::optional<std::string> item = reader.next();
        if (!item) {
            break;
        }
        itemField(parse.params, parse.itemCount) = std::move(*item);
        ++parse.itemCount;
    }
    return parse;
}

std::string formatParameterBytes(const ParameterSet& params) {
    std::string out;
    for (std::size_t i = 0; i < beaconCount; ++i) {
        appendQuoted(out, params.callsign[i]);
        out.push_back(comma);
        appendQuoted(out, params.location[i]);
        appendLineEnd(out);
    }
    for (const std::string& frequency : params.frequency) {
        appendQuoted(out, frequency);
        appendLineEnd(out);
    }
    for (const std::string& setting : params.settings) {
        appendQuoted(out, setting);
        appendLineEnd(out);
    }
    return out;
}

ParameterFileRead readParameterFile(const Drives& drives, ParameterSet& params) {
    const std::string name(parameterFilePath);
    Result<std::filesystem::path> path = drives.hostPath(parameterFilePath);
    if (!path) {
        return {ParameterReadOutcome::Failed, "Cannot read " + name + ": " + path.message()};
    }

    FileRead file = readTextFile(*path);
    if (!file.ok) {
        if (file.failure == ReadFailure::Missing) {
            return {ParameterReadOutcome::Missing, name + " not found"};
        }
        return {ParameterReadOutcome::Failed, "Cannot read " + name + ": " + file.message};
    }

    ParameterParse parse = parseParameterBytes(file.bytes);
    if (!parse.complete()) {
        return {ParameterReadOutcome::Failed,
                name + " is too short: " + std::to_string(parse.itemCount) + " of " +
                    std::to_string(parameterItemCount) + " items"};
    }
    params = std::move(parse.params);
    return {ParameterReadOutcome::Done, {}};
}

Status writeParameterFile(const Drives& drives, const ParameterSet& params) {
    const std::string name(parameterFilePath);
    Result<std::filesystem::path> path = drives.hostPath(parameterFilePath);
    if (!path) {
        return Status::failure("Cannot write " + name + ": " + path.message());
    }
    Status written = writeFileAtomically(*path, formatParameterBytes(params));
    if (!written) {
        return Status::failure("Cannot write " + name + ": " + written.message());
    }
    return written;
}

}  // namespace beacons
