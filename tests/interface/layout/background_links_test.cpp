// Background links read from "Interface\BkgLinks.dat" through a file system of the test's own.

#include "interface/layout/background_links.h"

#include "core/io/streams/file_stream.h"
#include "platform/settings/settings.h"
#include "ui/style_fixture.h"

#include <gtest/gtest.h>

namespace {

class BackgroundLinksTest : public ::testing::Test {
protected:
    void SetUp() override { Settings().UseMemory(); }
    // Closes the stream before returning, so a reader created afterwards finds the whole text. A
    // failed ASSERT here leaves only this helper; the calling test carries on.
    void WriteLinks(const std::string& text)
    {
        CFileStream out("Interface\\BkgLinks.dat", kStreamWrite, &files.fs);
        out.Write(text.data(), static_cast<int>(text.size()));
        ASSERT_EQ(out.Close(), 1);
    }
    SStyleFiles files;
};

TEST_F(BackgroundLinksTest, LinesMapNamesToFiles)
{
    // Mixes a comment, an empty line, surrounding blanks, a repeated name, a name without a value,
    // a tab as separator and a last line without an end.
    WriteLinks("// shared pictures\r\n"
               "\r\n"
               "  Interface\\Bkg0001.tex   Interface\\Menu.tex  \r\n"
               "Interface\\Bkg0002.tex Two words\n"
               "Interface\\Bkg0003.tex\n"
               "Interface\\Bkg0002.tex Interface\\Again.tex\n"
               "Interface\\Bkg0004.tex\tInterface\\Tab.tex");
    CBackgroundLinks links(&files.fs);
    struct SCase {
        const char* name;
        const char* link; // null: no link
    } cases[] = {
        {"Interface\\Bkg0001.tex", "Interface\\Menu.tex"},
        {"INTERFACE\\BKG0001.TEX", "Interface\\Menu.tex"},
        {"Interface\\Bkg0002.tex", "Interface\\Again.tex"}, // given again: the later entry
        {"Interface\\Bkg0003.tex", nullptr},                // no value
        {"Interface\\Bkg0004.tex", "Interface\\Tab.tex"},   // last line without a line end
        {"// shared", nullptr},
        {"Interface\\Bkg0009.tex", nullptr},
    };
    for (const SCase& c : cases) {
        // Starts with a known text to show that a failed lookup leaves the caller's string as it
        // was.
        CRefString link("untouched");
        EXPECT_EQ(links.Lookup(c.name, &link), c.link != nullptr ? 1 : 0) << c.name;
        EXPECT_STREQ(link.GetText(), c.link != nullptr ? c.link : "untouched") << c.name;
    }
    CRefString link;
    // Number 1 leads to the entry stored under "Interface\Bkg0001.tex", the same link as the
    // lookup by name.
    EXPECT_EQ(links.LookupById(1, &link), 1);
    EXPECT_STREQ(link.GetText(), "Interface\\Menu.tex");
}

TEST_F(BackgroundLinksTest, ThreeWordsKeepTheBlankBetweenTheLastTwo)
{
    // The first word is the name and the rest the value, so "A b c" gives "b c" for A; the lookup
    // with "a" finds it because case is ignored.
    WriteLinks("A b c\n");
    CBackgroundLinks links(&files.fs);
    CRefString link;
    ASSERT_EQ(links.Lookup("a", &link), 1);
    EXPECT_STREQ(link.GetText(), "b c");
}

TEST_F(BackgroundLinksTest, AMissingFileIsTriedOnlyOnce)
{
    CBackgroundLinks links(&files.fs);
    CRefString link;
    // The first lookup is what tries the file, and the attempt counts as read even though it
    // failed. The file written next is therefore not seen by this object, and its count stays 0.
    EXPECT_EQ(links.Lookup("A", &link), 0);
    EXPECT_TRUE(links.WasRead());
    WriteLinks("A B\n");
    EXPECT_EQ(links.Lookup("A", &link), 0) << "not read again in the same run";
    EXPECT_EQ(links.GetCount(), 0);
}

} // namespace
