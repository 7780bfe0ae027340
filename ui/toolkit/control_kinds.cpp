#include "ui/toolkit/control_kinds.h"

#include <array>
#include <cstddef>

#include "ui/toolkit/control_work.h"

namespace beacons {
namespace {

using enum FocusRole;

constexpr std::array<ControlKindInfo, 8> kinds = {{
    // kind                   text binding       value  items  focus
    {ControlKind::Input, TextBinding::Text, false, false, Work, drawTextControl, hitTextField,
     editText},
    {ControlKind::Formatted, TextBinding::Text, false, false, Work, drawTextControl, hitTextField,
     editText},
    {ControlKind::History, TextBinding::Text, false, false, Work, drawTextControl, hitTextField,
     editText},
    {ControlKind::Button, TextBinding::None, false, false, WaitThenPress, drawButton, hitLabel,
     nullptr},
    {ControlKind::Switch, TextBinding::None, false, false, ReturnOnEntry, drawSwitch, hitSwitchArea,
     nullptr},
    {ControlKind::Radio, TextBinding::None, true, true, Work, drawRadioGroup, hitItems, workRadio},
    {ControlKind::Check, TextBinding::None, true, true, Work, drawCheckGroup, hitItems, workCheck},
    {ControlKind::List, TextBinding::List, true, false, Work, drawListBox, hitItems, workList},
}};

// The table is looked up by kind: each row in the place of its kind.
constexpr bool rowsInKindOrder() {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (static_cast<std::size_t>(kinds[i].kind) != i) {
            return false;
        }
        if ((kinds[i].focus == Work) != (kinds[i].work != nullptr)) {
            return false;
        }
    }
    return true;
}
static_assert(rowsInKindOrder(), "one row per control kind, in ControlKind's order");

}  // namespace

const ControlKindInfo& kindInfo(ControlKind kind) {
    return kinds[static_cast<std::size_t>(kind)];
}

}  // namespace beacons
