/*
 * Answers requests about a player by passing them from the given world player to its own fields
 * and methods, or through its owner to the CPlayer that holds money, race, relation masks and
 * technology. The class adds no state of its own, so an answer reflects the player's data at the
 * moment of the call. A null world player is tolerated throughout: queries then give 0, -1, false
 * or null, and actions do nothing. The same holds for a missing owner where the owner's data is
 * needed. PlayerActiveWorld hands out the shared instance.
 */
#include "players/player_active_world.h"

#include "objects/active/active.h"
#include "players/player.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/world_services.h"

namespace {

// Gives null both for a missing world player and for one without an owner, so callers need a
// single test for the two cases.
CPlayer* OwnerOf(CWorldPlayer* worldPlayer) { return worldPlayer != nullptr ? worldPlayer->owner : nullptr; }

// Statistics words raised by objects.
constexpr int kSpentTotal = 3;
constexpr int kSpentOnBuildings = 9;
constexpr int kSpentOnOthers = 10;
constexpr int kUpgradesBought = 17;
constexpr int kFirstKill = 25;
// Bounds the index in CountKill, so kills occupy words 25 to 56 and an index from outside cannot
// touch other statistics.
constexpr int kKillIndices = 32;

} // namespace

CRefPersistent* CPlayerActiveWorld::AsPersistent(CWorldPlayer* worldPlayer) { return worldPlayer; }

// The checked cast gives null for an object of another class as well as for null itself.
CWorldPlayer* CPlayerActiveWorld::AsWorldPlayer(CRefPersistent* object) { return dynamic_cast<CWorldPlayer*>(object); }

int CPlayerActiveWorld::GetPlayerNumber(CWorldPlayer* worldPlayer)
{
    return worldPlayer != nullptr ? worldPlayer->playerIndex : -1;
}

uint16_t CPlayerActiveWorld::GetSightMask(CWorldPlayer* worldPlayer, int which)
{
    if (worldPlayer == nullptr)
        return 0;
    // Any value other than 0 selects the spying mask, not just 1.
    return which == 0 ? worldPlayer->sightShareMask : worldPlayer->spiedByMask;
}

// Read from the world player itself, so it needs no owner, unlike GetLocalPlayerBit and the
// relation masks.
uint16_t CPlayerActiveWorld::GetPlayerBit(CWorldPlayer* worldPlayer)
{
    return worldPlayer != nullptr ? worldPlayer->playerBit : 0;
}

int32_t CPlayerActiveWorld::GetSideColour(CWorldPlayer* worldPlayer)
{
    CPlayer* owner = OwnerOf(worldPlayer);
    return owner != nullptr ? owner->GetSideColor() : 0;
}

uint16_t CPlayerActiveWorld::GetEnemyMask(CWorldPlayer* worldPlayer)
{
    CPlayer* owner = OwnerOf(worldPlayer);
    return owner != nullptr ? owner->enemyMask : 0;
}

uint16_t CPlayerActiveWorld::GetAllyMask(CWorldPlayer* worldPlayer)
{
    CPlayer* owner = OwnerOf(worldPlayer);
    return owner != nullptr ? owner->allyMask : 0;
}

uint16_t CPlayerActiveWorld::GetNeutralMask(CWorldPlayer* worldPlayer)
{
    CPlayer* owner = OwnerOf(worldPlayer);
    return owner != nullptr ? owner->neutralMask : 0;
}

bool CPlayerActiveWorld::HasInterface(CWorldPlayer* worldPlayer)
{
    return worldPlayer != nullptr && worldPlayer->gameInterface != nullptr;
}

// Zero means either an empty account or no owner; the caller cannot tell them apart.
int32_t CPlayerActiveWorld::GetMoney(CWorldPlayer* worldPlayer)
{
    CPlayer* owner = OwnerOf(worldPlayer);
    return owner != nullptr ? owner->money : 0;
}

// The amount is signed, so a negative one charges the owner. The balance is not clamped here: 100
// with -150 becomes -50, so a caller that must not overdraw checks GetMoney first.
void CPlayerActiveWorld::AddMoney(CWorldPlayer* worldPlayer, int32_t amount)
{
    if (CPlayer* owner = OwnerOf(worldPlayer))
        owner->money += amount;
}

int32_t CPlayerActiveWorld::GetRace(CWorldPlayer* worldPlayer)
{
    CPlayer* owner = OwnerOf(worldPlayer);
    return owner != nullptr ? owner->race : -1;
}

int CPlayerActiveWorld::GetWorldIndex(CWorldPlayer* worldPlayer)
{
    return worldPlayer != nullptr ? worldPlayer->worldIndex : -1;
}

// Finds the player by number first and then that player's part in the given world; null when
// either step finds nothing.
CWorldPlayer* CPlayerActiveWorld::GetWorldPlayer(int playerNumber, int worldIndex)
{
    CPlayer* player = GetPlayerSlot(playerNumber);
    return player != nullptr ? player->GetWorldPlayer(worldIndex) : nullptr;
}

void CPlayerActiveWorld::CountKill(CWorldPlayer* worldPlayer, int index)
{
    // For a unit of player 3 the index is 3 + 16 = 19, which raises word 25 + 19 = 44.
    if (worldPlayer != nullptr && index >= 0 && index < kKillIndices)
        ++worldPlayer->statistics.words[kFirstKill + index];
}

// Raises the part and the total in one call to keep them in step: 300 for a building adds 300 to
// word 9 and to word 3.
void CPlayerActiveWorld::AddSpending(CWorldPlayer* worldPlayer, bool building, int32_t amount)
{
    if (worldPlayer == nullptr)
        return;
    worldPlayer->statistics.words[building ? kSpentOnBuildings : kSpentOnOthers] += amount;
    worldPlayer->statistics.words[kSpentTotal] += amount;
}

void CPlayerActiveWorld::CountUpgrade(CWorldPlayer* worldPlayer)
{
    if (worldPlayer != nullptr)
        ++worldPlayer->statistics.words[kUpgradesBought];
}

void CPlayerActiveWorld::AssignUnitToBuilding(CWorldPlayer* worldPlayer, CActive* unit, int value)
{
    if (worldPlayer != nullptr)
        worldPlayer->AssignUnitToBuilding(unit, value);
}

CGameObject* CPlayerActiveWorld::FindBuildingOfKind(CWorldPlayer* worldPlayer, int kind, int tileX, int tileY)
{
    return worldPlayer != nullptr ? worldPlayer->FindBuildingOfKind(kind, tileX, tileY) : nullptr;
}

CGameObject* CPlayerActiveWorld::FindBuildingNear(CWorldPlayer* worldPlayer, int kind, int tileX, int tileY)
{
    return worldPlayer != nullptr ? worldPlayer->PickBuildingOfKind(kind, tileX, tileY) : nullptr;
}

CPlayerActiveWorld& PlayerActiveWorld()
{
    // Built on the first call, so other code can ask for it during start-up whatever the order in
    // which files are initialised.
    static CPlayerActiveWorld s_service;
    return s_service;
}

int32_t CPlayerActiveWorld::FindTypeOfKind(CWorldPlayer* worldPlayer, int32_t templateRef)
{
    CPlayer* owner = OwnerOf(worldPlayer);
    // A reference of -1 names no type, so it is answered with -1 before the technology is
    // searched.
    return owner != nullptr && templateRef != -1 ? owner->tech->FindAvailableVersion(templateRef) : -1;
}

int32_t CPlayerActiveWorld::FindEquipmentTypeOfKind(CWorldPlayer* worldPlayer, int32_t templateRef)
{
    // The search is not tied to one type list, so equipment needs no separate lookup.
    return FindTypeOfKind(worldPlayer, templateRef);
}

// The leading :: selects the global function; without it the name would resolve to this method,
// which would call itself without end.
bool CPlayerActiveWorld::SameTypeFamily(int32_t family, int32_t other) { return ::SameTypeFamily(family, other) != 0; }

void CPlayerActiveWorld::PlayTalk(CWorldPlayer* worldPlayer, int talk, int queue)
{
    if (worldPlayer != nullptr)
        worldPlayer->PlayTalk(talk, queue);
}

void CPlayerActiveWorld::NotifyInterface(CWorldPlayer* worldPlayer, CActive* object, int notice)
{
    if (worldPlayer != nullptr)
        worldPlayer->NotifyInterface(object, notice);
}

void CPlayerActiveWorld::RefreshAttackNotice(CWorldPlayer* worldPlayer)
{
    if (worldPlayer != nullptr)
        worldPlayer->NotifyObjectHit();
}

void CPlayerActiveWorld::PlayTalkEvent(CWorldPlayer* worldPlayer, int talk, const SMapPosition* position, int queue)
{
    if (worldPlayer != nullptr)
        worldPlayer->PlayTalkEvent(talk, position, queue);
}

void CPlayerActiveWorld::PlayUnitTalk(CWorldPlayer* worldPlayer, CActive* object, CSoundSet* soundSet, int talk,
                                      bool atHalfHealth)
{
    if (worldPlayer != nullptr)
        worldPlayer->PlayUnitTalk(object, soundSet, talk, atHalfHealth ? 1 : 0);
}

void CPlayerActiveWorld::PlayUnitTalkAt(CWorldPlayer* worldPlayer, CActive* object, CSoundSet* soundSet, int talk,
                                        const SMapPosition& position, bool atHalfHealth)
{
    if (worldPlayer != nullptr)
        worldPlayer->PlayUnitTalkAt(object, soundSet, talk, position, atHalfHealth ? 1 : 0);
}

void CPlayerActiveWorld::ClearSightInRect(CWorldPlayer* worldPlayer, CWorld* world, int layer)
{
    if (CPlayer* owner = OwnerOf(worldPlayer))
        owner->ClearSightInRect(world, layer);
}

// Goes from the interface to the world player it controls and on to that one's owner. The 0 given
// when a link is missing shares no bit with any player mask, so mask tests fail cleanly.
uint16_t CPlayerActiveWorld::GetLocalPlayerBit()
{
    IGameInterface* face = GameRecord().interface;
    CPlayer* owner = OwnerOf(face != nullptr ? face->ControlledWorldPlayer() : nullptr);
    return owner != nullptr ? owner->playerBit : 0;
}

void CPlayerActiveWorld::RefreshCellVisibility(int cellX, int cellY, int layer)
{
    // The world map service must be installed before this call, since the pointer is used without
    // a test.
    IWorldMapServices& map = *WorldServices().worldMap;
    // A cell is four tiles wide and high: cell (2, 3) covers x 8 to 11 and y 12 to 15.
    for (int y = cellY * 4; y < cellY * 4 + 4; ++y)
        for (int x = cellX * 4; x < cellX * 4 + 4; ++x)
            map.UpdateTile(layer != 0 ? 3 : 15, x, y, layer);
}
