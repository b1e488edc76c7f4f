// Texts of peers in the multiplayer screens never act as markup; the host's chat loses its
// pictures and paragraph blocks.

#include "screens/multiplayer/setup_texts.h"

#include <gtest/gtest.h>

namespace setup_texts_test {

TEST(SetupTextsTest, PeersTextsAreQuoted)
{
    // Each "<" becomes "<<>", even the last one, which opens no tag; ">" stays as it is.
    EXPECT_EQ(QuoteMarkup(u"a<0xFFFF0000>b<"), u"a<<>0xFFFF0000>b<<>");
    EXPECT_EQ(ChatLine(u"<T+>Eve", u"<p>hi</p>"), u"<<>T+>Eve : <<>p>hi<<>/p>");
    SSessionLineInfo info;
    info.sessionName = u"<0xFF00FF00>Fast";
    info.roundTripMs = 12;
    info.players = 2;
    info.maxPlayers = 8;
    info.hasData = true;
    info.mapName = u"<icon=1>Moon";
    const std::u16string line = SessionLine(info);
    // The "<T+>" after the name is unquoted because SessionLine adds it; only the peer's own text
    // is quoted.
    EXPECT_NE(line.find(u"<<>0xFF00FF00>Fast<T+>"), std::u16string::npos);
    EXPECT_NE(line.find(u"<<>icon=1>Moon"), std::u16string::npos);
    EXPECT_NE(line.find(u"12 ms"), std::u16string::npos);
    EXPECT_NE(line.find(u"2/8"), std::u16string::npos);
    // Without data the line must say that the session is initializing, whatever the other fields
    // hold.
    info.hasData = false;
    EXPECT_NE(SessionLine(info).find(u"<l10>initializing"), std::u16string::npos);
    info.hasData = info.started = true;
    EXPECT_NE(SessionLine(info).find(u"session started"), std::u16string::npos);
}

TEST(SetupTextsTest, TheHostsChatLosesPicturesAndParagraphs)
{
    // A closed icon tag goes alone, a paragraph block goes with its content: "hello " and "!"
    // remain of the first text. An unclosed tag, "<p/>" and other tags stay.
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"<icon=3>hello <p=1>block</p>!", u"hello !"},
        {u"<p/>kept", u"<p/>kept"},
        {u"<icon unclosed", u"<icon unclosed"},
        {u"<p open", u"<p open"},
        {u"a<b>c", u"a<b>c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripChatMarkup(c.in), c.out);
}

} // namespace setup_texts_test
