#pragma once
// The talk pack of a world player: when each spoken report was last played, the pauses, sounds
// and durations of the player's race, and the texts of the 23 player reports.
//
// A report of one kind may play again only when its pause (seconds) has passed since it last
// played; asking whether it may play stamps the time when the answer is yes. There are three
// tables of kinds: 6 unit talks, 6 building talks (the voices of the player's objects) and 23
// player talks (the reports of the world player, talk indexes below). Each kind has a row
// {pause in seconds, sound (or map-sign colour; negative for none), duration (or blink time) in
// seconds}, read by SetRace from the three delay records that the race record names (links 9,
// 10 and 11 of players/race_table.h). The rows are copied, so a reload of the parameter files
// never leaves the pack pointing into freed records; without a race record every row is
// {0, -1, 0}: no pause, no sound.
//
// The saved form holds the 35 last-played ticks and the 23 texts; the rows are bound again by
// SetRace after a load (CPlayer::RebindTalkPacks).

#include <cstdint>

#include "core/text/ref_string.h"

class CGameObject;
class CStream;

// Player talks the world player treats apart (indexes of kDescriptionKeys).
namespace Talk {
constexpr int UnitReady = 5;
constexpr int NewResourceFieldLocated = 11;
} // namespace Talk

struct STalkRow {
    int32_t pause = 0;  // seconds
    int32_t sound = -1; // sample or sign colour; negative: none
    int32_t duration = 0;
};

class CTalkDescriptionPack {
public:
    static constexpr int kUnitTalks = 6;
    static constexpr int kTalks = 23;
    // A talk never played counts as played long ago, so that it may play at once.
    static constexpr int32_t kNeverPlayed = -10000;
    // The building tables serve objects whose class id holds all these bits.
    static constexpr uint32_t kBuildingClass = 0x10101;
    // The translation keys of the player talks, by index.
    static const char* const kDescriptionKeys[kTalks];

    // Every tick kNeverPlayed; each text the translation of its key, or empty when the
    // translation table lacks the key.
    CTalkDescriptionPack();

    // Binds the race's three delay tables (copies of their rows).
    void SetRace(int32_t raceIndex);

    // Whether a player talk (0..22) may play now: 1, and the time stamped, when at least the
    // kind's pause has passed ((now - last) / GameRate >= pause, integer division); else 0. An
    // index outside the table is never allowed.
    int CanPlayTalk(int kind);
    // The same for a unit talk (0..5) of the object: the building table for a building, else the
    // unit table.
    int CanPlayUnitTalk(const CGameObject* object, int kind);
    // The row's sound and duration (seconds x GameRate when positive, else as stored); 1 when
    // the sound is 0 or more. GetTalkSign reads the same row as a map-sign colour and blink time.
    int GetTalkSound(int kind, int32_t* sound, int32_t* duration) const;
    int GetUnitTalkSound(const CGameObject* object, int kind, int32_t* sound, int32_t* duration) const;
    int GetTalkSign(int kind, int32_t* colour, int32_t* blinkTicks) const
    {
        return GetTalkSound(kind, colour, blinkTicks);
    }
    int GetUnitTalkSign(const CGameObject* object, int kind, int32_t* colour, int32_t* blinkTicks) const
    {
        return GetUnitTalkSound(object, kind, colour, blinkTicks);
    }
    // The text of a player talk; empty for an index outside the table.
    const CRefWString& GetDescription(int kind) const;

    // Saved form: the 6 unit, 6 building and 23 player ticks as 35 uint32, then the 23 texts as
    // wide texts (uint32 count, UTF-16 characters). 1 when the stream is still good.
    int Save(CStream& stream) const;
    int Load(CStream& stream);

    int32_t race = -1;
    int32_t unitTicks[kUnitTalks];
    int32_t buildingTicks[kUnitTalks];
    int32_t playerTicks[kTalks];
    STalkRow unitRows[kUnitTalks];
    STalkRow buildingRows[kUnitTalks];
    STalkRow playerRows[kTalks];
    CRefWString descriptions[kTalks];

private:
    static int Allow(int32_t& lastTick, const STalkRow& row);
    static int ReadRow(const STalkRow& row, int32_t* sound, int32_t* duration);
};
