#pragma once
// Texts in a side colour: the text wrapped in the colour markup of the interface's texts,
// "<0x%X>" with the 32-bit value of side colour 0..15 (InterfaceHost().SideColourValue), the
// text, then the closing "<*>".

#include "core/text/ref_string.h"

#include <cstdint>

CRefWString ColorTextByPlayer(const CRefWString& text, int32_t sideColour);
