/*
 * Saves the ticking objects as a mark, a count and a list of references, and on load turns those
 * references back into objects and hands them to the roster for reordering. The reader needs the
 * saved objects to be in the roster already, because it checks each one against the slot the
 * object claims. The roster is reordered only after the whole list has been read, so a refused
 * block leaves its order untouched.
 */
#include "world/save/saved_tick_order.h"

#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream_values.h"
#include "objects/game_object.h"
#include "objects/tick_roster.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t kTickOrderMark = 0x44524F54; // "TORD"

// Whether the cell lies in the rectangle of a world that the save holds: only their objects are
// in the saved graph.
bool IsSavedCell(int32_t cell)
{
    // A cell number is row * kCellGridSize + column, so the remainder is the column and the
    // quotient the row.
    const int cx = cell % kCellGridSize;
    const int cy = cell / kCellGridSize;
    for (int slot = 0; slot < kWorldSlots; ++slot) {
        const CWorld* world = GetWorldSlot(slot);
        // The rectangle counts tiles and a cell spans four: left 8 and right 24 accept columns 2
        // to 5.
        if (world != nullptr && cx >= world->rect.left >> 2 && cx < world->rect.right >> 2 &&
            cy >= world->rect.top >> 2 && cy < world->rect.bottom >> 2)
            return true;
    }
    return false;
}

} // namespace

void WriteTickOrder(CObjectStream& s)
{
    const CTickRoster& roster = TickRoster();
    std::vector<CGameObject*> order;
    order.reserve(size_t(roster.GetCount()));
    for (int32_t i = 0; i < roster.GetCount(); ++i) {
        const STickEntry& entry = roster[i];
        if (entry.object != nullptr && entry.lists > 0 && IsSavedCell(entry.cell))
            order.push_back(entry.object);
    }
    WriteValue(s, kTickOrderMark);
    // The count is taken after the filter, so it can be lower than the roster's.
    WriteValue(s, int32_t(order.size()));
    for (CGameObject* object : order)
        s.WriteReference(object);
}

int ReadTickOrder(CObjectStream& s)
{
    uint32_t mark = 0;
    ReadValue(s, mark);
    // The stream keeps its end error here, and the roster stays as it is.
    if (s.GetError() == kStreamEnd)
        return 1;
    CTickRoster& roster = TickRoster();
    int32_t count = -1;
    ReadValue(s, count);
    // Checking the count before the reserve below keeps a damaged number from asking for a huge
    // allocation.
    if (!s.IsGood() || mark != kTickOrderMark || count < 0 || count > roster.GetCount()) {
        s.SetError(kStreamRefused);
        return 0;
    }
    std::vector<CGameObject*> order;
    order.reserve(size_t(count));
    for (int32_t i = 0; i < count && s.IsGood(); ++i) {
        CRefPersistent* link = nullptr;
        s.ReadLink(&link);
        auto* object = dynamic_cast<CGameObject*>(link);
        const int32_t slot = object != nullptr ? object->GetTickSlot() : -1;
        // A null link or an object of another class has slot -1 and fails here too.
        if (slot < 0 || slot >= roster.GetCount() || roster[slot].object != object) {
            s.SetError(kStreamRefused);
            return 0;
        }
        order.push_back(object);
    }
    if (!s.IsGood())
        return 0;
    roster.Reorder(order);
    return 1;
}
