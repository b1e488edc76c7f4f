#pragma once
// CMineLayer: a unit that carries a stock of mines and lays them one at a time on the tile it
// stands on (order 15) with an arm animation: 11 lowering the arm, 12 laying, 13 raising it (a
// flying minelayer first comes down, state 9; an interrupted descent ends in 10). Every 12 ticks
// it probes three tiles just ahead and destroys enemy mines there; after each sight pass it
// reveals the enemy mines around it to its side.
//
// It also keeps a mine plan that its unit script works through: an area walked in one of three
// patterns (full, checkered, random) or a list of tiles built from lines and single tiles. The
// plan only chooses tiles; the script drives the unit to the current one, lays a mine and asks
// for the next (minefield_plan.cpp).
//
// Files: minelayer.cpp (fields, saved form, orders, laying, probing and revealing),
// minefield_plan.cpp (the plans and the tile test), minelayer_builtins.cpp (the built-ins).

#include <algorithm>
#include <cstdint>

#include "core/containers/dyn_array.h"
#include "units/unit.h"

class CStream;

// Values of the minelayer's template record (value i is the 32-bit word i).
namespace MineLayerValue {
constexpr int DetectionRadius = 56; // in 4 x 4-tile cells
constexpr int MineTemplate = 58;    // template reference of the mines (its name at 57)
constexpr int MineCapacity = 59;
constexpr int RestFrame = 60; // arm frames of the second animation
constexpr int LoweredFrame = 61;
constexpr int LayingFrame = 62;
constexpr int RaisedFrame = 63;
constexpr int LayingEffect = 65; // template reference (its name at 64); -1 none
} // namespace MineLayerValue

namespace MineLayerState {
constexpr int32_t Descend = 9;
constexpr int32_t StopDescent = 10;
constexpr int32_t Lower = 11;
constexpr int32_t Lay = 12;
constexpr int32_t Raise = 13;
constexpr bool IsLaying(int32_t state) { return state >= Descend && state <= Raise; }
} // namespace MineLayerState

namespace MineLayerOrder {
constexpr uint16_t LayMine = 15;
} // namespace MineLayerOrder

namespace MinePlan {
constexpr int32_t None = 0;
constexpr int32_t FullArea = 1;
constexpr int32_t CheckeredArea = 2;
constexpr int32_t RandomArea = 3;
constexpr int32_t TileList = 4;
constexpr bool IsArea(int32_t mode) { return mode >= FullArea && mode <= RandomArea; }
} // namespace MinePlan

// A tile of a plan: x, y and layer.
struct SPlanTile {
    int16_t x = 0;
    int16_t y = 0;
    int16_t layer = 0;
    friend bool operator==(const SPlanTile&, const SPlanTile&) = default;
};

using CPlanTileArray = CDynArray<SPlanTile>;

// The state-byte flag of a unit whose arm is lowered.
constexpr uint8_t kArmDownStateFlag = 0x20;
// Ticks between two probes for enemy mines ahead, less one.
constexpr int32_t kProbeRestart = 11;

class CMineLayer : public CUnit {
public:
    static constexpr CTypeMask kClassId = 0x1300101;
    // Longest tile list a saved game may hold.
    static constexpr uint32_t kMaxSavedTiles = 0x10000;

    CMineLayer() = default;
    ~CMineLayer() override;

    uint32_t GetClassId() const override { return kClassId; }
    // Saved after the unit part: minesLeft, planMode, probeCountdown, armCountdown, armStep (i32
    // each); planMin, planMax, planCursor (three i16 each); planDirection (u8); the tile list as
    // count, grow step and count x (x, y, layer).
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    int InitFromTemplate(int32_t templateRef) override;
    void AfterSightUpdate() override { RevealMines(); }
    void ChangeOwner(CWorldPlayer* owner) override;
    // The unit's step, then the probe for mines ahead every 12 ticks.
    int BeforeTick() override;
    int UpdateState() override;
    int ApplyOrder() override;
    void StopRoute() override;

    // --- mines ----------------------------------------------------------------------------------
    // A refill: the count is added (the template is not looked at).
    void AddMines(int32_t mineTemplate, int32_t count);
    void SetMineCount(int32_t count);
    // The script hears event 2 (-1); a ground minelayer is sent to a building for a refill.
    void OutOfMines();
    // Interrupts laying: the arm goes up (11 and 12 -> 13), a descent stops (9 and 10 -> 10).
    void StopLaying();
    void ClearMinesAhead();
    void RevealMines();

    // --- plans (minefield_plan.cpp) -------------------------------------------------------------
    bool PlanMinefield(int x1, int y1, int layer1, int x2, int y2, int layer2, int pattern);
    bool IsMineTile(int tileX, int tileY, int layer);
    bool NextPlanTile();
    bool NextListTile();
    bool AddMineLine(int x1, int y1, int layer1, int x2, int y2, int layer2);
    bool AddMineTile(int tileX, int tileY, int layer);
    void ClearMinePlan();
    // The tile the plan stands on for the script: the cursor of an area, the first entry of a
    // list, else the unit's own tile.
    SPlanTile CurrentPlanTile();
    bool GetPlanTiles(CPlanTileArray* out) const;
    bool GetFirstPlanTile(SPlanTile* out) const;
    bool GetPlanCursor(SPlanTile* out, uint8_t* direction) const;
    // The script's area plans: both corners inside the world and no plan yet.
    int StartAreaPlan(int x1, int y1, int layer1, int x2, int y2, int layer2, int pattern);

    // --- fields -----------------------------------------------------------------------------------
    int32_t GetMinesLeft() const { return m_minesLeft; }
    int32_t GetCapacity() const { return GetTemplateValue(MineLayerValue::MineCapacity); }
    // The mines the stock lacks (0 when it is full) and the mines it is refilled with.
    int32_t GetMissingMines() const { return std::max(GetCapacity() - m_minesLeft, 0); }
    int32_t GetMineTemplate() const { return GetTemplateValue(MineLayerValue::MineTemplate); }
    int32_t GetPlanMode() const { return m_planMode; }
    int32_t GetProbeCountdown() const { return m_probeCountdown; }
    int32_t GetArmCountdown() const { return m_armCountdown; }
    int32_t GetArmStep() const { return m_armStep; }
    uint8_t GetArmFrame() const { return GetCounterByte(0); }
    const SPlanTile& GetPlanMin() const { return m_planMin; }
    const SPlanTile& GetPlanMax() const { return m_planMax; }
    const SPlanTile& GetCursor() const { return m_planCursor; }
    uint8_t GetPlanDirection() const { return m_planDirection; }
    const CPlanTileArray& GetTileList() const { return m_planTiles; }

private:
    template <class Walk>
    void TransferFields(Walk& walk);
    void StartRaising();
    void SetArmFrame(int frame);
    int ArmFrameCount() const;
    void LayMine();
    void PlayLayingEffect();
    uint16_t FriendlyMask();
    // One step of the area walk; false when the walk left the area.
    bool StepArea(int stepSize);
    // The area walk of the plan's pattern from the cursor; true at an acceptable tile.
    bool WalkArea(int pattern);
    void FreeTileList();
    // True when the list's first entry is acceptable or a later one is found.
    bool FirstListTileOrNext();

    int32_t m_minesLeft = 0;
    int32_t m_planMode = MinePlan::None;
    int32_t m_probeCountdown = 0;
    int32_t m_armCountdown = 0;
    int32_t m_armStep = 1;
    SPlanTile m_planMin;
    SPlanTile m_planMax;
    SPlanTile m_planCursor;
    uint8_t m_planDirection = 0;
    CPlanTileArray m_planTiles;
};

// The stream form of a tile list: count, grow step, then count x (x, y, layer) as 16-bit values.
// Reading first empties the list; a grow step of -1 keeps the list's own; a count above the
// limit is refused (kStreamRefused).
int SavePlanTiles(CStream& stream, const CPlanTileArray& tiles);
int LoadPlanTiles(CStream& stream, CPlanTileArray& tiles, uint32_t maxCount);
