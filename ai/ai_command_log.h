#pragma once
// The command log of the computer players: one record for every command a computer player hands
// out (to its own units and buildings, to its factories, to its owning player), in the order it
// gave them. It is for comparing games: two runs of one game must give the same log. Nothing is
// recorded unless a log has been set (SetAICommandLog); then a record costs one append.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CCommand;
class CGameObject;

struct SAICommandRecord {
    uint32_t tick = 0;     // the game's tick count when the command was given
    int32_t player = -1;   // the giving world player's index
    uint16_t command = 0;  // the command number
    int32_t receiver = -1; // the object id of the unit or building that takes it; -1: the player
    uint8_t bytes[6] = {}; // the command's parameter bytes
    int32_t parameter = 0; // the command's parameter word (a design, a building type)
    int32_t target = -1;   // the object id of the command's target; -1: none

    bool operator==(const SAICommandRecord&) const = default;
};

// "tick 120 player 1 command 28 receiver 57 bytes 41,38,0,0,0,0 parameter 7 target -1"
std::string FormatAICommandRecord(const SAICommandRecord& record);

class CAICommandLog {
public:
    void Record(const SAICommandRecord& record) { m_records.push_back(record); }
    const std::vector<SAICommandRecord>& Records() const { return m_records; }
    size_t Size() const { return m_records.size(); }
    void Clear() { m_records.clear(); }

private:
    std::vector<SAICommandRecord> m_records;
};

// The log that records the computer players' commands of the current game session from now on;
// null (the default) records nothing. The caller keeps the log and sets null again before it goes.
void SetAICommandLog(CAICommandLog* log);
CAICommandLog* AICommandLog();

// Records a command a computer player gives, when a log is set: `player` is the giving world
// player's index, `receiver` the object that takes the command (null when the player does).
void LogAICommand(int player, const CCommand& command, const CGameObject* receiver);
// The same for a command the computer player runs on one of its own objects: the giver is the
// object's owner.
void LogAICommandTo(const CCommand& command, CGameObject* receiver);
