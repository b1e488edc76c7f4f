/*
 * Checks the reading of Win32 resource data, both from the program's own resources and from small
 * blobs assembled here. Put16 and Put32 append little-endian numbers, AddRecord builds padded
 * records from them, and Load turns the bytes into entries that the string lookups search. The
 * damaged blobs show which faults may surface at loading and which only at lookup. The dialog and
 * menu test reads named and numbered templates through the program's loaders.
 */
#include "platform/resources/dialog_template.h"
#include "platform/resources/menu_template.h"
#include "platform/resources/resource_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <strings.h>
#include <vector>

using platform::CResourceFile;

namespace {

void Put16(std::vector<uint8_t>* out, uint16_t v)
{
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>* out, uint32_t v)
{
    Put16(out, static_cast<uint16_t>(v));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

// One record with an ordinal type and name.
void AddRecord(std::vector<uint8_t>* out, uint16_t type, uint16_t name, const std::vector<uint8_t>& data)
{
    Put32(out, static_cast<uint32_t>(data.size()));
    // The header size: the fields from the data size to the last zero add up to 32 bytes, because
    // type and name are ordinals of four bytes each, 0xFFFF and then the number.
    Put32(out, 32);
    Put16(out, 0xFFFF);
    Put16(out, type);
    Put16(out, 0xFFFF);
    Put16(out, name);
    Put32(out, 0);      // data version
    Put16(out, 0x1030); // memory flags
    Put16(out, 0x0409); // language
    Put32(out, 0);
    Put32(out, 0);
    out->insert(out->end(), data.begin(), data.end());
    // The padding is not part of the data size written above. Aligning the whole buffer also
    // aligns the next record, which has to start on a multiple of four.
    while (out->size() % 4 != 0)
        out->push_back(0);
}

} // namespace

TEST(ResourceFile, ProgramStringTable)
{
    const CResourceFile& resources = platform::ProgramResources();
    std::u16string text;
    // Strings are stored in blocks of 16, and block n starts at id (n - 1) * 16. Id 4865 is
    // therefore slot 1 of block 305, and 4864 is slot 0 of the same block.
    ASSERT_TRUE(resources.FindString(4865, &text));
    EXPECT_EQ(text, u"%s.lnd");
    ASSERT_TRUE(resources.FindString(4864, &text));
    EXPECT_EQ(text, u"Levels");
    EXPECT_TRUE(resources.HasString(8209));
    EXPECT_FALSE(resources.HasString(8210));
    EXPECT_FALSE(resources.HasString(100));
}

TEST(ResourceFile, StringBlocksAndDamagedBlobs)
{
    // Block 2 holds ids 16..31: id 17 = "ab", the rest empty.
    std::vector<uint8_t> strings;
    // Each slot is a length followed by that many units: id 16 has length 0, id 17 has length 2
    // and "ab", and the loop writes 14 zero lengths for ids 18 to 31.
    Put16(&strings, 0);
    Put16(&strings, 2);
    Put16(&strings, 'a');
    Put16(&strings, 'b');
    for (int i = 2; i < 16; ++i)
        Put16(&strings, 0);
    std::vector<uint8_t> blob;
    AddRecord(&blob, 0, 0, {});
    AddRecord(&blob, platform::kResourceTypeString, 2, strings);

    CResourceFile file;
    ASSERT_TRUE(file.Load(blob.data(), blob.size()));
    // The empty record of type 0 that opens the blob is not listed as an entry.
    EXPECT_EQ(file.Entries().size(), 1u);
    std::u16string text;
    EXPECT_TRUE(file.FindString(17, &text));
    EXPECT_EQ(text, u"ab");
    EXPECT_FALSE(file.HasString(16));
    EXPECT_FALSE(file.HasString(18));
    // Id 33 belongs to block 3, which the blob does not hold. Ids 16 and 18 are in a block that
    // exists, but an empty slot counts as no string.
    EXPECT_FALSE(file.HasString(33));

    // Every cut of the blob is refused or read without running past the end.
    for (size_t cut = 1; cut < blob.size(); ++cut) {
        // The copy ends exactly at the cut, so a read past it would leave the buffer instead of
        // landing in the rest of the blob.
        std::vector<uint8_t> part(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(cut));
        CResourceFile damaged;
        if (damaged.Load(part.data(), part.size())) {
            EXPECT_LE(damaged.Entries().size(), 1u);
        }
    }
    // A string block shorter than its lengths say.
    std::vector<uint8_t> shortBlock;
    // Slot 0 is empty and slot 1 claims 9 units with none behind it. The record itself is well
    // formed, so Load accepts it and only the lookup fails.
    AddRecord(&shortBlock, platform::kResourceTypeString, 2, {0, 0, 9, 0});
    ASSERT_TRUE(file.Load(shortBlock.data(), shortBlock.size()));
    EXPECT_FALSE(file.FindString(17, &text));
}

// The front-end dialogs are named resources: found without regard to case, read with their class
// names, extended styles and texts.
TEST(ResourceFile, NamedDialogTemplates)
{
    platform::SDialogTemplate layout;
    ASSERT_TRUE(platform::LoadProgramDialogNamed("dialog0001", &layout));
    EXPECT_TRUE(layout.extended);
    EXPECT_FALSE(layout.hasMenuOrClass);
    const platform::SDialogItem* logo = layout.Find(101);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(strcasecmp(logo->className.c_str(), "Tex"), 0) << "resource compilers may write class names in capitals";
    EXPECT_EQ(logo->text, "MenuLogo");
    EXPECT_EQ(logo->extendedStyle, 0x0000FFFFu);
    const platform::SDialogItem* editor = layout.Find(25);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->classAtom, 0x80);
    EXPECT_EQ(editor->extendedStyle, 0x10u);
    EXPECT_FALSE(platform::LoadProgramDialogNamed("DIALOG0002", &layout));
    // The start of an existing name is not a match; the whole name has to agree.
    EXPECT_EQ(platform::ProgramResources().FindNamed(platform::kResourceTypeDialog, "DIALOG000"), nullptr);
    std::vector<platform::SMenuTemplateItem> menu;
    ASSERT_TRUE(platform::LoadProgramMenu(8192, &menu));
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_TRUE(menu[0].IsPopup());
    // The list still holds the item from the load before; a failed load has to empty it.
    EXPECT_FALSE(platform::LoadProgramMenu(1, &menu));
    EXPECT_TRUE(menu.empty());
}
