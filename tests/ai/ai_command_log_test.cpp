// The computer players' command log: it records only while a log is set, and a record holds the
// tick, the giver, the command's number, bytes and parameter, and the receiver and target ids.
#include "ai/ai_command_log.h"
#include "objects/commands/command.h"
#include "world/game/game_record.h"

#include <gtest/gtest.h>

namespace {

TEST(AICommandLog, RecordsOnlyWhileSetAndKeepsTheCommandsFields)
{
    CCommand* command = new CCommand(303);
    command->m_bytes[0] = 41;
    command->m_bytes[1] = 38;
    command->m_bytes[5] = 7;
    command->m_parameter = 0x1234;
    GameRecord().tickCount = 120;

    LogAICommand(1, *command, nullptr); // no log set: nothing happens
    CAICommandLog log;
    SetAICommandLog(&log);
    LogAICommand(1, *command, nullptr);
    GameRecord().tickCount = 121;
    LogAICommandTo(*command, nullptr);
    SetAICommandLog(nullptr);
    LogAICommand(1, *command, nullptr);
    command->Release();

    ASSERT_EQ(log.Size(), 2u);
    EXPECT_EQ(FormatAICommandRecord(log.Records()[0]),
              "tick 120 player 1 command 303 receiver -1 bytes 41,38,0,0,0,7 parameter 4660 target -1");
    EXPECT_EQ(log.Records()[1].tick, 121u);
    EXPECT_EQ(log.Records()[1].player, -1) << "no receiver, no giver to take from it";
    EXPECT_FALSE(log.Records()[0] == log.Records()[1]);
    log.Clear();
    EXPECT_EQ(log.Size(), 0u);
}

} // namespace
