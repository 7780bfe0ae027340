#include "ui/toolkit/toolkit.h"

#include <algorithm>

#include "ui/toolkit/toolkit_state.h"

namespace beacons {

Toolkit::State::State(std::unique_ptr<ToolkitDevice> d)
    : screen(d->rows()), device(std::move(d)), console(screen, *device) {}

DrawContext Toolkit::State::drawContext(const Dialog& d) {
    return DrawContext{screen, colours, d.window.row, d.window.col};
}

void Toolkit::State::drawWindow(Dialog& d) {
    if (!d.framed) {
        return;
    }
    drawFrame(screen, d.window, colours.frame, colours.window);
    if (settings.shadow != 0) {
        drawShadow(screen, d.window);
    }
    const TitlePlace place = settings.titlePosition == 1   ? TitlePlace::Left
                             : settings.titlePosition == 3 ? TitlePlace::Right
                                                           : TitlePlace::Centre;
    drawTitle(screen, d.window, d.title, colours.title, place);
}

void Toolkit::State::drawControls(Dialog& d) {
    const DrawContext dc = drawContext(d);
    for (const Control& c : d.controls) {
        drawControl(dc, c, ControlLook::Rest, 0);
    }
}

void Toolkit::State::drawDialog(Dialog& d) {
    drawWindow(d);
    for (const DialogText& t : d.texts) {
        screen.putText(d.window.row + t.row, d.window.col + t.col, t.text, colours.text);
    }
    drawControls(d);
}

int Toolkit::State::addControl(Control control) {
    Dialog* d = current();
    if (d == nullptr || static_cast<int>(d->controls.size()) >= maxControls) {
        return 0;
    }
    d->controls.push_back(std::move(control));
    drawControl(drawContext(*d), d->controls.back(), ControlLook::Rest, 0);
    return static_cast<int>(d->controls.size());
}

void Toolkit::State::setCursor(bool visible) {
    setCursorValue(visible ? static_cast<std::int16_t>(settings.cursorOnValue) : 0);
}

void Toolkit::State::setCursorValue(std::int16_t value) {
    screen.cursor.visible = value != 0;
    if (cursorHook) {
        cursorHook(value);
    }
}

void Toolkit::State::setCursorTo(int row, int col) {
    screen.cursor.row = std::clamp(row, 1, screen.rows());
    screen.cursor.col = std::clamp(col, 1, screen.cols());
}

Toolkit::Toolkit(std::unique_ptr<ToolkitDevice> device)
    : state_(std::make_unique<State>(std::move(device))) {}

Toolkit::~Toolkit() = default;

void Toolkit::initToolkit() {
    state_->device->start();
    state_->screen.clear();
    state_->insertState = true;
}

Status Toolkit::reserveScreenMemory() {
    // One saved screen's worth of cells and the window table, up front.
    state_->dialogs.reserve(maxWindows);
    return Status::success();
}

ToolkitSettings& Toolkit::settings() {
    return state_->settings;
}

void Toolkit::selectColourScheme(int scheme) {
    if (const ColourScheme* s = builtInColourScheme(scheme)) {
        state_->colours = *s;
    }
}

void Toolkit::setCursorHook(std::function<void(std::int16_t&)> hook) {
    state_->cursorHook = std::move(hook);
}

void Toolkit::setFieldWidthLimit(int limit) {
    state_->settings.fieldWidthLimit = limit;
}

void Toolkit::openDialog(std::int16_t& positionRow, std::int16_t& positionCol, int height,
                         int width, const std::string& title, int framed) {
    State& s = *state_;
    if (positionRow == 0) {
        positionRow = static_cast<std::int16_t>((s.screen.rows() - height) / 2 + 1);
    }
    if (positionCol == 0) {
        positionCol = static_cast<std::int16_t>((screenColumns - width) / 2 + 1);
    }
    Dialog d;
    d.positionRow = &positionRow;
    d.positionCol = &positionCol;
    d.window = Rect{positionRow, positionCol, height, width};
    d.title = title;
    // Beyond the window table a dialog still works, but is neither saved nor framed.
    d.saved = static_cast<int>(s.dialogs.size()) < maxWindows;
    d.framed = framed != 0 && d.saved;
    if (d.saved) {
        d.beneath = saveArea(s.screen, withShadow(d.window));
    }
    s.dialogs.push_back(std::move(d));
    s.drawWindow(s.dialogs.back());
    s.device->present(s.screen);
}

namespace {

// What every control has: its kind and its label at (row, col).
Control labelledControl(ControlKind kind, int row, int col, const std::string& label) {
    Control c;
    c.kind = kind;
    c.row = row;
    c.col = col;
    c.label = parseLabel(label);
    return c;
}

Control textControl(ControlKind kind, int row, int col, const std::string& label, int fieldRow,
                    int fieldCol, int length, int widthLimit, std::string& text) {
    Control c = labelledControl(kind, row, col, label);
    c.fieldRow = fieldRow;
    c.fieldCol = fieldCol;
    c.length = std::max(length, 0);
    c.visibleWidth = std::clamp(widthLimit, 0, c.length);
    c.text = &text;
    return c;
}

Control groupControl(ControlKind kind, int row, int col, const std::string& label, int itemsRow,
                     int itemsCol, const std::string& items, std::int16_t& value) {
    Control c = labelledControl(kind, row, col, label);
    c.fieldRow = itemsRow;
    c.fieldCol = itemsCol;
    c.items = parseItems(items, maxGroupItems);
    c.value = &value;
    return c;
}

}  // namespace

int Toolkit::addInputField(int row, int col, const std::string& label, int fieldRow, int fieldCol,
                           int length, std::string& text) {
    return state_->addControl(textControl(ControlKind::Input, row, col, label, fieldRow, fieldCol,
                                          length, state_->settings.fieldWidthLimit, text));
}

int Toolkit::addFormattedField(int row, int col, const std::string& label, int fieldRow,
                               int fieldCol, char format, int length, int decimals,
                               std::string& text) {
    // D is a date of 8 characters, L a logical of one.
    const int made = format == 'D' ? 8 : format == 'L' ? 1 : length;
    Control c = textControl(ControlKind::Formatted, row, col, label, fieldRow, fieldCol, made,
                            state_->settings.fieldWidthLimit, text);
    c.format = format;
    c.decimals = decimals;
    return state_->addControl(std::move(c));
}

int Toolkit::addHistoryField(int row, int col, const std::string& label, int fieldRow, int fieldCol,
                             int length, std::string& text, std::string& list) {
    Control c = textControl(ControlKind::History, row, col, label, fieldRow, fieldCol, length,
                            state_->settings.fieldWidthLimit, text);
    c.list = &list;
    return state_->addControl(std::move(c));
}

int Toolkit::addButton(int row, int col, const std::string& label) {
    Control c = labelledControl(ControlKind::Button, row, col, label);
    return state_->addControl(std::move(c));
}

int Toolkit::addSwitch(int row, int col, const std::string& label, int rows, int columns) {
    Control c = labelledControl(ControlKind::Switch, row, col, label);
    c.areaRows = rows;
    c.areaCols = columns;
    return state_->addControl(std::move(c));
}

int Toolkit::addRadioGroup(int row, int col, const std::string& label, int itemsRow, int itemsCol,
                           const std::string& items, std::int16_t& value) {
    return state_->addControl(
        groupControl(ControlKind::Radio, row, col, label, itemsRow, itemsCol, items, value));
}

int Toolkit::addCheckGroup(int row, int col, const std::string& label, int itemsRow, int itemsCol,
                           const std::string& items, std::int16_t& value) {
    return state_->addControl(
        groupControl(ControlKind::Check, row, col, label, itemsRow, itemsCol, items, value));
}

int Toolkit::addListBox(int row, int col, const std::string& label, int fieldRow, int fieldCol,
                        int width, std::string& list, std::int16_t& value, int popUp) {
    Control c = labelledControl(ControlKind::List, row, col, label);
    c.fieldRow = fieldRow;
    c.fieldCol = fieldCol;
    c.length = std::max(width, 0);
    c.list = &list;
    c.value = &value;
    c.popUp = popUp;
    return state_->addControl(std::move(c));
}

void Toolkit::bindControl(int n, std::string& text) {
    Dialog* d = state_->current();
    if (d == nullptr || n < 1 || n > static_cast<int>(d->controls.size())) {
        return;
    }
    Control& c = d->controls[static_cast<std::size_t>(n - 1)];
    if (c.isText()) {
        c.text = &text;
    } else if (c.kind == ControlKind::List) {
        c.list = &text;
    }
}

void Toolkit::bindControl(int n, std::int16_t& value) {
    Dialog* d = state_->current();
    if (d == nullptr || n < 1 || n > static_cast<int>(d->controls.size())) {
        return;
    }
    Control& c = d->controls[static_cast<std::size_t>(n - 1)];
    if (c.isGroup() || c.kind == ControlKind::List) {
        c.value = &value;
    }
}

void Toolkit::acceptOnly(int n, std::string_view characters) {
    Dialog* d = state_->current();
    if (d == nullptr || n < 1 || n > static_cast<int>(d->controls.size())) {
        return;
    }
    Control& c = d->controls[static_cast<std::size_t>(n - 1)];
    if (c.isText()) {
        c.accepted = std::string(characters);
    }
}

void Toolkit::startDialog() {
    Dialog* d = state_->current();
    if (d == nullptr || d->started || d->controls.empty()) {
        return;
    }
    d->started = true;
    for (Control& c : d->controls) {
        if (c.text != nullptr) {
            c.startText = *c.text;
        }
        if (c.value != nullptr) {
            c.startValue = *c.value;
        }
    }
}

void Toolkit::writeDialogText(int row, int col, std::string_view text) {
    State& s = *state_;
    Dialog* d = s.current();
    const int originRow = d != nullptr ? d->window.row : 1;
    const int originCol = d != nullptr ? d->window.col : 1;
    if (d != nullptr) {
        d->texts.push_back(DialogText{row, col, std::string(text)});
    }
    s.screen.putText(originRow + row, originCol + col, text, s.colours.text);
    s.device->present(s.screen);
}

int Toolkit::runDialog() {
    return state_->run();
}

KeyCode Toolkit::lastKey() const {
    return state_->lastKey;
}

void Toolkit::closeDialog() {
    State& s = *state_;
    Dialog* d = s.current();
    if (d == nullptr) {
        return;
    }
    if (d->saved) {
        restoreArea(s.screen, d->beneath);
    }
    s.dialogs.pop_back();
    s.device->present(s.screen);
}

TextScreen& Toolkit::console() {
    return state_->console;
}

void Toolkit::releaseTerminal() {
    state_->device->release(state_->screen);
}

void Toolkit::acquireTerminal() {
    state_->device->acquire();
}

const CellScreen& Toolkit::cellScreen() const {
    return state_->screen;
}

}  // namespace beacons
