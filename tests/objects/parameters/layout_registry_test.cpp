/*
 * Builds small parameter files in memory, loads them through a parameter database and checks how
 * the record layouts shape what comes out. One test reads the registry directly; the others go
 * through the helper below, which returns the load's check result, and then look at single values
 * of the stored records. A record is addressed by its table index shifted left by 16 plus its
 * position in that table, so 1 << 16 is the first record of the second table.
 */
#include "objects/parameters/layout_registry.h"

#include <gtest/gtest.h>

#include "tests/objects/parameters/parameter_fixture.h"

using namespace partest;

namespace {

// Loads one file of the given tables and returns the check result.
bool LoadAndCheck(CParameterDatabase& db, std::vector<SParameterTable> tables)
{
    SParameterFile f;
    f.tables = std::move(tables);
    // The key is 1 both here and in the load call, because the fake source finds its bytes by that
    // number.
    CFakeFiles files;
    files.files[1] = Write(f);
    db.LoadParameterFiles({Key(1)}, files);
    return db.GetLastCheckResult();
}

} // namespace

TEST(LayoutRegistry, HoldsEveryCompiledLayout)
{
    const CLayoutRegistry& r = GetLayoutRegistry();
    EXPECT_EQ(r.GetSizes().size(), 49u);
    // Sizes are in bytes at four per value: 364 is 91 values, the count that SizeChecks accepts
    // for this class. Likewise 180 is the 45 values of a category 10 record.
    EXPECT_EQ(r.GetSize(ELayoutKind::ObjectTemplate, 0x10101), 364);
    EXPECT_EQ(r.GetSize(ELayoutKind::Data, 10), 180);
    EXPECT_EQ(r.GetSize(ELayoutKind::ObjectTemplate, 0x100201), 128);
    for (const auto& e : r.GetSizes())
        EXPECT_EQ(e.size % 4, 0);
    // A link is a pair of neighbouring values: the name comes first and the resolved reference is
    // stored in the value right after it.
    for (const auto& e : r.GetLinks())
        EXPECT_EQ(e.referenceOffset, e.nameOffset + 4);
}

TEST(LayoutRegistry, SizeChecks)
{
    // For 0x10101 the count must match exactly, since 90 and 92 both fail. A class without a
    // layout of its own passes with more values than its base needs.
    struct Case {
        const char* what;
        int32_t category;
        uint32_t classId;
        int values;
        bool ok;
    } cases[] = {
        {"building of 90 values", 1, 0x10101, 90, false},
        {"building of 92 values", 1, 0x10101, 92, false},
        {"building of 91 values", 1, 0x10101, 91, true},
        {"artefact of 32 values", 1, 0x1020201, 32, true},
        {"passive of 29 values", 1, 0x201, 29, true},
        {"unknown derived class, at least the base", 1, 0x4000201, 40, true},
        {"race of 44 values", 10, 0, 44, false},
        {"race of 45 values", 10, 0, 45, true},
        {"shield generator of 6 values", 7, 0, 6, false},
        {"data of category 8, any size", 8, 0, 3, true},
        {"data of category 8, any size", 8, 0, 300, true},
    };
    for (const Case& c : cases) {
        CParameterDatabase db;
        // Category 1 records need a class id in value 0 to select their layout; the other
        // categories here are checked by category alone.
        SParameterRecord r = c.category == 1
                                 ? Template("T", c.classId, c.values)
                                 : Record("T", std::vector<Value>(static_cast<size_t>(c.values), Value(int32_t{0})));
        EXPECT_EQ(LoadAndCheck(db, {Table(0, c.category, {r})}), c.ok) << c.what;
        // The report has to agree with the result: it is empty exactly when the check passed.
        EXPECT_EQ(db.GetLastCheckReport().empty(), c.ok) << c.what;
    }
}

TEST(LayoutRegistry, ShortRecordsArePaddedToTheirLayout)
{
    CParameterDatabase db;
    // A failed check does not drop the records: 20 values grow to 91 and a single value grows to
    // 45.
    EXPECT_FALSE(LoadAndCheck(db, {Table(0, 1, {Template("B", 0x10101, 20)}), Table(0, 10, {Record("R", {1})})}));
    EXPECT_EQ(db.GetRecord(0)->GetValueCount(), 91);
    EXPECT_EQ(db.GetRecord(1 << 16)->GetValueCount(), 45);
    EXPECT_EQ(db.GetRecord(0)->GetValue(9), 0);   // kept from the file
    EXPECT_EQ(db.GetRecord(0)->GetValue(90), -1); // a padded reference slot: none
    EXPECT_EQ(db.GetRecord(0)->GetValue(89), 0);
    EXPECT_EQ(db.GetRecord(1 << 16)->GetValue(13), -1);
}

TEST(LayoutRegistry, NameLinks)
{
    CParameterDatabase db;
    SParameterRecord none = Template("None", 0x80000000, 16);
    none.values[8] = {1, 0, std::nullopt};
    SParameterRecord known = Template("Known", 0x80000000, 16);
    // Names match without regard to case, so "none" resolves to record 0, and that reference
    // replaces the 1234 already stored in value 9.
    known.values[8] = {1, 0, std::string("none")};
    known.values[9].number = 1234;
    SParameterRecord number = Template("Number", 0x80000000, 16);
    number.values[9].number = 77; // value 8 is a number: the link is skipped
    EXPECT_TRUE(LoadAndCheck(db, {Table(0, 1, {none, known, number})}));
    EXPECT_EQ(db.GetRecord(0)->GetValue(9), -1);
    EXPECT_EQ(db.GetRecord(1)->GetValue(9), 0);
    EXPECT_EQ(db.GetRecord(2)->GetValue(9), 77);

    SParameterRecord unknown = Template("Unknown", 0x80000000, 16);
    unknown.values[8] = {1, 0, std::string("Nowhere")};
    CParameterDatabase db2;
    // A name that matches no record fails the check, while a link without text passes; both leave
    // -1 in the reference.
    EXPECT_FALSE(LoadAndCheck(db2, {Table(0, 1, {unknown})}));
    EXPECT_EQ(db2.GetRecord(0)->GetValue(9), -1);
}

TEST(LayoutRegistry, DerivedClassesGetTheirBasesLinks)
{
    CParameterDatabase db;
    // Byte offsets divided by 4 give the value indices: 108 and 112 are values 27 and 28, 56 and
    // 60 are values 14 and 15.
    SParameterRecord weapon = Template("Gun", 0x102, 44);
    weapon.values[27] = {1, 0, std::string("Shell")}; // weapon link 108/112
    weapon.values[14] = {1, 0, std::string("Gun")};   // game-object link 56/60
    SParameterRecord race = Record("Race", std::vector<Value>(45, Value(int32_t{0})));
    race.values[12] = {1, 0, std::string("Gun")};
    EXPECT_TRUE(LoadAndCheck(db, {Table(0, 2, {weapon, Template("Shell", 0x80000000, 16)}), Table(1, 10, {race})}));
    EXPECT_EQ(db.GetRecord(0)->GetValue(28), 1);
    EXPECT_EQ(db.GetRecord(0)->GetValue(15), 0);
    EXPECT_EQ(db.GetRecord(1 << 16)->GetValue(13), 0);
}
