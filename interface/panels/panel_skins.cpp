/*
 * Answers the panels' questions about skins by their number in the toolkit's table. The lookups go
 * through PanelSkinAt, which turns a negative number into null, so -1 can stand for no skin. A
 * missing skin, part or record ends in 0, false or null. Nothing is kept between calls.
 */
#include "interface/panels/panel_skins.h"

#include "ui/skin.h"
#include "ui/text/text_markup.h"
#include "ui/toolkit.h"

#include <cstdlib>

namespace {

// Tags of a text style's records.
constexpr uint16_t kTagTooltipSkin = 2;
constexpr uint16_t kTagMargin = 3;

} // namespace

CSkin* PanelSkinAt(int32_t number) { return number >= 0 ? Toolkit().GetSkin(number) : nullptr; }

bool PanelSkinExists(int32_t number) { return PanelSkinAt(number) != nullptr; }

int32_t PanelSkinWidth(int32_t number)
{
    const CSkin* skin = PanelSkinAt(number);
    return skin != nullptr ? skin->m_fixedWidth : 0;
}

int32_t PanelSkinHeight(int32_t number)
{
    const CSkin* skin = PanelSkinAt(number);
    return skin != nullptr ? skin->m_fixedHeight : 0;
}

int32_t PanelSkinPartWidth(int32_t number)
{
    const CSkin* skin = PanelSkinAt(number);
    // The part is tested first because its rectangle is only asked for when part 0 exists.
    return skin != nullptr && skin->GetPart(0) != nullptr ? skin->GetPartRect(0, kRectCentre).Width() : 0;
}

int32_t PanelSkinPartHeight(int32_t number)
{
    const CSkin* skin = PanelSkinAt(number);
    return skin != nullptr && skin->GetPart(0) != nullptr ? skin->GetPartRect(0, kRectCentre).Height() : 0;
}

CGameFont* PanelSkinFont(int32_t number)
{
    const CSkin* skin = PanelSkinAt(number);
    return skin != nullptr ? skin->GetPartFont(0) : nullptr;
}

STextSize PanelTextSize(const CRefWString& text, int32_t skinNumber, bool markup)
{
    return MeasureMarkupText(text.View(), markup ? eTextMarkup : 0, PanelSkinFont(skinNumber), 0);
}

int32_t PanelStandardTooltipWidth()
{
    // Entry 168 needs a table of at least 169 entries, so one with exactly 168 takes the fallback.
    const int32_t styled = Toolkit().GetSkinCount() < PanelSkin::TooltipWidth + 1 ? PanelSkin::TooltipWidthFallback
                                                                                  : PanelSkin::TooltipWidth;
    const CSkin* skin = PanelSkinAt(styled);
    int32_t length = 0;
    const int32_t* record =
        skin != nullptr && skin->GetPart(0) != nullptr ? skin->FindPartRecord(0, kTagTooltipSkin, &length) : nullptr;
    const int32_t named = record != nullptr && length >= 1 ? record[0] : -1;
    // The absolute value is taken because a fixed width can be negative. Multiplying before the
    // integer division keeps precision: a width of 100 gives 500 / 3 = 166, and -90 gives 150.
    // Without a named skin the result is 0.
    return 5 * std::abs(PanelSkinWidth(named)) / 3;
}

int32_t PanelTooltipMargin()
{
    const CSkin* skin = PanelSkinAt(PanelSkin::TooltipMargin);
    int32_t length = 0;
    const int32_t* record =
        skin != nullptr && skin->GetPart(0) != nullptr ? skin->FindPartRecord(0, kTagMargin, &length) : nullptr;
    return record != nullptr && length >= 1 ? record[0] : 0;
}
