// The video screen's subtitles: a text laid out over the video's area in as many lines as its
// width needs, but never more than the screen's ten line controls; a later, shorter subtitle
// takes the lines it needs and the others go.

#include "screens/video_screen.h"

#include "interface/interface_state.h"
#include "tests/ui/text_fixture.h"
#include "ui/toolkit.h"

#include <gtest/gtest.h>

#include <string>

namespace video_screen_test {

int32_t ShownLines(CVideoScreen& screen)
{
    int32_t count = 0;
    for (int32_t item = kVideoScreenFirstSubtitleItem; item < kVideoScreenFirstSubtitleItem + 20; ++item)
        count += screen.GetItem(item) != nullptr ? 1 : 0;
    return count;
}

TEST(VideoScreen, ASubtitleShowsInAtMostTenLinesInsideTheVideo)
{
    SInterfaceState state;
    CInterfaceStateScope stateScope(state);
    CToolkit toolkit;
    CToolkitScope toolkitScope(toolkit);
    CRecordingRenderer renderer;
    toolkit.SetRenderer(&renderer);
    toolkit.AddFont(textfixture::MakeFixedFont());
    TRefPtr<CSkin> text = TRefPtr<CSkin>::Adopt(new CSkin);
    text->m_parts.Set(0, textfixture::MakeTextPart(0, 0).Get());
    toolkit.SetSkin(2, text.Get());

    TRefPtr<CVideoScreen> screen = TRefPtr<CVideoScreen>::Adopt(new CVideoScreen);
    ASSERT_NE(screen->Create(0x10000001, {0, 80, 640, 400}, text.Get()), 0);
    // Words of 6 x 5 pixels and a blank of 4: some 20 lines of the 640-pixel area.
    std::u16string longText;
    for (int i = 0; i < 400; ++i)
        longText += u"words ";
    screen->subtitles.push_back({longText, 0.0f, 0.95f});
    screen->subtitles.push_back({u"Short.", 1.0f, 0.95f});
    screen->ShowSubtitle(0);
    EXPECT_EQ(ShownLines(*screen), kVideoScreenSubtitleLines);
    for (int32_t i = 0; i < kVideoScreenSubtitleLines; ++i) {
        const CUIElement* line = screen->GetItem(kVideoScreenFirstSubtitleItem + i);
        ASSERT_NE(line, nullptr) << i;
        // Low in the area (PosY 0.95) but pushed up so that the last line ends at its bottom.
        EXPECT_GE(line->GetRect().top, 80) << i;
        EXPECT_LE(line->GetRect().bottom, 400) << i;
    }
    EXPECT_EQ(screen->GetItem(kVideoScreenFirstSubtitleItem + 9)->GetRect().bottom, 400);

    screen->ShowSubtitle(1);
    EXPECT_EQ(ShownLines(*screen), 1);
    screen->EndDialog(-1);
}

} // namespace video_screen_test
