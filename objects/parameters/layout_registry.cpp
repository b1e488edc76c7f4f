/*
 * Holds a table of record sizes and name-link positions and brings loaded parameter records into
 * line with it. The table becomes a registry on first use, and later calls share that one constant
 * object. Validation goes over the database twice: first it compares value counts with the
 * registered sizes and pads short records, then it looks up the linked names and stores the
 * references found. The lookup goes back to the database, so its name hash has to be built before
 * validation starts.
 */
#include "objects/parameters/layout_registry.h"

#include "objects/parameters/parameter_database.h"

#include <cstdio>

namespace {

// Categories whose records are not object templates.
bool IsDataCategory(int32_t category) { return category >= 7 && category <= 10; }

// Class ids work as bit sets: a class contains a key when it has all of the key's bits. 0x300101
// contains 0x101 and 0x1, but not 0x10101, whose bit 0x10000 it lacks. Key 0 is contained in every
// class, so a layout under it covers all object templates.
bool Contains(uint32_t classId, uint32_t key) { return (classId & key) == key; }

std::string Describe(const char* what, int32_t table, int32_t record, const SParameterRecord& r)
{
    char buffer[160];
    // A null pointer must not reach %s. A text too long for the buffer is cut off but still
    // terminated.
    std::snprintf(buffer, sizeof buffer, "%s: table %d record %d (%s)", what, table, record,
                  r.GetName() != nullptr ? r.GetName() : "no name");
    return buffer;
}

// A data layout goes by the table alone. An object layout goes by the class id in value 0, and
// data categories are ruled out first because value 0 can be something else there, such as a name
// in category 9.
bool Applies(ELayoutKind kind, uint32_t key, const SParameterTable& table, const SParameterRecord& record)
{
    if (kind == ELayoutKind::Data)
        return static_cast<uint32_t>(table.category) == key;
    return !IsDataCategory(table.category) && Contains(static_cast<uint32_t>(record.GetValue(0)), key);
}

} // namespace

// Pads a short record with zero numbers; the reference slots among the new values get -1 (none),
// since 0 would name the first record of the first table.
void CLayoutRegistry::PadTo(const SParameterTable& table, SParameterRecord& record, int32_t count) const
{
    // The old count separates loaded values from new ones, and reference slots below it keep their
    // contents. Padding 12 values to 16 puts -1 into slots 13 and 15 for the links of key 0, while
    // 9 and 11 are left alone.
    const int32_t old = record.GetValueCount();
    if (old >= count)
        return;
    record.values.resize(static_cast<size_t>(count));
    for (const SLinkEntry& e : m_links) {
        const int32_t ref = e.referenceOffset / 4;
        if (ref >= old && ref < count && Applies(e.kind, e.key, table, record))
            record.SetNumber(ref, -1);
    }
}

namespace {

// Applies one name link to a record; false when a name was given but not found.
bool ApplyLink(const CParameterDatabase& database, SParameterRecord& record, int32_t nameIndex, int32_t refIndex)
{
    // A pair outside the record is passed over and is no failure. This can happen in category 9,
    // whose records have a link but are not padded.
    if (refIndex >= record.GetValueCount() || nameIndex >= record.GetValueCount())
        return true;
    const SParameterValue& name = record.values[static_cast<size_t>(nameIndex)];
    // A slot holding a number, as padding leaves it, names nothing, so the reference beside it
    // stays as it is.
    if (!name.IsText())
        return true;
    // A text value without a string gives -1 and counts as success; a string that is not found
    // also stores -1 but makes the result false.
    int32_t ref = name.text ? database.FindRecordByName(name.text->c_str()) : -1;
    record.SetNumber(refIndex, ref);
    return !name.text || ref != -1;
}

} // namespace

void CLayoutRegistry::RegisterRecordLayout(uint32_t classId, int32_t size)
{
    m_sizes.push_back({ELayoutKind::ObjectTemplate, classId, size});
}

void CLayoutRegistry::RegisterDataClass(const char* /*layoutName*/, int32_t category, int32_t size)
{
    m_sizes.push_back({ELayoutKind::Data, static_cast<uint32_t>(category), size});
}

void CLayoutRegistry::RegisterRecordLink(uint32_t classId, int32_t nameOffset, int32_t referenceOffset)
{
    m_links.push_back({ELayoutKind::ObjectTemplate, classId, nameOffset, referenceOffset});
}

void CLayoutRegistry::RegisterDataClassLink(const char* /*layoutName*/, int32_t category, int32_t nameOffset,
                                            int32_t referenceOffset)
{
    m_links.push_back({ELayoutKind::Data, static_cast<uint32_t>(category), nameOffset, referenceOffset});
}

// Returns the first match in registration order. Category 8 is registered with several sizes, and
// the answer for it is 32, the first of them.
int32_t CLayoutRegistry::GetSize(ELayoutKind kind, uint32_t key) const
{
    for (const SSizeEntry& e : m_sizes)
        if (e.kind == kind && e.key == key)
            return e.size;
    return -1;
}

bool CLayoutRegistry::ValidateAndLinkRecords(CParameterDatabase& database, std::vector<std::string>* report) const
{
    bool ok = true;
    auto fail = [&](std::string text) {
        ok = false;
        if (report != nullptr)
            report->push_back(std::move(text));
    };
    std::vector<SParameterTable>& tables = database.GetTables();

    // Padding takes effect at once, so one record can be reported more than once. A 0x300101
    // record with 20 values passes key 0 (16 values), is padded to 33 for key 0x101 and then to 56
    // for its own key, which makes two reports.
    for (const SSizeEntry& e : m_sizes) {
        const int32_t count = e.size / 4;
        // Category 8 has several layouts of different sizes and its records are not told apart
        // here, so no single count can be demanded. Category 9 goes unchecked as well, but its
        // links are still resolved below.
        if (e.kind == ELayoutKind::Data && (e.key == 8 || e.key == 9))
            continue;
        for (size_t t = 0; t < tables.size(); ++t) {
            SParameterTable& table = tables[t];
            if (e.kind == ELayoutKind::Data ? static_cast<uint32_t>(table.category) != e.key
                                            : IsDataCategory(table.category))
                continue;
            for (size_t r = 0; r < table.records.size(); ++r) {
                SParameterRecord& record = table.records[r];
                bool exact = true;
                if (e.kind == ELayoutKind::ObjectTemplate) {
                    uint32_t classId = static_cast<uint32_t>(record.GetValue(0));
                    if (!Contains(classId, e.key))
                        continue;
                    // A record of exactly this class must have exactly this many values. A class
                    // that merely contains the key may be longer: 56 values are fine for 0x300101
                    // against the 33 of key 0x101.
                    exact = classId == e.key;
                }
                int32_t have = record.GetValueCount();
                if (have == count || (!exact && have > count))
                    continue;
                fail(Describe(have < count ? "record shorter than its layout" : "record longer than its layout",
                              static_cast<int32_t>(t), static_cast<int32_t>(r), record));
                // Does nothing for a record that is too long; it is reported but keeps its extra
                // values.
                PadTo(table, record, count);
            }
        }
    }

    // Links wait until all sizes are done, because padding creates slots that they read and write.
    for (const SLinkEntry& e : m_links) {
        for (size_t t = 0; t < tables.size(); ++t) {
            SParameterTable& table = tables[t];
            for (size_t r = 0; r < table.records.size(); ++r) {
                SParameterRecord& record = table.records[r];
                if (!Applies(e.kind, e.key, table, record))
                    continue;
                if (!ApplyLink(database, record, e.nameOffset / 4, e.referenceOffset / 4))
                    fail(Describe("name link to an unknown record", static_cast<int32_t>(t), static_cast<int32_t>(r),
                                  record));
            }
        }
    }
    return ok;
}

namespace {

struct SLink {
    int32_t name;
    int32_t reference;
};

// One row of the table below. The key is a category when data is set and a class id otherwise; the
// size and link positions are in bytes. The name is not stored in the registry.
struct SLayout {
    bool data;
    const char* name;
    uint32_t key;
    int32_t size;
    std::vector<SLink> links;
};

CLayoutRegistry MakeRegistry()
{
    // Row order becomes the order of the size checks. Link offsets have to be multiples of 4
    // inside the row's size, since padding goes no further: the last pair of 0x300101, 216 and
    // 220, is values 54 and 55 of its 56.
    const std::vector<SLayout> layouts = {
        {true,
         "CRaceInfoData",
         10,
         180,
         {{48, 52},
          {56, 60},
          {64, 68},
          {72, 76},
          {80, 84},
          {88, 92},
          {96, 100},
          {104, 108},
          {112, 116},
          {120, 124},
          {128, 132},
          {136, 140},
          {144, 148},
          {152, 156}}},
        {true, "CShieldGeneratorData", 7, 20, {}},
        {true, "CSoundPackData", 8, 32, {}},
        {true, "CTalkPackData", 8, 24, {}},
        {true, "CPlayerTalkPackData", 8, 92, {}},
        {true, "CTalkPackDelaysData", 8, 72, {}},
        {true, "CPlayerTalkPackDelaysData", 8, 276, {}},
        {true, "CMusicPackData", 8, 112, {}},
        {true, "CMeshButtonData", 8, 20, {}},
        {true, "CPlayerInterfaceMeshesData", 8, 56, {}},
        {true, "CExperienceLevelData", 8, 28, {}},
        {true, "CSpecialUpdateLinkData", 9, 8, {{0, 4}}},
        {false, "CGameObject", 0x0, 64, {{32, 36}, {40, 44}, {48, 52}, {56, 60}}},
        {false,
         "CBuilding",
         0x10101,
         364,
         {{148, 152},
          {156, 160},
          {164, 168},
          {172, 176},
          {180, 184},
          {188, 192},
          {196, 200},
          {204, 208},
          {220, 224},
          {228, 232},
          {236, 240},
          {248, 252},
          {292, 296},
          {300, 304},
          {312, 316},
          {320, 324},
          {356, 360}}},
        {false, "CWeapon", 0x102, 176, {{108, 112}, {164, 168}}},
        {false, "CAnimatedEffect", 0x20401, 100, {}},
        {false, "CBallisticFragment", 0x40401, 160, {{96, 100}, {108, 112}, {120, 124}, {132, 136}}},
        {false, "CPassive", 0x201, 116, {{96, 100}, {108, 112}}},
        {false, "equipment 0x202", 0x202, 176, {}},
        {false, "CBuilderUnit", 0xB00101, 344, {{224, 228}, {232, 236}, {336, 340}}},
        {false, "CActive", 0x101, 132, {{96, 100}, {104, 108}}},
        {false, "CMapEffect", 0x401, 92, {}},
        {false, "CEquipment", 0x2, 88, {}},
        {false, "CProjectile", 0x10401, 156, {{104, 108}, {148, 152}}},
        {false, "CMapObject", 0x1, 92, {}},
        {false, "game object 0x80000000", 0x80000000, 64, {}},
        {false, "CUnit", 0x300101, 224, {{176, 180}, {184, 188}, {192, 196}, {200, 204}, {208, 212}, {216, 220}}},
        {false, "unit 0x1300101", 0x1300101, 264, {{228, 232}, {256, 260}}},
        {false, "CMine", 0x801, 108, {}},
        {false, "CFollowingEffect", 0x1020401, 100, {}},
        {false, "CTargetedEffect", 0x80401, 140, {}},
        {false, "equipment 0x802", 0x802, 88, {}},
        {false, "CAbilityEquipment", 0x402, 112, {}},
        {false, "active 0x40101", 0x40101, 140, {}},
        {false, "CPassiveTimed", 0x20201, 116, {}},
        {false, "unit 0x700101", 0x700101, 244, {}},
        {false, "active 0x80101", 0x80101, 136, {}},
        {false, "CTransporter", 0x1040101, 176, {}},
        {false, "CArtefact", 0x1020201, 128, {}},
        {false,
         "CSpawnSequence",
         0x10004,
         236,
         {{76, 80}, {96, 100}, {116, 120}, {136, 140}, {156, 160}, {176, 180}, {196, 200}, {216, 220}}},
        {false, "passive 0x10201", 0x10201, 116, {}},
        {false, "passive 0x40201", 0x40201, 116, {}},
        {false, "passive 0x2020201", 0x2020201, 116, {}},
        {false, "passive 0x80201", 0x80201, 132, {{124, 128}}},
        {false, "active 0x2040101", 0x2040101, 148, {}},
        {false, "unit 0x24300101", 0x24300101, 232, {{224, 228}}},
        {false, "CLinkedUnit", 0x8300101, 232, {{224, 228}}},
        {false, "unit 0x10300101", 0x10300101, 224, {}},
        {false, "CTrain", 0x100201, 128, {{120, 124}}},
    };
    CLayoutRegistry registry;
    for (const SLayout& l : layouts) {
        if (l.data)
            registry.RegisterDataClass(l.name, static_cast<int32_t>(l.key), l.size);
        else
            registry.RegisterRecordLayout(l.key, l.size);
        for (const SLink& link : l.links) {
            if (l.data)
                registry.RegisterDataClassLink(l.name, static_cast<int32_t>(l.key), link.name, link.reference);
            else
                registry.RegisterRecordLink(l.key, link.name, link.reference);
        }
    }
    return registry;
}

} // namespace

const CLayoutRegistry& GetLayoutRegistry()
{
    static const CLayoutRegistry registry = MakeRegistry();
    return registry;
}
