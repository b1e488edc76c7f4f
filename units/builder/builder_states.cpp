// The builder's work cycle: orders 21 and 22, the states 34 to 42, the facing before a step, the
// three animations of each job family and the work effects.
#include "objects_special/targeted_effect.h"
#include "units/builder/builder_unit.h"
#include "units/point_heading.h"
#include "world/tiles/footprint.h"

namespace {

constexpr int kEffectPoints[2] = {36, 37};

// A range test on the state numbers: renumbering the builder states changes which of them play an
// end animation when an order interrupts them.
bool IsWindingDown(int32_t state) { return state >= BuilderState::Begin && state <= BuilderState::EndingNext; }

// The heading (0..255, not rounded) from a tile difference; 0 for none.
int FacingOf(int dx, int dy)
{
    // The index is the smaller difference times 256 over the larger one, so it runs from 0 to 256.
    // Equal differences reach 256, which means that the table must have at least 257 entries.
    auto t = [](int64_t numerator, int64_t denominator) { return int(kArctanTable[size_t(numerator / denominator)]); };
    if (dy == 0)
        return dx >= 0 ? 64 : 192;
    if (dx == 0)
        return dy < 0 ? 0 : 128;
    int facing = 0;
    // Heading 0 points toward smaller y and 64 toward larger x. The table angle is added to or
    // taken from the nearest axis: dx = 4, dy = 2 gives 64 plus entry 128.
    if (dx > 0 && dy > 0)
        facing = dx > dy ? 64 + t(256LL * dy, dx) : 128 - t(256LL * dx, dy);
    else if (dx > 0)
        facing = dx > -dy ? 64 - t(-256LL * dy, dx) : t(-256LL * dx, dy);
    else if (dy > 0)
        facing = -dx > dy ? 192 - t(-256LL * dy, dx) : 128 + t(-256LL * dx, dy);
    else
        facing = dx < dy ? 192 + t(256LL * dy, dx) : 256 - t(256LL * dx, dy);
    // The last branch can yield 256 when its table entry is 0; the mask wraps that to heading 0.
    return facing & 255;
}

} // namespace

bool CBuilderUnit::IsGroundwork() const
{
    // A bridge job changes sides while it runs: it counts as groundwork while bank or end works
    // are pending, and as piece laying otherwise. The marks, the effects and the animation family
    // follow this answer, so it must be asked anew at the time of use.
    switch (m_jobKind) {
    case BuildJob::Trench:
    case BuildJob::FlatTerrain:
    case BuildJob::Road:
        return true;
    case BuildJob::WideBridge:
    case BuildJob::NarrowBridge:
        return m_bankWorks != 0 || m_endWorks != 0;
    default:
        return false;
    }
}

int CBuilderUnit::AnimationFamily() const
{
    // Roads are groundwork too, so they have to be picked out before the general test.
    if (m_jobKind == BuildJob::Road)
        return 1;
    return IsGroundwork() ? 2 : 0;
}

// --- orders -----------------------------------------------------------------------------------------

int CBuilderUnit::ApplyOrder()
{
    // Returns 0 while the order has to stay queued, 1 once a Build or Work order is taken, and
    // leaves the rest to CUnit. A taken order leads to Check when the builder stands where it can
    // work, and to idle when it does not; work still in progress plays its end animation first.
    const uint16_t order = GetOrder().command;
    const int32_t state = GetState();
    const bool building = BuilderState::IsBuilderState(state);
    if (order == OrderNumber::None)
        return building ? 0 : CUnit::ApplyOrder();
    if (order != BuilderOrder::Build && order != BuilderOrder::Work) {
        if (building) {
            // The work winds down first; the order is applied once the unit is idle.
            CancelBuildWork(0);
            return 0;
        }
        return CUnit::ApplyOrder();
    }
    if (state != CommandableState::Idle && !building)
        return CUnit::ApplyOrder();
    SUnitOrder taken;
    // The target is not used by these orders, so the reference that came with the taken order is
    // given back at once.
    TakeOrder(&taken);
    if (taken.target != nullptr)
        taken.target->Release();
    const int ownX = GetTileX(), ownY = GetTileY(), ownLayer = GetLayer();
    bool inPlace = false;
    if (order == BuilderOrder::Build) {
        if (m_jobKind == BuildJob::Building && m_site != nullptr) {
            auto* site = static_cast<CMapObject*>(m_site);
            // For a building, in place means standing on a tile that shares an edge with the
            // footprint at the planned position and heading.
            inPlace = IsEdgeAdjacent(site->GetSingleTile() != 0, site->GetTypeFootprintWord(m_buildDirection), m_buildX,
                                     m_buildY, m_buildLayer, ownX, ownY, ownLayer);
        }
    } else {
        inPlace = m_jobKind >= BuildJob::Wall && m_jobKind <= BuildJob::Road && HasBuildPoints() &&
                  IsAtWorkPlace(ownX, ownY, ownLayer);
    }
    const bool marks = order == BuilderOrder::Work && IsGroundwork();
    auto windDown = [&] {
        // Shared by both interrupted cases. It runs before the Working flag is cleared and the new
        // state is set, and the end animation it starts supplies the frames that Ending and
        // EndingNext count down.
        RefreshWorkTerrain();
        if (marks)
            MarkStateFlags(BuilderMark::Arrived);
        StartEndAnimation();
    };
    if (inPlace) {
        SetIdle(0);
        if (IsWindingDown(state)) {
            windDown();
            ClearStateFlags(BuilderMark::Working);
            // EndingNext goes on to Check after the end animation, so the new job starts without
            // passing through idle.
            SetStateWord(BuilderState::EndingNext);
        } else {
            SetStateWord(BuilderState::Check);
        }
    } else if (IsWindingDown(state)) {
        windDown();
        SetIdle(0);
        ClearStateFlags(BuilderMark::Working);
        // The builder is not in place, so the end animation leads to idle instead of to another
        // Check.
        SetStateWord(BuilderState::Ending);
    } else {
        SetIdle(1);
        SetStateWord(CommandableState::Idle);
    }
    return 1;
}

int CBuilderUnit::CancelBuildWork(int clear)
{
    // Interrupts the work without cutting it off: the states change to ones that UpdateState
    // carries on to idle. With clear set the job is forgotten as well and the result is -1,
    // otherwise 0.
    switch (GetState()) {
    case BuilderState::Check:
        SetStateWord(BuilderState::CheckCancelled);
        break;
    case BuilderState::Turning:
        // The turn itself is finished first; UpdateState then goes idle instead of starting the
        // begin animation.
        SetStateWord(BuilderState::TurningCancelled);
        break;
    case BuilderState::Begin:
    case BuilderState::Waiting:
    case BuilderState::Working:
        RefreshWorkTerrain();
        if (IsGroundwork())
            MarkStateFlags(BuilderMark::Arrived);
        StartEndAnimation();
        ClearStateFlags(BuilderMark::Working);
        SetStateWord(BuilderState::Ending);
        break;
    case BuilderState::EndingNext:
        // The end animation is already running, so it is not restarted. Just the follow-up
        // changes, from another Check to idle.
        ClearStateFlags(BuilderMark::Working);
        SetStateWord(BuilderState::Ending);
        break;
    default:
        break;
    }
    StopWorkEffects();
    if (!clear)
        return 0;
    // The job is dropped after the switch above, because IsGroundwork and StartEndAnimation still
    // read m_jobKind there. Cleared earlier, the end animation would have no frames to play.
    m_jobKind = BuildJob::None;
    ReleaseJobObjects();
    m_points.SetSize(0, -1, 1);
    m_lastPoint.code = 0;
    m_prevPoint.code = 0;
    m_pointIndex = -1;
    m_workTicks = -1;
    m_bankWorks = 0;
    m_endWorks = 0;
    return -1;
}

// --- the states ---------------------------------------------------------------------------------------

void CBuilderUnit::SetFrameClamped(int frame)
{
    // A unit without a mesh counts as having one frame, so frame 0 is accepted and others are not.
    int count = GetMesh() != nullptr ? GetMesh()->GetFrameCount() : 1;
    if (count <= 0)
        count = 1;
    // An unsuitable frame is ignored, not moved to the nearest valid one: with 40 frames, frame 40
    // leaves the counter byte as it was.
    if (frame >= 0 && frame < count && frame <= 255)
        SetCounterByte(kFrameByte, uint8_t(frame));
}

void CBuilderUnit::AdvanceFrame()
{
    // The countdown does not depend on whether the frame was accepted, so an animation ends on
    // time even if its frame numbers exceed the mesh.
    --m_framesLeft;
    SetFrameClamped(GetCounterByte(kFrameByte) + m_frameStep);
}

void CBuilderUnit::HandleStepResult(int result)
{
    // Turns the outcome of ExecuteBuildStep into the next state: Started begins the work loop,
    // Wait parks the builder, and other results end the attempt with the end animation.
    if (result == StepResult::Started) {
        if (IsGroundwork())
            SetStateFlags(BuilderMark::Working);
        StartWorkAnimation();
        SetMoveState(BuilderState::Working);
    } else if (result == StepResult::Wait) {
        // With no frames left, the Waiting state looks at the money on its very next update
        // instead of after a pause.
        m_framesLeft = 0;
        SetMoveState(BuilderState::Waiting);
    } else {
        ClearStateFlags(BuilderMark::Working);
        if (IsGroundwork())
            MarkStateFlags(BuilderMark::Arrived);
        StartEndAnimation();
        SetMoveState(BuilderState::Ending);
    }
}

int CBuilderUnit::UpdateState()
{
    // The base class goes first; a non-zero result means that it has used up this update.
    if (CUnit::UpdateState())
        return 1;
    const int32_t state = GetState();
    if (!BuilderState::IsBuilderState(state))
        return 0;
    switch (state) {
    case BuilderState::Check:
        // The check can do more than answer: for flat terrain it plans the levelling that the
        // later step carries out, and a failed building job loses its objects here.
        if (!CheckBuildJob()) {
            SetIdle(1);
            SetMoveState(CommandableState::Idle);
            break;
        }
        SetMoveTargetHere(ComputeFacing());
        SetMoveState(BuilderState::Turning);
        break;
    case BuilderState::Turning:
    case BuilderState::TurningCancelled:
        // Stays in this state until the turn is complete.
        if (ContinueMove())
            break;
        if (state == BuilderState::TurningCancelled) {
            SetIdle(1);
            SetMoveState(CommandableState::Idle);
            break;
        }
        if (IsGroundwork())
            MarkStateFlags(BuilderMark::Arrived);
        StartBeginAnimation();
        SetMoveState(BuilderState::Begin);
        break;
    case BuilderState::Begin:
        // The step is carried out after the begin animation has run down, so nothing is paid or
        // placed while those frames play. An order that cancels during them costs the owner
        // nothing.
        if (m_framesLeft > 0)
            AdvanceFrame();
        else
            HandleStepResult(ExecuteBuildStep());
        break;
    case BuilderState::Waiting:
        if (m_framesLeft > 0) {
            --m_framesLeft;
        } else if (OwnerMoney() <= 0) {
            // No money: the owner is told, and the money is looked at again in 21 ticks.
            SignalOwner();
            m_framesLeft = 20;
            SetMoveState(BuilderState::Waiting);
        } else {
            // The step is tried again from the start. It can answer Wait once more, for instance
            // when there is some money but less than a piece costs.
            HandleStepResult(ExecuteBuildStep());
        }
        break;
    case BuilderState::Working: {
        // The work advances on each update in this state, but its answer counts only when the
        // frames have run out. Work that finishes halfway through a loop lets the loop play to its
        // end, so WorkStep must accept further calls after it has returned 0.
        const int going = WorkStep();
        if (m_framesLeft > 0) {
            AdvanceFrame();
        } else if (going) {
            StartWorkAnimation();
            SetMoveState(BuilderState::Working);
        } else {
            ClearStateFlags(BuilderMark::Working);
            if (IsGroundwork())
                MarkStateFlags(BuilderMark::Arrived);
            StartEndAnimation();
            SetMoveState(BuilderState::Ending);
        }
        break;
    }
    case BuilderState::Ending:
    case BuilderState::EndingNext:
        if (m_framesLeft > 0) {
            AdvanceFrame();
            break;
        }
        ClearStateFlags(BuilderMark::Working);
        // The two ending states differ only here: one goes idle, the other checks the new job.
        if (state == BuilderState::Ending) {
            SetIdle(1);
            SetMoveState(CommandableState::Idle);
        } else {
            SetMoveState(BuilderState::Check);
        }
        break;
    case BuilderState::CheckCancelled:
    default:
        ClearStateFlags(BuilderMark::Working);
        SetIdle(1);
        SetMoveState(CommandableState::Idle);
        break;
    }
    return 1;
}

// --- facing -----------------------------------------------------------------------------------------

int CBuilderUnit::FacingFromWork(int toX, int toY) const { return FacingOf(toX - m_workX, toY - m_workY); }

int CBuilderUnit::ComputeFacing()
{
    // Gives the heading to turn to before the step: the direction of the work, less a template
    // offset for the kind of job, cut down to a multiple of 32.
    const int ownX = GetTileX(), ownY = GetTileY();
    int facing = 0;
    int offset = 0;
    switch (m_jobKind) {
    case BuildJob::Building:
        offset = Value(BuilderValue::HeadingOffset0);
        if (m_site != nullptr) {
            // Towards the footprint tile the builder touches, else towards the building's tile.
            auto* site = static_cast<CMapObject*>(m_site);
            const uint32_t word = site->GetTypeFootprintWord(m_buildDirection);
            const bool single = site->GetSingleTile() != 0;
            // Tile step in x and y, with its heading, for the four edge neighbours.
            static constexpr int kSteps[4][3] = {{0, -1, 0}, {1, 0, 64}, {0, 1, 128}, {-1, 0, 192}};
            bool found = false;
            for (const auto& step : kSteps) {
                const int x = ownX + step[0], y = ownY + step[1];
                const bool covered =
                    single ? (x == m_buildX && y == m_buildY) : FootprintCoversTile(word, m_buildX, m_buildY, x, y);
                if (covered) {
                    facing = step[2];
                    found = true;
                    break;
                }
            }
            if (!found)
                facing = FacingOf(m_buildX - ownX, m_buildY - ownY);
        }
        break;
    case BuildJob::Wall:
    case BuildJob::Trench:
    case BuildJob::FlatTerrain:
    case BuildJob::Road:
        offset = Value(m_jobKind == BuildJob::Wall     ? BuilderValue::HeadingOffset0
                       : m_jobKind == BuildJob::Trench ? BuilderValue::HeadingOffset0 + 2
                                                       : BuilderValue::HeadingOffset0 + 1);
        if (m_points.GetCount() > 0)
            facing = FacingOf(m_points[0].x - ownX, m_points[0].y - ownY);
        break;
    case BuildJob::WideBridge:
    case BuildJob::NarrowBridge:
        // Bank and end works use the heading stored for them, with neither offset nor rounding.
        if (m_bankWorks != 0 || m_endWorks != 0)
            return m_heading;
        offset = Value(BuilderValue::HeadingOffset0);
        if (m_pointIndex >= 0 && m_pointIndex < m_points.GetCount())
            facing = FacingOf(m_points[m_pointIndex].x - ownX, m_points[m_pointIndex].y - ownY);
        break;
    default:
        break;
    }
    // The mask also wraps negative differences: 100 becomes 96, and 0 less an offset of 64 becomes
    // 192.
    return (facing - offset) & 0xE0;
}

// --- animations ----------------------------------------------------------------------------------------

void CBuilderUnit::StartBeginAnimation()
{
    if (m_jobKind == BuildJob::None)
        return;
    // A family takes six values, a first and last frame for begin, work and end in that order. The
    // end pair of family 2 therefore starts at FramePairs + 16.
    const int index = BuilderValue::FramePairs + 6 * AnimationFamily();
    const int first = Value(index), last = Value(index + 1);
    SetFrameClamped(first);
    m_framesLeft = last - first;
    m_frameStep = 1;
}

void CBuilderUnit::StartWorkAnimation()
{
    if (m_jobKind == BuildJob::None)
        return;
    // This method runs again for each loop of the work animation, so the effects are renewed with
    // it.
    if (IsGroundwork())
        CreateWorkEffects();
    const int index = BuilderValue::FramePairs + 6 * AnimationFamily() + 2;
    const int first = Value(index), last = Value(index + 1);
    SetFrameClamped(first);
    m_framesLeft = last - first;
    m_frameStep = 1;
}

void CBuilderUnit::StartEndAnimation()
{
    if (IsGroundwork())
        StopWorkEffects();
    // Without a job there is no frame pair to read, so the unit returns to frame 0 with nothing
    // left to play.
    if (m_jobKind == BuildJob::None) {
        SetCounterByte(kFrameByte, 0);
        m_framesLeft = 0;
        m_frameStep = -1;
        return;
    }
    const int index = BuilderValue::FramePairs + 6 * AnimationFamily() + 4;
    const int first = Value(index), last = Value(index + 1);
    SetFrameClamped(first);
    // The end pair may run backwards: first 30 and last 20 play ten frames with a step of -1.
    if (first < last) {
        m_frameStep = 1;
        m_framesLeft = last - first;
    } else {
        m_frameStep = -1;
        m_framesLeft = first - last;
    }
}

void CBuilderUnit::CreateWorkEffects()
{
    const int32_t templateRef = Value(BuilderValue::WorkEffect);
    if (templateRef == -1 || GetMesh() == nullptr)
        return;
    for (int slot = 0; slot < 2; ++slot) {
        // A slot that the mesh does not have is skipped before the old effect is touched.
        SMapOffset offset;
        if (!GetMesh()->GetSlotPositionAt(kEffectPoints[slot], m_direction.heading, &offset))
            continue;
        // The member is emptied first, so a failed creation leaves the slot null. The local
        // pointer keeps the old reference until it is released below.
        CGameObject* old = m_effects[slot];
        m_effects[slot] = nullptr;
        // The kind is tested before the cast, since m_effects holds plain object pointers.
        if (old != nullptr && IsKind(old->GetClassId(), ClassId::TargetedEffect))
            static_cast<CTargetedEffect*>(old)->SetIdle();
        auto* effect = new CTargetedEffect;
        if (effect->InitFromTemplate(templateRef)) {
            const SMapPosition at{uint16_t(m_position.x + offset.x), uint16_t(m_position.y + offset.y), m_position.z};
            effect->SetInheritVisibility();
            effect->SetSeenMask(GetSeenMask());
            effect->SetPosition(at, m_direction, 1);
            effect->SetRepeat();
            effect->SetTarget(this);
            m_effects[slot] = effect; // the creation reference
        } else {
            effect->Release();
        }
        if (old != nullptr)
            old->Release();
    }
}
