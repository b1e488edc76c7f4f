// The player commands the interface builds (numbers 336-352: diplomacy, gifts, designs, script
// change, purchases, research and production pauses, shields, transport direction), which the
// world player carries out, and the interface commands (163-166, 169, 170, 264) that every peer's
// interface executes itself when a session turn delivers them: the pause notice, the game speed,
// voice chat, a player leaving and a sign on the world map.

#include "interface/controller/game_interface.h"
#include "interface/controller/options/game_speed.h"

#include "core/text/translation.h"
#include "interface/controller/texts/colour_text.h"
#include "interface/interface_host.h"
#include "interface/session/order_session.h"
#include "objects/commands/command.h"
#include "players/race_table.h"
#include "players/world/computer_players.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_map.h"

#include <algorithm>
#include <cstring>

namespace {

// Rates the speed commands compare with before they announce anything: the default, the ceiling
// and the floor.
constexpr uint32_t kDefaultRate = 20;
constexpr uint32_t kMaxRate = 50;
constexpr uint32_t kMinRate = 5;
// Selection checks (15 ticks each) before another alliance request may open its dialog.
constexpr int kAllianceRequestChecks = 5;
constexpr int kSignSteps = 1200;

// Builds one command, issues it for the selection and drops the builder's reference.
void Issue(CGameInterface& gi, uint16_t number, void (*fill)(CCommand&, const void*), const void* context)
{
    CCommand* command = new CCommand(number);
    if (command == nullptr) // the command pool is exhausted
        return;
    // `fill` is a plain function pointer, so its lambdas capture nothing and get their values
    // through `context`. The context is read before the command is issued, which is why callers
    // may pass the address of a local array.
    if (fill != nullptr)
        fill(*command, context);
    gi.IssueCommand(command, nullptr, nullptr);
    command->Release();
}

// A command whose parameter bytes are b0..b3 and whose parameter is `value`.
void IssueBytes(CGameInterface& gi, uint16_t number, uint8_t b0, uint8_t b1, uint8_t b3, int32_t value)
{
    CCommand* command = new CCommand(number);
    if (command == nullptr)
        return;
    // Byte 2 is left as the constructor set it; a command that needs it has to be built through
    // Issue.
    command->m_bytes[0] = b0;
    command->m_bytes[1] = b1;
    command->m_bytes[3] = b3;
    command->m_parameter = value;
    gi.IssueCommand(command, nullptr, nullptr);
    command->Release();
}

// The local player's index as a parameter byte: the world player's when one is attached, else the
// controller's own.
uint8_t OwnIndex(const CGameInterface& gi)
{
    return static_cast<uint8_t>(gi.GetWorldPlayer() != nullptr ? gi.GetWorldPlayer()->playerIndex : gi.PlayerIndex());
}

// The player's name (its race's default name when it has none) wrapped in its side colour.
CRefWString ColouredPlayerName(const CPlayer& player)
{
    // The race's default name has to be filled in before the colouring, which wraps whatever text
    // it is given.
    CRefWString name;
    player.SetNameFrom(name);
    GetPlayerNameText(name, player.race);
    return ColorTextByPlayer(name, player.GetSideColor());
}

// A translated notice whose one argument is the player's coloured name.
void ShowPlayerNotice(const char* key, const CPlayer* player)
{
    // ExecuteNetOrder passes on a sender that is null when its index lies outside the session;
    // such a notice is dropped.
    if (player == nullptr)
        return;
    const CRefWString name = ColouredPlayerName(*player);
    CRefWString line;
    CRefString::FormatWide(line, Translate(key), name.GetText());
    InterfaceHost().ShowConsoleLine(line.GetText());
}

} // namespace

void CGameInterface::IssuePlayerHandOver(int playerIndex)
{
    // The range test comes before the index is narrowed to a byte. The index travels in byte 0 and
    // again as the parameter; ExecuteNetOrder reads byte 0.
    if (!IsSessionOrderMode() || playerIndex < 0 || playerIndex >= kSessionPlayers)
        return;
    IssueBytes(*this, CommandNumber::PlayerLeft, static_cast<uint8_t>(playerIndex), 0, 0, playerIndex);
}

void CGameInterface::SendVoiceState(int on)
{
    // Voice state is sent in network games only. The setting goes into byte 3, which
    // ExecuteNetOrder reads.
    if (GameRecord().state != eGameNetwork)
        return;
    IssueBytes(*this, CommandNumber::Voice, OwnIndex(*this), 0, on != 0 ? 1 : 0, 0);
}

void CGameInterface::OrderDeleteDesign(int32_t designNumber)
{
    IssueBytes(*this, CommandNumber::RemoveDesign, 0, 0, 0, designNumber);
}

void CGameInterface::OrderMoveDesign(int32_t designNumber, int32_t follow)
{
    // The design number takes the parameter, so `follow` is spread over bytes 0 to 3, lowest
    // first: 300 (0x012C) becomes 0x2C, 0x01, 0, 0. The cast to unsigned before the shift turns -1
    // into four bytes of 0xFF.
    const int32_t values[2] = {designNumber, follow};
    Issue(
        *this, CommandNumber::MoveDesignAfter,
        [](CCommand& c, const void* p) {
            const int32_t* v = static_cast<const int32_t*>(p);
            c.m_parameter = v[0];
            for (int i = 0; i < 4; ++i)
                c.m_bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(v[1]) >> (8 * i));
        },
        values);
}

// Byte 0 is the acting player, byte 1 the one it acts on. The neutral declaration and the alliance
// request use the same layout.
void CGameInterface::OrderDeclareEnemy(int player)
{
    IssueBytes(*this, CommandNumber::SetEnemy, OwnIndex(*this), static_cast<uint8_t>(player), 0, 0);
}
void CGameInterface::OrderDeclareNeutral(int player)
{
    IssueBytes(*this, CommandNumber::SetNeutral, OwnIndex(*this), static_cast<uint8_t>(player), 0, 0);
}
void CGameInterface::OrderRequestAlliance(int player)
{
    IssueBytes(*this, CommandNumber::ProposeAlliance, OwnIndex(*this), static_cast<uint8_t>(player), 0, 0);
}

void CGameInterface::OrderAnswerAllianceRequest(int player, int answer)
{
    // Here byte 0 is the player who asked and byte 1 the local player who answers, so request and
    // answer both name the proposer first. The answer itself is in byte 3.
    IssueBytes(*this, CommandNumber::AnswerAlliance, static_cast<uint8_t>(player), OwnIndex(*this),
               static_cast<uint8_t>(answer), 0);
    m_countdowns.dialogCountdown = kAllianceRequestChecks;
}

void CGameInterface::OrderGiveSelectedUnits(int player)
{
    // No unit is named: IssueBytes passes a null object, so the order goes out for what is
    // selected at the time of the call.
    IssueBytes(*this, CommandNumber::GiveUnits, static_cast<uint8_t>(player), 0, 0, 0);
}
void CGameInterface::OrderGiveMoney(int player, int32_t amount)
{
    // The amount uses the 32-bit parameter, since a byte would cut it off at 255.
    IssueBytes(*this, CommandNumber::GiveMoney, static_cast<uint8_t>(player), 0, 0, amount);
}

void CGameInterface::OrderChangeScript(const uint8_t key[16])
{
    // The 16 key bytes are split over four fields: 6 + 2 + 4 + 4. They are copied in memory order,
    // so whoever puts the key together again has to use the same offsets 0, 6, 8 and 12.
    Issue(
        *this, CommandNumber::ChangeScript,
        [](CCommand& c, const void* p) {
            const uint8_t* k = static_cast<const uint8_t*>(p);
            std::memcpy(c.m_bytes, k, 6);
            std::memcpy(c.m_keyBytes, k + 6, 2);
            std::memcpy(&c.m_parameter, k + 8, 4);
            std::memcpy(&c.m_templateA, k + 12, 4);
        },
        key);
    m_countdowns.commandListRebuild = 1;
}

void CGameInterface::OrderCancelPurchase(int32_t templateRef)
{
    // The order names the world by its slot number. 255 remains when there is no world player, no
    // world or no slot that holds it, and the order is issued all the same.
    uint8_t position = 255;
    const CWorld* world = m_player.worldPlayer != nullptr ? m_player.worldPlayer->GetWorld() : nullptr;
    for (int slot = 0; slot < kWorldSlots && world != nullptr; ++slot)
        if (GetWorldSlot(slot) == world) {
            position = static_cast<uint8_t>(slot);
            break;
        }
    const int32_t values[2] = {position, templateRef};
    Issue(
        *this, CommandNumber::CancelBuildingOrder,
        [](CCommand& c, const void* p) {
            const int32_t* v = static_cast<const int32_t*>(p);
            c.m_bytes[0] = static_cast<uint8_t>(v[0]);
            c.m_templateA = v[1];
        },
        values);
}

void CGameInterface::OrderSetResearchPaused(int flag)
{
    IssueBytes(*this, CommandNumber::PauseResearch, static_cast<uint8_t>(flag), 0, 0, 0);
    // The description countdown is cut short only while resumeCountdown is negative; from 0
    // upwards it keeps its own timing. OrderSetProductionPaused follows the same rule.
    if (m_countdowns.resumeCountdown < 0)
        m_countdowns.descriptionCountdown = 0;
}

void CGameInterface::OrderSetProductionPaused(int flag)
{
    IssueBytes(*this, CommandNumber::PauseProduction, static_cast<uint8_t>(flag), 0, 0, 0);
    if (m_countdowns.resumeCountdown < 0)
        m_countdowns.descriptionCountdown = 0;
}

void CGameInterface::OrderUpgradeAllShields() { Issue(*this, CommandNumber::UpgradeBuildingShields, nullptr, nullptr); }

void CGameInterface::OrderSetTransportDirection(int direction)
{
    IssueBytes(*this, CommandNumber::BuildingsTransportDir, static_cast<uint8_t>(direction), 0, 0, 0);
}

void CGameInterface::ExecuteNetOrder(CWorldPlayer* worldPlayer, CCommand* command, CObjectRefArray* units)
{
    // Interface commands are carried out in their own case and return; every other number reaches
    // the default case and is queued with its units on the world player.
    if (worldPlayer == nullptr || command == nullptr)
        return;
    // The sender is the session's: the world player the turn gave the order to.
    const int sender = worldPlayer->playerIndex;
    // An index outside the session gives null instead of a slot lookup. The cases below rely on
    // that null to tell that the sender is no session player.
    const CPlayer* senderPlayer = sender >= 0 && sender < kSessionPlayers ? GetPlayerSlot(sender) : nullptr;
    const uint8_t* b = command->m_bytes;
    IGamePacingService& pacing = *GameServices().pacing;
    switch (command->GetNumber()) {
    case CommandNumber::PauseNotice:
        // The dialog is refreshed for both pause and resume, but only a pause (byte 0 not 0) gets
        // a console line.
        InterfaceHost().RefreshDialogPausedInfo();
        if (b[0] != 0)
            ShowPlayerNotice("translateNetMessagePauseOn", senderPlayer);
        return;
    case CommandNumber::SpeedUp: {
        // The rate is read before the change, because the notice depends on whether there was room
        // to go up: at 49 a line appears, at 50 none does, though the increase is still called.
        const uint32_t rate = pacing.GameRate();
        IncreaseGameSpeedNet();
        if (rate < kMaxRate)
            ShowPlayerNotice("translateNetMessageSpeedUp", senderPlayer);
        return;
    }
    case CommandNumber::SpeedDown: {
        // Read before the change for the same reason: from 6 the slowdown is announced, from 5 it
        // is not.
        const uint32_t rate = pacing.GameRate();
        DecreaseGameSpeedNet();
        if (rate > kMinRate)
            ShowPlayerNotice("translateNetMessageSpeedDown", senderPlayer);
        return;
    }
    case CommandNumber::SpeedDefault: {
        // A reset at the default rate of 20 is silent.
        const uint32_t rate = pacing.GameRate();
        ResetGameSpeedNet();
        if (rate != kDefaultRate)
            ShowPlayerNotice("translateNetMessageSpeedDefault", senderPlayer);
        return;
    }
    case CommandNumber::Voice:
        // Only the sender's own voice setting: the player byte of the message is not trusted.
        if (senderPlayer != nullptr)
            OrderSession().SetPlayerVoiceState(sender, b[3]);
        return;
    case CommandNumber::PlayerLeft: {
        // The byte can hold up to 255, so it is checked before it indexes playerInfo further down.
        const int leaving = b[0];
        if (leaving >= kSessionPlayers)
            return;
        // Only the host (or the leaving player itself) may announce that a player left.
        IOrderSession& session = OrderSession();
        if (sender != session.HostPlayerIndex() && sender != leaving)
            return;
        if (const CPlayer* player = GetPlayerSlot(leaving)) {
            // The notice is tied to a slot the player still holds, and is shown before that slot
            // is removed. The player record and the map below are updated even when no slot is
            // found.
            if (const int slot = session.FindPlayerSlot(leaving); slot >= 0) {
                ShowPlayerNotice("translateNetworkPlayerXHasLeft", player);
                session.RemoveSlotPlayer(slot);
            }
        }
        m_net.playerInfo[leaving].present = 0;
        m_net.UpdateAllPlayerInfo();
        GameServices().players->RevealMapForPlayer(leaving, 0);
        return;
    }
    case CommandNumber::MapSign: {
        // The sign's owner is the session's sender, not the index the message names.
        const CPlayer* local = m_player.worldPlayer != nullptr ? m_player.worldPlayer->GetOwner() : nullptr;
        CWorld* world = m_player.worldPlayer != nullptr ? m_player.worldPlayer->GetWorld() : nullptr;
        // The null test on the sender has to come before the shift: it proves that `sender` is a
        // valid session index. The local player's own bit is joined to its allies, so with
        // playerBit 2 and allyMask 4 the signs of senders 1 and 2 are shown and that of sender 3
        // is not.
        if (senderPlayer == nullptr || local == nullptr || world == nullptr ||
            ((local->allyMask | local->playerBit) & (1u << sender)) == 0)
            return;
        WorldMap().AddSign(*world, b[0], b[1], b[2], 0, kSignSteps);
        return;
    }
    default:
        worldPlayer->QueueOrder(command, &units);
        return;
    }
}

void CGameInterface::ShowTalkText(const char16_t* text)
{
    if (ControllerFlags().showPlayerTalkDescription != 0 && text != nullptr && text[0] != 0)
        InterfaceHost().ShowConsoleLine(text);
}

void CGameInterface::AnnounceDiplomacyChange(int a, int b, int code)
{
    const CPlayer* actor = a >= 0 && a < kPlayerSlots ? GetPlayerSlot(a) : nullptr;
    const CPlayer* other = b >= 0 && b < kPlayerSlots ? GetPlayerSlot(b) : nullptr;
    if (actor == nullptr || other == nullptr)
        return;
    // The map shows the new relations whatever is announced.
    WorldMap().RefreshWorldMap();
    if (IsCampaignTag14() || IsCampaignTag18() || (actor->playerType == 2 && other->playerType == 2))
        return;
    // Without a world player -1 matches neither side, since `a` and `b` passed the range check
    // above, and nothing is announced.
    const int local = GetWorldPlayer() != nullptr ? GetWorldPlayer()->playerIndex : -1;
    const bool localActs = local == a;
    const bool localIsOther = local == b;
    if (!localActs && !localIsOther)
        return;
    // A computer player whose first option bit is clear keeps its diplomacy quiet.
    for (const CPlayer* player : {actor, other}) {
        // Both sides are tested, so one quiet computer player silences the whole exchange. A
        // player without an aiPlayer passes.
        const CWorldPlayer* there = player->GetWorldPlayer(0);
        if (there != nullptr && there->aiPlayer != nullptr && (GetAIOptionWord(*there) & 1) == 0)
            return;
    }
    // The line names the opposite party. Code 0 can be told to either side, codes 1 to 3 go to the
    // player acted upon, and code 4 goes to the acting player.
    switch (code) {
    case 0:
        // The acting player gets no line while the diplomacy dialog is open.
        if (localActs && m_panels.ShownDialog(DialogKind::Diplomacy) == nullptr)
            ShowPlayerNotice("translateDialogPlayerBecomeAlly", other);
        else if (localIsOther)
            ShowPlayerNotice("translateDialogPlayerBecomeAlly", actor);
        break;
    case 1:
        if (localIsOther)
            ShowPlayerNotice("translateDialogPlayerBecomeNeutral", actor);
        break;
    case 2:
        if (localIsOther)
            ShowPlayerNotice("translateDialogPlayerBecomeEnemy", actor);
        break;
    case 3:
        if (localIsOther)
            ShowPlayerNotice("translateDialogAllianceRequest", actor);
        break;
    case 4:
        if (localActs)
            ShowPlayerNotice("translateDialogAllianceRejected", other);
        break;
    default:
        break;
    }
}
