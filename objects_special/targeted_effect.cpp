/*
 * Runs an emitter that lays a trail of puffs, can follow a target, and passes through timed states
 * until it ends. A tick follows the target, runs the timers, which may lay a puff, and then ages
 * the puffs; the emitter leaves the map once it is idle and its last puff is gone. States 0, 1 and
 * 2 follow one another with durations from the template, 3 is idle, and 4 holds with the timers
 * stopped. Start, Advance and Stop drive it from outside, laying puffs by distance travelled. The
 * puffs form a linked list, newest first, with nodes from a pool shared by the emitters.
 */
#include "objects_special/targeted_effect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/containers/tables.h"
#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream.h"
#include "objects/system/class_registry.h"
#include "objects_special/animated_effect.h"
#include "world/tiles/heading.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

// Puffs come from blocks of their own and go back to a free list: a trail that lays and drops
// puffs every tick allocates nothing once its blocks exist.
class CTrailNodePool {
public:
    STrailNode* Take()
    {
        if (m_free == nullptr) {
            // The vector owns whole blocks through pointers, so its growth moves the pointers and
            // leaves the nodes, which trails link to, at their addresses.
            m_blocks.push_back(std::make_unique<STrailNode[]>(kBlock));
            for (int i = 0; i < kBlock; ++i) {
                m_blocks.back()[i].next = m_free;
                m_free = &m_blocks.back()[i];
            }
        }
        STrailNode* node = m_free;
        m_free = node->next;
        *node = STrailNode{};
        return node;
    }
    // The mesh reference must be released before the node comes here: the pool does not do it, and
    // the next Take overwrites the pointer.
    void Give(STrailNode* node)
    {
        node->next = m_free;
        m_free = node;
    }

private:
    static constexpr int kBlock = 256;
    std::vector<std::unique_ptr<STrailNode[]>> m_blocks;
    STrailNode* m_free = nullptr;
};

CTrailNodePool& NodePool()
{
    static CTrailNodePool pool;
    return pool;
}

// Octagonal distance, without a square root: the longer side plus half the shorter. For 30 and 40
// it gives 40 + 15 = 55, where the true length is 50.
int Dist2(int dx, int dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

// The same idea in three dimensions, with the sides sorted ascending: 30, -40 and 8 give 40 + 15 +
// 2 = 57.
int Dist3(int dx, int dy, int dz)
{
    int v[3] = {std::abs(dx), std::abs(dy), std::abs(dz)};
    std::sort(v, v + 3);
    return v[2] + v[1] / 2 + v[0] / 4;
}

bool SamePosition(const SMapPosition& a, const SMapPosition& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

} // namespace

// Gives 0, 0 when there is no current world, so puffs then move by their jitter and rise alone.
void CurrentWorldDrift(int* dx, int* dy)
{
    // Puffs drift with the current (gusting) wind that the world's weather keeps.
    const CWorld* world = CurrentWorld();
    *dx = world != nullptr ? world->wind[3] : 0;
    *dy = world != nullptr ? world->wind[4] : 0;
}

CTargetedEffect::~CTargetedEffect()
{
    FreeTrailNodes();
    ReleasePuffMeshes();
    if (m_target)
        m_target->Release();
}

void CTargetedEffect::DropObjectLinks()
{
    if (m_target)
        m_target->Release();
    // Cleared so that the destructor does not release the same reference again.
    m_target = nullptr;
    CMapEffect::DropObjectLinks();
}

void CTargetedEffect::FreeTrailNodes()
{
    while (STrailNode* node = m_nodes) {
        m_nodes = node->next;
        if (node->mesh)
            node->mesh->Release();
        NodePool().Give(node);
    }
}

void CTargetedEffect::ReleasePuffMeshes()
{
    for (IObjectMesh*& mesh : m_nodeMeshes) {
        if (mesh)
            mesh->Release();
        mesh = nullptr;
    }
}

// The emitter keeps one reference to each of up to three meshes. A missing name leaves a null
// entry, and a puff of that kind is still laid and aged, without a mesh.
void CTargetedEffect::LoadPuffMeshes()
{
    ReleasePuffMeshes();
    const CTemplateRecord* record = GetTemplateRecord();
    for (int i = 0; i < 3 && record; ++i)
        if (const char* name = record->GetText(TrailValue::PuffMesh + i))
            m_nodeMeshes[i] = ObjectServices::GetMesh(name, 0);
}

int CTargetedEffect::CountTrailNodes() const
{
    int n = 0;
    for (const STrailNode* node = m_nodes; node; node = node->next)
        ++n;
    return n;
}

int CTargetedEffect::InitFromTemplate(int32_t templateRef)
{
    if (!CMapEffect::InitFromTemplate(templateRef))
        return 0;
    // This clears the follow flags too. They have to be set after this call and before SetTarget,
    // which records the offsets to the target only when it finds them set.
    m_flags = 0;
    m_state = 0;
    m_stateCountdown = Value(TrailValue::Duration);
    m_nodeCountdown = 0;
    // An emitter has no life of its own to count down: it ends once idle and faded.
    SetTotalLife(2);
    LoadPuffMeshes();
    return 1;
}

void CTargetedEffect::ReleaseLinks(int stage)
{
    SetTarget(nullptr);
    CMapEffect::ReleaseLinks(stage);
}

void CTargetedEffect::BeginSightPass(int /*ignored*/)
{
    // With this flag the trail is seen by those who see its target.
    if ((m_flags & kTakeVisibility) && m_target)
        SetSeenMask(m_target->GetSeenMask());
}

void CTargetedEffect::SetTarget(CGameObject* target)
{
    // The new target is counted before the old one is released; if both are the same object, the
    // other order could drop its last reference.
    if (target)
        target->AddRef();
    if (m_target)
        m_target->Release();
    m_target = target;
    if (!target || !(m_flags & kFollowPosition))
        return;
    const SMapPosition& at = target->GetPosition();
    m_targetLastPosition = at;
    if (m_flags & kFollowHeading) {
        const int dx = int(m_position.x) - int(at.x);
        const int dy = int(m_position.y) - int(at.y);
        // Byte arithmetic wraps at a full turn of 256. An angle of 10 with a target heading of 250
        // gives 16, and FollowTarget gets the angle back as 250 + 16 = 266, which wraps to 10.
        m_relativeHeading = uint8_t(AngleOf(int16_t(dx), int16_t(dy)) - target->GetDirection().heading);
        m_targetDistance = uint16_t(Dist2(int16_t(dx), int16_t(dy)));
        // An emitter 5 below its target stores 65531; adding that in 16 bits later brings back the
        // 5 below.
        m_heightOffset = uint16_t(m_position.z - at.z);
    }
}

// Moves the emitter and lays a puff when it has gone farther than the template's spacing from the
// last one. It lays at most one puff per call, so a long jump leaves a gap. A nonzero status moves
// the emitter, lays nothing and is returned unchanged.
int CTargetedEffect::Advance(const SMapPosition& position, int status)
{
    SetPosition(position, m_direction, 3);
    if (status != 0)
        return status;
    // The cast to 16 bits takes the short way round where x or y wraps: from 65530 to 6 is 12.
    const int d = Dist3(int16_t(m_position.x - m_lastNodePosition.x), int16_t(m_position.y - m_lastNodePosition.y),
                        int(m_position.z) - int(m_lastNodePosition.z));
    if (d <= Value(TrailValue::Spacing))
        return d;
    AddTrailNode();
    ResetNodeTimer();
    return m_state == 0 ? m_nodeCountdown : 1;
}

void CTargetedEffect::Start()
{
    m_flags |= kEmitting;
    // From state 0 the emitter goes straight to the hold. From another state it runs through state
    // 2 first, and kEmitting then makes RunTimers enter the hold instead of ending the trail.
    if (m_state == 0) {
        m_state = 4;
    } else {
        m_state = 2;
        m_stateCountdown = Value(TrailValue::Duration + 2);
    }
}

void CTargetedEffect::Stop()
{
    m_state = 0;
    m_flags &= uint8_t(~kEmitting);
    // Must be set before ResetNodeTimer, which derives the state 0 interval from it.
    m_stateCountdown = Value(TrailValue::Duration);
    ResetNodeTimer();
}

void CTargetedEffect::SetIdle()
{
    // RunTimers has no way out of state 3. Puffs already laid fade as usual, and Tick then ends
    // the emitter.
    m_state = 3;
    m_flags &= uint8_t(~(kRepeat | kEmitting));
    m_stateCountdown = m_nodeCountdown = kIdleCountdown;
}

void CTargetedEffect::AddTrailNode()
{
    // The cycle advances before it is used: from 0, the next puffs take meshes 1, 2 and 0.
    m_meshCycle = (m_meshCycle + 1) % 3;
    STrailNode* node = NodePool().Take();
    node->mesh = m_nodeMeshes[m_meshCycle];
    // A puff holds its own reference, so it keeps its mesh even if the emitter loads others.
    if (node->mesh)
        node->mesh->AddRef();
    node->meshIndex = uint8_t(m_meshCycle);
    node->life = node->fullLife = PuffLife(m_meshCycle);
    node->position = m_position;
    node->heading = (m_flags & kFollowHeading) ? m_direction.heading : 0;
    node->next = m_nodes;
    m_nodes = node;
    // Advance measures its spacing from here, also when the timer laid the puff.
    m_lastNodePosition = m_position;
}

uint16_t CTargetedEffect::PuffLife(uint32_t mesh) const
{
    // One template value packs two 16-bit lives: 0x00200010 gives mesh 0 a life of 16 and mesh 1 a
    // life of 32. The third comes from the low half of another value.
    const uint32_t lives = uint32_t(Value(TrailValue::PuffLives));
    switch (mesh) {
    case 0:
        return uint16_t(lives);
    case 1:
        return uint16_t(lives >> 16);
    default:
        return uint16_t(Value(TrailValue::PuffLifeRise));
    }
}

// Sets the wait for the next puff by state: puffs come closer together during state 0, evenly in
// state 1 and farther apart in state 2. With an interval of 4 and a state 0 duration of 20, the
// wait is 14 at the start and falls towards 4.
void CTargetedEffect::ResetNodeTimer()
{
    const int32_t interval = Value(TrailValue::Interval);
    switch (m_state) {
    case 0:
        m_nodeCountdown = m_stateCountdown / 2 + interval;
        break;
    case 1:
        m_nodeCountdown = interval;
        break;
    case 2:
        m_nodeCountdown = interval + (Value(TrailValue::Duration + 2) - m_stateCountdown) / 2;
        break;
    default:
        // The largest 32-bit value: in the hold and when idle, the timer is not meant to lay
        // puffs.
        m_nodeCountdown = 2147483647;
        break;
    }
}

void CTargetedEffect::DropGroundMark()
{
    const int32_t mark = Value(TrailValue::GroundMark);
    // In the template, -1 stands for no ground mark.
    if (mark == -1)
        return;
    // A mark of a set of variants is a random one of them, and none where a mark of the set
    // already lies on the emitter's layer; the placed mark marks its tile.
    int32_t chosen = mark;
    if (PickEffectVariant(mark, m_position, &chosen))
        PlaceAnimatedEffect(chosen, m_position, m_direction, GetVisibility());
}

void CTargetedEffect::StartFollowUp()
{
    const int32_t followUp = Value(TrailValue::FollowUp);
    if (followUp == -1)
        return;
    auto* next = new CTargetedEffect;
    if (next->InitFromTemplate(followUp)) {
        // The seen mask is passed on before placing, so the follow-up appears with the visibility
        // this emitter had.
        next->SetSeenMask(GetVisibility());
        next->SetPosition(m_position, m_direction, 1);
    }
    // Gives up the creating reference whether or not the template was accepted; this emitter keeps
    // no hold on its follow-up.
    next->Release();
}

void CTargetedEffect::FollowTarget()
{
    if (!m_target)
        return;
    const bool live = m_target->HasFlags(ObjectFlag::Alive | ObjectFlag::Placed);
    if (!live) {
        SetTarget(nullptr);
        // A target that is gone ends the emission, and the trail fades where it lies.
        SetIdle();
        return;
    }
    if (!(m_flags & kFollowPosition))
        return;
    const SMapPosition& at = m_target->GetPosition();
    // The emitter copies the target's heading when it follows, so a difference means the target
    // has turned since.
    const bool turned = (m_flags & kFollowHeading) && m_target->GetDirection().heading != m_direction.heading;
    if (SamePosition(at, m_targetLastPosition) && !turned)
        return;
    SMapPosition next = m_position;
    SDirection direction = m_direction;
    if (m_flags & kFollowHeading) {
        const uint8_t h = uint8_t(m_target->GetDirection().heading + m_relativeHeading);
        // Rebuilds the position from the stored angle and distance, which swings the emitter round
        // with its target. Heading 0 points towards smaller y, hence the minus on the cosine.
        next.x = uint16_t(at.x + int(std::lround(SinTable[h] * m_targetDistance)));
        next.y = uint16_t(at.y - int(std::lround(CosTable[h] * m_targetDistance)));
        next.z = uint16_t(at.z + m_heightOffset);
        direction = {m_target->GetDirection().heading, m_direction.tilt, 0};
    } else {
        // Without the heading, the emitter moves by the target's own step and so keeps its offset.
        next.x = uint16_t(next.x + (at.x - m_targetLastPosition.x));
        next.y = uint16_t(next.y + (at.y - m_targetLastPosition.y));
        next.z = uint16_t(next.z + (at.z - m_targetLastPosition.z));
    }
    SetPosition(next, direction, 3);
    m_targetLastPosition = at;
}

void CTargetedEffect::RunTimers()
{
    // In the hold both countdowns stand still, and puffs come from Advance instead.
    if (m_state == 4)
        return;
    if (--m_stateCountdown <= 0) {
        switch (m_state) {
        case 0:
            m_state = 1;
            m_stateCountdown = Value(TrailValue::Duration + 1);
            DropGroundMark();
            break;
        case 1:
            m_state = 2;
            m_stateCountdown = Value(TrailValue::Duration + 2);
            break;
        case 2:
            if (m_flags & kEmitting) {
                m_state = 4;
                // The shared countdown below still runs on this tick; raising it to 2 leaves 1
                // there, so no puff is laid while entering the hold.
                if (m_nodeCountdown <= 1)
                    m_nodeCountdown = 2;
            } else if (m_flags & kRepeat) {
                m_state = 0;
                m_stateCountdown = Value(TrailValue::Duration);
            } else {
                StartFollowUp();
                m_state = 3;
                m_stateCountdown = m_nodeCountdown = kIdleCountdown;
            }
            break;
        default:
            break;
        }
    }
    // Runs after the state change, so the next wait is worked out for the new state.
    if (--m_nodeCountdown <= 0) {
        AddTrailNode();
        ResetNodeTimer();
    }
}

void CTargetedEffect::AgePuffs()
{
    int driftX = 0;
    int driftY = 0;
    CurrentWorldDrift(&driftX, &driftY);
    const int rise = Rise();
    const bool still = (m_flags & kStillPuffs) != 0;
    // Points at the link that leads to the current node, so a puff can be unlinked at the head or
    // in the middle without tracking its predecessor.
    STrailNode** link = &m_nodes;
    while (STrailNode* node = *link) {
        // RunTimers comes first in the tick, so a puff laid there loses one tick of life at once.
        if (--node->life == 0) {
            *link = node->next;
            if (node->mesh)
                node->mesh->Release();
            NodePool().Give(node);
            continue;
        }
        if (!still) {
            SMapPosition& p = node->position;
            const uint16_t oldX = p.x;
            // The masked table byte is 0 or 4, so with the -2 each axis jitters by 2 either way
            // before the wind is added. The table is indexed by position, with the old x kept for
            // the y step, so the same position and wind give the same move.
            p.x = uint16_t(p.x + (RandomByteTable[p.y & 255] & 4) + driftX - 2);
            p.y = uint16_t(p.y + (RandomByteTable[oldX & 255] & 4) + driftY - 2);
            p.z = uint16_t(p.z + rise);
        }
        link = &node->next;
    }
}

int CTargetedEffect::Tick(uint32_t /*tickFlags*/)
{
    FollowTarget();
    RunTimers();
    AgePuffs();
    if (m_nodes == nullptr && m_state == 3) {
        OnStage(0);
        return 0;
    }
    return 1;
}

int CTargetedEffect::Save(CStream* stream)
{
    if (!CMapEffect::Save(stream))
        return 0;
    // A 4-byte flag before each puff says that one follows, and a 0 ends the list: two puffs are
    // written as 1, puff, 1, puff, 0. Load must read the same fields in the same order and sizes.
    int32_t follows = m_nodes ? 1 : 0;
    stream->Write(&follows, 4);
    for (const STrailNode* node = m_nodes; node; node = node->next) {
        const uint16_t p[3] = {node->position.x, node->position.y, node->position.z};
        stream->Write(p, 6);
        stream->Write(&node->heading, 1);
        stream->Write(&node->meshIndex, 1);
        stream->Write(&node->life, 2);
        stream->Write(&node->fullLife, 2);
        follows = node->next ? 1 : 0;
        stream->Write(&follows, 4);
    }
    stream->Write(&m_flags, 1);
    stream->Write(&m_state, 4);
    stream->Write(&m_stateCountdown, 4);
    stream->Write(&m_nodeCountdown, 4);
    const uint16_t last[3] = {m_lastNodePosition.x, m_lastNodePosition.y, m_lastNodePosition.z};
    stream->Write(last, 6);
    WriteObjectReference(stream, m_target);
    stream->Write(&m_meshCycle, 4);
    const uint16_t seen[3] = {m_targetLastPosition.x, m_targetLastPosition.y, m_targetLastPosition.z};
    stream->Write(seen, 6);
    stream->Write(&m_relativeHeading, 1);
    stream->Write(&m_targetDistance, 2);
    stream->Write(&m_heightOffset, 2);
    return stream->IsGood() ? 1 : 0;
}

int CTargetedEffect::Load(CStream* stream)
{
    if (!CMapEffect::Load(stream))
        return 0;
    // The meshes must be in place before the puffs are read, since a puff saves its mesh index and
    // takes its reference from this table.
    LoadPuffMeshes();
    FreeTrailNodes();
    int32_t follows = 0;
    stream->Read(&follows, 4);
    // Appending at the tail keeps the saved order, newest first; pushing at the head would reverse
    // it.
    STrailNode** tail = &m_nodes;
    // A damaged stream cannot make the list endless: reading stops at the first error.
    while (follows != 0 && stream->IsGood()) {
        STrailNode* node = NodePool().Take();
        uint16_t p[3] = {};
        stream->Read(p, 6);
        node->position = {p[0], p[1], p[2]};
        stream->Read(&node->heading, 1);
        stream->Read(&node->meshIndex, 1);
        stream->Read(&node->life, 2);
        stream->Read(&node->fullLife, 2);
        stream->Read(&follows, 4);
        // Checked before it indexes the three meshes. The node is not linked yet, so it goes
        // straight back to the pool; those read earlier stay in the list for the destructor.
        if (node->meshIndex > 2) {
            NodePool().Give(node);
            stream->SetError(kStreamRefused);
            return 0;
        }
        node->mesh = m_nodeMeshes[node->meshIndex];
        if (node->mesh)
            node->mesh->AddRef();
        *tail = node;
        tail = &node->next;
    }
    stream->Read(&m_flags, 1);
    stream->Read(&m_state, 4);
    stream->Read(&m_stateCountdown, 4);
    stream->Read(&m_nodeCountdown, 4);
    uint16_t last[3] = {};
    stream->Read(last, 6);
    m_lastNodePosition = {last[0], last[1], last[2]};
    // The target is replaced without SetTarget, which would measure the offsets anew; the saved
    // ones are read below.
    if (m_target)
        m_target->Release();
    m_target = ReadHeldObject<CGameObject>(stream, this);
    stream->Read(&m_meshCycle, 4);
    uint16_t seen[3] = {};
    stream->Read(seen, 6);
    m_targetLastPosition = {seen[0], seen[1], seen[2]};
    stream->Read(&m_relativeHeading, 1);
    stream->Read(&m_targetDistance, 2);
    stream->Read(&m_heightOffset, 2);
    if (m_meshCycle > 2)
        m_meshCycle = 0;
    return stream->IsGood() ? 1 : 0;
}

namespace {
TClassRegistration<CTargetedEffect> s_targetedEffectRegistration;
} // namespace
