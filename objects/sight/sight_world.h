#pragma once
// The world as sight passes and object searches see it: the rectangle of a world player's world,
// the per-cell player masks and object lists, ground heights, tile words, resources and the
// weather. The world layer installs the service (world/services/sight_world_service.h); tests install
// fakes. Without a service there is no world: no cells, flat ground at height 0.
//
// Coordinates are absolute: tiles 0..255, cells 0..63 of the shared planes.

#include "core/app/program_context.h"

#include <cstdint>

#include "objects/sight/sight_table.h"

class CGameObject;
class CWorldPlayer;

// Bit 19 of the tile word: the tile has a tunnel.
constexpr uint32_t kTileWordTunnel = 1u << 19;

class CSightWorld {
public:
    virtual ~CSightWorld() = default;

    // The cells of the world the world player lives in; false when it has none.
    virtual bool GetWorldCells(CWorldPlayer* /*owner*/, SCellRect* /*out*/) { return false; }
    // The 64 x 64 cell player masks (index cell y x 64 + cell x): bit n set while player n has
    // counted objects in the cell. Null when there are no cells.
    virtual const uint16_t* GetCellPlayerMasks() { return nullptr; }
    // The ground height at a vertex (0..255 each way).
    virtual int GetGroundHeight(int /*x*/, int /*y*/) { return 0; }
    virtual uint32_t GetTileWord(int /*x*/, int /*y*/) { return 0; }
    virtual uint8_t GetResources(int /*x*/, int /*y*/) { return 0; }
    // Whether the weather affects the cell.
    virtual bool IsCellWeathered(int /*cellX*/, int /*cellY*/) { return false; }
    // Calls visit for every live entry of the cell's object list, dropping dead entries (objects
    // no longer initialised) on the way. The visit must not change the list.
    virtual void VisitCell(int /*cellX*/, int /*cellY*/, void (* /*visit*/)(void*, CGameObject&), void* /*context*/) {}

    // The same walk with any callable.
    template <class F>
    void ForEachInCell(int cellX, int cellY, F& f)
    {
        VisitCell(
            cellX, cellY, [](void* context, CGameObject& entry) { (*static_cast<F*>(context))(entry); },
            static_cast<void*>(&f));
    }
};

namespace SightWorld {
CSightWorld& Get(); // an empty world when none is installed
} // namespace SightWorld
