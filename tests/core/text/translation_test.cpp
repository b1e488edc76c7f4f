/*
 * Tests the translation table from the bytes of a language file up to the lookups the program
 * makes. LanFile builds files in memory, LoadInto reads them into a local table, and Text fetches
 * a result for comparison. Two later tests load files by name into the shared table of
 * Translations(), which then answers through the bound translator; they clear it first, and unbind
 * and clear it at the end. The last test reads language and console files through the program's
 * file system from a temporary folder.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/console/console.h"
#include "core/console/console_entry.h"
#include "core/containers/string_array.h"
#include "core/io/files/file_system.h"
#include "core/text/translate_callback.h"
#include "core/text/translation.h"
#include "support/fuzz.h"
#include "support/owned_stream.h"
#include "support/temp_dir.h"
#include "platform/settings/settings.h"

namespace translation_test {

namespace {

void PutU32(std::string& out, uint32_t v)
{
    // Writes the low byte first: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A language file of the given version: texts are 8-bit for version 1, UTF-16 otherwise.
std::string LanFile(uint32_t version, const std::vector<std::pair<std::string, std::u16string>>& entries)
{
    // The length 4 takes in the literal's closing zero byte, which is part of the file's mark.
    std::string out("LAN", 4);
    PutU32(out, version);
    PutU32(out, static_cast<uint32_t>(entries.size()));
    for (const auto& [key, text] : entries) {
        PutU32(out, static_cast<uint32_t>(key.size()));
        out += key;
        // The length counts characters, not bytes: "one" is written as 3 in either version, though
        // version 2 then stores 6 bytes.
        PutU32(out, static_cast<uint32_t>(text.size()));
        for (char16_t c : text) {
            if (version == 1) {
                out += static_cast<char>(c);
            } else {
                out += static_cast<char>(c & 0xFF);
                out += static_cast<char>(c >> 8);
            }
        }
    }
    return out;
}

int LoadInto(CTranslationTable& table, const std::string& bytes)
{
    testsupport::COwnedStream stream(bytes);
    return table.LoadFile(stream);
}

std::u16string Text(const CTranslationTable& table, const char* key)
{
    CRefWString out;
    table.Find(out, key);
    return std::u16string(out.View());
}

TEST(Translation, FilesOfBothVersions)
{
    CTranslationTable table;
    // Version 1 texts are code-page text: 0x80 is the euro sign, 0xE9 e acute.
    std::string v1 = LanFile(1, {{"translateA", u"Price \x80"}, {"translateB", u"caf\xE9"}});
    EXPECT_EQ(LoadInto(table, v1), 1);
    EXPECT_EQ(Text(table, "translateA"), u"Price \u20AC");
    EXPECT_EQ(Text(table, "translateB"), u"caf\u00E9");
    // Version 2 texts are UTF-16; keys are the same whatever their case, the later text wins.
    std::string v2 = LanFile(2, {{"TRANSLATEB", u"\u0416uk"}, {"translateC", u"one"}, {"translatec", u"two"}});
    // Loading into the same table adds to it: translateA of the first file stays, and translateB
    // is replaced.
    EXPECT_EQ(LoadInto(table, v2), 1);
    EXPECT_EQ(Text(table, "translateb"), u"\u0416uk");
    EXPECT_EQ(Text(table, "TranslateC"), u"two");
    // Five entries were read, but the two spellings of translateB share one entry, and so do those
    // of translateC.
    EXPECT_EQ(table.GetCount(), 3);
}

TEST(Translation, DamagedFiles)
{
    const std::string good = LanFile(2, {{"translateA", u"first"}, {"translateB", u"second"}});
    // A wrong or cut mark gives 0. With mark and version present the result is 1 even when the
    // rest is missing or cut, and the entries read whole before the damage are kept. The case with
    // huge counts claims 0xFFFFFFFF entries and a first key of 0x7FFFFFFF bytes in a file of 16
    // bytes.
    struct {
        std::string bytes;
        int result;
        int kept;
    } cases[] = {
        {"LAM" + good.substr(3), 0, 0},
        {good.substr(0, 3), 0, 0},
        {good.substr(0, 8), 1, 0},
        {good.substr(0, good.size() - 1), 1, 1}, // the second text is cut short
        {good + "trailing bytes", 1, 2},
        {std::string("LAN\0\2\0\0\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 16), 1, 0}, // huge counts
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        CTranslationTable table;
        EXPECT_EQ(LoadInto(table, c.bytes), c.result);
        EXPECT_EQ(table.GetCount(), c.kept);
    }
}

TEST(Translation, LookupsAndWhatTheyAdd)
{
    CTranslationTable table;
    LoadInto(table, LanFile(2, {{"translateYes", u"Yes"}}));
    CRefWString out;
    EXPECT_EQ(table.Find(out, "translateMissing"), 0);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(table.Has("translateMissing"), 0) << "finding adds nothing";

    const char16_t* text = table.Translate("translateMissing");
    EXPECT_EQ(std::u16string(text), u"translateMissing");
    EXPECT_EQ(table.Has("TRANSLATEMISSING"), 1);
    // The pointer stays valid while the table grows.
    for (int i = 0; i < 3000; ++i)
        table.Translate(("translateFill" + std::to_string(i)).c_str());
    // Compares addresses, not characters: the text must not have moved during the 3000 additions.
    EXPECT_EQ(text, table.Translate("translateMissing"));

    EXPECT_EQ(table.Lookup(out, "translateYES"), 1);
    EXPECT_EQ(std::u16string(out.View()), u"Yes");
    // Lookup returns 0 for a missing key but, unlike Find, gives the key as text and adds it to
    // the table.
    EXPECT_EQ(table.Lookup(out, "translateOther"), 0);
    EXPECT_EQ(std::u16string(out.View()), u"translateOther");
    EXPECT_EQ(table.Has("translateOther"), 1);
}

TEST(Translation, LanguageFilesLoadInNameOrderAndBecomeTheCallback)
{
    std::map<std::string, std::string> files = {
        {"Language\\B.lan", LanFile(2, {{"translateKey", u"from B"}})},
        {"Language\\a.lan", LanFile(2, {{"translateKey", u"from a"}, {"translateOnlyA", u"only a"}})},
        {"Language\\c.lan", "not a language file"},
    };
    // The names are added out of order. Sorting by byte value would put B (0x42) before a (0x61)
    // and leave "from a" as the last text for translateKey; ignoring case loads a first, so B
    // wins.
    CStringArray names;
    names.Add(CRefString("Language\\B.lan"));
    names.Add(CRefString("Language\\c.lan"));
    names.Add(CRefString("Language\\a.lan"));
    std::vector<std::string> opened;
    auto open = [&](const char* name) -> std::unique_ptr<CStream> {
        opened.push_back(name);
        // files.at throws for a name not in the map, so a wrong name cannot pass unnoticed.
        return testsupport::MakeOwnedStream(files.at(name));
    };
    Translations().Clear();
    EXPECT_EQ(LoadLanguageFiles(names, open), 0) << "the last file is not a language file";
    EXPECT_EQ(opened, (std::vector<std::string>{"Language\\a.lan", "Language\\B.lan", "Language\\c.lan"}));
    CRefWString out;
    EXPECT_EQ(TranslateKey(out, "TRANSLATEKEY"), 1);
    EXPECT_EQ(std::u16string(out.View()), u"from B");
    EXPECT_EQ(FindTranslation(out, "translateOnlyA"), 1);
    EXPECT_EQ(TranslateKey(out, "translateNone"), 0);
    EXPECT_EQ(HasTranslation("translateNone"), 1);

    CStringArray none;
    EXPECT_EQ(LoadLanguageFiles(none, open), 0);
    ProgramContext().Bind<ITranslator>(nullptr);
    Translations().Clear();
}

TEST(Translation, FuzzedFilesAreReadSafely)
{
    const std::vector<testsupport::Bytes> seeds = {
        [] {
            std::string f = LanFile(2, {{"translateA", u"text"}, {"translateB", u"\u0416"}, {"", u""}});
            return testsupport::Bytes(f.begin(), f.end());
        }(),
        [] {
            std::string f = LanFile(1, {{"translateA", u"caf\xE9"}, {"k", u"v"}});
            return testsupport::Bytes(f.begin(), f.end());
        }(),
    };
    // No result is expected here: the bytes may load or fail, and the test passes if reading and
    // one lookup finish.
    testsupport::FuzzReader(seeds, 3000, [](const uint8_t* data, size_t size) {
        CTranslationTable table;
        LoadInto(table, std::string(reinterpret_cast<const char*>(data), size));
        CRefWString out;
        table.Find(out, "translateA");
    });
}

} // namespace

// The program's default readers: language files found by "Language\*.lan" and console files run
// with "@" both come from the program's file system, whatever the case of their names.
TEST(ProgramFiles, LanguageAndConsoleFilesComeFromTheFileSystem)
{
    testsupport::TempDir data;
    data.Write("Language/b.LAN", LanFile(2, {{"translateKey", u"from b"}}));
    data.Write("Language/A.lan", LanFile(1, {{"translateKey", u"from A"}, {"translateOnlyA", u"only A"}}));
    // This is a well-formed language file that would load after b.LAN, so its text would replace
    // "from b" if the extension were not checked.
    data.Write("Language/notes.txt", LanFile(2, {{"translateKey", u"not a language file"}}));
    data.Write("Setup.con", std::string("Program.Test.Value = 7\r\n@Second.con\r\n"));
    data.Write("Second.con", std::string("Program.Test.Value = 9\r\n"));

    Settings().UseMemory();
    CFileSystem& files = FileSystem();
    files.Reset();
    files.MountDataPath((data.Path().string() + "/>").c_str());

    Translations().Clear();
    EXPECT_EQ(LoadLanguageFiles(), 1);
    CRefWString out;
    EXPECT_EQ(TranslateKey(out, "translateKey"), 1);
    EXPECT_EQ(std::u16string(out.View()), u"from b") << "files load in name order, ignoring case";
    EXPECT_EQ(FindTranslation(out, "translateOnlyA"), 1);

    static int32_t value = 0; // the program's console keeps the entry
    CConsole& console = Console();
    ASSERT_EQ(CConsoleEntry().MakeIntVariable(&value, "Program.Test.Value").Register(console), 1);
    std::string printed;
    // The callback holds printed by reference, so ClearOutput has to run before printed goes out
    // of scope.
    console.SetOutput([&](const char16_t* text) {
        CRefString narrow;
        CRefWString(text).ToNarrow(narrow);
        printed += narrow.GetText();
    });
    // Setup.con sets 7 and then runs Second.con, which sets 9; the final 9 shows that the nested
    // file ran.
    EXPECT_EQ(ExecuteConsoleLine("@setup.CON", 0), 1);
    EXPECT_EQ(value, 9);
    EXPECT_NE(printed.find("File Second.con successfully read\n"), std::string::npos) << printed;
    EXPECT_EQ(ExecuteConsoleLine("@Missing.con", 0), 0);

    console.ClearOutput();
    ProgramContext().Bind<ITranslator>(nullptr);
    Translations().Clear();
    // The file system is shared, so it must not stay mounted on the folder of data, which goes at
    // the end of the test.
    files.Reset();
}

} // namespace translation_test
