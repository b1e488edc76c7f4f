#pragma once
// The small types of the placement cursor: tile positions, the placement kinds and states, the
// power-network discs and the footprint record of a building preview. Line cells are kept in
// the buildings' CPositionArray (x, y and a third word that holds a tile's result or layer).

#include "buildings/building_lists.h"

#include <cstdint>

// A tile of the current world's grid: x and y 0..255, layer 0 surface or 1 tunnel level. Unlike
// the world's object positions it counts whole tiles.
struct STilePosition {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t layer = 0;
    friend bool operator==(const STilePosition&, const STilePosition&) = default;
};

// What a placement is for; the comment names the click that each of its points takes.
enum EPlacementKind : uint8_t {
    ePlacementPoint = 0,           // one click: a point order, an assembly point
    ePlacementLine = 1,            // two ends: trench, flattening, wall, mine line, air bridge
    ePlacementDiagonalLine = 2,    // two ends: road
    ePlacementWideBridge = 3,      // two ends: a wide bridge row
    ePlacementNarrowBridge = 4,    // two ends: a narrow bridge row
    ePlacementDiagonalTunnel = 5,  // two ends: the level editor's tunnels
    ePlacementTunnel = 6,          // two ends: the level editor's tunnels
    ePlacementArea = 7,            // two corners: a mine area
    ePlacementBuilding = 8,        // one click: a building with its footprint and rotation
    ePlacementUnitBuilding = 9,    // one click: the building a selected object's template names
};
constexpr int kPlacementKinds = 10;

// 0 idle; 1 a one-click kind follows the mouse; then two states per two-click kind, the even one
// waiting for the first click and the odd one for the second.
enum EPlacementState : uint8_t {
    ePlacementIdle = 0,
    ePlacementFollowing = 1,
    ePlacementLineFirst = 2,
    ePlacementLineSecond = 3,
    ePlacementWideBridgeFirst = 4,
    ePlacementWideBridgeSecond = 5,
    ePlacementNarrowBridgeFirst = 6,
    ePlacementNarrowBridgeSecond = 7,
    ePlacementDiagonalTunnelFirst = 8,
    ePlacementDiagonalTunnelSecond = 9,
    ePlacementTunnelFirst = 10,
    ePlacementTunnelSecond = 11,
};
constexpr int kPlacementStates = 12;

// Layers an order allows: 1 surface only, 2 tunnel level only, 3 both.
constexpr uint8_t kLayerModeSurface = 1;
constexpr uint8_t kLayerModeTunnels = 2;
constexpr uint8_t kLayerModeBoth = 3;

// The layer rule: whether an order of the layer mode may be placed on the layer.
constexpr bool LayerModeAllows(uint8_t mode, int layer)
{
    return mode == kLayerModeBoth || (mode == kLayerModeSurface && layer == 0) ||
           (mode == kLayerModeTunnels && layer == 1);
}

// One disc of the power-network overlay, radii in tiles (the network's consumer and plant reach).
struct SPowerDisc {
    int16_t x = 0;
    int16_t y = 0;
    int16_t layer = 0;
    int32_t firstRadius = 0;
    int32_t secondRadius = 0;
};

// The footprint of a building preview for one rotation, in the twelve words of a building order
// (players/world/building_services.h): the main part's window mask and marks, its anchor, the
// second part's window mask, anchor and offset. The pending-building test compares it with the
// orders' own footprints.
struct SPlacementFootprint {
    int32_t words[12] = {};
};

// The line and area parameters a command draws with.
struct SLineMarks {
    int32_t checkTerrain = 0;
    uint8_t terrainFlags = 1;
    int32_t validMark = 1;
    int32_t invalidMark = 1;
};
