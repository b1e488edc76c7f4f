/*
 * Covers reading and writing of parameter files, refusal of damaged ones, and the lookups and
 * links a database offers after a load. Files are built in memory and either parsed directly with
 * ReadParameterContent or put into a fake source and loaded by key. Loading several files appends
 * their tables and research entries in key order, after which names are resolved to references.
 * The tests for compressed input patch counts at fixed byte offsets, so they depend on the exact
 * order in which the writer stores its fields.
 */
#include "objects/parameters/parameter_database.h"

#include <gtest/gtest.h>

#include "objects/parameters/layout_registry.h"
#include "tests/objects/parameters/parameter_fixture.h"
#include "support/fuzz.h"

using namespace partest;

namespace {

// The sample holds one case of each kind the tests need: two records whose names differ only in
// case, a text value with and one without text, and links that resolve ("Armour", "Engines")
// beside links that do not ("Missing", "Nothing").
SParameterFile SampleFile()
{
    SParameterFile f;
    f.tableGrowStep = 8;
    f.tables.push_back(Table(0, 1, {Template("Tank", 0x80000000, 16), Template("tank", 0x80000000, 16)}));
    f.tables.push_back(Table(2, 8, {Record("Pack", {1, "text", nullptr}, {"Armour", "Missing"})}));
    SResearchRecord e;
    e.race = 1;
    e.campaignCost = 100;
    e.time = 7;
    e.name = "Armour";
    e.text3 = "third";
    e.value3 = 9;
    e.requiredNames = {std::string("Engines"), std::string("Nothing")};
    f.research.push_back(e);
    SResearchRecord engines;
    engines.name = "Engines";
    f.research.push_back(engines);
    return f;
}

// Keeps the fake files beside the database so that a test can load several times and still count
// the opens.
struct LoadedDatabase {
    CFakeFiles files;
    CParameterDatabase db;
    int Load(std::vector<uint8_t> keys)
    {
        std::vector<SKey16> k;
        for (uint8_t n : keys)
            k.push_back(Key(n));
        // The result is 1 when the set was loaded and 0 when nothing was; it is not a count of
        // files.
        return db.LoadParameterFiles(k, files);
    }
};

} // namespace

TEST(ParameterFile, RoundTripsByteForByte)
{
    const Bytes bytes = Write(SampleFile());
    CBytesStream in(bytes);
    SParameterFile read;
    ASSERT_EQ(ReadParameterContent(in, &read), EParameterRead::Ok);
    // Comparing the bytes again covers the fields that no test looks at one by one.
    EXPECT_EQ(Write(read), bytes);

    // The database saves what it read, also after linking (no layouts touch category 8 records).
    CParameterDatabase db;
    CBytesStream again(bytes);
    ASSERT_TRUE(db.ReadParameterFile(again));
    void* block = nullptr;
    int length = 0;
    {
        // The stream lives in its own scope, so it is finished before the block and its length are
        // read. The block outlives it and is freed here.
        CMemoryStream out(&block, &length, kStreamWrite);
        EXPECT_TRUE(db.WriteParameterFile(out));
    }
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length), bytes);
    std::free(block);
}

TEST(ParameterFile, EmptyRecordsAndEmptyTextsRoundTrip)
{
    SParameterFile file;
    SParameterTable table;
    SParameterRecord empty; // no name, no links, no values
    SParameterRecord texts;
    texts.name = "texts";
    // The missing first name must keep its place, or the second link would move to index 0.
    texts.researchLinkNames = {std::nullopt, std::string("link")};
    texts.values = {SParameterValue{1, 0, std::string()}, SParameterValue{2, 0, std::nullopt},
                    SParameterValue{0, -7, std::nullopt}};
    table.records = {empty, texts};
    file.tables.push_back(table);
    const Bytes bytes = Write(file);
    CBytesStream in(bytes);
    SParameterFile read;
    ASSERT_EQ(ReadParameterContent(in, &read), EParameterRead::Ok);
    const SParameterRecord& a = read.tables[0].records[0];
    EXPECT_FALSE(a.name.has_value());
    EXPECT_TRUE(a.values.empty());
    const SParameterRecord& b = read.tables[0].records[1];
    EXPECT_FALSE(b.values[0].text.has_value()) << "a text of length 0 reloads as none";
    // The kind survives even though the text is gone, so the value is written as a text of length
    // 0 again and the bytes still match.
    EXPECT_EQ(b.values[0].kind, 1);
    EXPECT_EQ(b.values[2].number, -7);
    EXPECT_EQ(b.researchLinks, (std::vector<int32_t>{-1, -1})) << "links are unresolved after a load";
    EXPECT_EQ(Write(read), bytes);
    // A copy is deep: changing it leaves the original alone.
    SParameterRecord copy = b;
    copy.researchLinkNames[1] = "other";
    EXPECT_EQ(*b.researchLinkNames[1], "link");
}

TEST(ParameterFile, VersionAndMagic)
{
    struct Case {
        uint32_t version;
        // The low 16 bits must be 0x0300, while the high 16 bits may hold anything: 0xFFFF0300
        // loads and 0x0301 does not.
        bool loads;
    } cases[] = {{0x0300, true}, {0x10300, true}, {0xFFFF0300, true}, {0x0301, false}, {0x0200, false}};
    for (const Case& c : cases) {
        CParameterDatabase db;
        CBytesStream in(Write(SampleFile(), c.version));
        EXPECT_EQ(db.ReadParameterFile(in), c.loads) << std::hex << c.version;
        EXPECT_EQ(db.GetTables().size(), c.loads ? 2u : 0u);
    }
    Bytes bad = Write(SampleFile());
    // The first byte belongs to the magic, so changing it is reported as WrongMagic and not as
    // damage.
    bad[0] = 'Q';
    CBytesStream in(bad);
    SParameterFile f;
    EXPECT_EQ(ReadParameterContent(in, &f), EParameterRead::WrongMagic);
}

TEST(ParameterFile, TruncatedOrOversizedFileIsRefusedWhole)
{
    const Bytes full = Write(SampleFile());
    // The table count starts at byte 8, so a cut at 9 leaves one byte of it. The other cuts fall
    // in the middle and just before the last byte; even then none of the tables already read may
    // stay in the database.
    for (size_t cut : {size_t{9}, full.size() / 2, full.size() - 1}) {
        CParameterDatabase db;
        CBytesStream in(Bytes(full.begin(), full.begin() + static_cast<long>(cut)));
        EXPECT_FALSE(db.ReadParameterFile(in)) << cut;
        EXPECT_TRUE(db.GetTables().empty());
        EXPECT_TRUE(db.GetResearch().empty());
    }
    Bytes huge = full;
    const uint32_t count = 0x7FFFFFFF; // table count
    // The bytes are copied because the vector gives no typed access to a count in its middle. The
    // count is the largest positive 32-bit number, far more tables than the remaining bytes could
    // hold.
    std::memcpy(&huge[8], &count, 4);
    CBytesStream in(huge);
    SParameterFile f;
    EXPECT_EQ(ReadParameterContent(in, &f), EParameterRead::Damaged);
}

// Empty records take a few bytes of (compressible) input each and far more in memory: a file
// whose records would pass the memory limit is refused, whatever its counts say.
TEST(ParameterFile, RecordsPastTheMemoryLimitAreRefused)
{
    SParameterFile many;
    for (int t = 0; t < 4; ++t) {
        SParameterTable table;
        // Four tables of 2000 make 8000 records. Under the 64 KiB limit below that leaves about 8
        // bytes for each, less than a record takes in memory; under the default limit the same
        // bytes load.
        table.records.resize(2000);
        many.tables.push_back(std::move(table));
    }
    const Bytes bytes = Write(many);
    struct Case {
        size_t limit;
        EParameterRead result;
    } const cases[] = {{kMaxParameterMemory, EParameterRead::Ok}, {size_t(64) << 10, EParameterRead::Damaged}};
    for (const Case& c : cases) {
        CBytesStream in(bytes);
        SParameterFile read;
        EXPECT_EQ(ReadParameterContent(in, &read, c.limit), c.result) << c.limit;
        // A refused read leaves no tables behind, not even those that fitted within the limit.
        EXPECT_EQ(read.tables.size(), c.result == EParameterRead::Ok ? 4u : 0u);
    }
}

// A small compressed file that declares far more than its compressed bytes can expand to is
// refused at the count or length that declares it, before anything is inflated for it.
TEST(ParameterFile, ACompressedFileIsRefusedByWhatItDeclaresBeforeItIsInflated)
{
    // Packs plain bytes through a compressing stream. The inner scope ends that stream before its
    // block and length are used.
    auto compressed = [](const Bytes& plain) {
        void* block = nullptr;
        int length = 0;
        {
            CMemoryStream stream(&block, &length, kStreamWriteCompressed);
            stream.Write(plain.data(), int(plain.size()));
        }
        Bytes out(static_cast<const uint8_t*>(block), static_cast<const uint8_t*>(block) + length);
        std::free(block);
        return out;
    };
    // A file with one record of six values and one text, each count patched afterwards.
    SParameterFile file;
    file.tables.push_back(
        Table(1, 1, {Record("Tank", {int32_t(1), int32_t(2), "Gun", int32_t(4), int32_t(5), int32_t(6)})}));
    const Bytes plain = Write(file);
    const size_t tableCountAt = 8;
    // Byte 24: the table count at byte 8 and three more four-byte fields come before the record
    // count.
    const size_t recordCountAt = 8 + 4 + 4 + 4 + 4;
    // Byte 40: after the record count at 24 come the name length, the four letters of "Tank" and a
    // link count of 0, each four bytes. A longer name would shift this offset.
    const size_t valueCountAt = recordCountAt + 4 + 4 + 4 + 4; // the name "Tank", no links
    struct SCase {
        const char* what;
        size_t at;
        int32_t count;
    };
    const SCase cases[] = {
        {"a million tables", tableCountAt, 1000000},
        {"a million records", recordCountAt, 1000000},
        {"a million values", valueCountAt, 1000000},
    };
    {
        Bytes bytes = compressed(plain);
        void* data = bytes.data();
        int length = int(bytes.size());
        CMemoryStream read(&data, &length, kStreamReadCompressed);
        SParameterFile good;
        // The unpatched file has to load first; otherwise the refusals below could come from the
        // compression and not from the counts.
        ASSERT_EQ(ReadParameterContent(read, &good), EParameterRead::Ok) << "the file as written";
    }
    // A real bomb: a million empty records, all there, a few kilobytes compressed. Their memory
    // passes the limit, which the count declares before any of them is inflated.
    {
        // Keeps the file up to the record count, then puts its own count in place of the old one.
        Bytes bomb(plain.begin(), plain.begin() + long(recordCountAt));
        const int32_t records = 1 << 20;
        bomb.insert(bomb.end(), reinterpret_cast<const uint8_t*>(&records),
                    reinterpret_cast<const uint8_t*>(&records) + 4);
        // An empty record is 12 zero bytes: a name length, a link count and a value count of 0.
        // With 1 << 20 records that is 12 MiB of zeros, which is why it compresses to under 64
        // KiB.
        bomb.resize(bomb.size() + size_t(records) * 12 + 8, 0);
        Bytes bytes = compressed(bomb);
        EXPECT_LT(bytes.size(), 64u << 10);
        void* data = bytes.data();
        int length = int(bytes.size());
        CMemoryStream read(&data, &length, kStreamReadCompressed);
        SParameterFile out;
        EXPECT_EQ(ReadParameterContent(read, &out), EParameterRead::Damaged);
        // The position counts plain bytes, not compressed ones. At most 28 means that reading
        // stopped right after the record count, which ends at 24 + 4.
        EXPECT_LE(read.GetPosition(), int(recordCountAt) + 4) << "refused at the record count";
    }
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes patched = plain;
        // The count is patched before compressing, so the compressed data itself is well formed
        // and the refusal must come from the declared count.
        std::memcpy(&patched[c.at], &c.count, 4);
        Bytes bytes = compressed(patched);
        void* data = bytes.data();
        int length = int(bytes.size());
        CMemoryStream read(&data, &length, kStreamReadCompressed);
        SParameterFile out;
        EXPECT_EQ(ReadParameterContent(read, &out), EParameterRead::Damaged);
        EXPECT_LE(read.GetPosition(), int(c.at) + 4) << "refused at the count, nothing inflated after it";
        EXPECT_TRUE(out.tables.empty());
    }
}

TEST(ParameterFile, ReaderSurvivesMutations)
{
    // No result is compared, because a changed file may load or be refused. The two lookups run in
    // both cases, so they also have to work on an empty database.
    testsupport::FuzzReader({Write(SampleFile())}, 3000, [](const uint8_t* data, size_t size) {
        CFakeFiles files;
        files.files[1] = Bytes(data, data + size);
        CParameterDatabase db;
        db.LoadParameterFiles({Key(1)}, files);
        db.FindRecordByName("Tank");
        db.GetSpecialUpdateLink(3);
    });
}

TEST(ParameterDatabase, NameLookupFoldsOnlyAsciiLettersAndFirstRecordWins)
{
    LoadedDatabase l;
    SParameterFile f;
    // The fourth record has no name. It must not be found by the empty or the null name tried
    // below.
    f.tables.push_back(
        Table(0, 8, {Record("Alpha", {}), Record("ALPHA", {}), Record("\xC4rger", {}), Record(nullptr, {})}));
    l.files.files[1] = Write(f);
    ASSERT_EQ(l.Load({1}), 1);
    struct Case {
        const char* name;
        int32_t ref;
    } cases[] = {{"alpha", 0},    {"aLpHa", 0}, {"\xC4rger", 2}, {"\xE4rger", -1},
                 {"\xC4RGER", 2}, {"", -1},     {nullptr, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(l.db.FindRecordByName(c.name), c.ref) << (c.name ? c.name : "null");
}

TEST(ParameterDatabase, NameHashTakesBytesAsSigned)
{
    // 0xE4 counts as -28: h("\xE4") = -28, h("a\xE4") = 97 * 33 - 28.
    EXPECT_EQ(SParameterNameKey::Hash("\xE4"), static_cast<uint32_t>(-28));
    // "A" is folded to "a" (97) before hashing, giving 97 * 33 - 28 = 3173. Whether plain char is
    // signed depends on the platform, so the fixed results keep the hash the same on all of them.
    EXPECT_EQ(SParameterNameKey::Hash("A\xE4"), 97u * 33u - 28u);
    EXPECT_EQ(SParameterNameKey::Hash("Ab"), SParameterNameKey::Hash("aB"));
}

TEST(ParameterDatabase, NothingLoadedFindsNothing)
{
    // The source holds no files at all, so the key is not found and each lookup has to give its
    // "none" answer: -1 for references and null for records.
    LoadedDatabase l;
    EXPECT_EQ(l.Load({7}), 0); // no such file
    EXPECT_EQ(l.db.FindRecordByName("Tank"), -1);
    EXPECT_EQ(l.db.FindDataByName("Armour"), -1);
    EXPECT_EQ(l.db.GetSpecialUpdateLink(3), -1);
    EXPECT_EQ(l.db.GetRecord(0), nullptr);
    EXPECT_TRUE(l.db.GetLoadedKeys().empty());
}

TEST(ParameterDatabase, SecondFileTablesContinueAfterFirst)
{
    LoadedDatabase l;
    l.files.files[1] = Write(SampleFile());
    SParameterFile second;
    second.tables.push_back(Table(0, 1, {Template("Jeep", 0x80000000, 16), Template("Tank", 0x80000000, 16)}));
    second.research.push_back(SResearchRecord{});
    second.research.back().name = "Late";
    l.files.files[2] = Write(second);
    // The order of the keys decides the numbering: the first file takes tables 0 and 1, the second
    // file's table becomes 2.
    ASSERT_EQ(l.Load({1, 2}), 1);
    ASSERT_EQ(l.db.GetTables().size(), 3u);
    EXPECT_EQ(l.db.FindRecordByName("Jeep"), 2 << 16);
    EXPECT_EQ(l.db.FindRecordByName("Tank"), 0); // the first file's record of that name
    // Research indices run on in the same way: the first file has entries 0 and 1, so "Late" is 2.
    EXPECT_EQ(l.db.FindDataByName("Late"), 2);
    // The second "Tank" is hidden from the name lookup but can still be reached by its reference.
    EXPECT_STREQ(l.db.GetRecord((2 << 16) | 1)->GetName(), "Tank");
}

TEST(ParameterDatabase, ReloadDependsOnTheKeySetOnly)
{
    LoadedDatabase l;
    l.files.files[1] = Write(SampleFile());
    SParameterFile second;
    second.tables.push_back(Table(0, 1, {Template("Jeep", 0x80000000, 16)}));
    l.files.files[2] = Write(second);
    l.files.files[3] = Write(SampleFile(), 0x0301); // refused: never remembered

    ASSERT_EQ(l.Load({1, 2}), 1);
    EXPECT_EQ(l.files.TotalOpens(), 2);
    // The same keys in another order count as the same set. The open count staying at 2 shows that
    // neither file was read again.
    EXPECT_EQ(l.Load({2, 1}), 1);
    EXPECT_EQ(l.Load({1, 2}), 1);
    EXPECT_EQ(l.files.TotalOpens(), 2);

    // A different set replaces the content: "Tank" is gone, and the table of "Jeep" moves from
    // index 2 to index 0.
    EXPECT_EQ(l.Load({2}), 1);
    EXPECT_EQ(l.db.FindRecordByName("Tank"), -1);
    EXPECT_EQ(l.db.FindRecordByName("Jeep"), 0);

    EXPECT_EQ(l.Load({3}), 0);
    EXPECT_EQ(l.Load({3}), 0);
    EXPECT_EQ(l.files.opened[3], 2); // a refused file is tried again
}

TEST(ParameterDatabase, ResearchNamesResolveOrStayMinusOne)
{
    LoadedDatabase l;
    l.files.files[1] = Write(SampleFile());
    ASSERT_EQ(l.Load({1}), 1);
    const SParameterRecord& pack = l.db.GetTables()[1].records[0];
    // "Armour" is research entry 0. The unknown name keeps its slot as -1, so the indices stay in
    // step with the names.
    EXPECT_EQ(pack.researchLinks, (std::vector<int32_t>{0, -1}));
    EXPECT_EQ(l.db.GetResearch()[0].requiredIndices, (std::vector<int32_t>{1, -1}));
    EXPECT_EQ(l.db.FindDataByName("ENGINES"), 1);
    EXPECT_STREQ(l.db.GetResearchName(1), "Engines");
    EXPECT_EQ(l.db.GetResearchName(2), nullptr);
    EXPECT_STREQ(pack.GetText(1), "text");
    EXPECT_EQ(pack.GetText(2), nullptr);
    // Asking a text value for its number gives the stored 0, not a failure.
    EXPECT_EQ(pack.GetValue(1), 0);
}

TEST(ParameterDatabase, InitNameHashesSetsBucketsThatClearKeeps)
{
    LoadedDatabase l;
    // The first number is the bucket count for record names. It is set before loading, and neither
    // the load nor Clear may put it back.
    l.db.InitNameHashes(199, 101);
    l.files.files[1] = Write(SampleFile());
    l.Load({1});
    l.db.Clear();
    EXPECT_EQ(l.db.GetRecordBucketCount(), 199);
}

namespace {

// A file with a special-update table: link 0 is the table's own first record, link 3 points at
// the experience table (category 8) of `levels` records of `values` values.
SParameterFile SpecialUpdateFile(int levels, int values, const char* link3 = "Level0")
{
    SParameterFile f;
    std::vector<SParameterRecord> experience;
    for (int i = 0; i < levels; ++i) {
        std::vector<Value> v;
        for (int j = 0; j < values; ++j)
            v.push_back(Value(int32_t{i * 10 + j}));
        // Value j of level i is i * 10 + j, so a number read back tells where it came from: level
        // 8, value 6 is 86.
        experience.push_back(Record(("Level" + std::to_string(i)).c_str(), v));
    }
    f.tables.push_back(Table(0, 8, experience));
    // The record with the reserved name marks the start, and link n is the record n places after
    // it. Value 0 holds the name to resolve: L1 gives level record 1 and L2, without a name, gives
    // none.
    f.tables.push_back(Table(0, 9,
                             {Record("__SPECIAL_UPDATES_FIRST__", {"__SPECIAL_UPDATES_FIRST__", 0}),
                              Record("L1", {"Level1", 0}), Record("L2", {nullptr, 0}), Record("L3", {link3, 0})}));
    // This table has the 45 values its category needs, so that the load has a race record to pass
    // to the race hook.
    f.tables.push_back(Table(4, 10, {Record("Race", std::vector<Value>(45, Value(int32_t{4})))}));
    return f;
}

} // namespace

TEST(ParameterDatabase, SpecialUpdateLinksAndTableHooks)
{
    LoadedDatabase l;
    l.files.files[1] = Write(SpecialUpdateFile(9, 7));
    std::vector<int32_t> races;
    int32_t level8value6 = -1;
    bool built = false;
    // The hooks are set before the load because the load is what calls them. The experience table
    // is read inside its hook and the wanted value is kept in a local.
    l.db.SetTableHooks([&](int32_t race, const SParameterRecord&) { races.push_back(race); },
                       [&](const ExperienceTable t, bool ok) {
                           level8value6 = t[8][6];
                           built = ok;
                       });
    // Links 0 to 3 are the four records of table 1. Link 3 leads to "Level0", the first of the
    // nine records that fill the experience table.
    ASSERT_EQ(l.Load({1}), 1);
    EXPECT_EQ(l.db.GetSpecialUpdateBase(), 1 << 16);
    EXPECT_EQ(l.db.GetSpecialUpdateLink(0), 1 << 16); // resolves to itself
    EXPECT_EQ(l.db.GetSpecialUpdateLink(1), 1);
    EXPECT_EQ(l.db.GetSpecialUpdateLink(2), -1);
    EXPECT_EQ(l.db.GetSpecialUpdateLink(4), -1); // no such record
    EXPECT_EQ(races, std::vector<int32_t>{4});
    EXPECT_TRUE(built);
    EXPECT_EQ(level8value6, 86);
}

TEST(ParameterDatabase, ExperienceTableIsZeroedWhenItCannotBeBuilt)
{
    // Nine records of seven values work in the test above; here one record or one value fewer, or
    // no way to reach the table, must give zeros throughout and not a partly filled table.
    struct Case {
        const char* what;
        SParameterFile file;
    } cases[] = {
        {"too few records", SpecialUpdateFile(8, 7)},
        {"too few values", SpecialUpdateFile(9, 6)},
        {"unknown link", SpecialUpdateFile(9, 7, "Nowhere")},
        {"no special updates", SParameterFile{}},
    };
    // This file has a category 8 record of seven values but no special-update table, so nothing
    // points at it.
    cases[3].file.tables.push_back(Table(0, 8, {Record("X", {1, 2, 3, 4, 5, 6, 7})}));
    for (Case& c : cases) {
        LoadedDatabase l;
        l.files.files[1] = Write(c.file);
        int calls = 0;
        // The race hook is left unset although three of the files contain a race record, so the
        // load must skip a hook that is not there. The other hook is called once even on failure,
        // which lets its owner drop old values.
        l.db.SetTableHooks(nullptr, [&](const ExperienceTable t, bool ok) {
            ++calls;
            EXPECT_FALSE(ok) << c.what;
            for (int i = 0; i < kExperienceLevels; ++i)
                for (int j = 0; j < kExperienceValues; ++j)
                    EXPECT_EQ(t[i][j], 0) << c.what;
        });
        l.Load({1});
        EXPECT_EQ(calls, 1) << c.what;
    }
}

TEST(ParameterDatabase, UnitKindFromMovementClass)
{
    LoadedDatabase l;
    std::vector<SParameterRecord> records;
    for (int movement : {0, 2, 3, 5, 6}) {
        SParameterRecord r = Template(nullptr, 0x300101, 56);
        // The movement class sits above the lowest three bits of value 43: class 5 is stored as 5
        // << 3 = 40.
        r.values[43].number = movement << 3;
        records.push_back(r);
    }
    // The building has movement bits for class 2, yet it must report class 0 and kind 1: for its
    // class the value is not read as movement.
    SParameterRecord building = Template(nullptr, 0x10101, 91);
    building.values[43].number = 2 << 3;
    records.push_back(building);
    SParameterFile f;
    f.tables.push_back(Table(0, 1, records));
    l.files.files[1] = Write(f);
    l.Load({1});
    // Classes 3 and 5 share kind 3, class 2 is kind 2, and both 0 and 6 fall back to kind 1.
    const int kinds[] = {1, 2, 3, 3, 1, 1};
    const int movement[] = {0, 2, 3, 5, 6, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(l.db.UnitKindOfTemplate(i), kinds[i]) << i;
        EXPECT_EQ(l.db.GetTemplateMovementClass(i), movement[i]) << i;
    }
}

TEST(ParameterDatabase, TableOfARecord)
{
    LoadedDatabase l;
    SParameterFile file;
    // Race 3 and category 4 differ so that swapped output arguments would show; the builder takes
    // race first, while GetTableOf gives category first.
    file.tables.push_back(Table(3, 4, {Template("Jeep", 0x80000000, 16), Template("Tank", 0x80000000, 16)}));
    l.files.files[1] = Write(file);
    ASSERT_EQ(l.Load({1}), 1);
    int32_t category = -1;
    int32_t race = -1;
    ASSERT_TRUE(l.db.GetTableOf(1, &category, &race));
    EXPECT_EQ(race, 3);
    EXPECT_EQ(category, 4);
    EXPECT_FALSE(l.db.GetTableOf(2, &category, &race));       // past the records
    EXPECT_FALSE(l.db.GetTableOf(1 << 16, &category, &race)); // past the tables
    EXPECT_FALSE(l.db.GetTableOf(-1, &category, &race));
}
