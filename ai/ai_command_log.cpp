/*
 * Turns commands into plain records and appends them to the log attached to the current game
 * session. LogAICommandTo finds the giver through the receiver's owner and passes on to
 * LogAICommand, which copies the command's fields. Setting a log needs a current session; asking
 * for one copes with there being none.
 */
#include "ai/ai_command_log.h"

#include "objects/commands/command.h"
#include "objects/map_object.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/game/game_session.h"

#include <cstdio>

namespace {

// An object that is not a map object gives -1, as does null, because dynamic_cast of null yields
// null.
int32_t IdOf(const CGameObject* object)
{
    const auto* mapObject = dynamic_cast<const CMapObject*>(object);
    return mapObject != nullptr ? mapObject->GetObjectId() : -1;
}

} // namespace

std::string FormatAICommandRecord(const SAICommandRecord& r)
{
    // The longest record takes 140 characters, so 160 leaves room for the terminator; a longer
    // format needs a larger buffer, or snprintf cuts the text.
    char text[160];
    std::snprintf(text, sizeof text,
                  "tick %u player %d command %u receiver %d bytes %u,%u,%u,%u,%u,%u parameter %d target %d", r.tick,
                  r.player, unsigned(r.command), r.receiver, r.bytes[0], r.bytes[1], r.bytes[2], r.bytes[3], r.bytes[4],
                  r.bytes[5], r.parameter, r.target);
    return text;
}

void SetAICommandLog(CAICommandLog* log) { CurrentGameSession().AICommandLog() = log; }

CAICommandLog* AICommandLog()
{
    CGameSession* session = FindCurrentGameSession();
    return session != nullptr ? session->AICommandLog() : nullptr;
}

void LogAICommand(int player, const CCommand& command, const CGameObject* receiver)
{
    CAICommandLog* log = AICommandLog();
    if (log == nullptr)
        return;
    SAICommandRecord r;
    r.tick = GameRecord().tickCount;
    r.player = player;
    r.command = command.GetNumber();
    r.receiver = receiver != nullptr ? IdOf(receiver) : -1;
    for (size_t i = 0; i < sizeof r.bytes; ++i)
        r.bytes[i] = command.m_bytes[i];
    r.parameter = command.m_parameter;
    r.target = command.GetTarget() != nullptr ? IdOf(command.GetTarget()) : -1;
    log->Record(r);
}

void LogAICommandTo(const CCommand& command, CGameObject* receiver)
{
    // Tested before the owner is looked up, so that without a log this costs only the test.
    if (AICommandLog() == nullptr)
        return;
    const CWorldPlayer* owner = receiver != nullptr ? receiver->GetOwner() : nullptr;
    LogAICommand(owner != nullptr ? owner->playerIndex : -1, command, receiver);
}
