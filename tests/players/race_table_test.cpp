// The race table built from the parameter database, and the names made from a race's key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/translate_callback.h"
#include "objects/parameters/parameter_database.h"
#include "players/race_table.h"

namespace race_table_test {

namespace {

// A race record: the key, then the fourteen name links (values 12 to 39).
SParameterRecord RaceRecord(const char* key, int32_t firstLinkRef = -1)
{
    SParameterRecord record;
    record.name = std::string("Race") + key;
    record.values.resize(45);
    record.values[0].kind = 1;
    record.values[0].text = key;
    for (int link = 0; link < 14; ++link) {
        // Link n takes the pair of values 12 + 2n and 13 + 2n, so link 13 ends at value 39. With a
        // first reference of 0x70000, link 2 puts 0x70002 in value 17; a negative first reference
        // gives every link -1.
        record.values[size_t(12 + 2 * link)].kind = 1;
        record.values[size_t(13 + 2 * link)].number = firstLinkRef < 0 ? -1 : firstLinkRef + link;
    }
    return record;
}

SParameterTable Table(int32_t race, int32_t category, std::vector<SParameterRecord> records)
{
    SParameterTable table;
    table.race = race;
    table.category = category;
    table.records = std::move(records);
    return table;
}

// Holds the keys in call order. It lives outside the fixture because the translator is a plain
// function with no fixture to reach, so the fixture's destructor has to empty it between tests.
std::vector<std::string> g_keys;
int RecordingTranslate(CRefWString& out, const char* key)
{
    g_keys.emplace_back(key);
    // The key comes back in angle brackets, so an expected text shows both which key was asked for
    // and that the result went through the translator.
    out = ToWideString((std::string("<") + key + ">").c_str());
    return 1;
}

// Binds the recording translator for the length of one test. The destructor body puts the previous
// one back while m_translator still exists, and clears the race table, which outlives the fixture.
class RaceTableTest : public ::testing::Test {
protected:
    RaceTableTest() { m_previous = ProgramContext().Bind<ITranslator>(&m_translator); }
    ~RaceTableTest() override
    {
        ProgramContext().Bind<ITranslator>(m_previous);
        RaceTable().Clear();
        g_keys.clear();
    }
    static std::u16string Text(const CRefWString& s) { return std::u16string(s.View()); }

    CParameterDatabase database;
    CTranslateFunction m_translator{&RecordingTranslate};
    ITranslator* m_previous = nullptr;
};

TEST_F(RaceTableTest, BuildsFromTheRaceTablesAndRebuildsFromScratch)
{
    auto& tables = database.GetTables();
    tables.push_back(Table(2, 10, {RaceRecord("Vel", 0x70000), RaceRecord("Ignored")}));
    tables.push_back(Table(0, 10, {RaceRecord("Kor")}));
    // Category 4 instead of 10: were this table taken, the count would reach 6.
    tables.push_back(Table(5, 4, {RaceRecord("NotARace")}));
    tables.push_back(Table(-1, 10, {RaceRecord("Nowhere")}));
    // A race table without records adds no entry, so race 7 does not stretch the count to 8.
    tables.push_back(Table(7, 10, {}));
    CRaceTable& table = RaceTable();
    table.Build(database);
    // The count is the highest race index plus one, here 2 + 1, and so includes the gap at race 1.
    EXPECT_EQ(table.GetCount(), 3);
    EXPECT_STREQ(table.GetKey(2), "Vel") << "the first record of its table";
    EXPECT_STREQ(table.GetKey(0), "Kor");
    EXPECT_EQ(table.GetRecord(1), nullptr) << "a gap is an empty entry";
    EXPECT_EQ(table.GetRecord(3), nullptr);
    EXPECT_EQ(table.GetRecord(-1), nullptr);
    EXPECT_EQ(table.GetLink(2, ERaceLink::BuildingsFactoryLimits), 0x70002);
    EXPECT_EQ(table.GetLink(2, ERaceLink::GroupTransporter), 0x70008);
    EXPECT_EQ(table.GetLink(0, ERaceLink::GateTransporter), -1);
    // A race without a record answers -1, the same as an unset link.
    EXPECT_EQ(table.GetLink(1, ERaceLink::GateTransporter), -1);

    // Drops race 2, the first table pushed, leaving race 0 as the highest.
    tables.erase(tables.begin());
    table.Build(database);
    EXPECT_EQ(table.GetCount(), 1) << "a race whose table went falls off the end";
    EXPECT_STREQ(table.GetKey(0), "Kor");
    tables.clear();
    table.Build(database);
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.GetRacesSeen(), 0);
}

TEST_F(RaceTableTest, NamesAreTheTranslationsOfThePrefixAndTheKey)
{
    database.GetTables().push_back(Table(1, 10, {RaceRecord("Vel")}));
    RaceTable().Build(database);
    CRefWString out;
    EXPECT_EQ(Text(GetRaceName(out, 1)), u"<translateRaceVel>");
    EXPECT_EQ(Text(GetRaceFullName(out, 1)), u"<translateRaceFullVel>");
    CRefWString player;
    GetPlayerNameText(player, 1);
    EXPECT_EQ(Text(player), u"<translatePlayerNameVel>");
    EXPECT_EQ(g_keys, (std::vector<std::string>{"translateRaceVel", "translateRaceFullVel", "translatePlayerNameVel"}));

    // Emptied here so that the last check proves none of the calls below asked for a translation.
    g_keys.clear();
    CRefWString named(u"Astrid");
    GetPlayerNameText(named, 1);
    EXPECT_EQ(Text(named), u"Astrid") << "a name already set stays";
    CRefWString nobody;
    GetPlayerNameText(nobody, 0);
    GetPlayerNameText(nobody, 9);
    EXPECT_TRUE(nobody.IsEmpty()) << "no race record, no default name";
    // Starts with text to show that a missing race empties the output.
    CRefWString raceless(u"x");
    EXPECT_TRUE(GetRaceName(raceless, 0).IsEmpty());
    EXPECT_TRUE(GetRaceFullName(raceless, 4).IsEmpty());
    EXPECT_TRUE(g_keys.empty());
}

} // namespace

} // namespace race_table_test
