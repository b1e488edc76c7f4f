#pragma once
// Skins and a dialog for the tests of the composite controls (sliders, scroll views, lists, edit
// and combo boxes, tabs): a toolkit with the fixed-metric fonts of text_fixture.h (letters 6
// pixels, line 13), an open dialog at (0, 0)-(640, 480) whose procedure logs its messages, and
// skins built in code:
//   10 / 13  vertical / horizontal bars: 16 pixels thick, no frame, a 20-pixel thumb (skin 14)
//   12       the corner, 16 x 16
//   6        lists and edit boxes: a 2-pixel frame; record 2 names bars 13, 10, corner 12 and the
//            item skin 18 (frameless text); record 1 the selection skin 16 (texture 0)
//   8        tab controls: a 4-pixel frame; the tabs (skin 20) are 20 pixels high, with 3-pixel
//            sides and sound 7 in part 1
//   54 / 47  combo boxes (frame 2, list skin 6, button skin 47: 17 x 17)

#include "core/text/translation.h"
#include "support/owned_stream.h"
#include "text_fixture.h"
#include "ui/controls/control.h"
#include "ui/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace controlsfixture {

using namespace textfixture;

// Replaces the data words of part 0 by a handle, the records {tag, words} and the terminator.
inline void SetRecords(CSkin* skin, int32_t handle,
                       const std::vector<std::pair<uint16_t, std::vector<int32_t>>>& records)
{
    CSkinPart* part = skin->GetPart(0);
    part->m_data = {handle, 0};
    for (const auto& [tag, words] : records) {
        part->m_data.push_back(static_cast<int32_t>((uint32_t(tag) << 16) | uint32_t(words.size())));
        part->m_data.insert(part->m_data.end(), words.begin(), words.end());
    }
    part->m_data.push_back(-1);
}

// Loads a language file of one entry into the program's table (Translations().Clear() empties
// it again).
inline void LoadTranslation(const std::string& key, const std::u16string& text)
{
    std::string file("LAN\0", 4);
    auto word = [&](uint32_t v) { file.append(reinterpret_cast<const char*>(&v), 4); };
    word(2);
    word(1);
    word(static_cast<uint32_t>(key.size()));
    file += key;
    word(static_cast<uint32_t>(text.size()));
    file.append(reinterpret_cast<const char*>(text.data()), 2 * text.size());
    testsupport::COwnedStream language(file);
    ASSERT_EQ(Translations().LoadFile(language), 1);
}

// A clipboard and an input pointer that the test can read.
class CTestSystem : public IToolkitSystem {
public:
    std::u16string clipboard;
    bool hasText = false;
    int32_t cursorX8 = -1, cursorY8 = -1;
    bool SetClipboardText(const std::u16string& text) override
    {
        clipboard = text;
        hasText = true;
        return true;
    }
    bool GetClipboardText(std::u16string* text) override
    {
        if (!hasText)
            return false;
        *text = clipboard;
        return true;
    }
    void SetInputCursor(int32_t x8, int32_t y8) override
    {
        cursorX8 = x8;
        cursorY8 = y8;
    }
};

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log = &log;
        log.answerOther = 1;
        f.toolkit.SetSystem(&system);
        f.toolkit.AddTexture(TRefPtr<CToolkitTexture>::Adopt(new CToolkitTexture("Frames", 64, 64, 1)).Get());
        // Thumb and bars.
        TRefPtr<CSkin> thumb = MakeSkin(0, 20, 20);
        f.toolkit.SetSkin(14, thumb.Get());
        TRefPtr<CSkin> vertical = MakeSkin(0, 16, 16);
        vertical->m_fixedWidth = 16;
        SetRecords(vertical.Get(), -1, {{2, {14}}});
        f.toolkit.SetSkin(10, vertical.Get());
        TRefPtr<CSkin> horizontal = MakeSkin(0, 16, 16);
        horizontal->m_fixedHeight = 16;
        SetRecords(horizontal.Get(), -1, {{2, {14}}});
        f.toolkit.SetSkin(13, horizontal.Get());
        TRefPtr<CSkin> corner = MakeSkin(0, 16, 16);
        corner->m_fixedWidth = 16;
        corner->m_fixedHeight = 16;
        f.toolkit.SetSkin(12, corner.Get());
        // Text pieces: frameless items, the selection picture.
        f.toolkit.SetSkin(18, MakeTextSkin(0, 0).Get());
        TRefPtr<CSkin> selection = MakeTextSkin(0, 0);
        selection->GetPart(0)->m_rects[kRectCentre] = {{0, 0, 8, 8}, 0};
        f.toolkit.SetSkin(16, selection.Get());
        TRefPtr<CSkin> box = MakeTextSkin(2, 0);
        SetRecords(box.Get(), 0, {{1, {16}}, {2, {13, 10, 12, 18}}});
        f.toolkit.SetSkin(6, box.Get());
        f.toolkit.SetSkin(2, MakeTextSkin(0, 0).Get());
        // Tabs.
        TRefPtr<CSkin> tab = MakeTextSkin(3, 0);
        tab->m_fixedHeight = 20;
        tab->m_parts.Set(1, MakeTextPart(3, 0).Get());
        tab->GetPart(1)->m_data = {7, 0, -1};
        f.toolkit.SetSkin(20, tab.Get());
        TRefPtr<CSkin> tabs = MakeTextSkin(4, 0);
        SetRecords(tabs.Get(), 0, {{2, {20}}});
        f.toolkit.SetSkin(8, tabs.Get());
        f.toolkit.SetSkin(21, MakeSkin(0).Get());
        // Combo boxes.
        TRefPtr<CSkin> combo = MakeTextSkin(2, 0);
        SetRecords(combo.Get(), 0, {{2, {13, 10, 12, 18, 6, 47}}});
        f.toolkit.SetSkin(54, combo.Get());
        TRefPtr<CSkin> button = MakeTextSkin(0, 0);
        f.toolkit.SetSkin(47, button.Get());

        dialog = TRefPtr<CDialog>::Adopt(new CDialog);
        f.toolkit.SetSkin(0, MakeSkin(0).Get());
        ASSERT_EQ(dialog->Create(kDialogVisible | kDialogPixels, {0, 0, 640, 480}, f.toolkit.GetSkin(0)), 1);
        ASSERT_EQ(dialog->Open(&LoggingProc, 0, 0, 0), 1);
        log.entries.clear();
    }
    void TearDown() override
    {
        dialog->EndDialog(0);
        g_log = nullptr;
    }

    // The logged messages other than the per-frame ones, as "message:wparam:lparam".
    std::vector<std::string> Messages(uint32_t only = 0xFFFFFFFF) const
    {
        std::vector<std::string> out;
        for (const std::string& e : log.entries)
            if (only == 0xFFFFFFFF || std::stoul(e.substr(0, e.find(':'))) == only)
                out.push_back(e);
        return out;
    }
    void Click(int32_t x, int32_t y, uint32_t buttons = 0)
    {
        f.toolkit.RouteLeftDown(x, y, 1 | buttons);
        f.toolkit.RouteLeftUp(x, y, buttons);
        f.toolkit.RouteLeftClick(x, y, buttons);
    }
    // A typed character (virtual key 0) or a key with its virtual key.
    int Type(CUIElement* target, char16_t c, uint32_t flags = 0) { return target->OnKeyDown(uint32_t(c) << 8, flags); }
    int Key(CUIElement* target, uint32_t vk, uint32_t flags = 0) { return target->OnKeyDown(vk, flags); }

    STextFixture f;
    CTestSystem system;
    SMessageLog log;
    TRefPtr<CDialog> dialog;
};

} // namespace controlsfixture
