/*
 * Limits how often spoken reports repeat and supplies their sound, duration and text. SetRace
 * copies the rows of the race's delay records; the CanPlay methods pick a row and its clock by
 * kind and leave the time test to Allow, which stamps the clock on success. The sound getters read
 * the same rows without touching the clocks, so a caller asks for permission first and reads the
 * sound afterwards. Save and Load walk ticks and texts in one fixed order and leave the rows out.
 */
#include "players/world/talk_description_pack.h"

#include "core/io/streams/stream.h"
#include "core/io/streams/stream_values.h"
#include "core/text/string_stream.h"
#include "core/text/translation.h"
#include "objects/game_object.h"
#include "objects/system/object_services.h"
#include "players/race_table.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"

#include <algorithm>

// The position in this list is the talk index used for rows, ticks and texts, and by the constants
// in namespace Talk. Saves store ticks and texts by position, so a reordering would attach them to
// other reports.
const char* const CTalkDescriptionPack::kDescriptionKeys[kTalks] = {
    "translateTalkDescriptionBuildingUnderAttack",
    "translateTalkDescriptionLowMaterials",
    "translateTalkDescriptionLowPower",
    "translateTalkDescriptionResearchComplete",
    "translateTalkDescriptionBuildingComplete",
    "translateTalkDescriptionUnitReady",
    "translateTalkDescriptionTransporterArrived",
    "translateTalkDescriptionBuildingDestroyed",
    "translateTalkDescriptionUnitLost",
    "translateTalkDescriptionArtefactLocated",
    "translateTalkDescriptionArtefactRecovered",
    "translateTalkDescriptionNewResourceFieldLocated",
    "translateTalkDescriptionResourceFieldExploited",
    "translateTalkDescriptionSpyFlightReady",
    "translateTalkDescriptionAirStrikeReady",
    "translateTalkDescriptionBombersReady",
    "translateTalkDescriptionRocketLauncherReady",
    "translateTalkDescriptionSabotageReady",
    "translateTalkDescriptionSpyFlightDetected",
    "translateTalkDescriptionAirStrikeDetected",
    "translateTalkDescriptionBombersDetected",
    "translateTalkDescriptionRocketLaunchDetected",
    "translateTalkDescriptionSabotageDetected",
};

namespace {

// Ticks per second; a rate of 0 (never set by the pacing, but a setting could hold it) counts as
// 1 so that the pause test never divides by zero.
int64_t TicksPerSecond() { return std::max<int64_t>(1, GameServices().pacing->GameRate()); }

// Copies the rows of a delay record; rows the record does not hold, and every row without a
// record, stay {0, -1, 0}.
void CopyRows(int32_t templateRef, STalkRow* rows, int count)
{
    // All rows are reset first, so that a race with a shorter record or none keeps nothing from
    // the race bound before.
    for (int i = 0; i < count; ++i)
        rows[i] = STalkRow{};
    const CTemplateRecord* record = templateRef != -1 ? ObjectServices::GetRecord(templateRef) : nullptr;
    if (record == nullptr)
        return;
    // Three values make a row, and only complete rows are taken: a record of 7 values fills rows 0
    // and 1 and leaves the seventh value unused.
    for (int i = 0; i < count && 3 * i + 2 < record->GetValueCount(); ++i)
        rows[i] = STalkRow{record->GetValue(3 * i), record->GetValue(3 * i + 1), record->GetValue(3 * i + 2)};
}

// All bits of the mask must be set, not just some of them. A null object counts as no building and
// so falls to the unit tables.
bool IsBuilding(const CGameObject* object)
{
    return object != nullptr &&
           (object->GetClassId() & CTalkDescriptionPack::kBuildingClass) == CTalkDescriptionPack::kBuildingClass;
}

} // namespace

CTalkDescriptionPack::CTalkDescriptionPack()
{
    std::fill(std::begin(unitTicks), std::end(unitTicks), kNeverPlayed);
    std::fill(std::begin(buildingTicks), std::end(buildingTicks), kNeverPlayed);
    std::fill(std::begin(playerTicks), std::end(playerTicks), kNeverPlayed);
    for (int i = 0; i < kTalks; ++i)
        if (HasTranslation(kDescriptionKeys[i]))
            descriptions[i] = Translate(kDescriptionKeys[i]);
}

void CTalkDescriptionPack::SetRace(int32_t raceIndex)
{
    race = raceIndex;
    CopyRows(RaceTable().GetLink(raceIndex, ERaceLink::UnitTalkDelays), unitRows, kUnitTalks);
    CopyRows(RaceTable().GetLink(raceIndex, ERaceLink::BuildingTalkDelays), buildingRows, kUnitTalks);
    CopyRows(RaceTable().GetLink(raceIndex, ERaceLink::PlayerTalkDelays), playerRows, kTalks);
}

// The division drops the fraction: at 20 ticks per second with a pause of 5, a talk played at tick
// 100 is refused at 199 (99 / 20 = 4) and allowed at 200. A refusal leaves lastTick alone, so
// repeated asking does not lengthen the pause.
int CTalkDescriptionPack::Allow(int32_t& lastTick, const STalkRow& row)
{
    const int64_t now = GameRecord().tickCount;
    if ((now - lastTick) / TicksPerSecond() < row.pause)
        return 0;
    lastTick = static_cast<int32_t>(now);
    return 1;
}

int CTalkDescriptionPack::CanPlayTalk(int kind)
{
    if (kind < 0 || kind >= kTalks)
        return 0;
    return Allow(playerTicks[kind], playerRows[kind]);
}

int CTalkDescriptionPack::CanPlayUnitTalk(const CGameObject* object, int kind)
{
    if (kind < 0 || kind >= kUnitTalks)
        return 0;
    // The clocks belong to the pack, not to the object: two units asking for the same kind share
    // one pause, while a building has its own.
    return IsBuilding(object) ? Allow(buildingTicks[kind], buildingRows[kind]) : Allow(unitTicks[kind], unitRows[kind]);
}

// Both outputs are written even when the result is 0. A positive duration becomes ticks, 3 seconds
// at a rate of 20 giving 60; zero and negative values pass unchanged.
int CTalkDescriptionPack::ReadRow(const STalkRow& row, int32_t* sound, int32_t* duration)
{
    *sound = row.sound;
    *duration = row.duration > 0 ? static_cast<int32_t>(row.duration * TicksPerSecond()) : row.duration;
    return row.sound >= 0 ? 1 : 0;
}

int CTalkDescriptionPack::GetTalkSound(int kind, int32_t* sound, int32_t* duration) const
{
    // A kind outside the table reads as a default row: sound -1, duration 0, result 0.
    if (kind < 0 || kind >= kTalks)
        return ReadRow(STalkRow{}, sound, duration);
    return ReadRow(playerRows[kind], sound, duration);
}

int CTalkDescriptionPack::GetUnitTalkSound(const CGameObject* object, int kind, int32_t* sound, int32_t* duration) const
{
    if (kind < 0 || kind >= kUnitTalks)
        return ReadRow(STalkRow{}, sound, duration);
    return ReadRow(IsBuilding(object) ? buildingRows[kind] : unitRows[kind], sound, duration);
}

const CRefWString& CTalkDescriptionPack::GetDescription(int kind) const
{
    // The method returns a reference, so the empty text must outlive the call.
    static const CRefWString s_empty;
    return kind >= 0 && kind < kTalks ? descriptions[kind] : s_empty;
}

int CTalkDescriptionPack::Save(CStream& stream) const
{
    // Load reads in exactly this order. The cast keeps the bits of negative ticks: kNeverPlayed is
    // written as 4294957296.
    for (int32_t tick : unitTicks)
        WriteValue(stream, static_cast<uint32_t>(tick));
    for (int32_t tick : buildingTicks)
        WriteValue(stream, static_cast<uint32_t>(tick));
    for (int32_t tick : playerTicks)
        WriteValue(stream, static_cast<uint32_t>(tick));
    for (const CRefWString& text : descriptions)
        WriteWString(stream, text);
    return stream.IsGood() ? 1 : 0;
}

int CTalkDescriptionPack::Load(CStream& stream)
{
    for (int32_t& tick : unitTicks)
        ReadValue(stream, tick);
    for (int32_t& tick : buildingTicks)
        ReadValue(stream, tick);
    for (int32_t& tick : playerTicks)
        ReadValue(stream, tick);
    // The saved texts replace those the constructor translated.
    for (CRefWString& text : descriptions)
        ReadWString(stream, text);
    return stream.IsGood() ? 1 : 0;
}
