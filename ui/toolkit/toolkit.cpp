/*
 * Builds dialogs on a cell screen and runs them. Opening a dialog pushes it on the window stack,
 * the add calls append controls to the top one, startDialog copies the bound values as they then
 * are, and runDialog hands the dialog to the focus loop with callbacks for drawing and presenting.
 * Drawing changes cells only; the display follows when the device presents them. Controls hold
 * pointers to the caller's strings and numbers, so these variables must stay alive while their
 * dialog is in use.
 */
#include "ui/toolkit/toolkit.h"

#include <algorithm>

#include "ui/toolkit/control_kinds.h"
#include "ui/toolkit/toolkit_state.h"

namespace beacons {

// Members are initialised in the order State declares them, so rows() is read while d still owns
// the device, and console and input can refer to *device after the move.
Toolkit::State::State(std::unique_ptr<ToolkitDevice> d)
    : screen(d->rows()),
      device(std::move(d)),
      console(screen, *device),
      input(*device, screen),
      windows(screen),
      cursor(screen) {}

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

// Repaints from the bottom up: the window, then the texts writeDialogText recorded, then the
// controls, so that a control covers text in the same cells.
void Toolkit::State::drawDialog(Dialog& d) {
    drawWindow(d);
    for (const DialogText& t : d.texts) {
        screen.putText(d.window.row + t.row, d.window.col + t.col, t.text, colours.text);
    }
    drawControls(d);
}

// Returns the control's number, counted from 1, or 0 when no dialog is open or the top one already
// has maxControls. The control is drawn into the cells at once but not presented here, so it
// reaches the display with the next present.
int Toolkit::State::addControl(Control control) {
    Dialog* d = windows.top();
    if (d == nullptr || static_cast<int>(d->controls.size()) >= maxControls) {
        return 0;
    }
    d->controls.push_back(std::move(control));
    drawControl(drawContext(*d), d->controls.back(), ControlLook::Rest, 0);
    return static_cast<int>(d->controls.size());
}

Control* Toolkit::State::control(int n) {
    Dialog* d = windows.top();
    return d != nullptr && d->hasControl(n) ? &d->control(n) : nullptr;
}

// The parts are put together afresh for each run, so a changed cursorOnValue counts from the next
// one. With no dialog open there is nothing to focus and the call just waits for a key.
int Toolkit::State::run() {
    Dialog* d = windows.top();
    const FocusLoopParts parts{windows,
                               input,
                               screen,
                               colours,
                               cursor,
                               insertState,
                               static_cast<std::int16_t>(settings.cursorOnValue),
                               [this](Dialog& dialog) { drawControls(dialog); },
                               [this](Dialog& dialog) { drawDialog(dialog); },
                               [this] { device->present(screen); }};
    if (d == nullptr) {
        return FocusLoop::waitForKey(parts, lastKey);
    }
    return FocusLoop(parts, *d).run(lastKey);
}

Toolkit::Toolkit(std::unique_ptr<ToolkitDevice> device)
    : state_(std::make_unique<State>(std::move(device))) {}

// Defaulted here, where State is complete; in the header unique_ptr could not delete the
// incomplete type.
Toolkit::~Toolkit() = default;

void Toolkit::initToolkit() {
    state_->device->start();
    state_->screen.clear();
    state_->insertState = true;
}

Status Toolkit::reserveScreenMemory() {
    // One saved screen's worth of cells and the window table, up front.
    state_->windows.reserve();
    return Status::success();
}

// The reference is live: a new field width limit counts for fields made afterwards, while shadow
// and title position count the next time a window is drawn.
ToolkitSettings& Toolkit::settings() {
    return state_->settings;
}

// When the lookup gives null the present colours stay. Nothing is redrawn, so windows already on
// the screen keep their old look until they are painted again.
void Toolkit::selectColourScheme(int scheme) {
    if (const ColourScheme* s = builtInColourScheme(scheme)) {
        state_->colours = *s;
    }
}

void Toolkit::setCursorHook(std::function<void(std::int16_t&)> hook) {
    state_->cursor.setHook(std::move(hook));
}

void Toolkit::setFieldWidthLimit(int limit) {
    state_->settings.fieldWidthLimit = limit;
}

// The window stack keeps the addresses of both position variables and writes to them when the
// window moves, so they must outlive the dialog.
void Toolkit::openDialog(std::int16_t& positionRow, std::int16_t& positionCol, int height,
                         int width, const std::string& title, int framed) {
    State& s = *state_;
    // Beyond the window table a dialog still works, but is neither saved nor framed.
    Dialog& d = s.windows.open(positionRow, positionCol, height, width, title, framed != 0);
    s.drawWindow(d);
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
    // With a limit of 25, a length of 40 shows 25 characters and a length of 10 shows 10. The
    // length was raised to at least 0 first, which keeps the clamp's bounds in order.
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

// The fixed lengths for D and L replace the caller's, and the field width limit still applies: a
// limit of 5 shows 5 of a date's 8 characters.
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
    // The width is stored without the field width limit, which textControl applies to the text
    // fields.
    c.length = std::max(width, 0);
    c.list = &list;
    c.value = &value;
    c.popUp = popUp;
    return state_->addControl(std::move(c));
}

// The kind decides which pointer is replaced, so a control that has both text and list gets just
// one of them rebound. Rebinding after startDialog leaves the start copy with the old variable's
// value.
void Toolkit::bindControl(int n, std::string& text) {
    Control* c = state_->control(n);
    if (c == nullptr) {
        return;
    }
    switch (kindInfo(c->kind).text) {
        case TextBinding::Text:
            c->text = &text;
            return;
        case TextBinding::List:
            c->list = &text;
            return;
        case TextBinding::None:
            return;
    }
}

void Toolkit::bindControl(int n, std::int16_t& value) {
    Control* c = state_->control(n);
    if (c == nullptr) {
        return;
    }
    if (kindInfo(c->kind).value) {
        c->value = &value;
    }
}

void Toolkit::acceptOnly(int n, std::string_view characters) {
    Control* c = state_->control(n);
    if (c == nullptr) {
        return;
    }
    if (c->isText()) {
        c->accepted = std::string(characters);
    }
}

// Takes the start values once: a second call returns early and cannot overwrite them. A dialog
// without controls is not marked as started, so the call can be repeated once it has some;
// controls added after the start get no copy here.
void Toolkit::startDialog() {
    Dialog* d = state_->windows.top();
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
    Dialog* d = s.windows.top();
    // With a window at row 5, offset 2 lands on screen row 7; without a dialog the origin is 1, so
    // offset 0 is the top row.
    const int originRow = d != nullptr ? d->window.row : 1;
    const int originCol = d != nullptr ? d->window.col : 1;
    if (d != nullptr) {
        // Kept so that drawDialog can paint it again; text written with no dialog open is not
        // recorded.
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
    Dialog* d = s.windows.top();
    if (d == nullptr) {
        return;
    }
    s.windows.close();
    // Closing the window changes cells only, so the display needs this to follow.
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
