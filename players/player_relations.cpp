// Relations between players: allies, neutrals and enemies, and alliances by proposal and answer.

#include "players/player.h"
#include "players/tech/design_chooser.h"

#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"

namespace {

// Announcement codes of the interface.
constexpr int kAllied = 0;
constexpr int kNeutral = 1;
constexpr int kEnemies = 2;
constexpr int kProposed = 3;
constexpr int kRefused = 4;

constexpr int32_t kComputerPlayer = 2;

// A bad index and an empty slot both come back as null, so callers need one test for either.
CPlayer* PlayerOfIndex(int index) { return index >= 0 && index < kPlayerSlots ? GetPlayerSlot(index) : nullptr; }

void Announce(int a, int b, int code)
{
    if (IGameInterface* gi = GameRecord().interface)
        gi->AnnounceDiplomacyChange(a, b, code);
}

uint16_t BitOf(int index) { return static_cast<uint16_t>(1u << index); }

// Moves the players of mask into one relation and out of the other two; sight is shared with
// the allies, on every world.
void SetRelation(CPlayer& player, uint16_t CPlayer::*into, uint16_t mask)
{
    // A mask holding the player's own bit is refused whole, not trimmed: with playerBit 0x0004, a
    // mask of 0x0006 changes nothing, not even for 0x0002.
    if ((mask & player.playerBit) != 0)
        return;
    // The bits are set in the target mask and cleared in the other two, so a moved player stands
    // in exactly one relation. With allies 0x0002 and enemies 0x0008, moving 0x0002 to the enemies
    // leaves allies 0 and enemies 0x000A.
    for (uint16_t CPlayer::*relation : {&CPlayer::allyMask, &CPlayer::neutralMask, &CPlayer::enemyMask})
        player.*relation =
            static_cast<uint16_t>(relation == into ? (player.*relation | mask) : (player.*relation & ~mask));
    player.sightShareMask = static_cast<uint16_t>(player.allyMask | player.playerBit);
    player.notSightShareMask = static_cast<uint16_t>(~player.sightShareMask);
    // Each world player keeps its own copy of the share mask, which would go stale without this
    // loop.
    for (CWorldPlayer* worldPlayer : player.worldPlayers)
        if (worldPlayer != nullptr)
            worldPlayer->sightShareMask = player.sightShareMask;
}

} // namespace

// One-sided: only this player's masks change, so a mutual alliance needs a call on the other
// player too.
void CPlayer::MakeAlly(uint16_t mask) { SetRelation(*this, &CPlayer::allyMask, mask); }

void CPlayer::MakeNeutral(uint16_t mask) { SetRelation(*this, &CPlayer::neutralMask, mask); }

void CPlayer::MakeEnemy(uint16_t mask) { SetRelation(*this, &CPlayer::enemyMask, mask); }

void CPlayer::FormAlliance(uint16_t mask)
{
    // Tested before the loop because MakeAlly would refuse such a mask only after the others had
    // taken this player as an ally.
    if ((mask & playerBit) != 0)
        return;
    for (int i = 0; i < kPlayerSlots; ++i)
        if (CPlayer* other = PlayerOfIndex(i); other != nullptr && (mask & other->playerBit) != 0)
            other->MakeAlly(playerBit);
    MakeAlly(mask);
    MarkWorldDirty();
}

namespace {

// SetEnemy and SetNeutral: withdraw a's proposal to b, then the declaration. Only a declaration
// that changes how a holds b is announced: one that repeats the relation a already holds (a
// computer player declaring its enemy in each of its worlds) would tell the player of a change
// that did not happen.
void Declare(int a, int b, bool enemy)
{
    CPlayer* playerA = PlayerOfIndex(a);
    CPlayer* playerB = PlayerOfIndex(b);
    if (playerA == nullptr || playerB == nullptr)
        return;
    // Read now, because the calls below set this very bit.
    const bool held = ((enemy ? playerA->enemyMask : playerA->neutralMask) & playerB->playerBit) != 0;
    playerA->allianceOffersSent = static_cast<uint16_t>(playerA->allianceOffersSent & ~playerB->playerBit);
    if ((playerB->allianceOffersReceived & playerA->playerBit) != 0)
        playerB->SetOfferReceived(a, 0);
    if (a != b) {
        // Ending an alliance works on both sides; without one, b's view of a stays as it was. The
        // test must precede a's own change, which clears the ally bit read here.
        if ((playerA->allyMask & playerB->playerBit) != 0) {
            if (enemy)
                playerB->MakeEnemy(playerA->playerBit);
            else
                playerB->MakeNeutral(playerA->playerBit);
        }
        if (enemy)
            playerA->MakeEnemy(playerB->playerBit);
        else
            playerA->MakeNeutral(playerB->playerBit);
    }
    if (a != b && !held)
        Announce(a, b, enemy ? kEnemies : kNeutral);
}

} // namespace

void CPlayer::SetEnemy(int a, int b) { Declare(a, b, true); }

void CPlayer::SetNeutral(int a, int b) { Declare(a, b, false); }

// A computer player decides on the spot and no offer is stored. Otherwise the offer is recorded on
// both sides and waits for AnswerAlliance, or for a declaration by a that withdraws it.
void CPlayer::ProposeAlliance(int a, int b)
{
    CPlayer* playerA = PlayerOfIndex(a);
    CPlayer* playerB = PlayerOfIndex(b);
    if (playerA == nullptr || playerB == nullptr)
        return;
    int code = kProposed;
    if (playerB->playerType == kComputerPlayer) {
        code = kRefused;
        if (playerB->AcceptsAllianceWith(a) != 0 && a != b) {
            playerB->MakeAlly(playerA->playerBit);
            playerA->MakeAlly(playerB->playerBit);
            MarkWorldDirty();
            code = kAllied;
        }
    } else {
        playerA->allianceOffersSent = static_cast<uint16_t>(playerA->allianceOffersSent | playerB->playerBit);
        playerB->SetOfferReceived(a, 1);
    }
    Announce(a, b, code);
}

// Here a is the proposer and b the one who answers. Acceptance counts only if both sides still
// hold the offer.
void CPlayer::AnswerAlliance(int a, int b, int accept)
{
    CPlayer* playerA = PlayerOfIndex(a);
    CPlayer* playerB = PlayerOfIndex(b);
    if (playerA == nullptr || playerB == nullptr)
        return;
    const bool sent = (playerA->allianceOffersSent & playerB->playerBit) != 0;
    const bool received = (playerB->allianceOffersReceived & playerA->playerBit) != 0;
    // Either answer uses up the offer, so both records are read first; a second acceptance then
    // finds nothing and changes nothing.
    playerA->allianceOffersSent = static_cast<uint16_t>(playerA->allianceOffersSent & ~playerB->playerBit);
    if (received)
        playerB->SetOfferReceived(a, 0);
    if (accept != 0 && sent && received) {
        if (a != b) {
            playerB->MakeAlly(playerA->playerBit);
            playerA->MakeAlly(playerB->playerBit);
            MarkWorldDirty();
        }
        Announce(a, b, kAllied);
        return;
    }
    // An acceptance of a proposal that is gone says nothing; a refusal is announced.
    if (accept == 0)
        Announce(a, b, kRefused);
}

// Keeps the bit mask and the queue in step: the mask tells whether p has an open offer, the queue
// keeps the order.
void CPlayer::SetOfferReceived(int p, int flag)
{
    if (p < 0 || p >= kPlayerSlots)
        return;
    int32_t at = -1;
    for (int32_t i = 0; i < allianceOfferQueue.GetCount(); ++i)
        if (allianceOfferQueue[i] == p)
            at = i;
    if (flag != 0) {
        allianceOffersReceived = static_cast<uint16_t>(allianceOffersReceived | BitOf(p));
        // A repeated offer keeps its place and is not queued twice.
        if (at < 0)
            allianceOfferQueue.Add(p);
    } else {
        allianceOffersReceived = static_cast<uint16_t>(allianceOffersReceived & ~BitOf(p));
        if (at >= 0)
            allianceOfferQueue.RemoveAt(at);
    }
}

int CPlayer::GetFirstOfferFrom() const { return allianceOfferQueue.GetCount() > 0 ? allianceOfferQueue[0] : -1; }

// The design chooser decides if there is one. Otherwise only a computer player is accepted, and an
// unknown index is refused.
int CPlayer::AcceptsAllianceWith(int player)
{
    if (designChooser != nullptr)
        return designChooser->AcceptsAllianceWith(player);
    const CPlayer* other = PlayerOfIndex(player);
    return other != nullptr && other->playerType == kComputerPlayer ? 1 : 0;
}
