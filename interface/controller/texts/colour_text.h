#pragma once
// Texts in a side colour: the text wrapped in the colour markup of the interface's texts,
// "<0x%08X>" with the opaque 32-bit value of side colour 0..15 (InterfaceHost().SideColourValue
// with its alpha byte set), the text, then the closing "<*>".

#include "core/text/ref_string.h"

#include <cstdint>

CRefWString ColorTextByPlayer(const CRefWString& text, int32_t sideColour);
