/*
 * Loads parameter files into one store, indexes it by name and answers lookups on it. A load
 * clears the store, appends each readable file and then finishes once for all of them: hash the
 * names, check and link the records, resolve research names, find the special-update base, run the
 * hooks. These steps need the complete set of tables, and later ones use the results of earlier
 * ones. A template reference is a position in the store, so references and record pointers must
 * not be kept across a load.
 */
#include "objects/parameters/parameter_database.h"

#include <algorithm>
#include <cstring>

#include "core/io/streams/stream.h"
#include "objects/parameters/layout_registry.h"

namespace {

constexpr char kSpecialUpdatesFirst[] = "__SPECIAL_UPDATES_FIRST__";
constexpr int32_t kRaceCategory = 10;
constexpr uint32_t kUnitClass = 0x300101;
constexpr int kMovementClassValue = 43;

// The unsigned shift keeps a set top bit from spreading. 0x0003000A is table 3, record 10.
int32_t TablePosition(int32_t ref) { return static_cast<int32_t>(static_cast<uint32_t>(ref) >> 16); }
int32_t RecordPosition(int32_t ref) { return ref & 0xFFFF; }

} // namespace

// Must fold the same letters as the key comparison, or names that compare equal could land in
// different buckets. "Ab" gives 97 * 33 + 98 = 3299; a null key hashes to 0 like an empty one.
uint32_t SParameterNameKey::Hash(const char* key)
{
    uint32_t h = 0;
    if (key != nullptr)
        for (; *key != 0; ++key)
            h = h * 33 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(LowerAscii(*key))));
    return h;
}

CParameterDatabase::CParameterDatabase() = default;
CParameterDatabase::~CParameterDatabase() = default;

void CParameterDatabase::InitNameHashes(int32_t recordBuckets, int32_t researchBuckets)
{
    m_recordNames.RemoveAll();
    m_researchNames.RemoveAll();
    m_recordNames.InitHashTable(recordBuckets);
    m_researchNames.InitHashTable(researchBuckets);
}

// The hooks stay installed, so they run again at the end of the next load.
void CParameterDatabase::Clear()
{
    m_loadedKeys.clear();
    m_content = SParameterFile{};
    m_recordNames.RemoveAll();
    m_researchNames.RemoveAll();
    m_specialUpdateBase = -1;
    m_checkResult = true;
    m_checkReport.clear();
}

int CParameterDatabase::LoadParameterFiles(const std::vector<SKey16>& keys, CParameterFileSource& files)
{
    // Compares with the files that were read, not those last requested, so a set in which one file
    // failed is loaded again in full. An empty request on an empty database returns 1 without
    // running the hooks.
    if (keys.size() == m_loadedKeys.size() && std::all_of(keys.begin(), keys.end(), [&](const SKey16& k) {
            return std::find(m_loadedKeys.begin(), m_loadedKeys.end(), k) != m_loadedKeys.end();
        }))
        return 1;

    Clear();
    int result = 0;
    for (const SKey16& key : keys) {
        std::unique_ptr<CStream> stream = files.OpenParameterFile(key);
        if (stream == nullptr || !stream->IsGood())
            continue;
        if (ReadParameterFile(*stream)) {
            result = 1;
            m_loadedKeys.push_back(key);
        }
        stream->Close();
    }
    // Runs once after the last file, so that a name in one file can refer to a record in a later
    // one. It also runs when no file could be read, and the experience hook then gets a zeroed
    // table.
    FinishLoad();
    return result;
}

bool CParameterDatabase::ReadParameterFile(CStream& stream)
{
    // Reading into a local first keeps the store unchanged when the file is bad. New names cannot
    // be looked up until FinishLoad has rebuilt the hashes.
    SParameterFile file;
    if (ReadParameterContent(stream, &file) != EParameterRead::Ok)
        return false;
    // The grow step comes from the first file that brings any tables; later files do not change
    // it.
    if (m_content.tables.empty())
        m_content.tableGrowStep = file.tableGrowStep;
    if (m_content.research.empty())
        m_content.researchGrowStep = file.researchGrowStep;
    for (SParameterTable& table : file.tables)
        m_content.tables.push_back(std::move(table));
    for (SResearchRecord& entry : file.research)
        m_content.research.push_back(std::move(entry));
    return true;
}

bool CParameterDatabase::WriteParameterFile(CStream& stream) const { return WriteParameterContent(stream, m_content); }

void CParameterDatabase::BuildNameHashes()
{
    m_recordNames.RemoveAll();
    m_researchNames.RemoveAll();
    for (size_t t = 0; t < m_content.tables.size(); ++t) {
        const std::vector<SParameterRecord>& records = m_content.tables[t].records;
        for (size_t r = 0; r < records.size(); ++r) {
            const char* name = records[r].GetName();
            // The first record with a name keeps it, so a file loaded later does not replace an
            // earlier record by reusing its name. Table 2, record 5 is stored as 0x20005; a record
            // position above 65535 would spill into the table half.
            if (name != nullptr && m_recordNames.Find(name) == nullptr)
                m_recordNames.SetAt(CRefString(name), static_cast<int32_t>((t << 16) | r));
        }
    }
    for (size_t e = 0; e < m_content.research.size(); ++e) {
        const ParameterText& name = m_content.research[e].name;
        if (name && m_researchNames.Find(name->c_str()) == nullptr)
            m_researchNames.SetAt(CRefString(name->c_str()), static_cast<int32_t>(e));
    }
}

void CParameterDatabase::ResolveResearchNames()
{
    auto resolve = [&](const std::vector<ParameterText>& names, std::vector<int32_t>& out) {
        // Each index list gets the length of its name list, with -1 for an absent or unknown name.
        // Unlike a failed record link, an unknown name here does not change the check result.
        out.assign(names.size(), -1);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i])
                out[i] = FindDataByName(names[i]->c_str());
    };
    for (SResearchRecord& entry : m_content.research)
        resolve(entry.requiredNames, entry.requiredIndices);
    for (SParameterTable& table : m_content.tables)
        for (SParameterRecord& record : table.records)
            resolve(record.researchLinkNames, record.researchLinks);
}

void CParameterDatabase::FinishLoad()
{
    // Record linking and the lookups after it search these hashes, so they come first.
    BuildNameHashes();
    m_checkReport.clear();
    m_checkResult = GetLayoutRegistry().ValidateAndLinkRecords(*this, &m_checkReport);
    ResolveResearchNames();
    // Has to precede the experience hook, whose table is reached through this base.
    m_specialUpdateBase = FindRecordByName(kSpecialUpdatesFirst);

    if (m_raceHook)
        for (const SParameterTable& table : m_content.tables)
            if (table.category == kRaceCategory && !table.records.empty())
                m_raceHook(table.race, table.records.front());
    if (m_experienceHook) {
        ExperienceTable experience;
        bool built = BuildExperienceTable(experience);
        m_experienceHook(experience, built);
    }
}

void CParameterDatabase::SetTableHooks(RaceHook race, ExperienceHook experience)
{
    m_raceHook = std::move(race);
    m_experienceHook = std::move(experience);
}

int32_t CParameterDatabase::FindRecordByName(const char* name) const
{
    if (name == nullptr)
        return -1;
    const int32_t* ref = m_recordNames.Find(name);
    return ref != nullptr ? *ref : -1;
}

// Searches the research names; the result is a research index, not a template reference.
int32_t CParameterDatabase::FindDataByName(const char* name) const
{
    if (name == nullptr)
        return -1;
    const int32_t* index = m_researchNames.Find(name);
    return index != nullptr ? *index : -1;
}

const char* CParameterDatabase::GetResearchName(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_content.research.size())
        return nullptr;
    const ParameterText& name = m_content.research[static_cast<size_t>(index)].name;
    return name ? name->c_str() : nullptr;
}

const CTemplateRecord* CParameterDatabase::GetRecord(int32_t templateRef) const
{
    return const_cast<CParameterDatabase*>(this)->GetMutableRecord(templateRef);
}

// Needs an existing record, not just an existing table. Both outputs must be non-null, and they
// stay untouched on failure.
bool CParameterDatabase::GetTableOf(int32_t templateRef, int32_t* category, int32_t* race) const
{
    if (GetRecord(templateRef) == nullptr)
        return false;
    const SParameterTable& table = m_content.tables[static_cast<size_t>(TablePosition(templateRef))];
    *category = table.category;
    *race = table.race;
    return true;
}

int32_t CParameterDatabase::GetTableRecordCount(int32_t templateRef) const
{
    if (templateRef < 0 || size_t(TablePosition(templateRef)) >= m_content.tables.size())
        return 0;
    return int32_t(m_content.tables[size_t(TablePosition(templateRef))].records.size());
}

SParameterRecord* CParameterDatabase::GetMutableRecord(int32_t templateRef)
{
    if (templateRef < 0)
        return nullptr;
    size_t table = static_cast<size_t>(TablePosition(templateRef));
    size_t record = static_cast<size_t>(RecordPosition(templateRef));
    if (table >= m_content.tables.size() || record >= m_content.tables[table].records.size())
        return nullptr;
    return &m_content.tables[table].records[record];
}

int32_t CParameterDatabase::GetSpecialUpdateLink(int32_t n) const
{
    if (m_specialUpdateBase < 0 || n < 0)
        return -1;
    // Takes the table half of the base and counts n from that table's start; the base's own record
    // position is masked out. With base 0x40000, n = 3 gives 0x40003, and n = 0x10002 moves on to
    // the next table, 0x50002.
    int32_t ref =
        static_cast<int32_t>(
            ((static_cast<uint32_t>(n) + (static_cast<uint32_t>(m_specialUpdateBase) & 0xFFFF0000u)) >> 16) << 16) |
        (n & 0xFFFF);
    const CTemplateRecord* record = GetRecord(ref);
    if (record == nullptr || record->GetValueCount() < 2)
        return -1;
    // Value 1 is the reference that linking stored for the name in value 0.
    return record->GetValue(1);
}

bool CParameterDatabase::BuildExperienceTable(ExperienceTable out) const
{
    // The parameter is really a pointer, so the size has to come from the type: 9 * 7 * 4 = 252
    // bytes.
    std::memset(out, 0, sizeof(ExperienceTable));
    int32_t link = GetSpecialUpdateLink(3);
    if (link < 0)
        return false;
    // Just the table half of the link is used; rows are read from record 0, whichever record it
    // names.
    size_t table = static_cast<size_t>(TablePosition(link));
    if (table >= m_content.tables.size())
        return false;
    const std::vector<SParameterRecord>& records = m_content.tables[table].records;
    if (records.size() < kExperienceLevels)
        return false;
    // All rows are tested before the first copy, so a failure leaves the output zeroed.
    for (int level = 0; level < kExperienceLevels; ++level)
        if (records[static_cast<size_t>(level)].GetValueCount() < kExperienceValues)
            return false;
    for (int level = 0; level < kExperienceLevels; ++level)
        for (int v = 0; v < kExperienceValues; ++v)
            out[level][v] = records[static_cast<size_t>(level)].GetValue(v);
    return true;
}

namespace {
int MovementClassOf(const CTemplateRecord* record)
{
    if (record == nullptr || (static_cast<uint32_t>(record->GetValue(0)) & kUnitClass) != kUnitClass)
        return 0;
    // The class sits in bits 3 to 5: a value of 0x1A gives 3. The layout check pads unit templates
    // to at least 56 values, so value 43 exists after a load.
    return (record->GetValue(kMovementClassValue) >> 3) & 7;
}
} // namespace

// Classes 0, 1, 6 and 7 end up as kind 1, and so do null and non-unit records, whose class is
// taken as 0.
int UnitKindOfRecord(const CTemplateRecord* record)
{
    const int movement = MovementClassOf(record);
    if (movement == 2)
        return 2;
    if (movement >= 3 && movement <= 5)
        return 3;
    return 1;
}

int CParameterDatabase::GetTemplateMovementClass(int32_t templateRef) const
{
    return MovementClassOf(GetRecord(templateRef));
}

int CParameterDatabase::UnitKindOfTemplate(int32_t templateRef) const
{
    return UnitKindOfRecord(GetRecord(templateRef));
}
