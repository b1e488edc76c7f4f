/*
 * Runs a unit that lays mines on its own tile with a moving arm. ApplyOrder starts the work and
 * UpdateState carries it on: an air unit descends first, then the arm goes through Lower, Lay and
 * Raise back to idle. The arm countdown holds the frames left in the present movement, and the arm
 * step is the direction StartRaising chose. A stop, or a new owner outside the old owner's sight
 * mask, winds the work down through these states and drops the mine plan. Apart from orders,
 * BeforeTick regularly hits enemy mines just ahead.
 */
#include "units/minelayer/minelayer.h"

#include <cmath>

#include "core/containers/array_stream.h"
#include "core/containers/tables.h"
#include "objects/active/active_services.h"
#include "objects/sight/sight_world.h"
#include "objects/system/class_registry.h"
#include "objects_special/targeted_effect.h"
#include "units/field_walk.h"
#include "weapons/mine.h"

namespace {

// Mesh slots where the laying effect appears; PlayLayingEffect skips a slot that has no position
// on the mesh.
constexpr int kEffectPoints[2] = {36, 37};

} // namespace

// --- tile lists ------------------------------------------------------------------------------------------

int SavePlanTiles(CStream& stream, const CPlanTileArray& tiles)
{
    // Count, grow step, then x, y and layer of each tile: LoadPlanTiles reads in this same order,
    // so the two must change together.
    WriteValue(stream, uint32_t(tiles.GetCount()));
    WriteValue(stream, tiles.GetGrowStep());
    for (const SPlanTile& tile : tiles) {
        WriteValue(stream, tile.x);
        WriteValue(stream, tile.y);
        WriteValue(stream, tile.layer);
    }
    if (!stream.IsGood()) {
        stream.SetError(kStreamRefused);
        return 0;
    }
    return 1;
}

int LoadPlanTiles(CStream& stream, CPlanTileArray& tiles, uint32_t maxCount)
{
    // Emptied first, and again on a failure in the loop, so a failed load leaves no partial list.
    tiles.RemoveAll();
    uint32_t count = 0;
    int32_t growStep = -1;
    ReadValue(stream, count);
    ReadValue(stream, growStep);
    // The count is checked before the loop, so a damaged value cannot make the array grow past the
    // caller's limit.
    if (!stream.IsGood() || count > maxCount || !IsStoredGrowStep(growStep)) {
        stream.SetError(kStreamRefused);
        return 0;
    }
    // A stored step of -1 leaves the array's growth setting as it is.
    if (growStep != -1)
        tiles.SetSize(0, growStep, 1);
    for (uint32_t i = 0; i < count; ++i) {
        SPlanTile tile;
        ReadValue(stream, tile.x);
        ReadValue(stream, tile.y);
        ReadValue(stream, tile.layer);
        if (!stream.IsGood()) {
            stream.SetError(kStreamRefused);
            tiles.RemoveAll();
            return 0;
        }
        tiles.Add(tile);
    }
    return 1;
}

// --- life and saved form -----------------------------------------------------------------------------------

CMineLayer::~CMineLayer() { FreeTileList(); }

// Save and Load share this one list, with a writer or a reader as the walk, so their order cannot
// drift apart. The order is the saved format: a field added, removed or moved here changes what
// existing saves mean.
template <class Walk>
void CMineLayer::TransferFields(Walk& walk)
{
    walk.Value(m_minesLeft);
    walk.Value(m_planMode);
    walk.Value(m_probeCountdown);
    walk.Value(m_armCountdown);
    walk.Value(m_armStep);
    for (SPlanTile* tile : {&m_planMin, &m_planMax, &m_planCursor}) {
        walk.Value(tile->x);
        walk.Value(tile->y);
        walk.Value(tile->layer);
    }
    walk.Value(m_planDirection);
}

int CMineLayer::Save(CStream* stream)
{
    if (!CUnit::Save(stream))
        return 0;
    SSavedFieldWriter writer{stream};
    TransferFields(writer);
    if (!stream->IsGood()) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    return SavePlanTiles(*stream, m_planTiles);
}

int CMineLayer::Load(CStream* stream)
{
    if (!CUnit::Load(stream))
        return 0;
    SSavedFieldReader reader{stream, this};
    TransferFields(reader);
    if (!stream->IsGood()) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    // The tile list follows the plain fields because it has a length of its own and is checked
    // separately.
    if (!LoadPlanTiles(*stream, m_planTiles, kMaxSavedTiles))
        return 0;
    // Values no plan or arm can hold stand for none: a mode outside 0..4 drops the plan, a walk
    // direction is one of eight and the arm steps by one frame either way.
    if (m_planMode < MinePlan::None || m_planMode > MinePlan::TileList) {
        m_planMode = MinePlan::None;
        FreeTileList();
    }
    m_planDirection &= 7;
    if (m_armStep != 1 && m_armStep != -1)
        m_armStep = 1;
    return 1;
}

int CMineLayer::InitFromTemplate(int32_t templateRef)
{
    if (!CUnit::InitFromTemplate(templateRef))
        return 0;
    // A new unit starts with a full load.
    m_minesLeft = GetCapacity();
    SetArmFrame(GetTemplateValue(MineLayerValue::RestFrame));
    return 1;
}

// --- arm --------------------------------------------------------------------------------------------

int CMineLayer::ArmFrameCount() const
{
    // Without a mesh or an animation the count is 1, so SetArmFrame then accepts just frame 0.
    const int frames = GetMesh() != nullptr ? GetMesh()->GetAnimationLength(1) : 0;
    return frames > 0 ? frames : 1;
}

// A frame outside the animation is ignored and the arm keeps the one it has, so callers may pass
// template values unchecked.
void CMineLayer::SetArmFrame(int frame)
{
    if (frame >= 0 && frame < ArmFrameCount())
        SetCounterByte(0, uint8_t(frame));
}

// Sets the direction from the template and the number of steps from the present frame. Laying 10,
// raised 20 and an arm stopped at 6 give a step of +1 and 14 steps; laying 20, raised 5 and an arm
// at 12 give -1 and 7. A count of 0 or less makes the Raise state end on its next update.
void CMineLayer::StartRaising()
{
    const int32_t laying = GetTemplateValue(MineLayerValue::LayingFrame);
    const int32_t raised = GetTemplateValue(MineLayerValue::RaisedFrame);
    const int32_t frame = GetArmFrame();
    if (laying < raised) {
        m_armStep = 1;
        m_armCountdown = raised - frame;
    } else {
        m_armStep = -1;
        m_armCountdown = frame - raised;
    }
}

// --- mines ----------------------------------------------------------------------------------------------

void CMineLayer::AddMines(int32_t /*mineTemplate*/, int32_t count) { m_minesLeft += count; }

void CMineLayer::SetMineCount(int32_t count)
{
    m_minesLeft = count;
    if (count == 0)
        OutOfMines();
}

// Reached when LayMine uses the last mine and when SetMineCount sets 0.
void CMineLayer::OutOfMines()
{
    SendScriptEvent1(2, uint32_t(-1));
    if (IsAirUnit() == 0)
        ActiveServices::Get().AssignUnitToBuilding(GetOwner(), this, 0);
}

// Raise is not listed because it already leads to idle. A descent is not cut off: StopDescent lets
// the move finish, after which UpdateState restores the idle settings without lowering the arm.
void CMineLayer::StopLaying()
{
    switch (GetState()) {
    case MineLayerState::Lower:
    case MineLayerState::Lay:
        StartRaising();
        SetStateWord(MineLayerState::Raise);
        break;
    case MineLayerState::Descend:
    case MineLayerState::StopDescent:
        SetStateWord(MineLayerState::StopDescent);
        break;
    default:
        break;
    }
}

// Without an owner no bit is set. ClearMinesAhead therefore checks the owner before it inverts the
// mask, as the inverse of 0 would make every player an enemy.
uint16_t CMineLayer::FriendlyMask()
{
    CWorldPlayer* owner = GetOwner();
    return owner != nullptr ? ActiveServices::Get().GetSightMask(owner, 0) : 0;
}

void CMineLayer::ClearMinesAhead()
{
    if (GetOwner() == nullptr)
        return;
    const uint16_t enemies = uint16_t(~FriendlyMask());
    const SMapPosition& own = GetPosition();
    const int heading = GetHeading();
    // A tile is 256 units wide and a full turn is 256 steps, so 32 is an eighth of a turn and 362
    // is about 256 times the root of 2, the distance to a diagonal neighbour. At heading 0 a unit
    // in the middle of tile (5, 5) probes (6, 4), (5, 4) and (4, 4).
    const struct {
        int angle;
        int distance;
    } probes[3] = {{heading + 32, 362}, {heading, 256}, {heading - 32, 362}};
    for (const auto& probe : probes) {
        // Wraps the angle into the tables: heading 0 less 32 becomes 224.
        const int a = probe.angle & 0xFF;
        const long s = std::lround(double(SinTable[a]) * probe.distance);
        const long c = std::lround(double(CosTable[a]) * probe.distance);
        const int tileX = int((own.x + s) >> 8);
        const int tileY = int((own.y - c) >> 8);
        CMine* mine = FindMineOnTileOf(tileX, tileY, own.Layer(), enemies);
        if (mine == nullptr)
            continue;
        mine->Hit(nullptr, mine->GetPosition(), 0, 32767, 0, 1, nullptr, 0);
        // The search returned a counted mine, so it stays valid through the hit and is let go
        // here.
        mine->Release();
    }
}

void CMineLayer::RevealMines()
{
    CWorldPlayer* owner = GetOwner();
    SCellRect cells;
    if (owner == nullptr || !SightWorld::Get().GetWorldCells(owner, &cells))
        return;
    // A sight cell is four tiles wide, so cell 3 begins at tile 12.
    const STileRect playable{cells.left * 4, cells.top * 4, cells.right * 4, cells.bottom * 4};
    RevealMinesAround(GetPosition(), GetTemplateValue(MineLayerValue::DetectionRadius), FriendlyMask(), playable);
}

void CMineLayer::PlayLayingEffect()
{
    const int32_t templateRef = GetTemplateValue(MineLayerValue::LayingEffect);
    // Both -1 and 0 stand for no effect.
    if (templateRef == -1 || templateRef == 0 || GetMesh() == nullptr)
        return;
    for (int point : kEffectPoints) {
        SMapOffset offset;
        if (!GetMesh()->GetSlotPositionAt(point, m_direction.heading, &offset))
            continue;
        auto* effect = new CTargetedEffect;
        if (effect->InitFromTemplate(templateRef)) {
            const SMapPosition at{uint16_t(m_position.x + offset.x), uint16_t(m_position.y + offset.y),
                                  uint16_t(m_position.z + offset.z)};
            // Set before the effect is placed, so the mask is already right when it enters the
            // map.
            effect->SetSeenMask(GetSeenMask());
            // Half a turn from the unit's heading; the byte cast wraps it, so heading 200 gives
            // 72.
            effect->SetPosition(at, SDirection{uint8_t(m_direction.heading + 128), 0, 0}, 1);
        }
        // Gives up the creation reference on both paths, so an effect that could not be set up
        // does not linger.
        effect->Release();
    }
}

void CMineLayer::LayMine()
{
    PlayLayingEffect();
    // Counted down even if the mine cannot be made from its template, so a bad template uses up
    // the load instead of being tried without end.
    --m_minesLeft;
    const int32_t mineTemplate = GetTemplateValue(MineLayerValue::MineTemplate);
    auto* mine = new CMine;
    if (mine->InitFromTemplate(mineTemplate)) {
        CActiveWorld& players = ActiveServices::Get();
        CWorldPlayer* owner = GetOwner();
        mine->SetSeenMask(owner != nullptr ? uint16_t(players.GetSightMask(owner, 0) | players.GetSightMask(owner, 1))
                                           : 0);
        mine->SetCellPosition(GetTileX(), GetTileY(), GetLayer(), 0, 1);
        mine->SetOwner(owner);
    }
    if (m_minesLeft == 0)
        OutOfMines();
    // Comes after OutOfMines, so the arm is raised for the last mine too. The countdown has to be
    // set before the Raise state uses it.
    StartRaising();
    SetMoveState(MineLayerState::Raise);
    mine->Release();
}

// --- orders and states ----------------------------------------------------------------------------------

void CMineLayer::ChangeOwner(CWorldPlayer* owner)
{
    CWorldPlayer* old = GetOwner();
    CActiveWorld& players = ActiveServices::Get();
    // Laying and the plan go on just when the old owner's sight mask contains the new owner. The
    // old owner has to be read before CUnit::ChangeOwner replaces it.
    if (owner == nullptr || old == nullptr || (players.GetSightMask(old, 0) & players.GetPlayerBit(owner)) == 0) {
        StopLaying();
        ClearMinePlan();
    }
    CUnit::ChangeOwner(owner);
}

void CMineLayer::StopRoute()
{
    CUnit::StopRoute();
    StopLaying();
    ClearMinePlan();
}

int CMineLayer::BeforeTick()
{
    if (CUnit::BeforeTick() == 0)
        return 0;
    // The value is tested before it is lowered, so a restart of 2 is seen as 2, 1, 0 and the probe
    // runs on every third tick that gets this far.
    if (m_probeCountdown-- <= 0) {
        ClearMinesAhead();
        m_probeCountdown = kProbeRestart;
    }
    return 1;
}

int CMineLayer::ApplyOrder()
{
    const uint16_t order = GetOrder().command;
    const int32_t state = GetState();
    if (order == MineLayerOrder::LayMine && (state == CommandableState::Idle || MineLayerState::IsLaying(state))) {
        SUnitOrder taken;
        TakeOrder(&taken);
        if (taken.target != nullptr)
            taken.target->Release();
        // No player mask is given, so a mine of any owner counts. A mined tile or an empty load
        // uses up the order without starting the arm.
        CMine* lying = FindMineOnTile(GetTileX(), GetTileY(), GetLayer());
        if (lying != nullptr) {
            lying->Release();
            return 1;
        }
        if (m_minesLeft <= 0)
            return 1;
        if (IsAirUnit() != 0) {
            SetHoldPosition(0);
            // The heading is rounded down to an eighth of a turn, so 100 becomes 96, and the goal
            // is the ground height. The arm waits until UpdateState sees the descent finished.
            SetMoveTargetAndPlan(GetHeading() & 0xE0, GetGroundHeightAt(GetTileX(), GetTileY(), GetLayer()), 1);
            SetStateWord(MineLayerState::Descend);
        } else {
            // One frame per update: from frame 0 to a lowered frame of 8 takes 8 updates.
            m_armCountdown = GetTemplateValue(MineLayerValue::LoweredFrame) - GetArmFrame();
            SetStateFlags(kArmDownStateFlag);
            SetHoldPosition(0);
            SetStateWord(MineLayerState::Lower);
        }
        return 1;
    }
    // Another order during laying just starts the way back and returns 0 without being taken;
    // CUnit handles it once the unit is idle.
    switch (state) {
    case MineLayerState::Descend:
    case MineLayerState::StopDescent:
        SetStateWord(MineLayerState::StopDescent);
        return 0;
    case MineLayerState::Lower:
    case MineLayerState::Lay:
        StartRaising();
        SetStateWord(MineLayerState::Raise);
        return 0;
    case MineLayerState::Raise:
        return 0; // the order waits for the arm
    default:
        return CUnit::ApplyOrder();
    }
}

int CMineLayer::UpdateState()
{
    if (CUnit::UpdateState())
        return 1;
    switch (GetState()) {
    case MineLayerState::Descend:
    case MineLayerState::StopDescent:
        if (ContinueMove())
            return 1;
        // Both descents share the move; the state tells whether it ends in lowering the arm or in
        // going idle.
        if (GetState() == MineLayerState::Descend) {
            m_armCountdown = GetTemplateValue(MineLayerValue::LoweredFrame) - GetArmFrame();
            SetStateFlags(kArmDownStateFlag);
            SetMoveState(MineLayerState::Lower);
        } else {
            SetHoldPosition(1);
            ClearStateFlags(kArmDownStateFlag);
            SetMoveState(CommandableState::Idle);
        }
        return 1;
    case MineLayerState::Lower:
        if (m_armCountdown >= 1) {
            --m_armCountdown;
            SetArmFrame(GetArmFrame() + 1);
            return 1;
        }
        // Set outright, so laying starts from the template's frame wherever the count ended.
        SetArmFrame(GetTemplateValue(MineLayerValue::LayingFrame));
        SetMoveState(MineLayerState::Lay);
        return 1;
    case MineLayerState::Lay:
        // Tested again because SetMineCount can empty the load after the order was accepted.
        if (m_minesLeft < 1) {
            SetMoveState(MineLayerState::Raise);
            return 1;
        }
        LayMine();
        return 1;
    case MineLayerState::Raise:
        if (m_armCountdown >= 1) {
            --m_armCountdown;
            SetArmFrame(GetArmFrame() + m_armStep);
            return 1;
        }
        // The count ends at the raised frame; the rest frame, from which the next lowering is
        // counted, is set directly. The flag and the hold position changed at the start are then
        // put back before the unit goes idle.
        SetArmFrame(GetTemplateValue(MineLayerValue::RestFrame));
        ClearStateFlags(kArmDownStateFlag);
        SetHoldPosition(1);
        SetMoveState(CommandableState::Idle);
        return 1;
    default:
        return 0;
    }
}

namespace {
TClassRegistration<CMineLayer> s_mineLayerRegistration;
} // namespace
