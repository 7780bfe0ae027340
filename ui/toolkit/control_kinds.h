#pragma once
// Every control kind in one table: what it binds, how the focus treats it,
// how it is drawn, hit and worked. A new kind is a new row here (and in
// ControlKind), with its functions.

#include "ui/toolkit/controls.h"

namespace beacons {

struct WorkContext;
struct WorkEnd;

// What a control does when it takes the focus.
enum class FocusRole {
    WaitThenPress,  // waits for a key; Enter, a click or its letter presses it: the run returns
    ReturnOnEntry,  // the run returns at once, the focus moving on to the next control
    Work,           // worked until a key or a click elsewhere ends the work
};

// What bindControl(n, text) ties the caller's text to.
enum class TextBinding { None, Text, List };

using DrawFn = void (*)(const DrawContext& dc, const Control& control, ControlLook look,
                        int highlight);
// Offsets from the window's corner.
using HitFn = ControlHit (*)(const Control& control, int row, int col);
using WorkFn = WorkEnd (*)(const WorkContext& ctx, const ControlHit& entry);

struct ControlKindInfo {
    ControlKind kind = ControlKind::Input;
    TextBinding text = TextBinding::None;
    bool value = false;  // bindControl(n, value) ties the number
    bool items = false;  // a group: items given at creation, no focus without any
    FocusRole focus = FocusRole::Work;
    DrawFn draw = nullptr;
    HitFn hit = nullptr;
    WorkFn work = nullptr;  // for FocusRole::Work
};

const ControlKindInfo& kindInfo(ControlKind kind);

// The kinds' own drawing and hit tests (controls.cpp).
void drawButton(const DrawContext& dc, const Control& control, ControlLook look, int highlight);
void drawTextControl(const DrawContext& dc, const Control& control, ControlLook look,
                     int highlight);
void drawSwitch(const DrawContext& dc, const Control& control, ControlLook look, int highlight);
void drawRadioGroup(const DrawContext& dc, const Control& control, ControlLook look, int highlight);
void drawCheckGroup(const DrawContext& dc, const Control& control, ControlLook look, int highlight);
void drawListBox(const DrawContext& dc, const Control& control, ControlLook look, int highlight);
ControlHit hitLabel(const Control& control, int row, int col);
ControlHit hitTextField(const Control& control, int row, int col);
ControlHit hitSwitchArea(const Control& control, int row, int col);
ControlHit hitItems(const Control& control, int row, int col);

}  // namespace beacons
