#pragma once
// CBuildingTooltip: the hover text of an object in the game view. For a building it can add a
// second line with the money still missing before the building is paid (its rest money), which
// follows the value while the text stays open; "interface.RestMoneyInBuildingTooltip" switches
// the line off. When the money text gets longer the box grows at once; it shrinks only when it
// would leave more than 10 pixels spare, so that it does not flicker.

#include "core/text/ref_string.h"
#include "ui/tooltips/object_tooltip.h"
#include "ui/ui_rect.h"

#include <cstdint>

class CGameObject;

// The rest money of a building (what is still to pay), -1 for any other object.
int32_t BuildingRestMoney(CGameObject* object);
// The box's rectangle after its text measured w x h: the right edge moves when the box is
// narrower or more than 10 pixels wider, the bottom likewise; false when nothing moved.
bool FitTooltipRect(SUiRect* rect, int32_t w, int32_t h);

class CBuildingTooltip : public CObjectTooltip {
public:
    using CObjectTooltip::CObjectTooltip;
    // Shows the text, with the rest-money line when asked and allowed and the object under the
    // cursor is a building; 1 shown, 0 when it could not be placed.
    int Show(const CRefWString& text, bool withMoney);
    int OnTimer(uint32_t frame) override;
    const CRefWString& ShownText() const { return GetText(); }

private:
    CRefWString WithMoneyLine(int32_t money) const;

    CRefWString m_baseText;
    bool m_withMoney = false;
    int32_t m_lastMoney = 0;
};
