/*
 * Turns one description, read item by item, into calls on the dialog builder. loadDialog reads the
 * frame line, opens the dialog and loops over the control lines; readControl reads the items its
 * keyword calls for and adds one control. Items carry no names, so a value is known just by its
 * place, and the reading order here must match the description text. The first failed read ends
 * the load, and the loader takes back nothing it has already given the builder.
 */
#include "dialogs/dialog_loader.h"

#include <string_view>

#include "common/text_rules.h"

namespace beacons {

namespace {

LoadResult damaged(const Status& status) {
    return LoadResult{.outcome = LoadOutcome::Damaged, .message = status.message()};
}

// Reads the listed numbers in order; the first failure stops.
template <typename... Numbers>
Status readNumbers(DescriptionReader& reader, Numbers&... numbers) {
    Status status = Status::success();
    auto readOne = [&](std::int16_t& number) {
        // After a failure the remaining calls return without touching the reader, so the later
        // numbers keep the values they had.
        if (!status.ok()) {
            return;
        }
        Result<std::int16_t> read = reader.readNumber();
        if (read) {
            number = *read;
        } else {
            status = read.status();
        }
    };
    (readOne(numbers), ...);
    return status;
}

}  // namespace

LoadResult DialogLoader::loadDialog(DescriptionReader& reader, std::int16_t& positionRow,
                                    std::int16_t& positionCol) {
    std::int16_t top = 0, left = 0, height = 0, width = 0, framed = 0, fieldWidthLimit = 0;
    if (Status s = readNumbers(reader, top, left, height, width); !s) {
        return damaged(s);
    }
    Result<std::string> title = reader.readText();
    if (!title) {
        return damaged(title.status());
    }
    if (Status s = readNumbers(reader, framed, fieldWidthLimit); !s) {
        return damaged(s);
    }

    // Nothing is stored or opened until the whole frame line has been read, so a line that breaks
    // off leaves lastFrame and the builder's limit as they were.
    frame_ = DialogFrame{.height = height, .width = width, .framed = framed};
    builder_.setFieldWidthLimit(fieldWidthLimit);
    // Only the row is tested. With a frame line of 4,6,17,70 the first load stores row 4 and
    // column 6; a later load finds row 4 and opens the window wherever the two variables now say.
    if (positionRow == 0) {
        positionRow = top;
        positionCol = left;
    }
    builder_.openDialog(positionRow, positionCol, height, width, *title, framed);

    // A limit of 30 gives 30 blanks. Zero or less gives an empty text, since a negative number
    // cast to size_t would ask for a huge string.
    defaultText_.assign(fieldWidthLimit > 0 ? static_cast<std::size_t>(fieldWidthLimit) : 0, ' ');
    defaultChoice_ = 1;

    for (;;) {
        Result<std::string> keyword = reader.readText();
        if (!keyword) {
            return damaged(keyword.status());
        }
        if (keyword->empty()) {
            return LoadResult{};
        }
        LoadResult control = readControl(reader, std::string(trimTrailingBlanks(*keyword)));
        if (!control.ok()) {
            return control;
        }
    }
}

// Row, column and label are read before the keyword is looked at, so a broken line is Damaged even
// if its keyword is unknown too. Each branch reads all its items before it calls the builder, so a
// failed read adds no control.
LoadResult DialogLoader::readControl(DescriptionReader& reader, const std::string& keyword) {
    std::int16_t row = 0, col = 0;
    if (Status s = readNumbers(reader, row, col); !s) {
        return damaged(s);
    }
    Result<std::string> label = reader.readText();
    if (!label) {
        return damaged(label.status());
    }
    if (label->empty()) {
        label->assign(1, ' ');  // one blank stands for an empty label
    }

    // Plain slots in reading order, with a meaning that depends on the branch: inp, 2,
    // 2,"QRA:",2,7,6 gives a=2, b=7, c=6.
    std::int16_t a = 0, b = 0, c = 0, d = 0;
    if (keyword == "inpf") {
        if (Status s = readNumbers(reader, a, b); !s) {
            return damaged(s);
        }
        Result<std::string> format = reader.readText();
        if (!format) {
            return damaged(format.status());
        }
        if (Status s = readNumbers(reader, c, d); !s) {
            return damaged(s);
        }
        // The format letter is the first character made upper case.
        const char letter = format->empty() ? '\0' : static_cast<char>((*format)[0] & ~0x20);
        builder_.addFormattedField(row, col, *label, a, b, letter, c, d, defaultText_);
    } else if (keyword == "inp" || keyword == "inpl") {
        if (Status s = readNumbers(reader, a, b, c); !s) {
            return damaged(s);
        }
        if (keyword == "inp") {
            builder_.addInputField(row, col, *label, a, b, c, defaultText_);
        } else {
            builder_.addHistoryField(row, col, *label, a, b, c, defaultText_, defaultText_);
        }
    } else if (keyword == "push") {
        builder_.addButton(row, col, *label);
    } else if (keyword == "switch") {
        if (Status s = readNumbers(reader, a, b); !s) {
            return damaged(s);
        }
        builder_.addSwitch(row, col, *label, a, b);
    } else if (keyword == "radio" || keyword == "check") {
        if (Status s = readNumbers(reader, a, b); !s) {
            return damaged(s);
        }
        Result<std::string> items = reader.readText();
        if (!items) {
            return damaged(items.status());
        }
        if (keyword == "radio") {
            builder_.addRadioGroup(row, col, *label, a, b, *items, defaultChoice_);
        } else {
            builder_.addCheckGroup(row, col, *label, a, b, *items, defaultChoice_);
        }
    } else if (keyword == "list") {
        if (Status s = readNumbers(reader, a, b, c, d); !s) {
            return damaged(s);
        }
        // The fourth number is passed last, after the default text and choice.
        builder_.addListBox(row, col, *label, a, b, c, defaultText_, defaultChoice_, d);
    } else {
        console_.write(unknownKeywordText);
        console_.endLine();
        console_.beep();
        console_.flush();
        return LoadResult{.outcome = LoadOutcome::UnknownKeyword, .message = unknownKeywordText};
    }
    return LoadResult{};
}

}  // namespace beacons
