// Names of unit designs built from the translated names of their chassis and parts.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/text/translate_callback.h"
#include "core/text/translation.h"
#include "objects/designs/unit_design.h"
#include "players/tech/design_names.h"
#include "support/owned_stream.h"
#include "tests/objects/object_fakes.h"

namespace {

// Appends v low byte first, whatever the machine's own byte order: 258 becomes the bytes 2, 1, 0,
// 0.
void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

// A language file of 8-bit texts.
std::string LanguageFile(const std::vector<std::pair<std::string, std::string>>& entries)
{
    // The explicit length of 4 keeps the literal's closing zero byte; without it the mark would be
    // only three bytes long and everything after it would shift.
    std::string out("LAN", 4);
    PutU32(out, 1);
    PutU32(out, uint32_t(entries.size()));
    for (const auto& [key, text] : entries) {
        // Key and text each follow their own byte count and have no terminator, so "Gun" is stored
        // as 3 and then three bytes.
        PutU32(out, uint32_t(key.size()));
        out += key;
        PutU32(out, uint32_t(text.size()));
        out += text;
    }
    return out;
}

// A key holds the type in its high half and the version in its low half, so kGun + 3 is 0x20003.
constexpr int32_t kRover = 0x10000;
constexpr int32_t kGun = 0x20000; // versions 0 to 3 of one weapon type
constexpr int32_t kLaser = 0x30000;
constexpr int32_t kShells = 0x40000;
constexpr int32_t kNoText = 0x50000; // a part without any short text

class DesignNamesTest : public ::testing::Test {
protected:
    // The records and the translator have to be in place before a name is built; the texts are
    // loaded by each case.
    DesignNamesTest()
    {
        m_services.AddRecord(kRover, "Rover", "");
        for (int v = 0; v < 4; ++v)
            m_services.AddRecord(kGun + v, "Gun" + std::to_string(v), "");
        m_services.AddRecord(kLaser, "Laser", "");
        m_services.AddRecord(kShells, "Shells", "");
        m_services.AddRecord(kNoText, "Plain", "");
        ProgramContext().Bind<ITranslator>(&TranslationTableLookup());
    }
    ~DesignNamesTest() override
    {
        // The binding and the language table belong to the whole program, so both are undone here
        // before the next test runs.
        ProgramContext().Bind<ITranslator>(nullptr);
        Translations().Clear();
    }

    // The language table afresh: a lookup of a missing key adds it with its own text.
    static void LoadTexts()
    {
        Translations().Clear();
        // Gun2, Gun3 and Plain have no short text here, which the cases on missing texts rely on.
        testsupport::COwnedStream file(LanguageFile({{"translateRover", "Rover"},
                                                     {"translateShortGun0", "Gun"},
                                                     {"translateShortGun1", "Gun Mk2"},
                                                     {"translateShortLaser", "Laser"},
                                                     {"translateShortShells", "HE"}}));
        EXPECT_EQ(LoadLanguageFile(file), 1);
    }

    static std::u16string Name(const CUnitDesign& design)
    {
        // Starting from old text shows that GetTypeName replaces the string; a design without a
        // chassis has to turn it into an empty one.
        CRefWString out(u"stale");
        return std::u16string(GetTypeName(out, design).View());
    }

    objtest::FakeServices m_services;
};

// Each entry is a place with its part and sub-part, -1 meaning none. Places not listed keep the
// constructor's values.
CUnitDesign Design(int32_t chassis, std::vector<std::pair<int, std::pair<int32_t, int32_t>>> places)
{
    CUnitDesign design;
    design.templateRef = chassis;
    for (const auto& [place, parts] : places) {
        design.parts[place][0] = parts.first;
        design.parts[place][1] = parts.second;
    }
    return design;
}

TEST_F(DesignNamesTest, ChassisThenPartsThenSubPartsWithOneBlankBetween)
{
    struct Case {
        const char* what;
        CUnitDesign design;
        std::u16string name;
    } cases[] = {
        {"no parts", Design(kRover, {}), u"Rover"},
        {"part and sub-part of place 0", Design(kRover, {{0, {kGun, kShells}}}), u"Rover Gun HE"},
        {"all parts before the sub-parts", Design(kRover, {{0, {kGun, kShells}}, {2, {kLaser, -1}}}),
         u"Rover Gun Laser HE"},
        {"a version with its own short text", Design(kRover, {{1, {kGun + 1, -1}}}), u"Rover Gun Mk2"},
        {"a version without one takes the base version's", Design(kRover, {{3, {kGun + 3, -1}}}), u"Rover Gun"},
        {"a sub-part without a part", Design(kRover, {{3, {-1, kShells}}}), u"Rover HE"},
        {"a version outside its type", Design(kRover, {{0, {kGun + 7, kShells}}}), u"Rover HE"},
        {"a part without any text", Design(kRover, {{0, {kNoText, -1}}, {1, {kLaser, -1}}}), u"Rover Laser"},
        {"no chassis", Design(-1, {{0, {kGun, kShells}}}), u""},
        {"a chassis outside its type", Design(kRover + 5, {{0, {kLaser, -1}}}), u" Laser"},
    };
    // With no chassis the whole name is empty, but a chassis without a record still gets the blank
    // before its part, hence " Laser".
    for (const Case& c : cases) {
        LoadTexts();
        EXPECT_EQ(Name(c.design), c.name) << c.what;
        // Loaded again so that a key missed by the first call cannot be found as an entry by the
        // second.
        LoadTexts();
        CRefWString fromEntry;
        EXPECT_EQ(std::u16string(GetTypeShortName(fromEntry, CUnitDesignEntry(c.design)).View()), c.name)
            << c.what << " (designer's form)";
    }
}

} // namespace
