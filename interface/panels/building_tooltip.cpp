/*
 * Builds a hover text with a building's unpaid amount and keeps that amount current. Show stores
 * the plain text and decides whether a money line is wanted; OnTimer then asks again for the
 * object under the cursor, composes the text anew from the stored one when the amount differs, and
 * resizes the box if needed. A negative amount means that there is no money line to add.
 */
#include "interface/panels/building_tooltip.h"

#include "buildings/building.h"
#include "core/text/translation.h"
#include "interface/controller/game_interface.h"
#include "interface/layout/input_dispatch.h"
#include "objects/system/type_mask.h"
#include "ui/skin.h"

#include <cstdlib>

namespace {

constexpr int32_t kSpare = 10;

CGameObject* ObjectUnderCursor()
{
    CGameInterface* c = InterfaceController();
    return c != nullptr ? c->HoverObject() : nullptr;
}

} // namespace

int32_t BuildingRestMoney(CGameObject* object)
{
    if (object == nullptr || !IsKind(object->GetClassId(), ClassId::Building))
        return -1;
    const auto* building = dynamic_cast<CBuilding*>(object);
    return building != nullptr ? building->Data().paymentTotal - building->Data().paid : -1;
}

bool FitTooltipRect(SUiRect* rect, int32_t w, int32_t h)
{
    bool moved = false;
    const int32_t width = rect->Width(), height = rect->Height();
    // With w = 90 a box 100 wide stays, since 100 is not over 90 + 10; with w = 89 it shrinks to
    // 89, and with w = 101 it grows to 101.
    if (width < w || width > w + kSpare) {
        rect->right = rect->left + w;
        moved = true;
    }
    if (height < h || height > h + kSpare) {
        rect->bottom = rect->top + h;
        moved = true;
    }
    return moved;
}

CRefWString CBuildingTooltip::WithMoneyLine(int32_t money) const
{
    CRefWString line;
    line.Format(Translate("translateBuildingCopulaMoneyShort"), money);
    CRefWString text;
    CRefWString::ConcatPrefix(text, m_baseText.GetText() != nullptr ? m_baseText.GetText() : u"", CRefWString(u"\n"));
    CRefWString joined;
    CRefWString::ConcatPrefix(joined, text.GetText() != nullptr ? text.GetText() : u"", line);
    return joined;
}

int CBuildingTooltip::Show(const CRefWString& text, bool withMoney)
{
    m_baseText = text;
    // The option is read here, so switching it while the text is open takes effect at the next
    // Show.
    m_withMoney = withMoney && ControllerFlags().restMoneyInBuildingTooltip != 0;
    const int32_t money = m_withMoney ? BuildingRestMoney(ObjectUnderCursor()) : -1;
    if (money >= 0) {
        m_lastMoney = money;
        return CObjectTooltip::Show(WithMoneyLine(money));
    }
    return CObjectTooltip::Show(m_baseText);
}

int CBuildingTooltip::OnTimer(uint32_t frame)
{
    const int32_t money = m_withMoney ? BuildingRestMoney(ObjectUnderCursor()) : -1;
    if (money >= 0 && money != m_lastMoney) {
        m_lastMoney = money;
        m_text = WithMoneyLine(money);
        int32_t w = 0, h = 0;
        if (MeasureText(m_text, &w, &h)) {
            const SUiRect frameRect = m_skin != nullptr ? m_skin->GetFrame() : SUiRect{};
            SUiRect rect = GetRect();
            if (FitTooltipRect(&rect, w + std::abs(frameRect.left + frameRect.right),
                               h + std::abs(frameRect.top + frameRect.bottom)))
                Place(rect, m_skin);
        }
        // The changed text needs drawing even when the box kept its size.
        Refresh();
    }
    return CObjectTooltip::OnTimer(frame);
}
