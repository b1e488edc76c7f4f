/*
 * Turns the parameter database into a lookup by race index and makes display texts from the
 * result. BuildRaceTable has to run after the database is loaded; until then no race has a record.
 * The key, link, flag and name functions all reach their data through GetRecord, which does the
 * bounds check, and the texts are translations of a fixed prefix joined to the race's key.
 */
#include "players/race_table.h"

#include <string>

#include "core/text/translate_callback.h"
#include "objects/parameters/parameter_database.h"
#include "objects/parameters/parameter_files.h"

namespace {

constexpr int32_t kRaceCategory = 10;
constexpr int kRaceKeyValue = 0;
constexpr int kFirstLinkReference = 13; // link n: name at 12 + 2 n, reference at 13 + 2 n

// out = the translation of prefix + the race's key; empty without a record.
CRefWString& TranslateRaceText(CRefWString& out, const char* prefix, int32_t race)
{
    const char* key = RaceTable().GetKey(race);
    if (key == nullptr) {
        // Callers may pass a string that still holds an earlier text, so it is cleared.
        out.Empty();
        return out;
    }
    const std::string text = std::string(prefix) + key;
    TranslateKey(out, text.c_str());
    return out;
}

} // namespace

void CRaceTable::Build(const CParameterDatabase& database)
{
    Clear();
    for (const SParameterTable& table : database.GetTables()) {
        if (table.category != kRaceCategory || table.records.empty() || table.race < 0)
            continue;
        ++m_racesSeen;
        const size_t race = size_t(table.race);
        // Skipped indices become empty entries: records for races 0 and 3 alone give a size of 4,
        // with 1 and 2 empty.
        if (race >= m_records.size())
            m_records.resize(race + 1);
        // With two tables for one race the later one wins, though m_racesSeen counts both.
        m_records[race] = table.records.front();
    }
}

void CRaceTable::Clear()
{
    m_records.clear();
    m_racesSeen = 0;
}

const SParameterRecord* CRaceTable::GetRecord(int32_t race) const
{
    if (race < 0 || race >= GetCount() || !m_records[size_t(race)])
        return nullptr;
    // Points into the table, so it is valid only until the next Build or Clear.
    return &*m_records[size_t(race)];
}

const char* CRaceTable::GetKey(int32_t race) const
{
    const SParameterRecord* record = GetRecord(race);
    if (record == nullptr)
        return nullptr;
    const char* key = record->GetText(kRaceKeyValue);
    return key != nullptr ? key : "";
}

int32_t CRaceTable::GetLink(int32_t race, ERaceLink link) const
{
    const SParameterRecord* record = GetRecord(race);
    // PlatoonTemplates (13) gives 13 + 26 = 39, so the record needs at least 40 values.
    const int index = kFirstLinkReference + 2 * int(link);
    if (record == nullptr || index >= record->GetValueCount() || record->values[size_t(index)].IsText())
        return -1;
    return record->GetValue(index);
}

CRaceTable& RaceTable()
{
    static CRaceTable table;
    return table;
}

void BuildRaceTable() { RaceTable().Build(ParameterDatabase()); }

const SParameterRecord* GetRaceRecord(int32_t race) { return RaceTable().GetRecord(race); }

int32_t GetRaceMenuFlags(int32_t race)
{
    // The value after the computer players' switches (41 and 42).
    constexpr int kMenuFlags = 43;
    const SParameterRecord* record = GetRaceRecord(race);
    return record != nullptr && record->GetValueCount() > kMenuFlags ? record->GetValue(kMenuFlags) : 0;
}

CRefWString& GetRaceName(CRefWString& out, int32_t race) { return TranslateRaceText(out, "translateRace", race); }

CRefWString& GetRaceFullName(CRefWString& out, int32_t race)
{
    return TranslateRaceText(out, "translateRaceFull", race);
}

void GetPlayerNameText(CRefWString& inout, int32_t race)
{
    if (!inout.IsEmpty() || RaceTable().GetRecord(race) == nullptr)
        return;
    TranslateRaceText(inout, "translatePlayerName", race);
}
