// The controller's part of a session: the pause notice on the info line, and the player
// information that every human player announces at the start of a network game (what the
// information is and how it travels is session/player_information.h).

#include "interface/controller/game_interface.h"

#include "interface/interface_host.h"
#include "interface/session/net_messages.h"
#include "interface/session/order_session.h"
#include "interface/session/pause_notice.h"
#include "interface/session/player_information.h"
#include "objects/designs/unit_scripts.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"

#include <cstring>

namespace {

constexpr int32_t kHumanPlayer = 1;

} // namespace

void CGameInterface::ShowPauseState(int paused)
{
    // An empty text takes the notice off the info line when the game runs.
    InterfaceHost().SetStatusText(paused != 0 ? PauseNoticeText().GetText() : u"");
}

void CGameInterface::RefreshPauseState()
{
    ResetBarValues();
    InterfaceHost().RedrawClockAndWind();
    ShowPauseState(GameServices().pacing->IsGamePaused() ? 1 : 0);
}

// Starts every slot afresh and marks those of human players as present. The overall flag goes back
// to 0 until UpdateAllPlayerInfo works it out again.
void CGameInterface::ResetPlayerInformation()
{
    for (int i = 0; i < kSessionPlayers; ++i) {
        SPlayerInfoSlot& slot = m_net.playerInfo[i];
        slot = SPlayerInfoSlot{};
        const CPlayer* player = GetPlayerSlot(i);
        slot.present = player != nullptr && player->playerType == kHumanPlayer ? 1 : 0;
    }
    m_net.allPlayerInfo = 0;
}

// Fills the player's own slot in place and builds the message from it. A result of 0 can mean no
// world player, an index out of range or an empty message; otherwise the result is that of the
// queue.
int CGameInterface::SendPlayerInformation()
{
    if (m_player.worldPlayer == nullptr)
        return 0;
    const int index = m_player.worldPlayer->playerIndex;
    if (index < 0 || index >= kSessionPlayers)
        return 0;
    SPlayerInfoSlot& slot = m_net.playerInfo[index];
    CRefString path;
    // The slot may hold keys from an earlier announcement, so both are cleared before the search;
    // a file that is no longer found then leaves no old key behind.
    std::memset(slot.bannerKey, 0, 16);
    std::memset(slot.statBannerKey, 0, 16);
    if (FindBannerFile(&path) != 0)
        FileKeyOf(path, slot.bannerKey);
    if (FindStatBannerFile(&path) != 0)
        FileKeyOf(path, slot.statBannerKey);
    ListUnitScriptKeys(&slot.scriptKeys);
    const uint32_t size = WritePlayerInfoMessage(m_net.message, index, OrderSession().UseNetVoice(), slot);
    if (size == 0)
        return 0;
    return OrderSession().QueuePlayerCommand(m_net.message.bytes.data(), size);
}

void CGameInterface::ReceivePlayerInformation(const uint8_t* m, uint32_t size, int sender)
{
    // Rejects the message before any field is read or stored, since the fixed offsets below all
    // rely on a full header.
    if (sender < 0 || sender >= kSessionPlayers || size < NetMessage::kPlayerInfoHeader)
        return;
    // The count is widened to 64 bits so that the product cannot wrap: 0x10000000 keys need
    // 0x100000000 bytes, which would be 0 in 32 bits.
    const uint64_t n = GetU32(m + 48);
    if (NetMessage::kPlayerInfoHeader + 16 * n > size)
        return;
    OrderSession().SetPlayerVoiceState(sender, static_cast<int>(GetU32(m + 12)));
    SPlayerInfoSlot& slot = m_net.playerInfo[sender];
    slot.received = 1;
    // Each key takes 16 bytes: the banner at 16, the stat banner at 32, then the key count at 48,
    // with the script keys following the header.
    std::memcpy(slot.bannerKey, m + 16, 16);
    std::memcpy(slot.statBannerKey, m + 32, 16);
    slot.scriptKeys.resize(static_cast<size_t>(n));
    for (size_t i = 0; i < n; ++i)
        std::memcpy(slot.scriptKeys[i].bytes, m + NetMessage::kPlayerInfoHeader + 16 * i, 16);
    CPlayer* player = GetPlayerSlot(sender);
    CRefString path;
    // Only the key travels, so a banner is installed only when a local file matches it. If the
    // sender gave no stat banner key, the banner's key serves for both.
    if (player != nullptr && !IsZeroFileKey(slot.bannerKey) && LocalFileOfKey(slot.bannerKey, &path)) {
        InterfaceHost().InstallPlayerBanner(path.GetText(), player->GetSideColor());
        if (IsZeroFileKey(slot.statBannerKey))
            player->SetStatBannerKey(slot.bannerKey);
    }
    // A stat banner key without a matching local file leaves the player's present stat banner as
    // it is.
    if (player != nullptr && !IsZeroFileKey(slot.statBannerKey) && LocalFileOfKey(slot.statBannerKey, &path))
        player->SetStatBannerKey(slot.statBannerKey);
    // Runs last, once this sender's slot is marked received and filled.
    m_net.UpdateAllPlayerInfo();
}
