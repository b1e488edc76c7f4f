#pragma once
// The entries of the interface scheme's skin table that the panels use, and the few measures they
// take of them: sizes (a skin's fixed width and height, negative for a frame's thickness), the
// size of a skin's first part, the font of its text style, text sizes and the tooltip measures.
// A skin the table lacks measures 0 and has no font.

#include "core/text/ref_string.h"
#include "ui/text/text_measure.h"

#include <cstdint>

class CGameFont;
class CSkin;

namespace PanelSkin {
constexpr int32_t StatusFont = 2;
constexpr int32_t TextButton = 3;
constexpr int32_t FrameMargins = 7;
constexpr int32_t TooltipWidthFallback = 8;
constexpr int32_t Overlay = 17;
constexpr int32_t Tooltip = 19;
constexpr int32_t AnimButton = 20;
constexpr int32_t PageForwardHorizontal = 41;
constexpr int32_t PageBackHorizontal = 42;
constexpr int32_t PageForwardVertical = 43;
constexpr int32_t PageBackVertical = 44;
constexpr int32_t NameFont = 52;
constexpr int32_t ShieldBar = 68;
constexpr int32_t HealthBar = 69;
constexpr int32_t SeparatorVertical = 84;
constexpr int32_t SeparatorHorizontal = 85;
constexpr int32_t GridCell = 100;
constexpr int32_t TooltipWidth = 168;
constexpr int32_t TooltipMargin = 179;
} // namespace PanelSkin

CSkin* PanelSkinAt(int32_t number);
bool PanelSkinExists(int32_t number);
int32_t PanelSkinWidth(int32_t number);
int32_t PanelSkinHeight(int32_t number);
// The width and height of the centre of a skin's first part (part 0).
int32_t PanelSkinPartWidth(int32_t number);
int32_t PanelSkinPartHeight(int32_t number);
// The font of the skin's text style (part 0); null without one.
CGameFont* PanelSkinFont(int32_t number);
// The size of a text in the font of a skin, without a width limit.
STextSize PanelTextSize(const CRefWString& text, int32_t skinNumber, bool markup);
// The standard tooltip width: 5/3 of the width of the skin that the text style of skin 168 (skin 8
// when the table has fewer than 169 entries) names as its tooltip skin.
int32_t PanelStandardTooltipWidth();
// The margin that the text style of skin 179 carries (record 3), 0 without one.
int32_t PanelTooltipMargin();
