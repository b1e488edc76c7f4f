#pragma once
// CLatchButton: a button that a click can check but not uncheck. While it is checked, a press of
// the left button is taken and does nothing, and so is the release that follows it (the
// button's own release would click it even without its press); otherwise it is the normal
// button. The transport direction panel's directions and the group shortcut list's rows are
// latch buttons.

#include "ui/controls/button.h"

class CLatchButton : public CButton {
public:
    int OnLeftDown(int32_t x, int32_t y, uint32_t buttons) override
    {
        if (IsChecked() != 0)
            return 1;
        return CButton::OnLeftDown(x, y, buttons);
    }
    int OnLeftUp(int32_t x, int32_t y, uint32_t buttons) override
    {
        if (IsChecked() != 0 && (GetStateBits() & kControlPressed) == 0)
            return 1;
        return CButton::OnLeftUp(x, y, buttons);
    }
};
