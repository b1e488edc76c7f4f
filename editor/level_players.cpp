// The players of the edited level, their start points and the numbered mark points, kept in step
// three ways: the marker objects on the map, the level info's start slots and the world's marker
// table, and the palette's start (tool 3) and mark point (tool 4) lists.

#include "editor/level_editor.h"

#include "core/text/ref_string.h"
#include "core/text/translation.h"
#include "editor/terrain_grid_local.h"
#include "interface/layout/view_camera.h"
#include "interface/layout/viewports.h"
#include "objects/active/active_services.h"
#include "objects/map_object.h"
#include "objects/sight/fog_planes.h"
#include "objects/system/type_mask.h"
#include "players/player.h"
#include "players/race_table.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/game/world_slots.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

#include <algorithm>

namespace {

// The slot index goes into the text as it is, so the first player is listed as 0, not 1.
std::u16string StartPointText(int player)
{
    CRefWString text;
    text.Format(u"%s %d", Translate("translateEditorStartPointPlayer"), player);
    return text.GetText();
}

// x and y are world cells as the marker table keeps them, not offsets from the edit rectangle as a
// start slot's are.
std::u16string MarkPointText(int number, int x, int y, int layer)
{
    CRefWString text;
    text.Format(u"%s: %d (%d,%d,%d)", Translate("translateEditorMarkPoint"), number, x, y, layer);
    return text.GetText();
}

// Bit i stands for player slot i: with players in slots 0 and 2 the mask is 0x0005.
uint16_t ExistingPlayers()
{
    uint16_t mask = 0;
    for (int i = 0; i < 16; ++i)
        if (GetPlayerSlot(i) != nullptr)
            mask = static_cast<uint16_t>(mask | (1u << i));
    return mask;
}

// Each player's mask is everyone present except itself: with slots 0, 1 and 3 in use the full mask
// is 0x000B and player 1 gets 0x0009. The masks are worked out from the slots as they are now, so
// this must run again whenever a player is added or removed.
void MakeAllEnemies()
{
    const uint16_t all = ExistingPlayers();
    for (int i = 0; i < 16; ++i)
        if (CPlayer* p = GetPlayerSlot(i))
            p->MakeEnemy(static_cast<uint16_t>(all & ~(1u << i)));
}

// The editor shows the whole map to a player: its bit (and its allies') leaves the fog words of
// the cells of the edit rectangle on both layers; a cell the local player sees anew is redrawn
// on the mini-map.
void RevealMapFor(int player)
{
    const CWorld* world = ::CurrentWorld();
    CPlayer* p = GetPlayerSlot(player);
    if (world == nullptr || p == nullptr)
        return;
    // A set bit in a fog word hides the cell from that player. For player 2 allied with player 0
    // the bits are 0x0004 | 0x0001, so both see the map.
    const uint16_t bits = static_cast<uint16_t>((1u << player) | p->allyMask);
    CActiveWorld& players = ActiveServices::Get();
    const uint16_t local = players.GetLocalPlayerBit();
    const STileRect& r = world->rect;
    for (int layer = 0; layer < 2; ++layer) {
        uint16_t* plane = FogPlane(layer);
        if (plane == nullptr)
            continue;
        // A fog cell covers 4 by 4 tiles. The near edge is rounded down and the far edge up, so
        // partly covered cells are included: a right edge of 130 gives (130 + 3) / 4 = 33, and the
        // last column is 32. The second bound keeps the index inside the plane.
        for (int cy = r.top / 4; cy < (r.bottom + 3) / 4 && cy < kFogGridSize; ++cy)
            for (int cx = r.left / 4; cx < (r.right + 3) / 4 && cx < kFogGridSize; ++cx) {
                uint16_t& word = plane[cy * kFogGridSize + cx];
                // Taken before the word changes: only bits that were really set count as newly
                // revealed, so cells the local player already saw are not refreshed again.
                const uint16_t cleared = static_cast<uint16_t>(word & bits);
                word = static_cast<uint16_t>(word & ~bits);
                if ((cleared & local) != 0)
                    players.RefreshCellVisibility(cx, cy, layer);
            }
    }
}

// The start of a sight pass, as the world's cell pass gives it, for every object of the edit
// rectangle that stands by itself (one carried by another goes with its carrier): who sees each
// object follows the sides of the players as they now stand.
void RefreshObjectSight()
{
    const CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return;
    IMapObjectServices& objects = *WorldServices().objects;
    ForEachLiveInRect(world->rect, [&](CGameObject& entry) {
        CMapObject* object = HostMapObject(entry);
        if (object != nullptr && object == &entry && !IsSuspendedObject(entry, objects))
            object->BeginSightPass(1);
    });
}

// The first race with a record, 0 when there is none.
int FirstRace()
{
    for (int32_t r = 0; r < RaceTable().GetCount(); ++r)
        if (RaceTable().GetRecord(r) != nullptr)
            return r;
    return 0;
}

// The start of a player as the level has it: its slot's position, or (player, player) for a
// player without one.
void StartOf(const CWorld& world, int player, int* x, int* y)
{
    // Slot positions are offsets from the rectangle's corner: with rect.left 8 and startX 10 the
    // start is in column 18. PlaceStartPoint subtracts the same corner when it writes them.
    const SLevelPlayerSlot& slot = world.levelInfo.slots[player];
    if ((slot.slotFlags & CLevelInfo::kSlotUsed) != 0) {
        *x = world.rect.left + slot.startX;
        *y = world.rect.top + slot.startY;
    } else {
        *x = *y = player;
    }
}

} // namespace

// A start needs land strictly above the water, a class other than rock or wall, and at least one
// of the tile bits tested at the end. PlaceStartPoint refuses a tile that fails here, so any
// search for a start has to use this same test.
bool IsUsableStartTile(int x, int y)
{
    using namespace editor_grid;
    if (WaterLevel(x, y) >= Altitude(x, y))
        return false;
    const uint32_t tileClass = ClassOf(x, y);
    if (tileClass == TileWord::kClassRock || tileClass == TileWord::kClassWall)
        return false;
    auto bit = [](int tx, int ty, int b) { return (Tile(tx, ty) >> b) & 1; };
    // Bits 4 to 7 are read on the tile itself, and one bit each on the right, lower, lower right
    // and lower left neighbours; a single set bit is enough. The x > 0 test keeps the last one
    // from reading column -1.
    return bit(x, y, 4) || bit(x + 1, y, 5) || bit(x, y + 1, 4) || bit(x, y, 5) || bit(x, y, 6) || bit(x, y, 7) ||
           bit(x + 1, y + 1, 6) || (x > 0 && bit(x - 1, y + 1, 7));
}

// Markers are recognised by identity with the entries of m_markMarkers, not by class, so an object
// that is not in that list is never taken for a mark point.
bool CLevelEditor::IsMarkPointMarker(CGameObject* object) const
{
    return std::any_of(m_markMarkers.begin(), m_markMarkers.end(), [object](const SMarkMarker& m) { return m.object.Get() == object; });
}

// Gives 1 when the player exists or has just been made, and 0 for a number outside 0 to 15 or when
// creation fails. A nonzero placeStart also puts the new player's start under the cursor; an
// existing player is left untouched.
int CLevelEditor::EnsurePlayer(int player, int placeStart)
{
    if (player < 0 || player > 15)
        return 0;
    if (GetPlayerSlot(player) != nullptr)
        return 1;
    if (CreatePlayerObject(player, player, ChooseNewPlayerRace(), 16, 0, 0, nullptr) == nullptr)
        return 0;
    // Sides first, then sight: RefreshObjectSight works from the sides as they stand, so the new
    // player must already be in everyone's enemy mask.
    MakeAllEnemies();
    RefreshObjectSight();
    RevealMapFor(player);
    if (placeStart != 0) {
        int x, y;
        m_host->CursorCell(&x, &y);
        // A negative cell means there is nowhere to place the start. PlaceStartPoint calls
        // EnsurePlayer in turn, but the slot is filled by now, so that inner call returns at once.
        // An unsuitable tile is refused quietly and the player stays without a start.
        if (x >= 0 && y >= 0)
            PlaceStartPoint(player, x, y, 0);
    }
    modified = 1;
    return 1;
}

// With the object tool the new player takes the race of the chosen palette row. A race index of 0
// or less does not count as a choice and falls back to the first race with a record.
int CLevelEditor::ChooseNewPlayerRace()
{
    if (currentTool == EditorTool::kObjects) {
        if (const int race = m_objectPalette.GetRaceIndex(paletteRow); race > 0)
            return race;
    }
    return FirstRace();
}

// Gives null for a negative template reference or when creation fails. The callers hand the result
// to TRefPtr::Adopt, so the reference passes to them and must not be released here.
CGameObject* CLevelEditor::MakeMarker(int32_t templateRef, CWorldPlayer* owner, int x, int y, int layer)
{
    if (templateRef < 0)
        return nullptr;
    CGameObject* marker = ObjectServices::World().CreateObjectFromTemplate(templateRef, owner, 1);
    if (marker != nullptr)
        marker->SetCellPosition(x, y, layer, 0, 1);
    return marker;
}

void CLevelEditor::PlaceStartPoint(int player, int x, int y, int layer)
{
    CWorld* world = ::CurrentWorld();
    if (world == nullptr || player < 0 || player > 15)
        return;
    // Only layer 0 takes a start. A call for another layer changes no start and merely selects the
    // player's entry when the start list is showing.
    if (layer == 0) {
        if (!world->rect.Contains(x, y) || !IsUsableStartTile(x, y))
            return;
        EnsurePlayer(player, 0);
        TRefPtr<CGameObject>& slot = startMarkers[player];
        // A player's start moves: its slot and list entry are written afresh.
        world->levelInfo.SetPlayerStart(player, -1, -1);
        // The old entry goes before the new one is added, so the player is never listed twice.
        m_objectPalette.RemoveEntry(EditorTool::kStartPoints, player);
        // An existing marker is moved rather than made again. The player is looked up afresh for a
        // new one because EnsurePlayer may have failed.
        if (CGameObject* marker = slot.Get())
            marker->SetCellPosition(x, y, 0, 0, 1);
        else if (CPlayer* p = GetPlayerSlot(player)) {
            slot = TRefPtr<CGameObject>::Adopt(MakeMarker(m_objectPalette.startPointTemplate, p->GetWorldPlayer(0), x, y, 0));
        }
        // Stored relative to the rectangle: x 20 with rect.left 8 is written as 12, and StartOf
        // adds the 8 back.
        world->levelInfo.SetPlayerStart(player, x - world->rect.left, y - world->rect.top);
        m_objectPalette.AddEntry(EditorTool::kStartPoints, player, StartPointText(player));
    }
    if (currentTool == EditorTool::kStartPoints)
        ShowListNumber(player, EditorTool::kStartPoints);
}

// The number goes into FindEntry and the list row is read back from the same variable. Refilling
// can be skipped when the entries have not changed since the list was last filled.
void CLevelEditor::ShowListNumber(int number, int tool, bool refill)
{
    if (refill)
        m_panel.RefillItemList();
    int index = number;
    m_objectPalette.FindEntry(tool, &index);
    m_panel.SelectItem(index);
}

// Gives 1 when the present start position can stay or a new one was placed, and 0 when no tile was
// found, in which case the player's start, marker and list entry are all removed.
int CLevelEditor::FindStartNear(int player)
{
    using namespace editor_grid;
    CWorld* world = ::CurrentWorld();
    if (world == nullptr || player < 0 || player >= kPlayerSlots)
        return 0;
    const STileRect& r = world->rect;
    int sx, sy;
    StartOf(*world, player, &sx, &sy);
    // A position inside the rectangle, above water and not on rock or wall is kept as it is; the
    // tile bits that IsUsableStartTile asks for are not tested here.
    if (r.Contains(sx, sy) && WaterLevel(sx, sy) < Altitude(sx, sy) && !IsRockOrWall(ClassOf(sx, sy)))
        return 1;
    // Square rings around the start, each walked clockwise from its top-left corner: the top side
    // to the right, the right side down, the bottom side to the left, the left side up. A tile
    // qualifies where a start may be placed, so the start found is always taken.
    for (int k = 1;; ++k) {
        const int steps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        // Ring k has four sides of 2k steps, so each corner is visited once. For k = 1 the walk
        // starts at (sx - 1, sy - 1) and covers the 8 tiles around the start.
        int x = sx - k, y = sy - k;
        bool anyInside = false;
        for (const auto& step : steps) {
            for (int i = 0; i < 2 * k; ++i, x += step[0], y += step[1]) {
                if (!r.Contains(x, y))
                    continue;
                anyInside = true;
                if (ClassOf(x, y) < 8 && IsUsableStartTile(x, y)) {
                    PlaceStartPoint(player, x, y, 0);
                    return 1;
                }
            }
        }
        // The loop has no other limit: the first ring that lies wholly outside the rectangle ends
        // the search.
        if (!anyInside)
            break;
    }
    // The marker leaves the stage before its reference is dropped, since afterwards startMarkers
    // no longer leads to it.
    if (CGameObject* marker = startMarkers[player].Get())
        marker->OnStage(0);
    startMarkers[player] = TRefPtr<CGameObject>();
    world->levelInfo.SetPlayerStart(player, -1, -1);
    RemoveStartPointEntry(player);
    return 0;
}

// Counts the active objects of each player and removes the players that own none, with their
// starts and markers. If the interface loses its player that way, the lowest remaining slot takes
// over, or a new player 0 when none is left.
void CLevelEditor::RemovePlayersWithoutObjects()
{
    CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return;
    int objects[kPlayerSlots] = {};
    ForEachLiveInRect(world->rect, [&](CGameObject& entry) {
        CMapObject* object = HostMapObject(entry);
        // An entry whose host is another object is passed over, so an object is counted only
        // through its own entry.
        if (object == nullptr || object != &entry || !IsKind(object->GetClassId(), ClassId::Active))
            return;
        if (const CWorldPlayer* owner = object->GetOwner(); owner != nullptr && owner->playerIndex >= 0 &&
                                                           owner->playerIndex < kPlayerSlots)
            ++objects[owner->playerIndex];
    });
    for (int j = 0; j < kPlayerSlots; ++j) {
        CPlayer* player = GetPlayerSlot(j);
        if (player == nullptr || objects[j] != 0)
            continue;
        // The interface and the tool state must let go of the player before RemovePlayer takes it
        // away. The null left here is also what makes the code after the loop choose a new one.
        if (GetWorldPlayer() != nullptr && GetWorldPlayer() == player->GetWorldPlayer(0)) {
            CGameInterface::SetWorldPlayer(nullptr, -1);
            m_toolState.SetWorldPlayer(nullptr);
        }
        if ((world->levelInfo.slots[j].slotFlags & CLevelInfo::kSlotUsed) != 0)
            world->levelInfo.SetPlayerStart(j, -1, -1);
        RemoveStartPointEntry(j);
        if (CGameObject* marker = startMarkers[j].Get())
            marker->OnStage(0);
        startMarkers[j] = TRefPtr<CGameObject>();
        RemovePlayer(player);
        modified = 1;
    }
    // The interface's player has survived, or was never among those removed, so firstPlayer stays
    // as it is.
    if (GetWorldPlayer() != nullptr)
        return;
    firstPlayer = 0;
    while (firstPlayer < kPlayerSlots && GetPlayerSlot(firstPlayer) == nullptr)
        ++firstPlayer;
    // The scan ran off the end: no player is left. Slot 0 gets a new one, with its start under the
    // cursor if that tile allows it; the lookup below covers a failed creation.
    if (firstPlayer == kPlayerSlots) {
        firstPlayer = 0;
        EnsurePlayer(0, 1);
    }
    if (CPlayer* player = GetPlayerSlot(firstPlayer)) {
        CGameInterface::SetWorldPlayer(player->GetWorldPlayer(0), -1);
        m_toolState.SetWorldPlayer(player->GetWorldPlayer(0));
        MakeAllEnemies();
        WorldServices().worldMap->SetMapPlayer(player);
    }
}

void CLevelEditor::RemoveStartPointEntry(int player)
{
    m_objectPalette.RemoveEntry(EditorTool::kStartPoints, player);
    if (currentTool == EditorTool::kStartPoints)
        m_panel.RefillItemList();
}

// Rebuilds the marker objects and the palette's list from the world's marker table, which is only
// read. New markers belong to the interface's current player, so SetPlayerValues calls this after
// it switches to another one. Without a world, both the objects and the list end up empty.
void CLevelEditor::ListMarkPoints()
{
    CWorld* world = ::CurrentWorld();
    m_objectPalette.RemoveEntriesByKey(EditorTool::kMarkPoints);
    for (SMarkMarker& m : m_markMarkers)
        if (CGameObject* object = m.object.Get())
            object->OnStage(0);
    m_markMarkers.clear();
    if (world == nullptr)
        return;
    CWorldPlayer* owner = GetWorldPlayer();
    uint32_t id = 0;
    int x = 0, y = 0, layer = 0, value = 0;
    // -1 both starts the walk through the table and marks its end.
    for (int32_t node = world->NextMarker(-1, &id, &x, &y, &layer, &value); node != -1;
         node = world->NextMarker(node, &id, &x, &y, &layer, &value)) {
        CGameObject* marker = MakeMarker(m_objectPalette.markPointTemplate, owner, x, y, layer);
        // The number is kept and listed even when MakeMarker gives null, so a mark point without
        // an object can still be selected and removed by number.
        m_markMarkers.push_back({TRefPtr<CGameObject>::Adopt(marker), static_cast<int>(id)});
        m_objectPalette.AddEntry(EditorTool::kMarkPoints, static_cast<int>(id), MarkPointText(static_cast<int>(id), x, y, layer));
    }
}

// Places mark point number, or moves it by removing the old object, list entry and table record
// and making new ones. Cells outside the edit rectangle and negative numbers are ignored.
void CLevelEditor::PlaceMarkPoint(int number, int x, int y, int layer)
{
    CWorld* world = ::CurrentWorld();
    if (world == nullptr || number < 0 || !world->rect.Contains(x, y))
        return;
    int fx, fy, fl, fv;
    // Must be asked before RemoveMarkObject, which deletes the table record; afterwards every
    // number would look new.
    const bool existed = world->FindMarker(static_cast<uint32_t>(number), &fx, &fy, &fl, &fv) != 0;
    RemoveMarkObject(number);
    CGameObject* marker = MakeMarker(m_objectPalette.markPointTemplate, GetWorldPlayer(), x, y, layer);
    m_markMarkers.push_back({TRefPtr<CGameObject>::Adopt(marker), number});
    world->SetMarker(static_cast<uint32_t>(number), x, y, layer, 0);
    m_objectPalette.AddEntry(EditorTool::kMarkPoints, number, MarkPointText(number, x, y, layer));
    if (currentTool != EditorTool::kMarkPoints)
        return;
    ShowListNumber(number, EditorTool::kMarkPoints);
    // Only a number placed for the first time moves the selection on, and only when the next one
    // is free. Placing a new 3 while 4 does not exist selects 4; moving an existing 3, or placing
    // it before an existing 4, leaves currentMark alone.
    if (!existed && world->FindMarker(static_cast<uint32_t>(number + 1), &fx, &fy, &fl, &fv) == 0) {
        // The next click places the next number.
        currentMark = number + 1;
        m_panel.ShowNumber(currentMark, 4);
        ShowListNumber(currentMark, EditorTool::kMarkPoints, false);
        m_panel.ShowObjectOptions(4, 0, 0);
    }
}

void CLevelEditor::RemoveMarkObject(int number)
{
    CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return;
    int x, y, layer, value;
    // The table decides whether the number exists; if it has no record, objects and list are left
    // alone.
    if (world->FindMarker(static_cast<uint32_t>(number), &x, &y, &layer, &value) == 0)
        return;
    for (auto it = m_markMarkers.begin(); it != m_markMarkers.end(); ++it)
        if (it->number == number) {
            if (CGameObject* object = it->object.Get())
                object->OnStage(0);
            // Erasing invalidates the iterator, so the loop has to end right after it.
            m_markMarkers.erase(it);
            break;
        }
    m_objectPalette.RemoveEntry(EditorTool::kMarkPoints, number);
    world->markers.Remove(static_cast<uint32_t>(number));
    if (currentTool == EditorTool::kMarkPoints)
        ShowListNumber(currentMark, EditorTool::kMarkPoints);
}

// Uses up the caller's reference to the marker: it is released at the end whether or not the
// marker was a listed mark point, and the caller must not use the pointer afterwards.
void CLevelEditor::RemoveMarkPoint(CGameObject* marker)
{
    for (const SMarkMarker& m : m_markMarkers)
        if (m.object.Get() == marker) {
            // RemoveMarkObject erases from the very vector being walked, so the loop must stop
            // here.
            RemoveMarkObject(m.number);
            break;
        }
    if (marker != nullptr)
        marker->Release();
}

// Makes the number current for the start or mark point tool and moves the camera to its point. A
// number without a point still becomes current, but the camera stays where it is.
void CLevelEditor::ShowNumberedPoint(int number)
{
    CWorld* world = ::CurrentWorld();
    if (world == nullptr || number < 0)
        return;
    int x = -1, y = -1;
    if (currentTool == EditorTool::kStartPoints && number < 16) {
        currentPlayer = number;
        const SLevelPlayerSlot& slot = world->levelInfo.slots[number];
        if ((slot.slotFlags & CLevelInfo::kSlotUsed) != 0) {
            x = world->rect.left + slot.startX;
            y = world->rect.top + slot.startY;
        }
    } else if (currentTool == EditorTool::kMarkPoints) {
        currentMark = number;
        int layer, value;
        if (world->FindMarker(static_cast<uint32_t>(number), &x, &y, &layer, &value) == 0)
            x = y = -1;
    } else {
        return;
    }
    if (x < 0 || y < 0)
        return;
    // A cell is 256 camera units wide and 128 reaches its middle: column 10 gives 10 * 256 + 128 =
    // 2688.
    if (CViewport* viewport = GetViewport(0))
        if (CViewportCamera* camera = viewport->CurrentCamera())
            camera->MoveTo(x * 256 + 128, y * 256 + 128, 1);
}

// Steps the player number for the start and object tools, or the mark number for the mark point
// tool. Players stop at 0 and 14, so a step of 1 from 14 stays at 14; mark numbers stop only at 0.
// With other tools nothing is stepped and the panel shows 0.
void CLevelEditor::StepCurrentNumber(int delta)
{

    int shown = 0;
    switch (currentTool) {
    case EditorTool::kStartPoints:
        currentPlayer = std::clamp(currentPlayer + delta, 0, 14);
        ShowNumberedPoint(currentPlayer);
        ShowListNumber(currentPlayer, EditorTool::kStartPoints, false);
        shown = currentPlayer;
        break;
    case EditorTool::kMarkPoints:
        currentMark = std::max(currentMark + delta, 0);
        ShowNumberedPoint(currentMark);
        ShowListNumber(currentMark, EditorTool::kMarkPoints, false);
        shown = currentMark;
        break;
    case EditorTool::kObjects:
        currentPlayer = std::clamp(currentPlayer + delta, 0, 14);
        shown = currentPlayer;
        break;
    default:
        break;
    }
    m_toolState.SetPlacementPlayer(currentPlayer);
    m_panel.ShowNumber(shown, 0);
}

// Brings a loaded or new level's players to life from its start slots: players, markers and lists
// first, then sides, mark points and totals, then the removal of players without objects. The
// later steps rely on the interface's player chosen in the slot loop.
void CLevelEditor::ActivateLevelPlayers(CWorld* world)
{
    if (world == nullptr)
        return;
    CLevelInfo& info = world->levelInfo;
    const int width = world->rect.right - world->rect.left, height = world->rect.bottom - world->rect.top;
    // A level without a start gets player 0's in the middle; so does the interface's player
    // without one.
    if (GetWorldPlayer() == nullptr && info.CountUsedSlots() == 0)
        info.SetPlayerStart(0, width / 2, height / 2);
    // Finds the slot of the interface's player. The middle is given as an offset from the
    // rectangle's corner: a width of 128 gives 64, whatever rect.left is.
    for (int j = 0; j < 16 && GetWorldPlayer() != nullptr; ++j)
        if (CPlayer* p = GetPlayerSlot(j); p != nullptr && p->GetWorldPlayer(0) == GetWorldPlayer() &&
                                           (info.slots[j].slotFlags & CLevelInfo::kSlotUsed) == 0)
            info.SetPlayerStart(j, width / 2, height / 2);
    m_objectPalette.RemoveEntriesByKey(EditorTool::kStartPoints);
    // Markers from an earlier activation leave the stage first; otherwise they would stay on the
    // map beside the new ones.
    for (TRefPtr<CGameObject>& marker : startMarkers) {
        if (CGameObject* old = marker.Get())
            old->OnStage(0);
        marker = TRefPtr<CGameObject>();
    }
    for (int j = 0; j < 16; ++j) {
        const SLevelPlayerSlot& slot = info.slots[j];
        if ((slot.slotFlags & CLevelInfo::kSlotUsed) == 0)
            continue;
        const int x = world->rect.left + slot.startX, y = world->rect.top + slot.startY;
        CPlayer* player = GetPlayerSlot(j);
        if (player == nullptr) {
            // The race is a bit field within the slot's flags, so it is masked out and then
            // shifted down.
            const auto race = static_cast<int>((slot.slotFlags & CLevelInfo::kRaceMask) >> CLevelInfo::kRaceShift);
            player = CreatePlayerObject(j, j, race, 16, 0, 0, nullptr);
        }
        if (player == nullptr)
            continue;
        RevealMapFor(j);
        startMarkers[j] = TRefPtr<CGameObject>::Adopt(MakeMarker(m_objectPalette.startPointTemplate, player->GetWorldPlayer(0), x, y, 0));
        m_objectPalette.AddEntry(EditorTool::kStartPoints, j, StartPointText(j));
        // The first used slot whose player exists becomes the interface's player, unless one was
        // already set.
        if (GetWorldPlayer() == nullptr) {
            CGameInterface::SetWorldPlayer(player->GetWorldPlayer(0), -1);
            m_toolState.SetWorldPlayer(player->GetWorldPlayer(0));
            firstPlayer = j;
        }
    }
    // The tool state places for the interface's player (also one the level's loading chose).
    if (GetWorldPlayer() != nullptr)
        m_toolState.SetWorldPlayer(GetWorldPlayer());
    MakeAllEnemies();
    // Comes after the slot loop because the mark point markers are made for the interface's
    // player, which may only have been chosen there.
    ListMarkPoints();
    resourceTotal = SumResourceUnits();
    FitAltitudeRange(0);
    RemovePlayersWithoutObjects();
    // The removal above may have changed who exists, so the enemy masks are worked out again, and
    // sight is refreshed only after that.
    MakeAllEnemies();
    RefreshObjectSight();
    if (CPlayer* player = GetPlayerSlot(firstPlayer); player != nullptr && player->GetWorldPlayer(0) == GetWorldPlayer())
        WorldServices().worldMap->SetMapPlayer(player);
}

// The interface and the tool state drop their player before the players are removed, so neither is
// left pointing at one that is gone. The marker references are simply dropped here, without taking
// the objects off the stage.
void CLevelEditor::ReleaseLevelPlayers()
{
    // The level's players go with it: none of them is met again in the next level.
    CGameInterface::SetWorldPlayer(nullptr, -1);
    m_toolState.SetWorldPlayer(nullptr);
    for (TRefPtr<CGameObject>& marker : startMarkers)
        marker = TRefPtr<CGameObject>();
    m_markMarkers.clear();
    for (int j = 0; j < kPlayerSlots; ++j)
        if (CPlayer* player = GetPlayerSlot(j))
            RemovePlayer(player);
}
