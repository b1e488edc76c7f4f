/*
 * Reaches the current session's game record and answers questions from it. The record is looked up
 * through the session on each call, while the autosave settings are one object for the whole
 * program, which ResetGameRecord leaves alone.
 */
#include "world/game/game_record.h"

#include "world/game/game_session.h"

#include "world/missions/loading_progress.h"
#include "world/missions/results_data.h"

#include <limits>

namespace {
SAutoSaveSettings g_autoSave;
} // namespace

SGameRecord& GameRecord() { return CurrentGameSession().Record(); }

SAutoSaveSettings& AutoSaveSettings() { return g_autoSave; }

uint32_t AutoSavePeriodTicks(int32_t minutes, uint32_t gameRate)
{
    if (minutes <= 0 || gameRate == 0)
        return 0;
    // 5 minutes at a rate of 20 give 5 * 20 * 60 = 6000 ticks. The cast comes first because a
    // 32-bit product could wrap before the comparison below.
    const uint64_t period = static_cast<uint64_t>(minutes) * gameRate * 60u;
    return period > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                         : static_cast<uint32_t>(period);
}

void ResetGameRecord()
{
    // Players, world bounds, tick count and campaign tag keep their values.
    SGameRecord& record = GameRecord();
    record.state = eGameStarting;
    ResultsData().ResetValues();
    ResultsData().bitmapName.Empty();
    record.fullRefresh = 0;
    LoadingState().fixedText = 0;
    LoadingState().pictureMode = 0;
}

int IsFileVersionAtLeast(int major, int minor)
{
    // A file value of 0x02010000 is version 1.2: it passes for 1.1 and fails for 1.3.
    const int fileMajor = static_cast<int>((GameRecord().fileValue >> 16) & 0xFF);
    const int fileMinor = static_cast<int>(GameRecord().fileValue >> 24);
    return fileMajor > major || (fileMajor == major && fileMinor >= minor) ? 1 : 0;
}

void MarkWorldDirty() { GameRecord().fullRefresh = 1; }

bool IsCampaignTag14() { return GameRecord().campaignTag == 14; }

bool IsCampaignTag18() { return GameRecord().campaignTag == 18; }

CPlayer* GetPlayerSlot(int index) { return index >= 0 && index < kPlayerSlots ? GameRecord().players[index] : nullptr; }
