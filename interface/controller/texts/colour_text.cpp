#include "interface/controller/texts/colour_text.h"

#include "interface/interface_host.h"

CRefWString ColorTextByPlayer(const CRefWString& text, int32_t sideColour)
{
    // The markup reads a colour of exactly eight digits; the picture's colours carry no alpha.
    CRefWString out;
    CRefString::FormatWide(out, u"<0x%08X>%s<*>", InterfaceHost().SideColourValue(sideColour) | 0xFF000000u,
                           text.GetText());
    return out;
}
