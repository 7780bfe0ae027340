/*
 * Holds one constant row of properties and functions for each control kind, which kindInfo finds
 * by using the kind as the index. The text kinds share their functions, and the rows whose focus
 * is not Work have no work function, so the focus role must be checked before work is called.
 */
#include "ui/toolkit/control_kinds.h"

#include <array>
#include <cstddef>

#include "ui/toolkit/control_work.h"

namespace beacons {
namespace {

using enum FocusRole;
using K = ControlKind;
using T = TextBinding;

// clang-format off
constexpr std::array<ControlKindInfo, 8> kinds = {{
    // kind        text     value  items  focus          draw             hit            work
    {K::Input,     T::Text, false, false, Work,          drawTextControl, hitTextField,  editText},
    {K::Formatted, T::Text, false, false, Work,          drawTextControl, hitTextField,  editText},
    {K::History,   T::Text, false, false, Work,          drawTextControl, hitTextField,  editText},
    {K::Button,    T::None, false, false, WaitThenPress, drawButton,      hitLabel,      nullptr},
    {K::Switch,    T::None, false, false, ReturnOnEntry, drawSwitch,      hitSwitchArea, nullptr},
    {K::Radio,     T::None, true,  true,  Work,          drawRadioGroup,  hitItems,      workRadio},
    {K::Check,     T::None, true,  true,  Work,          drawCheckGroup,  hitItems,      workCheck},
    {K::List,      T::List, true,  false, Work,          drawListBox,     hitItems,      workList},
}};
// clang-format on

// The table is looked up by kind: each row in the place of its kind.
constexpr bool rowsInKindOrder() {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // A row left out of an enlarged array would default to Input and fail here too, as only
        // the first row may be Input.
        if (static_cast<std::size_t>(kinds[i].kind) != i) {
            return false;
        }
    }
    return true;
}
static_assert(rowsInKindOrder(), "one row per control kind, in ControlKind's order");

}  // namespace

// The index is not checked: kind must be an enumerator that has a row.
const ControlKindInfo& kindInfo(ControlKind kind) {
    return kinds[static_cast<std::size_t>(kind)];
}

}  // namespace beacons
