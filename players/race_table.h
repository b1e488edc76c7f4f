#pragma once
// The race table: from race index to the race's record of the parameter database (the first
// record of the table of category 10 whose race is that index), rebuilt after every load of the
// parameter files, and the texts made from a race's key: its short and full names and the
// default name of a player of that race.
//
// The table keeps copies of the records, so that it never points into a database that was
// cleared or loaded again; an index without a race record has an empty entry.
//
// Name links of a race record (links 1 to 13 of its fourteen, each a name and a reference) name
// the race's music pack, the production limit tables and the transporter templates of the race,
// the delay tables of its unit, building and player talks, the sound set of its player talks and
// its platoon templates.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/text/ref_string.h"
#include "objects/parameters/parameter_record.h"

class CParameterDatabase;

// The template references a race record links to; value 13 + 2 n holds link n's reference.
enum class ERaceLink : int {
    MusicPack = 1, // a CMusicPackData record: the tracks of the race's game music
    BuildingsFactoryLimits = 2,
    UnitsFactoryLimits = 3,
    UnitsReadyLimits = 4,
    BuildingTransporter = 5,
    GateTransporter = 6,
    AlternativeGateTransporter = 7,
    GroupTransporter = 8,
    UnitTalkDelays = 9,
    BuildingTalkDelays = 10,
    PlayerTalkDelays = 11,
    TalkSoundSet = 12,
    PlatoonTemplates = 13, // the first record of the race's table of platoon templates
};

class CRaceTable {
public:
    // Empties the table and stores the first record of every race table (category 10) of the
    // database at its race index, growing the table as needed. Tables with a negative race
    // index are not races and are left out.
    void Build(const CParameterDatabase& database);
    void Clear();

    // The race record, or null for an index outside the table or without a record.
    const SParameterRecord* GetRecord(int32_t race) const;
    // The highest race index with a record + 1.
    int32_t GetCount() const { return int32_t(m_records.size()); }
    // The race tables the last build saw (several tables of one race each count).
    int32_t GetRacesSeen() const { return m_racesSeen; }
    // The race key (the record's first value); null without a record.
    const char* GetKey(int32_t race) const;
    // The template reference of a link of the race record; -1 without a record or link.
    int32_t GetLink(int32_t race, ERaceLink link) const;

private:
    std::vector<std::optional<SParameterRecord>> m_records;
    int32_t m_racesSeen = 0;
};

// The program's table.
CRaceTable& RaceTable();
// Rebuilds the program's table from the program's parameter database.
void BuildRaceTable();
const SParameterRecord* GetRaceRecord(int32_t race);

// The menu flags of a race (value 43 of its record): bit 0 the race may be chosen on the game
// settings screen, bit 1 its campaign keeps saved games of its own (a tab of the load screen).
// 0 for a race without a record or without the value.
namespace RaceMenuFlag {
constexpr int32_t Playable = 0x01;
constexpr int32_t HasSaves = 0x02;
} // namespace RaceMenuFlag
int32_t GetRaceMenuFlags(int32_t race);

// out = the translation of "translateRace" + race key; empty for a race without a record.
CRefWString& GetRaceName(CRefWString& out, int32_t race);
// out = the translation of "translateRaceFull" + race key; empty for a race without a record.
CRefWString& GetRaceFullName(CRefWString& out, int32_t race);
// An empty name becomes the translation of "translatePlayerName" + race key; a name already set,
// or a race without a record, leaves it unchanged.
void GetPlayerNameText(CRefWString& inout, int32_t race);
