/*
 * Keeps the air mark in the flight-mask plane in step with where aircraft stand, and runs the
 * rotor. Enter and RegisterId set the mark, MoveTo carries it from tile to tile, and OnStage
 * removes it. The mark is one bit shared by all aircraft over a tile, so clearing it first
 * searches for others there.
 */
#include "units/aircraft/aircraft.h"

#include "core/io/streams/stream_values.h"
#include "objects/system/class_registry.h"
#include "players/world/air_strikes.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"

namespace {

// The damage that destroys an aircraft instead of disabling it.
constexpr int kDestroyingHit = 32767;
// The rotor is the model's second animation, whose frame is the object's counter byte 0 (the
// first animation runs on the object's own animation counter).
constexpr int kRotorAnimation = 0;

} // namespace

int CAircraft::Save(CStream* stream)
{
    if (!CActive::Save(stream))
        return 0;
    WriteValue(*stream, m_rotorFlags);
    WriteValue(*stream, m_rotorAngle);
    return stream->IsGood() ? 1 : 0;
}

int CAircraft::Load(CStream* stream)
{
    if (!CActive::Load(stream))
        return 0;
    // Must read in the order Save writes, after the active block, or the stream goes out of step.
    ReadValue(*stream, m_rotorFlags);
    ReadValue(*stream, m_rotorAngle);
    return stream->IsGood() ? 1 : 0;
}

int CAircraft::InitFromTemplate(int32_t templateRef)
{
    const int result = CActive::InitFromTemplate(templateRef);
    if (result != 0) {
        m_rotorFlags = uint8_t(GetTemplateValue(StrikeCarrierValue::AircraftFlags));
        SetStateFlags(kRunning);
    }
    return result;
}

void CAircraft::SetAirMark(int tileX, int tileY)
{
    if (IsPlaneTile(tileX, tileY))
        Planes().flightMask[TileIndex(tileX, tileY)] |= kAirMark;
}

void CAircraft::ClearAirMark(int tileX, int tileY, const CGameObject* leaving)
{
    // Off the planes there is no word to clear, and the index would be invalid.
    if (!IsPlaneTile(tileX, tileY))
        return;
    bool other = false;
    // A cell spans 4 by 4 tiles, so tile 13 lies in cell 3 with tiles 12 to 15. The exact tile is
    // therefore compared as well.
    ForEachLiveInCell(tileX >> 2, tileY >> 2, [&](CGameObject& object) {
        if (&object != leaving && IsKind(object.GetClassId(), ClassId::Aircraft) &&
            object.HasFlags(ObjectFlag::Placed) && object.GetTileX() == tileX && object.GetTileY() == tileY)
            other = true;
    });
    if (!other)
        Planes().flightMask[TileIndex(tileX, tileY)] &= uint16_t(~kAirMark);
}

void CAircraft::OnStage(int stage)
{
    // Runs before the base step, while the position still names the marked tile.
    if (HasFlags(ObjectFlag::Placed))
        ClearAirMark(GetTileX(), GetTileY(), this);
    CActive::OnStage(stage);
}

void CAircraft::RegisterId()
{
    CActive::RegisterId();
    if (HasFlags(ObjectFlag::Placed))
        SetAirMark(GetTileX(), GetTileY());
}

void CAircraft::Disable() { HitNoSource(GetPosition(), 0, kDestroyingHit, 0, 0); }

void CAircraft::MoveTo(const SMapPosition& position, const SDirection& direction)
{
    if (position.TileX() != GetTileX() || position.TileY() != GetTileY()) {
        // The aircraft still stands on the old tile here, so it passes itself to be left out of
        // the search.
        ClearAirMark(GetTileX(), GetTileY(), this);
        SetAirMark(position.TileX(), position.TileY());
    }
    SetPosition(position, direction, 3);
}

int CAircraft::Enter(const SMapPosition& position, const SDirection& direction)
{
    SetPosition(position, direction, 1);
    SetAirMark(position.TileX(), position.TileY());
    // The base version is called directly because the mark has just been set.
    CActive::RegisterId();
    PickVariant();
    return GetVariant();
}

void CAircraft::FillPointerTable(int32_t table[kPointerEntries])
{
    // Entries 0 to 5 become 0, 6 to 48 become 2, and 49 to 54 become 1.
    for (int i = 0; i < kPointerEntries; ++i)
        table[i] = i < 6 ? 0 : i < 49 ? 2 : 1;
}

void CAircraft::SpinRotor(int on)
{
    if ((m_rotorFlags & kRotorFlag) == 0)
        return;
    if (on != 0) {
        // The byte wraps at 256: eleven steps reach 242, and the next gives 264 - 256 = 8.
        m_rotorAngle = uint8_t(m_rotorAngle + kRotorStep);
        const IObjectMesh* mesh = GetMesh();
        // The spinning frame is set only when the animation is long enough to contain it.
        if (mesh != nullptr && mesh->GetAnimationLength(kRotorAnimation + 1) > kSpinningFrame)
            SetCounterByte(kRotorAnimation, kSpinningFrame);
    } else {
        m_rotorAngle = 0;
        SetCounterByte(kRotorAnimation, 0);
    }
}

namespace {
TClassRegistration<CAircraft> s_aircraftRegistration;
} // namespace
