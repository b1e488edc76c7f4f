// The base-building steps of the computer player: each looks after one or a few building slots,
// checks that the player may build the slot's type, applies the rule that mines come first, and
// then puts up the first building of the slot or builds around the one that stands (a slot-0
// building beside it and towers next to it). All orders go through the build orders.

#include "ai/ai_player.h"
#include "ai/base/ai_tiles.h"

#include "buildings/building.h"
#include "objects/parameters/parameter_database.h"
#include "players/player.h"
#include "players/race_table.h"
#include "players/tech/sorted_int_list.h"
#include "players/world/world_player.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kMineSlot = 5;
// The race record's two switch words of the computer player, after its flag word (value 40):
// bit 0 of the first lets it build mines on resource sites, bit 0 of the second lets it serve
// its buildings with slot-0 buildings.
constexpr int kRaceFlagsA = 41;
constexpr int kRaceFlagsB = 42;

// Reads one switch word of the race record. A missing owner, a missing record or a record too
// short for the value all read as switched off: with 42 values, index 41 can be read but index 42
// cannot.
bool RaceFlag(const CPlayer* owner, int value)
{
    const SParameterRecord* record = owner != nullptr ? GetRaceRecord(owner->race) : nullptr;
    return record != nullptr && record->GetValueCount() > value && (record->GetValue(value) & 1) != 0;
}

bool IsStanding(const CBuilding* b) { return !b->HasFlags(ObjectFlag::Disabled); }

// Whole-number estimate of distance without a square root: the longer side plus half the shorter.
// For offsets 6 and 3 it gives 6 + 1 = 7. Good enough for comparing two sites, which is its use
// here.
int Octagonal(int ax, int ay, int bx, int by)
{
    const int dx = std::abs(ax - bx), dy = std::abs(ay - by);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

// A completed building that needs a slot-0 building to serve it and is not served yet.
bool WaitsForSlot0(CBuilding* b)
{
    return b != nullptr && !b->IsCopula() && IsStanding(b) && b->GetTemplateValue(BuildingValue::PowerNeed) > 0 &&
           b->Data().awaitingPower != 0;
}

} // namespace

namespace {

// Calls f for the live buildings in list order until f returns false. The index starts at -1
// because NextLiveObject moves it forward before each read. Entries that are not buildings are
// skipped, and a null world player means no calls.
template <class F>
void ForEachLiveBuilding(CWorldPlayer* worldPlayer, F f)
{
    if (worldPlayer == nullptr)
        return;
    CObjectRefArray** list = worldPlayer->GetBuildingList();
    for (int32_t i = -1; NextLiveObject(list, &i);)
        if (CBuilding* b = CBuilding::From((**list)[i]); b != nullptr && !f(b))
            return;
}

// The slot number sits in the upper 16 bits of the word: 0x00050000 gives slot 5, a mine.
int SlotOf(const CBuilding* b) { return int(b->Data().reservedWord >> 16); }

} // namespace

// A slot is usable when it maps to a building type and that type is in the world player's list of
// available types. The search is binary, so the list has to stay sorted.
int CAIPlayer::IsSlotUsable(int slot)
{
    const int32_t type = GetBuildingSlotType(slot);
    if (type == -1 || worldPlayer == nullptr)
        return 0;
    const CSortedIntList* available = worldPlayer->GetWorldTypeList();
    return available != nullptr && available->BinarySearchSorted(type) != -1 ? 1 : 0;
}

namespace {

// Helpers shared by the building steps. Each step makes one on the stack around its own player, so
// nothing in it outlives the call.
struct SBaseContext {
    CAIPlayer& ai;

    CBuilding* FirstStanding(int slot) const
    {
        CBuilding* found = nullptr;
        ForEachLiveBuilding(ai.worldPlayer, [&](CBuilding* b) {
            if (SlotOf(b) == slot && IsStanding(b))
                found = b;
            // Going on only while nothing is found makes the result the first match in list order,
            // not the nearest one.
            return found == nullptr;
        });
        return found;
    }
    bool MineWaitsForSlot0() const
    {
        bool waits = false;
        ForEachLiveBuilding(ai.worldPlayer, [&](CBuilding* b) {
            // Each building overwrites the result, which works because the walk stops at the first
            // true.
            waits = SlotOf(b) == kMineSlot && WaitsForSlot0(b);
            return !waits;
        });
        return waits;
    }
    // Mines first: with a free resource site the step goes on only with at least n mines.
    bool MinesFirstHolds(int32_t mines, int32_t n) const
    {
        int x = 0, y = 0;
        // The site search runs only when mines are short. With n = 9, eight mines and a free site
        // hold the step back, while eight mines and no free site let it go on. The coordinates
        // found are not used.
        return mines >= n || ai.FindResourceSite(&x, &y) == 0;
    }
    int32_t MinesWithPlans() const { return ai.CountBuildingsInSlot(kMineSlot) + ai.CountPlannedOfSlot(kMineSlot); }
    // A tile off the grid reads as field 7, not as a passage, so the map edge does not stop a
    // neighbour from being placed.
    static bool NoPassage(int x, int y) { return aitiles::LayerField(x, y) != TileWord::kOccupantPassage; }

    // Orders a slot-0 building on the tile to the right, unless one of the three tiles beyond it
    // is a passage that it would crowd. For a building at (50, 60) the order goes to (51, 60)
    // after testing (52, 59) to (52, 61). Returns 0 when held back as well as when the order
    // fails, so the caller can try another tile.
    int SideBuilding(int x, int y) const
    {
        if (NoPassage(x + 2, y - 1) && NoPassage(x + 2, y) && NoPassage(x + 2, y + 1))
            return ai.PlaceBuilding(0, x + 1, y, 0);
        return 0;
    }
    // Same passage test, shifted one row up for a slot-8 tower diagonally above: a building at
    // (50, 60) gets it at (51, 59).
    void CornerTower(int x, int y) const
    {
        if (NoPassage(x + 2, y - 2) && NoPassage(x + 2, y - 1) && NoPassage(x + 2, y) &&
            ai.IsTileFreeForBuilding(x + 1, y - 1) != 0)
            ai.PlaceBuilding(8, x + 1, y - 1, ai.FaceTowardEnemy(x + 1, y - 1));
    }
    // The tower stands directly above the building, so the passage test covers the row beyond it
    // instead of the column.
    void TopTower(int x, int y) const
    {
        if (NoPassage(x - 1, y - 2) && NoPassage(x, y - 2) && NoPassage(x + 1, y - 2) &&
            ai.IsTileFreeForBuilding(x, y - 1) != 0)
            ai.PlaceBuilding(8, x, y - 1, ai.FaceTowardEnemy(x, y - 1));
    }
    // Leaves out the passage test; used on freshly chosen sites and along the slot-3 building.
    void TowerIfFree(int x, int y) const
    {
        if (ai.IsTileFreeForBuilding(x, y) != 0)
            ai.PlaceBuilding(8, x, y, ai.FaceTowardEnemy(x, y));
    }
    // A new site of w x h tiles with margin m; false when the flood found none (the slot is then
    // ordered near the base instead).
    bool NewSite(int slot, int w, int h, int m, int* sx, int* sy) const
    {
        // Callers add neighbours only on true, since after the fallback sx and sy do not tell
        // where the building went.
        if (ai.FloodFindFreeRect(-1, -1, w, h, m, sx, sy) != 0) {
            ai.PlaceBuilding(slot, *sx, *sy, 0);
            return true;
        }
        ai.PlaceBuildingNear(slot, -1, -1, 0);
        return false;
    }
};

} // namespace

// Orders at most one mine per call and needs both the player's feature bit and the race's switch.
void CAIPlayer::BuildMineStep()
{
    if ((features & 0x10) == 0 || !RaceFlag(Owner(), kRaceFlagsA))
        return;
    int x = 0, y = 0;
    if (FindResourceSite(&x, &y) != 0)
        PlaceBuilding(kMineSlot, x, y, 0);
}

void CAIPlayer::BuildSlot4Step()
{
    if ((features & 0x2000000) == 0 || IsSlotUsable(4) == 0)
        return;
    SBaseContext c{*this};
    if (CountActiveBuildingsInSlot(4) + CountPlannedOfSlot(4) > 0) {
        // Null here means that the slot is only planned or its building is disabled; the step then
        // waits instead of ordering a second one.
        CBuilding* b = c.FirstStanding(4);
        if (b == nullptr)
            return;
        const int x = b->GetTileX(), y = b->GetTileY();
        SMapPosition point;
        point.x = uint16_t(x);
        // The clamp matters for row 0: -1 would turn into 65535 in the unsigned 16-bit field.
        point.y = uint16_t(std::max(y - 1, 0));
        point.z = 0;
        b->SetDestination(point);
        c.SideBuilding(x, y);
        c.CornerTower(x, y);
        return;
    }
    int sx = 0, sy = 0;
    if (c.NewSite(4, 2, 2, 0, &sx, &sy)) {
        PlaceBuilding(0, sx + 1, sy, 0);
        if (IsTileFreeForBuilding(sx + 1, sy - 1) != 0)
            PlaceBuilding(8, sx + 1, sy - 1, FaceTowardEnemy(sx + 1, sy - 1));
    }
}

void CAIPlayer::BuildSlot7Step()
{
    if ((features & 0x80) == 0 || IsSlotUsable(7) == 0)
        return;
    SBaseContext c{*this};
    // Planned mines do not count here, unlike in the slot 19, 21, 3 and 17 steps.
    if (!c.MinesFirstHolds(CountBuildingsInSlot(kMineSlot), 9))
        return;
    if (CountActiveBuildingsInSlot(7) + CountPlannedOfSlot(7) > 0) {
        CBuilding* b = c.FirstStanding(7);
        if (b == nullptr)
            return;
        const int x = b->GetTileX(), y = b->GetTileY();
        // If the tile to the right cannot be used, the slot-0 building is tried one row higher,
        // with the passage test moved up to match.
        if (c.SideBuilding(x, y) == 0 && c.NoPassage(x + 2, y - 2) && c.NoPassage(x + 2, y - 1) &&
            c.NoPassage(x + 2, y))
            PlaceBuilding(0, x + 1, y - 1, 0);
        return;
    }
    // Up to nine active mines, a mine still waiting for its slot-0 building goes before a new
    // slot-7 building. From ten on this no longer holds the step back.
    if (CountActiveBuildingsInSlot(kMineSlot) <= 9 && c.MineWaitsForSlot0())
        return;
    int sx = 0, sy = 0;
    if (c.NewSite(7, 2, 2, 3, &sx, &sy) && PlaceBuilding(0, sx + 1, sy, 0) == 0)
        PlaceBuilding(0, sx + 1, sy - 1, 0);
}

void CAIPlayer::BuildSlot19Step()
{
    if ((features & 0x400) == 0 || IsSlotUsable(19) == 0)
        return;
    SBaseContext c{*this};
    if (!c.MinesFirstHolds(c.MinesWithPlans(), 9))
        return;
    if (CountBuildingsInSlot(19) + CountPlannedOfSlot(19) > 0) {
        CBuilding* b = c.FirstStanding(19);
        if (b == nullptr)
            return;
        const int x = b->GetTileX(), y = b->GetTileY();
        c.SideBuilding(x, y);
        c.CornerTower(x, y);
        c.TopTower(x, y);
        return;
    }
    int sx = 0, sy = 0;
    // The orders fill a 2 x 2 block: the building at (sx, sy), slot 0 to its right and two towers
    // in the row above.
    if (c.NewSite(19, 2, 2, 0, &sx, &sy)) {
        PlaceBuilding(0, sx + 1, sy, 0);
        c.TowerIfFree(sx + 1, sy - 1);
        c.TowerIfFree(sx, sy - 1);
    }
}

void CAIPlayer::BuildSlot21Step()
{
    if ((features & 0x400) == 0 || IsSlotUsable(21) == 0)
        return;
    SBaseContext c{*this};
    if (!c.MinesFirstHolds(c.MinesWithPlans(), 9))
        return;
    if (CountBuildingsInSlot(21) + CountPlannedOfSlot(21) > 0) {
        if (CBuilding* b = c.FirstStanding(21))
            c.SideBuilding(b->GetTileX(), b->GetTileY());
        return;
    }
    int sx = 0, sy = 0;
    if (c.NewSite(21, 2, 1, 0, &sx, &sy))
        PlaceBuilding(0, sx + 1, sy, 0);
}

void CAIPlayer::BuildSlot3Step()
{
    if ((features & 0x1000000) == 0)
        return;
    SBaseContext c{*this};
    if (CBuilding* b = c.FirstStanding(3)) {
        const int x = b->GetTileX(), y = b->GetTileY();
        int fx = 0, fy = 0;
        // The heading decides which way the extras run: up the column for 0, otherwise to the
        // right along the row. The two nearest tiles are for towers and slot 0 goes beyond them.
        // With heading 0 at (50, 60), the towers get (50, 59) and (50, 58), and slot 0 gets (50,
        // 57) or, failing that, (50, 56).
        if ((b->GetHeading() & 0xFF) == 0) {
            if (FindBuildingOfSlotNear(0, x, y - 1, 3, &fx, &fy) != 0 ||
                FindPlannedSiteOfSlotNear(0, x, y - 1, 3, &fx, &fy) == 0)
                if (PlaceBuilding(0, x, y - 3, 0) == 0)
                    PlaceBuilding(0, x, y - 4, 0);
            c.TowerIfFree(x, y - 1);
            c.TowerIfFree(x, y - 2);
        } else {
            if (FindBuildingOfSlotNear(0, x + 1, y, 3, &fx, &fy) != 0 ||
                FindPlannedSiteOfSlotNear(0, x + 1, y, 3, &fx, &fy) == 0)
                if (PlaceBuilding(0, x + 3, y, 0) == 0)
                    PlaceBuilding(0, x + 4, y, 0);
            c.TowerIfFree(x + 1, y);
            c.TowerIfFree(x + 2, y);
        }
        return;
    }
    // A slot-3 building that carries the dead flag waits for a converter, which the attack steps
    // send; while it or a plan exists nothing new is ordered.
    if (CountBuildingsInSlot(3) > 0 || CountPlannedOfSlot(3) > 0)
        return;
    if (!c.MinesFirstHolds(c.MinesWithPlans(), 4))
        return;
    int sx = basePoint.x, sy = basePoint.y;
    FindFreeTileNear(&sx, &sy, 10);
    int ax = 0, ay = 0, bx = 0, by = 0;
    // Both directions are searched from the same start tile, so that the two sites can be compared
    // below.
    const bool a = FindSiteForSlot(3, sx, sy, 0, &ax, &ay, 0) != 0;
    const bool b = FindSiteForSlot(3, sx, sy, 1, &bx, &by, 0) != 0;
    const CAIPlayer* enemy = nullptr;
    if ((features & AIFeature::HasEnemy) != 0)
        enemy = AIPlayerOf(GetEnemyWorldPlayer());
    if (a && b) {
        const int rx = enemy != nullptr ? enemy->basePoint.x : sx, ry = enemy != nullptr ? enemy->basePoint.y : sy;
        const int da = Octagonal(rx, ry, ax, ay), db = Octagonal(rx, ry, bx, by);
        // With an enemy the site farther from its base wins, without one the site nearer the own
        // start. For an enemy base at (100, 100), site (40, 60) measures 60 + 20 = 80 and (50, 70)
        // measures 50 + 15 = 65, so the first is taken. A tie goes to the second.
        const bool takeA = enemy != nullptr ? da > db : da < db;
        if (takeA)
            PlaceBuilding(3, ax, ay, 0);
        else
            PlaceBuilding(3, bx, by, 1);
    } else if (b) {
        PlaceBuilding(3, bx, by, 1);
    } else if (a && enemy == nullptr) {
        PlaceBuilding(3, ax, ay, 0);
    } else {
        PlaceBuildingNear(3, -1, -1, 0);
    }
}

void CAIPlayer::BuildSlot17Step()
{
    if ((features & 0x20) == 0 || IsSlotUsable(17) == 0 || CountPlannedOfSlot(17) > 0)
        return;
    SBaseContext c{*this};
    if (!c.MinesFirstHolds(c.MinesWithPlans(), 9))
        return;
    const int32_t type17 = GetBuildingSlotType(17), type3 = GetBuildingSlotType(3), type4 = GetBuildingSlotType(4);
    int32_t standing17 = 0;
    // -1 marks an anchor that was not found. If several buildings of a type stand, the last one in
    // the list sets the anchor.
    int ax = -1, ay = -1, bx = -1, by = -1;
    ForEachLiveBuilding(worldPlayer, [&](CBuilding* b) {
        if (!IsStanding(b))
            return true;
        const int32_t type = b->GetTemplateRef();
        if (type == type17)
            ++standing17;
        // Without the -1 test, a slot that has no type could match a building whose reference is
        // also -1.
        if (type3 != -1 && type == type3) {
            ax = b->GetTileX();
            ay = b->GetTileY();
        }
        if (type4 != -1 && type == type4) {
            bx = b->GetTileX();
            by = b->GetTileY();
        }
        return true;
    });
    // The slot-3 building is tried first, then the slot-4 one. An anchor with a slot-17 building
    // within 10 tiles is already covered, and the first order ends the step.
    for (const auto& [px, py] : {std::pair{ax, ay}, std::pair{bx, by}}) {
        if (px < 0)
            continue;
        int fx = 0, fy = 0;
        if (FindBuildingOfSlotNear(17, px, py, 10, &fx, &fy) != 0)
            continue;
        if (FindSiteInRings(17, 0, px, py, 10, &fx, &fy, 0) != 0) {
            PlaceBuilding(17, fx, fy, 0);
            return;
        }
    }
    // Reached when neither anchor led to an order. One more is then ordered near the base, but
    // only while fewer than two stand.
    if (standing17 >= 2)
        return;
    PlaceBuildingNear(17, -1, -1, 0);
}

int CAIPlayer::BuildTowersStep()
{
    // The turn moves on before the early returns, so calls that are held back also use up their
    // turn.
    defenceRotation = (defenceRotation + 1) % 3;
    const bool usable10 = IsSlotUsable(10) != 0, usable12 = IsSlotUsable(12) != 0;
    if ((features & 0x20) == 0)
        return 0;
    // Under a military building limit, less than 5000 of free allowance stops all tower building.
    if (const CPlayer* owner = Owner();
        owner != nullptr && owner->IsMilitaryBuildingsLimitEnabled() != 0 && owner->GetFreeMilitaryBuildings() < 5000)
        return 0;
    SBaseContext c{*this};
    if (CountBuildingsInSlot(kMineSlot) <= 9 && c.MineWaitsForSlot0())
        return 0;
    bool otherWaits = false;
    ForEachLiveBuilding(worldPlayer, [&](CBuilding* b) {
        const int kind = b->GetKind();
        otherWaits = kind != 1 && kind != 10 && kind != 17 && kind != 18 && WaitsForSlot0(b);
        return !otherWaits;
    });
    // A waiting building of another kind holds back only the towers at the mines; those at the
    // base are still considered.
    if (!otherWaits) {
        // Towers at the mines.
        std::vector<std::pair<int, int>> mines;
        // The mine tiles are copied first, so no order is placed while the building list is being
        // walked.
        ForEachLiveBuilding(worldPlayer, [&](CBuilding* b) {
            if (SlotOf(b) == kMineSlot)
                mines.emplace_back(b->GetTileX(), b->GetTileY());
            return true;
        });
        // At most one slot-12 and one slot-10 site is taken per call, and each type goes only to a
        // mine with fewer than two of that type within 6 tiles.
        bool taken12 = false, taken10 = false;
        for (const auto& [mx, my] : mines) {
            int sx = 0, sy = 0;
            if (usable12 && !taken12 && CountSlotNear(12, mx, my, 6) < 2) {
                if (FindSiteTowardEnemy(12, mx, my, 0, 6, &sx, &sy, 0) != 0) {
                    PlaceBuildingIfFree(12, sx, sy);
                    taken12 = true;
                    if (!usable10)
                        break;
                } else if (!usable10) {
                    continue;
                }
            }
            if (!taken10 && usable10 && CountSlotNear(10, mx, my, 6) < 2 &&
                FindSiteTowardEnemy(10, mx, my, 0, 6, &sx, &sy, 0) != 0) {
                PlaceBuildingIfFree(10, sx, sy);
                taken10 = true;
                if (!usable12)
                    break;
            }
        }
    }
    // Towers at the base.
    const int bx = basePoint.x, by = basePoint.y;
    // Buildings and plans around the base without the towers among them; the tower quotas below
    // grow with this number.
    const int32_t v = CountBuildingsNear(bx, by, 15) + CountPlannedSitesNear(bx, by, 15) -
                      (CountTowersNear(bx, by, 15) + CountPlannedTowersNear(bx, by, 15));
    int sx = 0, sy = 0;
    // One tower type has its turn per call. With v = 20, slot 8 is ordered while fewer than 4
    // stand near (5 * 3 < 20), slot 12 while fewer than 7 (3 * 6 < 20) and slot 10 while fewer
    // than 5 (4 * 4 < 20).
    switch (defenceRotation) {
    case 0:
        if (IsSlotUsable(8) != 0 && 5 * CountSlotNear(8, bx, by, 15) < v &&
            FindSiteInRings(8, 0, bx, by, 15, &sx, &sy, 0) != 0 && IsTileFreeForBuilding(sx, sy) != 0)
            PlaceBuilding(8, sx, sy, FaceTowardEnemy(sx, sy));
        break;
    case 1:
        if (usable12 && 3 * CountSlotNear(12, bx, by, 15) < v && FindSiteInRings(12, 0, bx, by, 15, &sx, &sy, 0) != 0 &&
            IsTileFreeForBuilding(sx, sy) != 0)
            PlaceBuilding(12, sx, sy, FaceTowardEnemy(sx, sy));
        break;
    default:
        if (usable10 && 4 * CountSlotNear(10, bx, by, 15) < v && FindSiteInRings(10, 0, bx, by, 15, &sx, &sy, 0) != 0)
            PlaceBuildingIfFree(10, sx, sy);
        break;
    }
    return 1;
}

void CAIPlayer::BuildSpecialWeaponsStep()
{
    if ((features & 0x80000) == 0)
        return;
    // One order per call at most: slot 14 comes before 15, and 16 gets its turn only when neither
    // of them needs an order. A standing or planned building settles its slot.
    for (int slot : {14, 15})
        if (IsSlotUsable(slot) != 0 && CountBuildingsInSlot(slot) + CountPlannedOfSlot(slot) == 0) {
            PlaceBuildingNear(slot, -1, -1, 0);
            return;
        }
    if (IsSlotUsable(16) != 0 && CountBuildingsInSlot(16) + CountPlannedOfSlot(16) == 0)
        PlaceBuildingNear(16, -1, -1, 0);
}

int CAIPlayer::RebuildStep()
{
    // Walking backwards keeps the indexes of the entries still to come valid after RemoveAt. The
    // check inside covers a list that has become shorter in the meantime.
    for (int32_t i = rebuildList.Count() - 1; i >= 0; --i) {
        if (i >= rebuildList.Count())
            continue;
        const SAIRebuild entry = rebuildList[i];
        // Entries whose slot is not usable now stay in the list for a later call.
        if (entry.slot < 0 || entry.slot >= kBuildingSlots || IsSlotUsable(entry.slot) == 0)
            continue;
        // The entry goes before the order is tried, so it gets one attempt: its old tile with its
        // old direction, then a place nearby with direction 0.
        rebuildList.RemoveAt(i);
        if (PlaceBuilding(entry.slot, entry.x, entry.y, entry.direction & 3) == 0)
            PlaceBuildingNear(entry.slot, entry.x, entry.y, 0);
    }
    return 1;
}

void CAIPlayer::ServeBuildingsWithSlot0()
{
    // Set ahead of the feature tests, so the flag is raised even when the step does nothing more.
    stepFlags |= 0x10;
    if ((features & 0x400) == 0 || !RaceFlag(Owner(), kRaceFlagsB))
        return;
    std::vector<CBuilding*> waiting;
    ForEachLiveBuilding(worldPlayer, [&](CBuilding* b) {
        const int kind = b->GetKind();
        if (kind != 1 && kind != 10 && kind != 17 && kind != 18 && WaitsForSlot0(b))
            waiting.push_back(b);
        return true;
    });
    for (CBuilding* b : waiting) {
        const int x = b->GetTileX(), y = b->GetTileY();
        int fx = 0, fy = 0;
        // A slot-0 site already planned within 10 tiles counts as help on its way.
        if (FindPlannedSiteOfSlotNear(0, x, y, 10, &fx, &fy) != 0)
            continue;
        const int own = FindBuildingSlot(b->GetTemplateRef());
        const int heading = b->GetHeading() & 0xFF;
        if (own >= 8 && own <= 13) {
            static constexpr int kFront[4][2] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
            // A full turn is 256, so only the four quarter headings have a front tile: 64 gives
            // index 1, the tile to the left, and 192 gives index 3, the tile to the right.
            // Headings in between skip this order.
            if (heading % 64 == 0)
                PlaceBuilding(0, x + kFront[heading / 64][0], y + kFront[heading / 64][1], 0);
        }
        // The first successful order near a building ends the step; the other waiting buildings
        // are left to later calls.
        if (PlaceBuildingNear(0, x, y, 0) != 0)
            return;
    }
}
