#pragma once
// Units that walk: the units' fixture with a current world of 64 x 64 tiles, the world's cell
// lists (units are found on their tiles), open land whose path graph is built, and the route
// limiter reset.

#include "unit_fixture.h"

#include <memory>

#include "units/movement/move_limiters.h"
#include "world/tiles/cell_lists.h"
#include "world/services/object_world_service.h"
#include "world/path/path_sectors.h"
#include "world/world.h"
#include "world/world_list.h"

namespace unittest {

// The target tile on layer 0 with a final heading (-1 for any) and a give-up count (-1 none).
inline void Target(CUnit* unit, int x, int y, int heading = -1, int giveUp = -1, uint16_t extra = 0)
{
    SUnitMotion& m = unit->Motion();
    m.targetTileX = uint8_t(x);
    m.targetTileY = uint8_t(y);
    uint16_t mode = uint16_t(m.targetMode & TargetMode::RouteLayer) | extra;
    mode |= heading < 0 ? TargetMode::AnyHeading : uint16_t((heading / 32) << TargetMode::FinalHeadingShift);
    mode |= giveUp < 0 ? TargetMode::GaveUp : uint16_t(giveUp << TargetMode::GiveUpShift);
    m.targetMode = mode;
}

class RouteTest : public UnitTest {
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        DeleteAllCellLists();
        ClearPathSectors({0, 0, kPlaneSize, kPlaneSize}, 0);
        ProgramContext().Bind<CObjectWorld>(&m_cells);
        m_world = std::make_unique<CWorld>();
        m_world->rect = {0, 0, kSize, kSize};
        SetCurrentWorld(m_world.get());
        Open({0, 0, kSize, kSize}, 0);
        ResetMoveLimiters();
    }
    void TearDown() override
    {
        ClearPathSectors({0, 0, kPlaneSize, kPlaneSize}, 0);
        DeleteAllCellLists();
        SetCurrentWorld(nullptr);
        ProgramContext().Bind<CObjectWorld>(nullptr);
    }

    // Surface class (0 land, 15 blocked) with every edge open over the rectangle; the path graph
    // follows unless `rebuild` is false.
    void Open(const STileRect& r, uint32_t tileClass, bool rebuild = true)
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                Tile(x, y) = (Tile(x, y) & ~0xFFu) | 0xF0u | tileClass;
                Planes().groundHeight[TileIndex(x, y)] = kFlatGround;
            }
        if (rebuild)
            Rebuild();
    }
    void Rebuild() { RebuildPathSectors(*m_world, {0, 0, kSize, kSize}, 0); }
    static void SetMark(int x, int y, int value)
    {
        Tile(x, y) = TileWord::WithOccupant(Tile(x, y), 0, uint32_t(value));
    }

    // A ground unit at rest on the tile's centre.
    CUnit* Place(int x, int y, int heading, int32_t templateRef = kRover)
    {
        CUnit* unit = MakeUnit(templateRef);
        EXPECT_EQ(unit->PlaceOnTile(x, y, 0, heading, 1, 0), 1);
        return unit;
    }
    // Steps the unit as its state handler does until it stands still (or `limit` ticks pass);
    // the ticks taken. `onTick` sees the unit after each tick.
    template <class FTick>
    int Walk(CUnit* unit, int limit, FTick&& onTick)
    {
        int ticks = 0;
        while (ticks < limit) {
            AdvanceMoveLimiters();
            ++ticks;
            if (!unit->InterpolateGroundStep() && !unit->PlanGroundStep() && !unit->IsMoving())
                break;
            onTick(ticks);
        }
        return ticks;
    }
    int Walk(CUnit* unit, int limit)
    {
        return Walk(unit, limit, [](int) {});
    }

    CWorldObjectService m_cells;
    std::unique_ptr<CWorld> m_world;
};

} // namespace unittest
