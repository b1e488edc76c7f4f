// The area operations of world players on a world: destroying and damaging the objects of chosen
// players in a circle of tiles, and covering or uncovering the circle on the players'
// exploration grid. Distances are in whole tiles, the larger difference plus half the smaller;
// the circle is walked cell by cell over the world's 4 x 4-tile cells.

#include "players/world/world_player.h"

#include "objects/active/active_services.h"
#include "objects/map_object.h"
#include "objects/sight/fog_planes.h"
#include "objects/system/type_mask.h"
#include "players/player.h"
#include "world/game/game_record.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Walks the 4 x 4-tile cells under a circle and applies an operation to the objects or to the
// exploration bits found there. KillArea, DamageArea and ClearArea share ForEachObjectInArea,
// which gathers the matching objects of one cell into a list of references and hands that list to
// a callback. ShowArea and HideArea work on the fog plane of a layer instead, where a set player
// bit means covered. RemovePlayerObjects runs the object operations on layers 0 and 1 for one
// player. IsInStartArea stands apart and tests a true circle.
constexpr uint16_t kPassiveBit = 0x8000;

// The halving drops the remainder: differences of 3 and 4 give 4 + 1 = 5, and 5 and 5 give 5 + 2 =
// 7.
int Distance(int dx, int dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

// The cell radius of a tile radius: whole cells, rounded up.
int CellRadius(int radius) { return (radius >> 2) + ((radius & 3) != 0 ? 1 : 0); }

// Cell coordinates, that is tiles divided by four. A circle wholly outside the world gives a range
// with right below left or bottom below top, on which the loops simply do nothing.
struct SCellRange {
    int left, top, right, bottom; // inclusive
};

// The cells the circle around (x, y) reaches, kept inside the world.
SCellRange CellsOfCircle(const CWorld& world, int x, int y, int radius)
{
    const STileRect& r = world.rect;
    // The shift rounds down for negative tiles as well, so x 2 with radius 5 starts at cell -1
    // before the world's edge clips it. The right and bottom edges of the rectangle are exclusive:
    // an edge of 64 makes tile 63, and so cell 15, the last one.
    return {std::max((x - radius) >> 2, r.left >> 2), std::max((y - radius) >> 2, r.top >> 2),
            std::min((x + radius) >> 2, (r.right - 1) >> 2), std::min((y + radius) >> 2, (r.bottom - 1) >> 2)};
}

// An object is chosen through its owner's bit in the mask or, failing that, through the passive
// bit. Either way it must also lie on the asked layer and within the radius in tiles, which is
// finer than the cell test of ForEachObjectInArea.
bool MatchesArea(CGameObject& object, uint16_t mask, int x, int y, int layer, int radius)
{
    CWorldPlayer* owner = object.GetOwner();
    const CPlayer* player = owner != nullptr ? owner->GetOwner() : nullptr;
    bool chosen = player != nullptr && (player->playerBit & mask) != 0;
    // This way in needs no owner. Besides the kind, the object itself must agree to take part in
    // area operations.
    if (!chosen && (mask & kPassiveBit) != 0 && IsKind(object.GetClassId(), ClassId::Passive))
        if (auto* mapObject = dynamic_cast<CMapObject*>(&object))
            chosen = mapObject->IsInAreaOperations() != 0;
    return chosen && object.GetPosition().Layer() == layer &&
           Distance(object.GetTileX() - x, object.GetTileY() - y) <= radius;
}

// Hits every placed object of the list with a share (percent) of its current hit points, armour
// ignored and no attacker.
void HitListed(const std::vector<TRefPtr<CGameObject>>& listed, int percent)
{
    for (const TRefPtr<CGameObject>& object : listed) {
        auto* target = dynamic_cast<CMapObject*>(object.Get());
        // The list was gathered before the first hit, so the flag is tested again right before
        // each one.
        if (target == nullptr || !target->HasFlags(ObjectFlag::Placed))
            continue;
        // The share is of the hit points left now and is rounded down: 50 percent of 37 is 18, and
        // of a single point 0.
        const int damage = target->GetHitPoints() * percent / 100;
        target->HitNoSource(target->GetPosition(), 0, damage, 0, 1);
    }
}

// Takes every placed object of the list off the map for good.
void ClearListed(const std::vector<TRefPtr<CGameObject>>& listed)
{
    for (const TRefPtr<CGameObject>& object : listed)
        if (object->HasFlags(ObjectFlag::Placed))
            object->OnStage(0);
}

} // namespace

// Objects are gathered first and treated afterwards, one cell at a time, so the callback may take
// objects off the map without disturbing the walk through the cell's list. The callback also runs
// for cells in which nothing matched and must accept an empty list.
void CWorldPlayer::ForEachObjectInArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius,
                                       const std::function<void(std::vector<TRefPtr<CGameObject>>&)>& callback)
{
    if (world == nullptr || radius < 0)
        return;
    const SCellRange cells = CellsOfCircle(*world, x, y, radius);
    const int cellRadius = CellRadius(radius);
    std::vector<TRefPtr<CGameObject>> listed;
    for (int cy = cells.top; cy <= cells.bottom; ++cy) {
        for (int cx = cells.left; cx <= cells.right; ++cx) {
            // A coarse test in cells, measured from the cell of the centre: a radius of 10 tiles
            // becomes 3 cells.
            if (Distance(cx - (x >> 2), cy - (y >> 2)) > cellRadius)
                continue;
            // Cells without a bit of the chosen players are skipped cheaply. With the passive bit
            // in the mask this shortcut is off, since passive objects can be chosen without their
            // owner's bit.
            if ((Planes().playerMask[CellIndex(cx, cy)] & mask) == 0 && (mask & kPassiveBit) == 0)
                continue;
            ForEachLiveInCell(cx, cy, [&](CGameObject& object) {
                if (MatchesArea(object, mask, x, y, layer, radius))
                    listed.emplace_back(&object);
            });
            callback(listed);
            // Drops the references before the next cell, so that no object is handed to the
            // callback again with a later cell.
            listed.clear();
        }
    }
}

void CWorldPlayer::KillArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius)
{
    ForEachObjectInArea(world, mask, x, y, layer, radius, [](auto& listed) { HitListed(listed, 100); });
}

// The percentage applies to the current hit points, so repeated calls shrink: 50 percent twice on
// 200 points asks for 100 and then for 50.
void CWorldPlayer::DamageArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius, int percent)
{
    ForEachObjectInArea(world, mask, x, y, layer, radius, [percent](auto& listed) { HitListed(listed, percent); });
}

void CWorldPlayer::ClearArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius)
{
    ForEachObjectInArea(world, mask, x, y, layer, radius, [](auto& listed) { ClearListed(listed); });
}

// A nonzero remove takes the objects off the map through ClearArea; zero hits them for their full
// hit points through KillArea. An empty player slot or an index out of range does nothing.
void CWorldPlayer::RemovePlayerObjects(int playerIndex, int remove)
{
    CWorld* world = CurrentWorld();
    if (world == nullptr || playerIndex < 0 || playerIndex >= kPlayerSlots || GetPlayerSlot(playerIndex) == nullptr)
        return;
    const STileRect& r = world->rect;
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    const uint16_t mask = uint16_t(1u << playerIndex);
    for (int layer = 0; layer < 2; ++layer) {
        if (remove != 0)
            ClearArea(world, mask, x, y, layer, 255);
        else
            KillArea(world, mask, x, y, layer, 255);
    }
}

// Clears the mask's bits in the fog plane and, by flags, marks objects in those cells as seen: 1
// for passive objects, 2 for buildings, 4 for units. With flags 0 the objects are left alone.
void CWorldPlayer::ShowArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius, int flags)
{
    uint16_t* grid = world != nullptr ? FogPlane(layer) : nullptr;
    if (grid == nullptr || radius < 0)
        return;
    const int cellRadius = CellRadius(radius);
    const STileRect& r = world->rect;
    // The range is built from the centre's cell, not from the tile edges as in CellsOfCircle: x 10
    // with radius 5 gives cells 0 to 4 here but 1 to 3 there.
    const int cx0 = std::max((x >> 2) - cellRadius, r.left >> 2),
              cx1 = std::min((x >> 2) + cellRadius, (r.right - 1) >> 2);
    const int cy0 = std::max((y >> 2) - cellRadius, r.top >> 2),
              cy1 = std::min((y >> 2) + cellRadius, (r.bottom - 1) >> 2);
    // Buildings and units are looked for under the player bits 0 to 14, passive objects under bit
    // 15. Cells whose player mask has none of the wanted bits need no object walk.
    uint16_t filter = (flags & 6) != 0 ? 0x7FFF : 0;
    if ((flags & 1) != 0)
        filter |= kPassiveBit;
    CActiveWorld& players = ActiveServices::Get();
    for (int cy = cy0; cy <= cy1; ++cy) {
        for (int cx = cx0; cx <= cx1; ++cx) {
            if (Distance(cx - (x >> 2), cy - (y >> 2)) > cellRadius)
                continue;
            uint16_t& word = grid[CellIndex(cx, cy)];
            // Must be read before the bits are cleared. It is true when the cell was still covered
            // for a player of the mask, so cells that do not change cost the local player no
            // refresh.
            const bool uncovered = (word & mask) != 0;
            word = uint16_t(word & ~mask);
            if (uncovered && (mask & players.GetLocalPlayerBit()) != 0)
                players.RefreshCellVisibility(cx, cy, layer);
            if (flags == 0 || (Planes().playerMask[CellIndex(cx, cy)] & filter) == 0)
                continue;
            ForEachLiveInCell(cx, cy, [&](CGameObject& object) {
                auto* mapObject = dynamic_cast<CMapObject*>(&object);
                const uint32_t id = object.GetClassId();
                const bool kind = (IsKind(id, ClassId::Passive) && (flags & 1) != 0) ||
                                  (IsKind(id, ClassId::Building) && (flags & 2) != 0) ||
                                  (IsKind(id, ClassId::Unit) && (flags & 4) != 0);
                // No tile distance is tested here: an object of a wanted kind counts when its cell
                // does, even if it stands a little outside the radius.
                if (mapObject != nullptr && kind && object.GetPosition().Layer() == layer &&
                    mapObject->IsSeenBy(mask) == 0)
                    mapObject->MarkSeen(mask);
            });
        }
    }
}

// Sets the mask's bits again over the circle. The seen marks that ShowArea gave to objects are not
// taken back.
void CWorldPlayer::HideArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius)
{
    uint16_t* grid = world != nullptr ? FogPlane(layer) : nullptr;
    if (grid == nullptr || radius < 0)
        return;
    const SCellRange cells = CellsOfCircle(*world, x, y, radius);
    const int cellRadius = CellRadius(radius);
    for (int cy = cells.top; cy <= cells.bottom; ++cy)
        for (int cx = cells.left; cx <= cells.right; ++cx)
            if (Distance(cx - (x >> 2), cy - (y >> 2)) <= cellRadius)
                grid[CellIndex(cx, cy)] |= mask;
    // One redraw covers the whole range instead of one per cell, and an empty range is left out.
    // Cells turn back into tiles with an exclusive far edge: cells 1 to 3 become tiles 4 to 16.
    if ((mask & ActiveServices::Get().GetLocalPlayerBit()) != 0 && cells.left <= cells.right &&
        cells.top <= cells.bottom)
        WorldServices().worldMap->RedrawRect(
            STileRect{cells.left * 4, cells.top * 4, cells.right * 4 + 4, cells.bottom * 4 + 4}, -1);
}

// Returns 1 when the tile lies in the start circle of this player, or of a player on the same
// world whose bit is in this player's sightShareMask.
int CWorldPlayer::IsInStartArea(int x, int y) const
{
    if (owner == nullptr || world == nullptr)
        return 0;
    if (owner->playerType == 2)
        return 1;
    for (int index = 0; index < kPlayerSlots; ++index) {
        const CPlayer* player = GetPlayerSlot(index);
        const CWorldPlayer* q = player != nullptr ? player->GetWorldPlayer(worldIndex) : nullptr;
        if (q == nullptr || q->world != world)
            continue;
        if (q != this && (player->playerBit & sightShareMask) == 0)
            continue;
        const SLevelPlayerSlot& slot = world->levelInfo.slots[q->playerIndex & 15];
        if ((slot.slotFlags & CLevelInfo::kSlotUsed) == 0)
            continue;
        // Start positions count from the world's corner. The squares are compared in 64 bits
        // without a root: offsets 6 and 8 with radius 10 give 100 <= 100 and are inside, where
        // Distance would say 11.
        const int64_t dx = int64_t(world->rect.left + slot.startX) - x;
        const int64_t dy = int64_t(world->rect.top + slot.startY) - y;
        const int64_t radius = q->startAreaRadius;
        if (dx * dx + dy * dy <= radius * radius)
            return 1;
    }
    return 0;
}
