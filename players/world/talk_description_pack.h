#pragma once
// The talk messages of a player's race as a world player plays them: per talk message the game
// tick it was last played, so that a message keeps its pause. The race's talk tables (pauses,
// map-sign colours, texts) are bound by SetRace once the race table exists.

#include <cstdint>

class CStream;

class CTalkDescriptionPack {
public:
    static constexpr int kTalks = 23;
    // A message never played counts as played long ago.
    static constexpr int32_t kNeverPlayed = -10000;

    CTalkDescriptionPack();

    void SetRace(int32_t raceIndex) { race = raceIndex; }

    // Saved form: the count of talk messages (23), then each one's last-played tick. 1 when the
    // stream is still good; a count other than 23 marks the stream refused.
    int Save(CStream& stream) const;
    int Load(CStream& stream);

    int32_t race = -1;
    int32_t lastPlayed[kTalks];
};
