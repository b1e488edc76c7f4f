/*
 * Ends the game for one world player as winner or loser and tells the script host what to show.
 * The state is two feature words, reached through GameFeatureWords: Defeat clears the in-game bit,
 * and a later Victory looks for human players without that bit before it claims a win in the
 * lobby. The result-pending bit is used up by the first result of a local player, so later ones
 * are sent as no result.
 */
#include "players/builtins/player_game_end.h"
#include "players/builtins/player_script_host.h"

#include "core/text/ref_string.h"
#include "core/text/translate_format.h"
#include "core/text/translation.h"
#include "players/mission/mission_script.h"
#include "players/mission/world_mission.h"
#include "players/player.h"
#include "players/tech/computer_player_view.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/world.h"

namespace {

// Bit 0 of feature word 0.
constexpr uint32_t kInGame = 1u;
// The top bit of feature word 1; the other bits of that word are left untouched when it is
// cleared.
constexpr uint32_t kResultPending = 0x80000000u;

enum ELobbyStatus { kLobbyDefeat = 0, kLobbyVictory = 1, kLobbyNoResult = 2 };

void SetMissionEndValue(CWorldPlayer& worldPlayer, int32_t value)
{
    // Does nothing when the world is gone or its script is not a world mission. Victory stores 1
    // and Defeat 0.
    CWorld* world = worldPlayer.GetWorld();
    auto* mission = world != nullptr ? dynamic_cast<CWorldMission*>(world->missionScript.get()) : nullptr;
    if (mission != nullptr)
        mission->Mission().SetEndValue(value);
}

// Whether a human player with a world player in this world has already left the game.
bool HumanOpponentDefeated(const CWorldPlayer& worldPlayer)
{
    const int worldIndex = worldPlayer.GetWorldIndex();
    for (int index = 0; index < kPlayerSlots; ++index) {
        CPlayer* player = GetPlayerSlot(index);
        CWorldPlayer* other = player != nullptr ? player->GetWorldPlayer(worldIndex) : nullptr;
        // Skips slots without a world player in this world, and computer players, whose defeat
        // does not count for the lobby.
        if (other == nullptr || player->playerType == CPlayer::kComputerPlayerType)
            continue;
        if ((GameFeatureWords(*other)[0] & kInGame) == 0)
            return true;
    }
    return false;
}

} // namespace

uint32_t* GameFeatureWords(CWorldPlayer& worldPlayer)
{
    CComputerPlayerView* computer = RealComputerPlayerOf(&worldPlayer);
    uint32_t* words = computer != nullptr ? computer->GameFeatureWords() : nullptr;
    return words != nullptr ? words : worldPlayer.standInFeatureWords;
}

bool IsInGame(CWorldPlayer& worldPlayer) { return (GameFeatureWords(worldPlayer)[0] & kInGame) != 0; }

void Victory(CWorldPlayer& worldPlayer)
{
    CPlayer* owner = worldPlayer.GetOwner();
    // Only the machine of the winner reacts; elsewhere the call has no effect.
    if (owner == nullptr || owner->isLocal == 0)
        return;
    SetMissionEndValue(worldPlayer, 1);
    const char16_t* text = Translate("translateVictoryMessage");
    uint32_t* words = GameFeatureWords(worldPlayer);
    IPlayerScriptHost& host = PlayerScriptHost();
    if ((words[1] & kResultPending) != 0) {
        // Cleared before reporting, so a second Victory takes the other branch: 0x80000005 becomes
        // 0x00000005.
        words[1] &= ~kResultPending;
        host.SetLobbyPlayStatus(HumanOpponentDefeated(worldPlayer) ? kLobbyVictory : kLobbyNoResult);
    } else {
        host.SetLobbyPlayStatus(kLobbyNoResult);
    }
    host.ShowEndOfGameMessage(text);
}

void Defeat(CWorldPlayer& worldPlayer)
{
    CPlayer* owner = worldPlayer.GetOwner();
    if (owner != nullptr) {
        for (int index = 0; index < kPlayerSlots; ++index) {
            CPlayer* heir = GetPlayerSlot(index);
            // The heir is the first computer player in slot order other than the loser.
            if (heir == nullptr || heir->playerType != CPlayer::kComputerPlayerType ||
                heir->playerIndex == worldPlayer.playerIndex)
                continue;
            // With 300 and 200 the heir ends with 500 and the loser with 0. If no heir is found,
            // the loser keeps the money.
            heir->money += owner->money;
            owner->money = 0;
            break;
        }
    }
    worldPlayer.Defeat();
    uint32_t* words = GameFeatureWords(worldPlayer);
    // From here on IsInGame is false for this player, even when it has no owner and the function
    // ends early.
    words[0] &= ~kInGame;
    if (owner == nullptr)
        return;
    IPlayerScriptHost& host = PlayerScriptHost();
    if (owner->isLocal != 0) {
        SetMissionEndValue(worldPlayer, 0);
        const char16_t* text = Translate("translateDefeatMessage");
        if ((words[1] & kResultPending) != 0) {
            words[1] &= ~kResultPending;
            host.SetLobbyPlayStatus(kLobbyDefeat);
        } else {
            host.SetLobbyPlayStatus(kLobbyNoResult);
        }
        host.ShowEndOfGameMessage(text);
        return;
    }
    // The loser plays on another machine, so this one only names who was eliminated, unless its
    // own end message is already up.
    if (!host.IsEndOfGameMessageShown()) {
        CRefWString name;
        owner->SetNameFrom(name);
        CRefWString text;
        TranslateFormat(text, "translateEliminatedMessage", {name.GetText()});
        host.ShowMessageBox(text.GetText());
    }
}
