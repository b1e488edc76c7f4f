/*
 * Takes a snapshot of who can receive chat and steps an index through the addressees on it. The
 * stepping works on the roster alone and looks at no player record; only the label texts come from
 * the translations. Callers keep the index and the mask between calls, and a mask of 0 tells them
 * that nobody can receive.
 */
#include "interface/layout/chat_addressee.h"

#include "core/text/format.h"
#include "core/text/ref_string.h"
#include "core/text/translation.h"
#include "interface/interface_host.h"
#include "interface/session/order_session.h"
#include "players/builtins/player_game_end.h"
#include "players/player.h"
#include "world/game/game_record.h"
#include "world/world_list.h"

namespace {

constexpr int32_t kComputerPlayer = 2;

struct SChatKeys {
    const char* all;
    const char* allies;
    const char* neutral;
    const char* user;
};
constexpr SChatKeys kChatKeys{"translateChatToAll", "translateChatToAllies", "translateChatToNeutral",
                              "translateChatToUser"};
constexpr SChatKeys kVoiceKeys{"translateChatAndNetVoiceToAll", "translateChatAndNetVoiceToAllies",
                               "translateChatAndNetVoiceToNeutral", "translateChatAndNetVoiceToUser"};

bool InGame(CPlayer& player)
{
    for (CWorldPlayer* worldPlayer : player.worldPlayers)
        if (worldPlayer != nullptr && IsInGame(*worldPlayer))
            return true;
    return false;
}

// The players other than the local one that can receive, whose bits are also in the mask.
uint16_t Receivers(const SChatRoster& roster, uint16_t mask)
{
    uint16_t found = 0;
    for (int32_t n = 0; n < kChatPlayers; ++n)
        if (n != roster.localPlayer && roster.canReceive[n] && (mask & (1u << n)) != 0)
            found |= static_cast<uint16_t>(1u << n);
    return found;
}

} // namespace

SChatRoster CurrentChatRoster()
{
    SChatRoster roster;
    for (int32_t n = 0; n < kChatPlayers; ++n) {
        CPlayer* player = GetPlayerSlot(n);
        if (player == nullptr)
            continue;
        // The first local player found supplies the relation masks. With none, localPlayer stays
        // -1, which matches no slot number.
        if (player->isLocal != 0 && roster.localPlayer < 0) {
            roster.localPlayer = n;
            roster.allianceMask = player->allyMask;
            roster.neutralMask = player->neutralMask;
        }
        roster.canReceive[n] = player->playerType != kComputerPlayer && InGame(*player);
        // Opaque: the side colours are kept without alpha, and the label's colour tag takes all 32 bits.
        roster.colour[n] = InterfaceHost().SideColourValue(player->GetSideColor()) | 0xFF000000u;
        roster.name[n] = player->GetName();
    }
    roster.voice = OrderSession().VoiceChatActive();
    return roster;
}

std::u16string CycleChatAddressee(const SChatRoster& roster, int32_t* index, uint16_t* mask, bool forward)
{
    const SChatKeys& keys = roster.voice ? kVoiceKeys : kChatKeys;
    const int32_t start = *index;
    // Every addressee once, the current one last, so that it stays when it is the only one.
    for (int32_t step = 1; step <= kChatAddressees; ++step) {
        // Backward from 0, step 1 gives 0 + 19 - 1 = 18, the last player; step 19 lands on start
        // in both directions.
        const int32_t value = forward ? start + step : start + kChatAddressees - step;
        // The second modulo is for a negative index, since % keeps the sign: -1 % 19 is -1, and
        // adding 19 gives 18.
        const int32_t b = ((value % kChatAddressees) + kChatAddressees) % kChatAddressees;
        *mask = 0;
        if (b == 0) {
            // Offered only while somebody can receive, yet the mask set is the full 0xFFFF, not
            // narrowed to the receivers as for the groups below.
            if (Receivers(roster, kChatEverybody) == 0)
                continue;
            *index = 0;
            *mask = kChatEverybody;
            return Translate(keys.all);
        }
        // With allies 0x6, neutral 0x8, local player 1 and players 2 and 3 able to receive, index
        // 1 gives mask 0x4 and index 2 gives 0xC.
        if (b == 1 || b == 2) {
            const uint16_t relation =
                b == 1 ? roster.allianceMask : static_cast<uint16_t>(roster.allianceMask | roster.neutralMask);
            *mask = Receivers(roster, relation);
            if (*mask == 0)
                continue;
            *index = b;
            return Translate(b == 1 ? keys.allies : keys.neutral);
        }
        // Indexes 3 to 18 stand for players 0 to 15, which keeps the array access in range.
        const int32_t player = b - 3;
        if (player == roster.localPlayer || !roster.canReceive[player])
            continue;
        *index = b;
        *mask = static_cast<uint16_t>(1u << player);
        // The translation holds the place of the name; the colour tag goes round it.
        const std::u16string format = std::u16string(u"<0x%08x>") + Translate(keys.user) + u"<*>";
        CRefWString label;
        // The colour comes first because its tag opens the format; the name fills the place inside
        // the translation.
        FormatList(label, format.c_str(), {roster.colour[player], roster.name[player].c_str()});
        return std::u16string(label.View());
    }
    *index = 0;
    *mask = 0;
    return {};
}
