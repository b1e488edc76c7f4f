#pragma once
// CLatchButton: a button that a click can check but not uncheck. While it is checked, a press of
// the left button is taken and does nothing; otherwise it is the normal button press. The
// transport direction panel's directions and the group shortcut list's rows are latch buttons.

#include "ui/controls/button.h"

class CLatchButton : public CButton {
public:
    int OnLeftDown(int32_t x, int32_t y, uint32_t buttons) override
    {
        if (IsChecked() != 0)
            return 1;
        return CButton::OnLeftDown(x, y, buttons);
    }
};
