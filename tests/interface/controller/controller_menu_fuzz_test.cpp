// The controller menu's reader over mutated menu resources: never a crash or a read past the
// data, and a menu only for data that still holds one.
#include "interface/controller/controller_menu.h"

#include "platform/resources/resource_file.h"
#include "support/fuzz.h"
#include "tests/interface/controller/menu_bytes.h"

#include <gtest/gtest.h>

namespace {

using namespace menutest;

TEST(ControllerMenuFuzzTest, DamagedMenusNeverCrashTheReader)
{
    SMenuBytes nested;
    nested.Popup(0, u"first");
    nested.Item(0, kLoad, u"load");
    nested.Popup(SMenuItem::kLast, u"inner");
    nested.Item(SMenuItem::kLast, kSave, u"save");
    nested.Popup(SMenuItem::kLast, u"second");
    nested.Item(SMenuItem::kLast, kEnd, u"end");
    std::vector<testsupport::Bytes> seeds{TwoItemMenu(), nested.bytes};
    if (const platform::SResourceEntry* entry = platform::ProgramResources().Find(4, 8192))
        seeds.emplace_back(entry->data, entry->data + entry->size);
    ASSERT_NE(CControllerMenu::Parse(nested.bytes.data(), nested.bytes.size()), nullptr);
    int parsed = 0;
    testsupport::FuzzReader(seeds, 4000, [&](const uint8_t* data, size_t size) {
        if (std::unique_ptr<CControllerMenu> menu = CControllerMenu::Parse(data, size)) {
            ++parsed;
            (void)menu->HasCommand(kEnd);
        }
    });
    EXPECT_GT(parsed, 0) << "some mutations still read as menus";
}

} // namespace
