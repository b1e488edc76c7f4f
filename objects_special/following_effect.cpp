/*
 * Keeps an animated effect in step with a target object. SetTarget records where the target stands
 * and, when turning is wanted, the effect's direction, distance and height from it; Tick compares
 * the target with that record, moves the effect and renews the record. The effect ends itself once
 * the target is no longer alive.
 */
#include "objects_special/following_effect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/containers/tables.h"
#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream.h"
#include "objects/system/class_registry.h"
#include "objects_special/targeted_effect.h"

TORVANE_DEFINE_POOL(CFollowingEffect, true)

CFollowingEffect::~CFollowingEffect() { DropTarget(); }

void CFollowingEffect::DropTarget()
{
    if (m_target)
        m_target->Release();
    // Clearing the pointer makes repeated calls harmless: link release, destruction and Load all
    // come here.
    m_target = nullptr;
}

void CFollowingEffect::DropObjectLinks()
{
    DropTarget();
    CAnimatedEffect::DropObjectLinks();
}

void CFollowingEffect::ReleaseLinks(int stage)
{
    DropTarget();
    CAnimatedEffect::ReleaseLinks(stage);
}

void CFollowingEffect::SetTarget(CGameObject* target, int turnWithTarget)
{
    // The new reference is taken before the old one is dropped, so passing the current target
    // again cannot destroy it.
    if (target)
        target->AddRef();
    DropTarget();
    m_target = target;
    m_turnWithTarget = turnWithTarget ? 1 : 0;
    if (!target)
        return;
    const SMapPosition& at = target->GetPosition();
    m_lastTarget[0] = at.x;
    m_lastTarget[1] = at.y;
    m_lastTarget[2] = at.z;
    if (!m_turnWithTarget)
        return;
    m_lastHeading = target->GetDirection().heading;
    // The 16-bit cast gives a signed difference across coordinate wrap: 10 minus 65530 becomes 16.
    const int dx = int16_t(m_position.x - at.x);
    const int dy = int16_t(m_position.y - at.y);
    // Byte angles wrap at 256: angle 100 with heading 64 stores 36.
    m_relativeDirection = uint8_t(AngleOf(dx, dy) - m_lastHeading);
    const int ax = std::abs(dx);
    const int ay = std::abs(dy);
    // A length estimate without a square root: offsets of 300 and 400 give 400 + 150 = 550.
    m_distance = uint16_t(std::max(ax, ay) + std::min(ax, ay) / 2);
    m_heightOffset = int16_t(m_position.z - at.z);
}

int CFollowingEffect::Tick(uint32_t tickFlags)
{
    if (!CAnimatedEffect::Tick(tickFlags))
        return 0;
    if (m_target == nullptr)
        return 1; // nothing to follow: a plain animated effect
    if (!m_target->HasFlags(ObjectFlag::Alive)) {
        // OnStage(0) may drop the last other reference, so the effect holds itself until the call
        // returns.
        AddRef();
        OnStage(0);
        Release();
        return 0;
    }
    const SMapPosition at = m_target->GetPosition();
    const uint8_t heading = m_target->GetDirection().heading;
    const bool moved = at.x != m_lastTarget[0] || at.y != m_lastTarget[1] || at.z != m_lastTarget[2];
    if (m_turnWithTarget) {
        if (!moved && heading == m_lastHeading)
            return 1;
        // A stored 36 with a new heading of 240 gives 276, which wraps to 20.
        const uint8_t a = uint8_t(heading + m_relativeDirection);
        SMapPosition next;
        next.x = uint16_t(at.x + int(std::lround(SinTable[a] * m_distance)));
        next.y = uint16_t(at.y - int(std::lround(CosTable[a] * m_distance)));
        next.z = uint16_t(at.z + m_heightOffset);
        SetPosition(next, SDirection{heading, GetDirection().tilt, 0}, 3);
        m_lastHeading = heading;
    } else {
        if (!moved)
            return 1;
        SMapPosition next = m_position;
        // Adds the target's displacement: a target going from 1000 to 1030 moves an effect at 1010
        // to 1040. Its heading plays no part here.
        next.x = uint16_t(next.x + (at.x - m_lastTarget[0]));
        next.y = uint16_t(next.y + (at.y - m_lastTarget[1]));
        next.z = uint16_t(next.z + (at.z - m_lastTarget[2]));
        SetPosition(next, GetDirection(), 3);
    }
    m_lastTarget[0] = at.x;
    m_lastTarget[1] = at.y;
    m_lastTarget[2] = at.z;
    return 1;
}

int CFollowingEffect::Save(CStream* stream)
{
    if (!CAnimatedEffect::Save(stream))
        return 0;
    WriteObjectReference(stream, m_target);
    // Sizes and order must match Load.
    stream->Write(m_lastTarget, 6);
    stream->Write(&m_turnWithTarget, 4);
    stream->Write(&m_lastHeading, 1);
    stream->Write(&m_relativeDirection, 1);
    stream->Write(&m_distance, 2);
    stream->Write(&m_heightOffset, 2);
    return stream->IsGood() ? 1 : 0;
}

int CFollowingEffect::Load(CStream* stream)
{
    if (!CAnimatedEffect::Load(stream))
        return 0;
    DropTarget();
    m_target = ReadHeldObject<CGameObject>(stream, this);
    stream->Read(m_lastTarget, 6);
    stream->Read(&m_turnWithTarget, 4);
    stream->Read(&m_lastHeading, 1);
    stream->Read(&m_relativeDirection, 1);
    stream->Read(&m_distance, 2);
    stream->Read(&m_heightOffset, 2);
    return stream->IsGood() ? 1 : 0;
}

namespace {
TClassRegistration<CFollowingEffect> s_followingEffectRegistration;
} // namespace
