#pragma once
// Tile marks: the small codes the placement cursor writes into the tile words of the current
// world and that terrain drawing turns into an overlay picture per tile. Each tile word holds one
// 6-bit code per layer, bits 20-25 for the surface and 26-31 for the tunnel level; 0 is no mark.
// A write replaces the whole field of its layer, so the last writer wins. Marks are view state
// only: no game rule reads them.
//
// The mark palette maps each code to a frame of the symbol texture ("Textures\Symbolic.tex").
// Terrain drawing clears it when it loads its textures and the level editor writes values of its
// own; RestoreMarkPalette puts back the game's values of codes 1 to 35.

#include <cstdint>

namespace MarkCode {
constexpr uint32_t None = 0;
constexpr uint32_t DragOther = 1; // the drag-selection rectangle: selection kinds 0, 1, 2
constexpr uint32_t DragAdd = 2;
constexpr uint32_t DragRemove = 3;
constexpr uint32_t PowerFirst = 4;  // power network: the disc of the first radius
constexpr uint32_t PowerSecond = 5; // the ring out to the second, larger radius
constexpr uint32_t Footprint = 6;   // building footprint and single building tile: 6 + result 0..3
constexpr uint32_t MeshPoint = 10;  // the two mesh-point tiles of a footprint
constexpr uint32_t Front = 11;      // the front tile: 11 + rotation 0..3
constexpr uint32_t AssemblyPoint = 15;
constexpr uint32_t FlattenValid = 16; // also roads
constexpr uint32_t FlattenInvalid = 17;
constexpr uint32_t TrenchValid = 18;
constexpr uint32_t TrenchInvalid = 19;
constexpr uint32_t WallValid = 20;
constexpr uint32_t WallInvalid = 21;
constexpr uint32_t BridgeCandidate = 22; // also a bridge-row tile of piece code 2
constexpr uint32_t BridgePiece = 23;     // a bridge-row tile of piece code 1
constexpr uint32_t BridgeImpossible = 24;
constexpr uint32_t TunnelDig = 25;
constexpr uint32_t TunnelOther = 26;
constexpr uint32_t MineValid = 27;
constexpr uint32_t MineInvalid = 28;
constexpr uint32_t Tunnels = 29; // the tunnel overlay
constexpr uint32_t AttackTarget = 30;
constexpr uint32_t OtherTarget = 31;
constexpr uint32_t PatrolPoint = 32;
constexpr uint32_t FirstPoint = 33;
constexpr uint32_t SecondPoint = 34;
constexpr uint32_t AirBridge = 35;
constexpr uint32_t LastGameCode = 35;
constexpr uint32_t Mask = 63;

// The footprint code of a placement result (6 for a result outside 0..3).
constexpr uint32_t ForResult(int32_t result)
{
    return result >= 0 && result <= 3 ? Footprint + uint32_t(result) : Footprint;
}
} // namespace MarkCode

// The bit position of a layer's mark field.
constexpr int MarkShift(int layer) { return layer == 0 ? 20 : 26; }

// Writes the code on the tile's layer; tiles outside the 256 x 256 grid and layers other than 0
// and 1 are left alone.
void WriteTileMark(int32_t x, int32_t y, int32_t layer, uint32_t code);
// The code on the tile's layer; 0 outside the grid.
uint32_t ReadTileMark(int32_t x, int32_t y, int32_t layer);

// The symbol frame the game shows for a mark code 1..35 (0 for any other code).
int32_t GameMarkPicture(uint32_t code);
// Writes the game's frames of codes 1 to 35 into the palette terrain drawing reads; the rest
// of the palette keeps its values.
void RestoreMarkPalette();
