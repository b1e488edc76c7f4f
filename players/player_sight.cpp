// The player's part of sight that is not a sight pass: uncovering a whole world for it, and its
// share of the exploration grid in saved games.

#include "players/player.h"

#include "objects/active/active_services.h"
#include "core/io/streams/stream.h"
#include "objects/sight/fog_planes.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

// Clears the bits of this player, of those it shares sight with and of those in spiedByMask, in
// every cell of the world's rectangle on one layer.
void CPlayer::ClearSightInRect(CWorld* world, int layer)
{
    uint16_t* grid = world != nullptr ? FogPlane(layer) : nullptr;
    if (grid == nullptr)
        return;
    const uint16_t sharers = uint16_t(sightShareMask | spiedByMask);
    const uint16_t keep = uint16_t(notSightShareMask & notSpiedByMask);
    CActiveWorld& players = ActiveServices::Get();
    const uint16_t local = players.GetLocalPlayerBit();
    const STileRect& r = world->rect;
    // A cell is 4 tiles wide, and right and bottom are exclusive. A right edge of 128 ends at cell
    // 127 / 4 = 31; one of 130 ends at cell 32, which is covered only in part.
    for (int cy = r.top / 4; cy <= (r.bottom - 1) / 4; ++cy) {
        for (int cx = r.left / 4; cx <= (r.right - 1) / 4; ++cx) {
            uint16_t& word = grid[CellIndex(cx, cy)];
            if ((word & sharers) == 0)
                continue;
            const uint16_t old = word;
            word = uint16_t(word & keep);
            // Tested on the old word, because the new one has already lost the bits. Cells the
            // local player did not hold need no refresh.
            if ((old & sharers & local) != 0)
                players.RefreshCellVisibility(cx, cy, layer);
        }
    }
}

namespace {

constexpr int kExplorationLayers = 2;
// One bit for each cell, so the total number of cells must divide by 8.
constexpr int kExplorationBytes = kExplorationLayers * kFogCellCount / 8;

} // namespace

int CPlayer::WritePlayerExplorationBits(CStream& stream) const
{
    uint8_t bits[kExplorationBytes] = {};
    for (int layer = 0; layer < kExplorationLayers; ++layer) {
        const uint16_t* grid = FogPlane(layer);
        // A missing plane leaves its bits at zero, and the block keeps its fixed size.
        if (grid == nullptr)
            continue;
        for (int cell = 0; cell < kFogCellCount; ++cell) {
            // The layers follow one another; bit 13, for example, is bit 5 of byte 1.
            const int n = layer * kFogCellCount + cell;
            if ((grid[cell] & playerBit) != 0)
                bits[n / 8] = static_cast<uint8_t>(bits[n / 8] | 1u << (n % 8));
        }
    }
    stream.Write(bits, sizeof bits);
    return stream.IsGood() ? 1 : 0;
}

int CPlayer::ReadPlayerExplorationBits(CStream& stream)
{
    uint8_t bits[kExplorationBytes] = {};
    // The whole block is read before any grid changes, so a failed read leaves them untouched.
    if (!stream.Read(bits, sizeof bits).IsGood())
        return 0;
    for (int layer = 0; layer < kExplorationLayers; ++layer) {
        uint16_t* grid = FogPlane(layer);
        if (grid == nullptr)
            continue;
        for (int cell = 0; cell < kFogCellCount; ++cell) {
            const int n = layer * kFogCellCount + cell;
            // Clearing matters as much as setting: old bits of this player must go, while other
            // players' bits stay.
            if ((bits[n / 8] >> (n % 8) & 1) != 0)
                grid[cell] = static_cast<uint16_t>(grid[cell] | playerBit);
            else
                grid[cell] = static_cast<uint16_t>(grid[cell] & ~playerBit);
        }
    }
    return 1;
}
