#pragma once
// CBuilderUnit: the movable unit that builds. It sets up buildings, lays wall pieces and roads,
// digs trenches, levels ground and builds bridges, one job at a time. The job is the kind, the
// objects it holds (the building and its construction object, or the piece or piece site placed
// last), the points it works on, the terrain cells a trench or bridge bank changes, and the
// countdowns of the builder's states 34 to 42.
//
// The work cycle of one step: idle -> order 21 (building) or 22 (every other kind) given where
// the unit stands at its work place -> 34 check and turn -> 35 turning -> 37 begin animation ->
// 38 waiting (money, building limit) or 39 working (WorkStep every tick) -> 40 end animation ->
// idle. A new work order in the middle of an animation plays the end animation and tests again
// (41 -> 34); any other order, StopRoute or a change to a non-allied owner cuts the cycle
// through CancelBuildWork.
//
// Files: builder_unit.cpp (fields, saved form, the unit operations it changes),
// builder_states.cpp (orders 21 and 22, the states, facing, animations, work effects),
// builder_steps.cpp (testing and starting one build step, the payments), builder_work.cpp (the
// per-tick work, terrain changes, trench cells and the work-place tests and searches),
// builder_services.h (what the builder asks of buildings, bound by the buildings layer).

#include <cstdint>

#include "core/containers/dyn_array.h"
#include "units/unit.h"
#include "world/tiles/tile_rect.h"

class CStream;
class CTargetedEffect;

// Build values of the builder's template record (value i = the 32-bit word i).
namespace BuilderValue {
constexpr int WallPiece = 57;   // template reference (its name at 56); -1 none
constexpr int BridgePiece = 59; // template reference (its name at 58); -1 none
constexpr int RoadTicks = 60;
constexpr int LevellingRate = 61; // ticks per 256 units of levelled altitude
constexpr int TrenchTicks = 62;
constexpr int HeadingOffset0 = 63; // 63..65: pieces and buildings, levelling and roads, trenches
constexpr int FramePairs = 66;     // 66..83: begin, work and end of families A, B and C
constexpr int WorkEffect = 85;     // template reference (its name at 84); -1 none
} // namespace BuilderValue

// Values of wall and bridge piece records.
namespace PieceValue {
constexpr int Cost = 6;
constexpr int SiteTemplate = 25; // construction-site template (its name at 24); -1 none
constexpr int DescentLimit = 27; // bridges: how far below a fixed deck the ground may lie
} // namespace PieceValue

namespace BuildJob {
constexpr int None = 0;
constexpr int Building = 1;
constexpr int Wall = 2;
constexpr int Trench = 3;
constexpr int FlatTerrain = 4;
constexpr int WideBridge = 5;
constexpr int NarrowBridge = 6;
constexpr int Road = 7;
} // namespace BuildJob

namespace BuilderState {
constexpr int32_t Check = 34;
constexpr int32_t Turning = 35;
constexpr int32_t TurningCancelled = 36;
constexpr int32_t Begin = 37;
constexpr int32_t Waiting = 38;
constexpr int32_t Working = 39;
constexpr int32_t Ending = 40;
constexpr int32_t EndingNext = 41;
constexpr int32_t CheckCancelled = 42;
constexpr bool IsBuilderState(int32_t state) { return state >= Check && state <= CheckCancelled; }
} // namespace BuilderState

namespace BuilderOrder {
constexpr uint16_t Build = 21;
constexpr uint16_t Work = 22;
} // namespace BuilderOrder

// Results of ExecuteBuildStep.
namespace StepResult {
constexpr int Fail = 0;
constexpr int Wait = 1;
constexpr int Started = 2;
} // namespace StepResult

// State-byte bits the builder marks while it works.
namespace BuilderMark {
constexpr uint8_t Arrived = 0x01; // stamped with the tick when a groundwork begins or ends
constexpr uint8_t Working = 0x20;
} // namespace BuilderMark

// One point of a job: tile x, tile y and a flag (the tile test result, or the bridge point kind).
struct SBuildPoint {
    int16_t x = 0;
    int16_t y = 0;
    int16_t flag = 0;
    bool operator==(const SBuildPoint&) const = default;
};

// The growable array of job points; saved as count, grow step, then three 16-bit values each.
class CBuildPointArray : public CDynArray<SBuildPoint> {
public:
    // Count larger than the stream can hold, or a damaged element: 0 (the array keeps what was
    // read).
    int Load(CStream* stream);
    int Save(CStream* stream) const;
};

// One terrain cell of a trench or of bank or end works.
struct SCellWork {
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t role = 0;
    int8_t step = 0;
    int32_t total = 0;
    int32_t done = 0;
    int32_t targetHeight = 0;
    bool operator==(const SCellWork&) const = default;
};

class CCellWorkArray : public CDynArray<SCellWork> {
public:
    // Count and grow step (kept when -1), then the records appended one by one; 0 when the count
    // is more than the stream holds or the stream fails.
    int Load(CStream* stream);
    int Save(CStream* stream) const;
};

// A job point or bookkeeping point: x, y and a code.
struct SJobMark {
    int16_t x = 0;
    int16_t y = 0;
    int16_t code = 0;
};

class CBuilderUnit : public CUnit {
public:
    static constexpr CTypeMask kClassId = ClassId::BuilderUnit;

    CBuilderUnit();
    ~CBuilderUnit() override;

    uint32_t GetClassId() const override { return kClassId; }
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void DropObjectLinks() override;
    // The unit's set-up, its result reduced to 1 or 0.
    int InitFromTemplate(int32_t templateRef) override;
    // Leaving the world: the job's objects and the work effects go; the job kind stays.
    void ReleaseLinks(int stage) override;
    // A job object of the removed world is dropped, and with it the job.
    void OnWorldRemoved(CWorld* world) override;
    // A running terrain work is reported to the world first.
    void OnStage(int stage) override;
    void Disable() override;
    // After the active object's step the work effects come back while a groundwork runs.
    void Enable() override;
    // A change to a non-allied owner (or to none) drops the whole job.
    void ChangeOwner(CWorldPlayer* owner) override;
    int UpdateState() override;
    int ApplyOrder() override;
    void StopRoute() override;
    // Commands 29 to 34 are enabled by the builder's template (trench, flat terrain, wall, road,
    // wide and narrow bridge).
    int IsCommandEnabled(int command) override;

    // --- states (builder_states.cpp) --------------------------------------------------------------
    // Leaves the builder states; with the clear flag also empties the job. 0 without the flag, -1
    // with it.
    int CancelBuildWork(int clear);
    void StartBeginAnimation();
    void StartWorkAnimation();
    void StartEndAnimation();
    void CreateWorkEffects();
    // The heading (0..255) the builder turns to before a step: towards the work, less the job's
    // heading offset, rounded down to a multiple of 32.
    int ComputeFacing();
    // Whether the job uses the state-byte marks and work effects (roads, trenches, levelling,
    // bridge bank and end works).
    bool IsGroundwork() const;
    // The animation family of the job: 0 pieces and buildings, 1 road, 2 groundwork.
    int AnimationFamily() const;

    // --- build steps (builder_steps.cpp) ---------------------------------------------------------
    int CheckBuildJob();
    int ExecuteBuildStep();
    // The levelling plan of a flat-terrain step at the first point; 1 when it finds tiles.
    int PlanLevelling();

    // --- work progress (builder_work.cpp) --------------------------------------------------------
    int WorkStep();
    void RefreshWorkTerrain();
    void FreeOwnTile();
    int IsAtWorkPlace(int tileX, int tileY, int layer);
    void BuildTrenchCells();
    void SetTrenchTargets();
    int IsTrenchCellFree(int tileX, int tileY, int layer);
    int FindTrenchWorkPoint(int kind, int* outX, int* outY, int radius);
    int FindWorkTileNear(int tileX, int tileY, int layer, int* outX, int* outY);
    // Whether a tile can take a job point of the kind (wall, trench, flat terrain, road) on the
    // layer; the builder's own tile may be allowed; with the trench exception a tile already
    // marked by a trench passes.
    int IsJobTileUsable(int kind, int tileX, int tileY, int layer, int allowOwnTile, int trenchException);

    // --- job set-up (what the builder's script gives it) -------------------------------------------
    // A kind-1 job: the building of the template for the owner at (x, y, layer), direction 0..3,
    // and its construction object (the building's copula, else the building itself). Nothing
    // happens for a position outside the owner's world, a bad direction or a template that is no
    // building.
    void SetBuildingJob(int tileX, int tileY, int layer, int direction, int32_t templateRef);
    // Clears the job; kinds 2 to 7 become the job kind, anything else leaves 0.
    int SetBuildJobKind(int kind);
    // Adds a point for kinds 2, 3, 4 and 7 with its tile test as flag; an unusable first point is
    // refused (0).
    int AddBuildPoint(int tileX, int tileY, int layer);
    int HasBuildPoints() const;
    // Whether the builder may work on the step standing on (x, y, layer) of its world.
    int CanWorkAt(int tileX, int tileY, int layer);
    // Moves on to the next usable point; 0 when none is left.
    int NextBuildPoint();
    // Where to stand for the next step; the work point (workX, workY, workLayer).
    int FindWorkPoint();
    // Adds a line of points from (x1, y1) to (x2, y2): traced with the job's tile test for line
    // jobs, planned as a bridge job for kinds 5 and 6 (only from an empty list). Neither end may
    // lie in the tunnels or outside the owner's world.
    int AddBuildLine(int x1, int y1, int z1, int x2, int y2, int z2);
    // The point the next step works on (the work place while bridge bank or end works run), the
    // builder's own tile when there is none.
    int GetBuildPointX();
    int GetBuildPointY();
    int GetBuildPointZ();
    int IsLastBuildPoint() const;
    // For the placement cursor: whether a building job's construction object is on the map (1 for
    // every other job), the point worked now, and copies of the points from it to the end.
    int IsSiteReady() const;
    int GetCurrentPoint(SBuildPoint* out) const;
    int CopyRemainingPoints(CBuildPointArray& out) const;

    // --- bridge jobs (bridge_jobs.cpp) ---------------------------------------------------------------
    // Set up a bridge job from an empty point list: the plan, the end codes, the bank cells of
    // both ends and the first step (the start bank's works, or the first piece when the bridge
    // continues a standing one). 1 when there is a first step.
    int PlanNarrowBridgeJob(int x1, int y1, int z1, int x2, int y2, int z2);
    int PlanWideBridgeJob(int x1, int y1, int z1, int x2, int y2, int z2);
    // Advances pointIndex to the next point still needing a piece; 0 (the points freed) when none.
    int SkipBuiltPoints();
    // Where to stand to place the piece of point `index`: on a built piece just before it.
    int FindBridgeWorkPoint(int index, int* outX, int* outY);
    // After a piece: on to the next piece, or the end works once the far end piece stands.
    int StartEndWorks();
    void OrderBuild() { SetOrder(BuilderOrder::Build); }
    void OrderWork() { SetOrder(BuilderOrder::Work); }

    // --- fields --------------------------------------------------------------------------------------
    int GetJobKind() const { return m_jobKind; }
    void SetJobKind(int kind) { m_jobKind = uint16_t(kind); }
    CGameObject* GetBuilding() const { return m_building; }
    CGameObject* GetSite() const { return m_site; }
    CBuildPointArray& Points() { return m_points; }
    CCellWorkArray& Cells() { return m_cells; }
    SJobMark& LastPoint() { return m_lastPoint; }
    SJobMark& PrevPoint() { return m_prevPoint; }
    int32_t GetWorkTicks() const { return m_workTicks; }
    void SetWorkTicks(int32_t ticks) { m_workTicks = ticks; }
    int32_t GetFramesLeft() const { return m_framesLeft; }
    int8_t GetFrameStep() const { return m_frameStep; }
    // The frame of the builder's own animation (the frame the animations set and advance): the
    // object's second animation frame byte, saved with the object; it is the frame drawn.
    int GetBuilderFrame() const { return GetCounterByte(kFrameByte); }
    int GetAnimationValue() override { return GetCounterByte(kFrameByte); }
    uint32_t GetLevelMask() const { return m_levelMask; }
    int32_t GetLevelHeight() const { return m_levelHeight; }
    int32_t GetLevelStep() const { return m_levelStep; }
    void SetLevelPlan(uint32_t mask, int32_t height, int32_t step)
    {
        m_levelMask = mask;
        m_levelHeight = height;
        m_levelStep = step;
    }
    int GetWorkX() const { return m_workX; }
    int GetWorkY() const { return m_workY; }
    int GetWorkLayer() const { return m_workLayer; }
    int32_t GetPointIndex() const { return m_pointIndex; }
    CGameObject* GetWorkEffect(int i) const { return m_effects[i & 1]; }
    // Bridge works (their planning is the bridge job's).
    struct SBridgeWork {
        int32_t bankWorks = 0;
        int32_t endWorks = 0;
        int32_t workCells = 0;
        int32_t endPending = 0;
        int32_t workRect[4] = {};
        int32_t pointIndex = -1;
        int32_t bridgeLevel = 0;
        int32_t deckHeight = 0;
        uint8_t heading = 0;
        uint8_t startCode = 0;
        uint8_t endCode = 0;
    };
    SBridgeWork GetBridgeWork() const;
    void SetBridgeWork(const SBridgeWork& work);

private:
    // A bridge planner of line_planning.h (narrow or wide).
    using BridgePlanner = int (*)(int, int, int, int, int, int, int32_t, CBuildPointArray&, int*, int*);
    bool StartBridgePlan(BridgePlanner planner, int x1, int y1, int z1, int x2, int y2, int z2);
    // The template value of the builder (0 without a record).
    int32_t Value(int index) const { return GetTemplateValue(index); }
    // The world of the builder's owner (else the current one); null when there is none.
    CWorld* BuilderWorld();
    const STileRect* MapRect();
    void ReleaseJobObjects();
    void StopWorkEffects();
    // One frame of the running animation (states 37, 39, 40, 41).
    void AdvanceFrame();
    void SetFrameClamped(int frame);
    // The further animation frame byte of the object that holds the builder's frame.
    static constexpr int kFrameByte = 0;
    void HandleStepResult(int result);
    // Ground altitude of a tile corner for the builder's layer (2048 off layer 0).
    int AltitudeAt(int tileX, int tileY, int layer) const;
    // Writes a new corner altitude: ground height, world map (change kind 2) and the standing
    // height of the layer under the rule of the terrain works.
    void WriteAltitude(int tileX, int tileY, int layer, int value, bool bridgeRule);
    bool IsCornerHeld(int tileX, int tileY, int layer) const;
    bool IsTileUsable(int tileX, int tileY, int layer) const;
    void TerrainChanged(int left, int top, int right, int bottom);
    void MarkTrenchTerrain(int tileX, int tileY);
    void UpdateMapAt(int kind, int tileX, int tileY, int layer);
    int WorkStepTrench();
    int WorkStepLevelling();
    int WorkStepBridgeWorks();
    int ExecuteBuilding();
    int ExecuteWall();
    int ExecuteTrench();
    int ExecuteLevelling();
    int ExecuteRoad();
    int ExecuteBridgePiece();
    int ExecuteBridgeWorks();
    // Bank cells of a bridge end: the corners of the end's land-side edge (role 1) and those next
    // to them towards the bridge (role 2, where the ground lies above the deck less 32). `code`
    // is the direction the bridge runs away from the end; `corners` says which of the (two or
    // three) land-side corners to take. The bounding rectangle of the role-1 corners grows.
    void AddBankCells(int x, int y, int width, int code, const bool* corners, STileRect* bounds);
    int FacingFromWork(int toX, int toY) const;
    void SetBridgeWorkPoint(int x, int y);
    // Money of the owner's player (0 without one).
    int32_t OwnerMoney();
    void PayNow(int32_t cost);
    template <class Stream>
    void TransferFields(Stream& stream);

    uint16_t m_jobKind = 0;
    CGameObject* m_building = nullptr; // counted
    CGameObject* m_site = nullptr;     // counted
    uint8_t m_buildX = 0;
    uint8_t m_buildY = 0;
    uint8_t m_buildLayer = 0;
    uint8_t m_buildDirection = 0;
    uint8_t m_workX = 0;
    uint8_t m_workY = 0;
    uint8_t m_workLayer = 0;
    uint8_t m_heading = 0;
    int32_t m_framesLeft = 0;
    int8_t m_frameStep = 0;
    int32_t m_workTicks = -1;
    CBuildPointArray m_points;
    SJobMark m_lastPoint;
    SJobMark m_prevPoint;
    CCellWorkArray m_cells;
    uint32_t m_levelMask = 0;
    int32_t m_levelHeight = 0;
    int32_t m_levelStep = 0;
    int32_t m_bankWorks = 0;
    int32_t m_endWorks = 0;
    int32_t m_workCells = 0;
    int32_t m_endPending = 0;
    int32_t m_workRect[4] = {};
    int32_t m_pointIndex = 0;
    int32_t m_bridgeLevel = 0;
    int32_t m_deckHeight = 0;
    uint8_t m_startCode = 0;
    uint8_t m_endCode = 0;
    CGameObject* m_effects[2] = {}; // counted: the work effects (targeted effects)
};
