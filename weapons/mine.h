#pragma once
// CMine: a map object that lies on one tile of one layer and goes off under the first hostile
// object that stands on that tile. It checks its tile every 7th tick; an enemy building, or an
// enemy whose movement kind is neither 0 nor 2, makes it explode (the victim takes the mine's
// damage, a kill is counted for the mine's owner) and the mine is gone.
//
// At most one mine lies on a tile and layer: while one lies there, bit 3 + layer of the tile's
// byte in the effect-mark plane (SWorldPlanes::effectMarks) is set, so FindMineOnTile answers
// without searching for tiles without one. Mines are hidden from the players who have not found
// them: each periodic pass their seen mask goes back to the owner's side, and sight passes reveal
// them again to whoever sees them.

#include <cstdint>

#include "objects/map_object.h"
#include "world/tiles/tile_rect.h"

// Values of the mine's template record (value i is the 32-bit word at byte 4 i).
namespace MineValue {
constexpr int MovementKind = 22; // byte 88: 1 takes height and tilt from the ground
constexpr int HitFlags = 24;     // byte 96
constexpr int Damage = 25;       // byte 100
constexpr int Electric = 26;     // byte 104
} // namespace MineValue

class CMine : public CMapObject {
public:
    static constexpr CTypeMask kClassId = ClassId::Mine;
    // Ticks between two checks of the tile, less one (the countdown restarts here).
    static constexpr int32_t kCheckCountdown = 6;
    // Mines on layers above this one have no marker bit.
    static constexpr int kMarkedLayers = 2;

    CMine();

    // --- the shared operations ---------------------------------------------------------------------
    uint32_t GetClassId() const override { return kClassId; }
    // Saved after the map-object part: owner (object reference), countdown (i32), previous
    // visibility (u16).
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    CWorldPlayer* GetOwner() override { return m_owner; }
    // Stores the owner (not counted: the world player outlives its mines); 1.
    int SetOwner(CWorldPlayer* owner) override;
    // The map-object placement, then the mine's height (from the ground with movement kind 1,
    // else the layer's floor: the tile's surface on layer 0, 2048 on the others), then its marker
    // bit. 1.
    int SetCellPosition(int tileX, int tileY, int layer, int heading, int flags) override;
    // Clears the marker bit, then leaves as any map object.
    void OnStage(int stage) override;
    // The map-object tick, then every 7th tick the check of the tile; 0 when the mine exploded.
    int Tick(uint32_t tickFlags) override;
    // The previous visibility or'ed with the current.
    uint16_t GetSeenMask() override { return uint16_t(m_previousVisibility | GetVisibility()); }
    uint16_t IsSeenBy(uint16_t mask) override { return uint16_t(mask & GetSeenMask()); }
    // Revealing: the seen mask takes the mask in.
    void MarkSeen(uint16_t mask) override;
    // The periodic pass of the world tick refreshes the mine's visibility.
    void BeginSightPass(int /*ignored*/) override { RefreshVisibility(); }
    // The map-object registration, then the marker bit (after loading).
    void RegisterId() override;
    // Mines have no object id and take no part in hit tests or tile lookups.
    int HasObjectId() override { return 0; }
    int IsTileObject() override { return 0; }

    // --- the mine's own operations ------------------------------------------------------------------
    // The periodic pass: remembers the seen mask and hides the mine again from all but the owner's
    // side.
    void RefreshVisibility();
    // Goes off under the victim: both see it, the victim takes the mine's damage, a destroyed
    // victim counts for the owner, and the mine leaves the map.
    void Explode(CMapObject& victim);
    // The first object on the mine's tile that counts as the mine's victim, or null.
    CMapObject* FindVictim();

    int32_t GetCountdown() const { return m_countdown; }
    uint16_t GetPreviousVisibility() const { return m_previousVisibility; }

private:
    void SetMarker(bool on);

    CWorldPlayer* m_owner = nullptr; // not counted
    int32_t m_countdown = kCheckCountdown;
    uint16_t m_previousVisibility = 0;
    // The tile and layer whose marker bit the mine set; -1 while it set none.
    int32_t m_markedTile = -1;
    int m_markedLayer = 0;
};

// The marker bit of a layer in a tile's effect-mark byte.
constexpr uint8_t MineMarkerBit(int layer) { return uint8_t(8u << layer); }

// The first live mine on the tile and layer (with a reference for the caller), or null. Only tiles
// whose marker bit is set are searched. With a player mask, only mines whose owner's player bit is
// in it count.
CMine* FindMineOnTile(int tileX, int tileY, int layer);
CMine* FindMineOnTileOf(int tileX, int tileY, int layer, uint16_t playerMask);

// Detection: every mine on the centre's layer in the cells within `radius` cells (the sight
// circle, up to 31) of the centre's cell, inside the playable rectangle, whose owner's player bit
// is not among `friends`, is revealed to `friends`.
void RevealMinesAround(const SMapPosition& centre, int radius, uint16_t friends, const STileRect& playable);

// A new mine of the type for the owner on a tile (heading 0, entered into the cells). Answers 1
// when made, 0 when the tile already holds a mine on that layer (nothing is made) and -1 when the
// type is no mine or the mine cannot be made or placed.
int CreateMine(int32_t templateRef, CWorldPlayer* owner, int tileX, int tileY, int layer);
