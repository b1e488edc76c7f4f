#include "interface/controller/texts/colour_text.h"

#include "interface/interface_host.h"

CRefWString ColorTextByPlayer(const CRefWString& text, int32_t sideColour)
{
    CRefWString out;
    CRefString::FormatWide(out, u"<0x%X>%s<*>", InterfaceHost().SideColourValue(sideColour), text.GetText());
    return out;
}
