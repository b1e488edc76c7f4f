// Texts in a side colour: the colour tag is one the toolkit's markup reads (eight hexadecimal
// digits, opaque), whatever the side colour picture holds in its alpha byte.

#include "interface/controller/texts/colour_text.h"
#include "interface/interface_host.h"
#include "ui/text/text_markup.h"

#include <gtest/gtest.h>

namespace colour_text_test {
namespace {

class CColourHost : public IInterfaceHost {
public:
    uint32_t SideColourValue(int index) override { return index == 3 ? 0x00F22424u : 0u; }
};

TEST(ColourText, TheNameIsWrappedInAnOpaqueColourTagTheMarkupReads)
{
    CColourHost host;
    ProgramContext().Bind<IInterfaceHost>(&host);
    const CRefWString text = ColorTextByPlayer(CRefWString(u"Ann"), 3);
    ProgramContext().Bind<IInterfaceHost>(nullptr);
    EXPECT_EQ(std::u16string(text.View()), u"<0xFFF22424>Ann<*>");
    SMarkupTag tag;
    ReadMarkupTag(text.View(), 0, &tag);
    EXPECT_EQ(tag.kind, SMarkupTag::kColour);
    EXPECT_EQ(tag.value, 0xFFF22424);
}

} // namespace
} // namespace colour_text_test
