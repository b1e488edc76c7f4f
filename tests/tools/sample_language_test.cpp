// The sample data's language files, as the language tool writes them and the game reads them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "build_config.h"
#include "core/io/streams/raw_file_stream.h"
#include "core/text/translation.h"

namespace {

TEST(SampleLanguageTest, EnglishFileHoldsEveryKeyOfItsSource)
{
    const std::string lan = std::string(TORVANE_DEFAULT_DATA_DIR) + "/Language/English.lan";
    CRawFileStream stream(lan.c_str(), kStreamRead);
    CTranslationTable table;
    ASSERT_EQ(table.LoadFile(stream), 1) << lan;
    EXPECT_TRUE(stream.IsGood() || stream.GetError() == kStreamEnd);

    std::ifstream source(std::string(TORVANE_SOURCE_DIR) + "/content/language/English.txt");
    std::string line;
    int keys = 0;
    while (std::getline(source, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::string key = line.substr(0, line.find_first_of(" \t"));
        EXPECT_EQ(table.Has(key.c_str()), 1) << key;
        ++keys;
    }
    EXPECT_EQ(table.GetCount(), keys);
    CRefWString text;
    ASSERT_EQ(table.Find(text, "translateUnknownCommand"), 1);
    EXPECT_EQ(std::u16string(text.View()), u"Unknown command");
}

// A colour tag is read only with all eight digits of its ARGB value: a text that writes one must
// write all eight, or its colour is lost and the tag shows as text.
TEST(SampleLanguageTest, ColourTagsOfTheTextsWriteAllEightDigits)
{
    std::ifstream source(std::string(TORVANE_SOURCE_DIR) + "/content/language/English.txt");
    std::string line;
    while (std::getline(source, line))
        for (size_t at = line.find("<0x%"); at != std::string::npos; at = line.find("<0x%", at + 1))
            EXPECT_TRUE(line.compare(at, 7, "<0x%08X") == 0 || line.compare(at, 7, "<0x%08x") == 0) << line;
}

} // namespace
