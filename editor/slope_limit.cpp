// The clean-up after the altitude tools: the slope limit (a walk over the terrain triangles that
// pulls each apex into a band around its neighbours), object settling (everything standing in a
// rectangle back onto the changed ground, buildings on ground flattened to the mean of their
// footprint) and reflooding (the raising water fill from every point whose water now stands above
// the ground).

#include "editor/slope_limit.h"

#include "editor/level_editor.h"
#include "editor/terrain_grid_local.h"
#include "objects/game_object.h"
#include "objects/map_object.h"
#include "objects/system/type_mask.h"
#include "objects_passive/passive.h"
#include "world/terrain/terrain_height.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

#include <algorithm>

namespace {

using editor_grid::Altitude;
using editor_grid::StoreAltitude;

// A triangle entry of a generation.
struct STriangle {
    int16_t x, y;
    uint8_t half;  // 1 or 2
    uint8_t apex;  // 0..2
    // Kept so that the write pass can find the apex corner again without repeating the diagonal
    // test.
    uint8_t kind;  // the case, once evaluated
};

bool DiagonalSet(int x, int y) { return (editor_grid::Corner(x, y) & CornerByte::kSplit) != 0; }

// Half 1 with a clear diagonal gives 4 + 1 = 5, half 2 with a clear diagonal gives 8 + 2 = 10.
// Cases below 8 own the tile's left edge and the others its right edge, which WalkSlopes uses to
// choose the side neighbour.
int CaseOf(int half, bool diagonal)
{
    const bool halfBit = half == 1;
    return (halfBit != diagonal ? 4 : 8) + half;
}

void CornerOf(int kind, int index, int x, int y, int* cx, int* cy)
{
    static constexpr int kCorners[4][3][2] = {
        {{0, 0}, {1, 0}, {0, 1}}, // 5
        {{0, 0}, {1, 1}, {0, 1}}, // 6
        {{0, 0}, {1, 0}, {1, 1}}, // 9
        {{0, 1}, {1, 0}, {1, 1}}, // 10
    };
    const int row = kind == 5 ? 0 : kind == 6 ? 1 : kind == 9 ? 2 : 3;
    *cx = x + kCorners[row][index][0];
    *cy = y + kCorners[row][index][1];
}

// Rectangles that don't overlap give an inverted result with left >= right or top >= bottom. Loops
// over it run zero times, and WalkSlopes rejects it by its width and height.
STileRect Clipped(const STileRect& r, const STileRect& to)
{
    return {std::max(r.left, to.left), std::max(r.top, to.top), std::min(r.right, to.right),
            std::min(r.bottom, to.bottom)};
}


} // namespace

// With water 1000, kind 1 over ground 900 settles at 1000 and over ground 1100 at 1100. Kinds
// other than 1 and 2 take the ground, here 900, even under water.
int SettledHeight(int movementKind, int ground, int water)
{
    // Kind 1 stands in water or on the ground; kind 2 keeps to the water but never sinks below
    // dry ground.
    return movementKind == 1 || movementKind == 2 ? std::max(water, ground) : ground;
}

// With neighbours 100 and 200 and limit 80 the band is 120..180, so an apex of 50 becomes 120.
// With limit 30 the bounds cross (low 170, high 130) and the apex becomes 150.
int ClampTriangleApex(int32_t values[3], int apex, int limit)
{
    const int n = apex == 2 ? 0 : apex + 1;
    const int p = apex == 0 ? 2 : apex - 1;
    const int32_t low = std::max(values[n], values[p]) - limit;
    const int32_t high = std::min(values[n], values[p]) + limit;
    if (high < low) {
        values[apex] = (low + high) / 2;
        return 1;
    }
    if (values[apex] > high) {
        values[apex] = high;
        return 1;
    }
    if (values[apex] < low) {
        values[apex] = low;
        return 1;
    }
    return 0;
}

// Breadth-first walk with two passes per generation: the first evaluates every queued triangle and
// queues its neighbours, the second stores the results. The altitudes therefore don't change while
// a generation is being read.
SSlopeWalkResult WalkSlopes(const STileRect& rect, const STileRect& area, int extend, int limit,
                            SSlopeWalkLog* log)
{
    SSlopeWalkResult result;
    result.changedBox = rect;
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return result;
    const int seedX = rect.left + (rect.right - rect.left) / 2;
    const int seedY = rect.top + (rect.bottom - rect.top) / 2;
    const int largerSide = std::max(rect.right - rect.left, rect.bottom - rect.top);
    // The seed is always evaluated; its neighbours only when their four corners lie inside.
    if (seedX < area.left || seedY < area.top || seedX >= area.right || seedY >= area.bottom)
        return result;
    // One byte per tile of the area: bit 1 marks half 1 as queued, bit 2 marks half 2.
    std::vector<uint8_t> visited(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    auto bits = [&](int x, int y) -> uint8_t& {
        return visited[static_cast<size_t>(y - area.top) * static_cast<size_t>(width) + static_cast<size_t>(x - area.left)];
    };
    if (log != nullptr) {
        log->visits.assign(visited.size() * 2, 0);
        log->evaluations.clear();
    }
    std::vector<STriangle> current, next;
    std::vector<int32_t> results;
    current.push_back({static_cast<int16_t>(seedX), static_cast<int16_t>(seedY), 1, 0, 0});
    bits(seedX, seedY) |= 1;
    // The mark is set on queueing, not on evaluation, so a triangle reached from two sides in one
    // generation enters once. The first side to reach it decides its apex.
    auto queue = [&](int x, int y, int half, int apex) {
        uint8_t& b = bits(x, y);
        const uint8_t bit = half == 1 ? 1 : 2;
        if ((b & bit) != 0)
            return;
        b |= bit;
        next.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint8_t>(half),
                        static_cast<uint8_t>(apex), 0});
    };
    bool generationChanged = false;
    int generation = 0;
    while (!current.empty()) {
        // -1 means that the apex stays as it is; the write pass skips negative entries.
        results.assign(current.size(), -1);
        for (size_t k = 0; k < current.size(); ++k) {
            STriangle& t = current[k];
            const int x = t.x, y = t.y;
            if (log != nullptr)
                ++log->visits[(static_cast<size_t>(y - area.top) * static_cast<size_t>(width) + static_cast<size_t>(x - area.left)) * 2 + t.half - 1];
            const int kind = CaseOf(t.half, DiagonalSet(x, y));
            t.kind = static_cast<uint8_t>(kind);
            int32_t values[3];
            for (int i = 0; i < 3; ++i) {
                int cx, cy;
                CornerOf(kind, i, x, y, &cx, &cy);
                values[i] = Altitude(cx, cy);
            }
            // Saved first because the clamp overwrites the apex in values, and the log needs the
            // height as it was read.
            const int32_t apexBefore = values[t.apex];
            if (ClampTriangleApex(values, t.apex, limit) != 0) {
                results[k] = values[t.apex];
                generationChanged = true;
                result.changed = true;
            }
            if (log != nullptr)
                log->evaluations.push_back({apexBefore, values[(t.apex + 1) % 3], values[(t.apex + 2) % 3], results[k]});
            // The other half of the tile, then the neighbours across the tile's edges.
            static constexpr int kOtherApex[11] = {0, 0, 0, 0, 0, 2, 1, 0, 0, 2, 0};
            // The two halves share the diagonal, so the other half's apex is its corner off the
            // diagonal. From case 5 the walk enters case 10, whose corner 2 is (x + 1, y + 1).
            queue(x, y, t.half == 1 ? 2 : 1, kOtherApex[kind]);
            const bool leftEdge = kind < 8;
            // The tile on the left is entered through its right edge. That edge belongs to half 1
            // (case 9) when its diagonal is set and to half 2 (case 10) when clear; corner 0 is
            // the opposite one in both.
            if (leftEdge && x > area.left)
                queue(x - 1, y, DiagonalSet(x - 1, y) ? 1 : 2, 0);
            // Half 2 of the tile above owns the shared edge whatever its diagonal. The apex is
            // corner 0 in case 6 and corner 1 in case 10.
            if (t.half == 1 && y > area.top)
                queue(x, y - 1, 2, DiagonalSet(x, y - 1) ? 0 : 1);
            // Tile x + 1 also needs corner x + 2, which must stay below area.right, hence the - 2.
            // The lower edge is tested in the same way.
            if (!leftEdge && x < area.right - 2)
                queue(x + 1, y, DiagonalSet(x + 1, y) ? 2 : 1, 1);
            if (t.half == 2 && y < area.bottom - 2)
                queue(x, y + 1, 1, 2);
        }
        // When two triangles of a generation share an apex corner, the later one in queue order
        // overwrites the earlier.
        for (size_t k = 0; k < current.size(); ++k) {
            if (results[k] < 0)
                continue;
            const STriangle& t = current[k];
            int cx, cy;
            CornerOf(t.kind, t.apex, t.x, t.y, &cx, &cy);
            StoreAltitude(cx, cy, results[k]);
            STileRect& box = result.changedBox;
            box.left = std::min(box.left, static_cast<int>(t.x));
            box.top = std::min(box.top, static_cast<int>(t.y));
            // Tile x has corners x and x + 1, so the exclusive bound is x + 2.
            box.right = std::max(box.right, t.x + 2);
            box.bottom = std::max(box.bottom, t.y + 2);
        }
        current.clear();
        std::swap(current, next);
        // An extended walk must first get past the edited rectangle: with a longer side of 10,
        // generation 11 is the first that may end it, and only if it changed nothing. Without
        // extend the walk runs until the queue is empty.
        if (extend != 0 && generation > largerSide && !generationChanged)
            break;
        generationChanged = false;
        ++generation;
    }
    result.generations = generation;
    return result;
}

// Limits the slopes, then repairs what depends on the ground. Objects settle before the water is
// refilled because settling can flatten ground under buildings, and OnTerrainChanged comes last so
// that it reports the final box. Returns 0 without any of this when the walk changed nothing.
int CLevelEditor::LimitSlopes(const STileRect& rect, int extend, int limit)
{
    CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return 0;
    const STileRect& edit = world->rect;
    // Without extend the walk may touch only the rectangle itself; with it, slopes may run on
    // across the whole world.
    const STileRect area = extend != 0 ? edit : Clipped(rect, edit);
    const SSlopeWalkResult walk = WalkSlopes(rect, area, extend, limit);
    if (!walk.changed)
        return 0;
    const STileRect& b = walk.changedBox;
    STileRect box = Clipped({b.left - 2, b.top - 2, b.right + 2, b.bottom + 2}, edit);
    // SettleObjects may return a rectangle that reaches past the world after flattening, so it is
    // clipped again.
    box = Clipped(SettleObjects(box), edit);
    RefloodWater(box);
    world->OnTerrainChanged(box, 0, 0);
    return 1;
}

// Scans row by row and fills from each point whose water is above its ground, merging the filled
// rectangles into the editor's shared dirty rectangle.
void CLevelEditor::RefloodWater(const STileRect& rect)
{
    STileRect& dirty = EditorState().dirty;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            const int level = editor_grid::WaterLevel(x, y);
            if (level <= Altitude(x, y))
                continue;
            const STileRect flooded = WaterFill(x, y, level, true);
            // An empty rectangle must not reach the merge, where its bounds could still stretch
            // dirty.
            if (flooded.left >= flooded.right || flooded.top >= flooded.bottom)
                continue;
            dirty.left = std::min(dirty.left, flooded.left);
            dirty.top = std::min(dirty.top, flooded.top);
            dirty.right = std::max(dirty.right, flooded.right);
            dirty.bottom = std::max(dirty.bottom, flooded.bottom);
            // Once a single fill's rectangle covers all of rect, the scan ends early.
            if (flooded.left <= rect.left && flooded.top <= rect.top && flooded.right >= rect.right &&
                flooded.bottom >= rect.bottom)
                return;
        }
}

// Visits objects by cells of 4 x 4 tiles and returns the rectangle the caller should treat as
// changed, which is larger than the one given if a building flattened ground.
STileRect CLevelEditor::SettleObjects(const STileRect& rect)
{
    CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return rect;
    const STileRect& edit = world->rect;
    STileRect r = Clipped({rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1}, edit);
    bool flattened = false;
    for (int cy = r.top / 4; cy < r.bottom / 4; ++cy)
        for (int cx = r.left / 4; cx < r.right / 4; ++cx)
            ForEachLiveInCell(cx, cy, [&](CGameObject& entry) {
                CMapObject* object = HostMapObject(entry);
                // An entry whose host is another object is passed over. The returns in this lambda
                // only move on to the next entry.
                if (object == nullptr || object != &entry)
                    return;
                const CTypeMask id = object->GetClassId();
                const bool passive = IsKind(id, ClassId::Passive);
                if (!IsKind(id, ClassId::Active) && !passive)
                    return;
                const uint32_t dataFlags = passive ? static_cast<uint32_t>(object->GetTemplateValue(PassiveValue::Flags)) : 0;
                // One of the low three bits is enough to exclude a passive object, but 0x1400000
                // excludes it only when both of its bits are set.
                if (passive && ((dataFlags & 7) != 0 || (dataFlags & 0x1400000) == 0x1400000 ||
                                (dataFlags & 0x10000000) != 0))
                    return;
                SMapPosition position = object->GetPosition();
                // 8191 is 0x1FFF, the largest height that fits the low 13 bits; objects with a
                // larger z are left where they are.
                if (position.z > 8191)
                    return;
                const SDirection direction = object->GetDirection();
                if (IsKind(id, ClassId::Building)) {
                    // Bits 30..31 and 28..29 hold how many tiles the footprint starts left of and
                    // above the object's tile. The low 16 bits are a 4 x 4 mask read from bit 15
                    // down, so row 1, column 2 is bit 9.
                    const uint32_t word = object->GetTypeFootprintWord(direction.heading);
                    const int x0 = position.TileX() - static_cast<int>((word >> 30) & 3);
                    const int y0 = position.TileY() - static_cast<int>((word >> 28) & 3);
                    auto masked = [&](int row, int column) {
                        return ((word >> (15 - (4 * row + column))) & 1) != 0 && edit.Contains(x0 + column, y0 + row);
                    };
                    // Corners shared by footprint tiles count once per tile. For two tiles side by
                    // side with the outer corners at 100 and the two middle ones at 200, the sum
                    // is 1200 over 8, giving 150.
                    int sum = 0, count = 0;
                    for (int row = 0; row < 4; ++row)
                        for (int column = 0; column < 4; ++column)
                            if (masked(row, column)) {
                                const int x = x0 + column, y = y0 + row;
                                sum += Altitude(x, y) + Altitude(x + 1, y) + Altitude(x + 1, y + 1) + Altitude(x, y + 1);
                                count += 4;
                            }
                    // No footprint tile lies inside the world: the building is left alone and the
                    // division below is avoided.
                    if (count == 0)
                        return;
                    const int mean = sum / count;
                    for (int row = 0; row < 4; ++row)
                        for (int column = 0; column < 4; ++column)
                            if (masked(row, column)) {
                                const int x = x0 + column, y = y0 + row;
                                StoreAltitude(x, y, mean);
                                StoreAltitude(x + 1, y, mean);
                                StoreAltitude(x + 1, y + 1, mean);
                                StoreAltitude(x, y + 1, mean);
                            }
                    flattened = true;
                    position.z = static_cast<uint16_t>(mean);
                    object->SetPosition(position, direction, 0);
                    return;
                }
                int z = 0;
                if (passive) {
                    z = SampleGroundHeight(position);
                } else {
                    SMapPosition ground = position;
                    z = SampleGroundHeight(ground);
                    const int tx = position.TileX(), ty = position.TileY();
                    const int water = editor_grid::WaterLevel(tx, ty);
                    const int movement = object->GetTemplateValue(TemplateValue::MovementKind) & 7;
                    // Units, and active objects outside class 0x80101, follow their movement kind.
                    // The rest keep the sampled ground, except on a bridge tile, where the surface
                    // height is used.
                    if (IsKind(id, ClassId::Unit) || !IsKind(id, 0x80101)) {
                        z = SettledHeight(movement, z, water);
                    } else if (editor_grid::ClassOf(tx, ty) == TileWord::kClassBridge) {
                        z = SurfaceHeightAtTile(tx, ty);
                    }
                }
                // Clamping keeps the new height within 13 bits, so a negative sample becomes 0
                // instead of spilling into the bits above.
                position.z = static_cast<uint16_t>((position.z & ~0x1FFF) | (std::clamp(z, 0, 0x1FFF)));
                object->SetPosition(position, direction, 0);
            });
    if (flattened) {
        // Rounds down to a multiple of 4 for negative values too: 10 becomes 8 and -3 becomes -4.
        // The extra 4 tiles on each side make room for footprints that reach beyond the scanned
        // cells.
        auto down4 = [](int v) { return v - (((v % 4) + 4) % 4); };
        r = {down4(r.left) - 4, down4(r.top) - 4, down4(r.right) + 4, down4(r.bottom) + 4};
        return r;
    }
    return r;
}
