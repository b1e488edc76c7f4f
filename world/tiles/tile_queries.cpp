/*
 * Finds the object on a tile by reading the tile word or flight mask first and walking a cell list
 * only when those say something may be there. FirstInCell does the walk, each query's lambda
 * decides what counts as a match, and Answer stores the result with its reference. The plane bits
 * and the cell lists have to agree: an object whose tile bits are not set is passed over even
 * though its cell lists it. A query can also shorten the list, since the walk drops dead entries.
 */
#include "world/tiles/tile_queries.h"

#include "world/tiles/cell_lists.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kPassageClass = 0x80201;
// Passage objects carry 0x40 in the passive objects' flag word (template value 23, byte 92 of the
// record), the same bit that marks a tunnel entrance.
constexpr int kPassageFlagsValue = 23;
constexpr int32_t kPassageTemplateFlag = 0x40;
constexpr uint32_t kAircraftCountsFlags = (1u << 18) | (1u << 19);
constexpr int kSurfaceHeightLimit = 8192;

// Takes the new reference before releasing the old one; if the slot already holds this object, the
// other order could drop its last reference before it is stored again.
void Fill(CMapObject** slot, CMapObject* object)
{
    if (object != nullptr)
        object->AddRef();
    if (*slot != nullptr)
        (*slot)->Release();
    *slot = object;
}

bool OnTileExactly(const CMapObject& o, int x, int y, int layer)
{
    const SMapPosition& p = o.GetPosition();
    return p.TileX() == x && p.TileY() == y && p.Layer() == layer;
}

// The position test of the occupant queries: point-placed objects stand on exactly one tile,
// the others cover their footprint.
bool StandsOn(CMapObject& o, int x, int y, int layer)
{
    if (o.GetSingleTile() != 0)
        return OnTileExactly(o, x, y, layer);
    return o.CoversTile(x, y, layer) != 0;
}

// A landed aircraft is not flying, so the tile object queries treat it like a ground object.
bool IsFlying(CMapObject& o) { return o.IsAircraft() && !o.IsLanded(); }

bool IsUnit(const CMapObject& o) { return IsKind(o.GetClassId(), ClassId::Unit); }

// The first host in the tile's cell that `match` accepts.
template <class Match>
CMapObject* FirstInCell(int x, int y, Match&& match)
{
    // Four tiles make a cell side, so tile 13 is looked up in cell 3. No neighbouring cell is
    // searched.
    CObjectRefArray* list = CellList(x >> 2, y >> 2);
    if (list == nullptr)
        return nullptr;
    // The walk reads every entry's object, each usually in its own cache line: asking for them
    // all first lets the reads overlap instead of waiting for one after the other.
    CGameObject* const* const entries = list->GetData();
    // A prefetch is only a hint and does not fault, so null or dead entries need no test here.
    for (int32_t i = 0; i < list->GetCount(); ++i)
        __builtin_prefetch(entries[i]);
    // LiveAt may remove entries at i and move the rest down, so it checks the count afresh at each
    // step.
    for (int32_t i = 0; CGameObject* entry = list->LiveAt(i); ++i) {
        CMapObject* host = HostMapObject(*entry);
        if (host != nullptr && match(*host))
            return host;
    }
    return nullptr;
}

uint32_t TileWordAt(int x, int y) { return Planes().tileWord[TileIndex(x, y)]; }

bool OccupiedOrBridge(uint32_t word, int layer)
{
    // A bridge tile can have a free occupant field and still carry an object, so class 5 also lets
    // the search go on, but only on the surface.
    return TileWord::Occupant(word, layer) != 0 ||
           (layer == 0 && (word & TileWord::kClassMask) == TileWord::kClassBridge);
}

int Answer(CMapObject** slot, CMapObject* found)
{
    Fill(slot, found);
    return found != nullptr ? 1 : 0;
}

// Layers 0 and 1 own occupant bits 12-14 and 15-17. Layer 2 would read bits 18-20, where the layer
// bits lie.
bool ValidLayer(int layer) { return layer >= 0 && layer < kWorldLayers; }

} // namespace

int FindTileObjectInLayer(int x, int y, int layer, CMapObject** slot)
{
    if (!IsPlaneTile(x, y) || !ValidLayer(layer))
        return Answer(slot, nullptr);
    const uint32_t word = TileWordAt(x, y);
    // An occupied or bridge tile is answered here for good: when nothing matches, the flight mask
    // is not tried, so an aircraft above such a tile goes unreported.
    if (OccupiedOrBridge(word, layer)) {
        return Answer(slot, FirstInCell(x, y, [&](CMapObject& o) {
                          return o.IsTileObject() && !IsFlying(o) && StandsOn(o, x, y, layer);
                      }));
    }
    if (Planes().flightMask[TileIndex(x, y)] != 0) {
        return Answer(slot,
                      FirstInCell(x, y, [&](CMapObject& o) { return IsFlying(o) && OnTileExactly(o, x, y, layer); }));
    }
    return Answer(slot, nullptr);
}

int FindTileObject(int x, int y, int layer, CMapObject** slot)
{
    if (!IsPlaneTile(x, y) || !ValidLayer(layer) || !OccupiedOrBridge(TileWordAt(x, y), layer))
        return Answer(slot, nullptr);
    return Answer(slot, FirstInCell(x, y, [&](CMapObject& o) {
                      return o.IsTileObject() && !IsFlying(o) && StandsOn(o, x, y, layer);
                  }));
}

int GetTileOccupant(int x, int y, int layer, CMapObject** slot, const CGameObject* excluded)
{
    if (!IsPlaneTile(x, y) || !ValidLayer(layer) || !OccupiedOrBridge(TileWordAt(x, y), layer))
        return Answer(slot, nullptr);
    // The exclusion compares against the host object, so passing a list entry that is merely
    // hosted by it excludes nothing.
    return Answer(slot, FirstInCell(x, y, [&](CMapObject& o) {
                      return &o != excluded && o.IsSolidOccupant(0) && StandsOn(o, x, y, layer);
                  }));
}

CMapObject* FindPassageObject(int x, int y, int layer)
{
    if (!IsPlaneTile(x, y) || !ValidLayer(layer) ||
        TileWord::Occupant(TileWordAt(x, y), layer) != TileWord::kOccupantPassage)
        return nullptr;
    return FirstInCell(x, y, [&](CMapObject& o) {
        return IsKind(o.GetClassId(), kPassageClass) &&
               (o.GetTemplateValue(kPassageFlagsValue) & kPassageTemplateFlag) && StandsOn(o, x, y, layer);
    });
}

int GetBridgeOnTile(int x, int y, int layer, CMapObject** slot)
{
    // The class bits describe the surface alone, hence the refusal of other layers.
    if (layer != 0 || !IsPlaneTile(x, y) || (TileWordAt(x, y) & TileWord::kClassMask) != TileWord::kClassBridge)
        return Answer(slot, nullptr);
    return Answer(slot, FirstInCell(x, y, [&](CMapObject& o) {
                      if (!IsKind(o.GetClassId(), ClassId::Passive) || WorldServices().objects->BridgeBits(o) == 0)
                          return false;
                      if (o.GetSingleTile() != 0) {
                          const SMapPosition& p = o.GetPosition();
                          return p.TileX() == x && p.TileY() == y && p.z < kSurfaceHeightLimit;
                      }
                      return o.CoversTile(x, y, 0) != 0;
                  }));
}

// There is no flying test here: an aircraft exactly on the tile matches too, provided the tile's
// occupant field is set.
int FindUnitOnTile(int x, int y, int layer, CMapObject** slot)
{
    if (!IsPlaneTile(x, y) || !ValidLayer(layer) || TileWord::Occupant(TileWordAt(x, y), layer) == 0)
        return Answer(slot, nullptr);
    return Answer(slot, FirstInCell(x, y, [&](CMapObject& o) { return IsUnit(o) && OnTileExactly(o, x, y, layer); }));
}

int GetUnitOnTile(int x, int y, int layer, CMapObject** slot)
{
    if (!IsPlaneTile(x, y) || !ValidLayer(layer) || TileWord::Occupant(TileWordAt(x, y), layer) == 0)
        return Answer(slot, nullptr);
    return Answer(slot, FirstInCell(x, y, [&](CMapObject& o) {
                      if (!IsUnit(o) || !OnTileExactly(o, x, y, layer))
                          return false;
                      return !o.IsAircraft() || (o.GetFlags() & kAircraftCountsFlags) != 0;
                  }));
}

int GetUnitOnTileMasked(int x, int y, int bit, CMapObject** slot)
{
    // The range test has to come before the shift, because shifting by a negative count is
    // undefined and the mask has just 16 levels. With mask 0x0008 only bit 3 passes.
    if (!IsPlaneTile(x, y) || bit < 0 || bit > 15 || !(Planes().flightMask[TileIndex(x, y)] >> bit & 1))
        return Answer(slot, nullptr);
    return Answer(slot, FirstInCell(x, y, [&](CMapObject& o) {
                      const SMapPosition& p = o.GetPosition();
                      return IsUnit(o) && p.TileX() == x && p.TileY() == y && p.z < kSurfaceHeightLimit &&
                             o.HoldsLevel(bit) != 0;
                  }));
}
