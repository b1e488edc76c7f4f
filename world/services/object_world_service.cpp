/*
 * Connects map objects to the world's planes, cell lists, id registry and footprints, largely by
 * checking the arguments and passing the call on. CountPresence ties a count per cell and player
 * to a bit in the cell's player mask, and the visit passes count in a part of the game session.
 * CoversTile answers from the object's position and footprint word, while LaunchTargetedEffect
 * creates, places and aims an effect through the object classes' services.
 */
#include "world/services/object_world_service.h"

#include "core/app/game_session_parts.h"
#include "objects/map_object.h"
#include "world/tiles/footprint.h"
#include "world/game/game_record.h"
#include "world/tiles/ground_pose.h"
#include "world/tiles/map_object_shape.h"
#include "world/tiles/map_object_tiles.h"
#include "world/services/object_id_registry.h"
#include "world/world.h"
#include "world/services/player_objects.h"

namespace {
// The two visit pass counters of the game session.
struct SVisitCounters {
    uint32_t pass[2] = {1, 1};
};
uint32_t* VisitCounters() { return SessionPart<SVisitCounters>().pass; }
} // namespace

void InitVisitCounters() { VisitCounters()[0] = VisitCounters()[1] = 1; }

void AdvanceVisitPass(int pass)
{
    // Another pass number is ignored, which keeps the index inside the two-entry array.
    if (pass == 0 || pass == 1)
        ++VisitCounters()[pass];
}

uint32_t CWorldObjectService::GetPassCounter(int index)
{
    // An index other than 0 and 1 reads as 0 instead of reaching past the array.
    return index == 0 || index == 1 ? VisitCounters()[index] : 0;
}

void CWorldObjectService::RegisterId(CMapObject* object)
{
    if (object && IsObjectIdRegistryActive() && object->HasObjectId())
        ObjectIdRegistry().Register(object);
}

void CWorldObjectService::UnregisterId(CMapObject* object)
{
    // The conditions are tested afresh here, so they must still hold at removal for the entry to
    // leave the registry.
    if (object && IsObjectIdRegistryActive() && object->HasObjectId())
        ObjectIdRegistry().Unregister(object);
}

// Keeps one rule: a player's bit in the cell's mask is set exactly while its count there is not
// zero. With player 3 at count 1, a delta of -1 gives 0 and clears bit 0x8; a later +1 sets it
// again. A cell or player out of range changes nothing.
void CWorldObjectService::CountPresence(int cellIndex, int player, int delta)
{
    if (cellIndex < 0 || cellIndex >= kCellCount || player < 0 || player >= kPlayerSlots)
        return;
    SWorldPlanes& planes = Planes();
    uint16_t& count = planes.playerCounts[cellIndex][player];
    // The sum wraps at 16 bits, so each removal must match an earlier addition: 0 taken down by
    // one becomes 65535 and the bit stays set.
    count = uint16_t(count + delta);
    if (count != 0)
        planes.playerMask[cellIndex] = uint16_t(planes.playerMask[cellIndex] | (1u << player));
    else
        planes.playerMask[cellIndex] = uint16_t(planes.playerMask[cellIndex] & ~(1u << player));
}

uint32_t CWorldObjectService::GetFootprintWord(CMapObject* object, int heading)
{
    return object ? FootprintWordOf(*object, heading) : 0x8000;
}

void CWorldObjectService::StampLayerField(CMapObject* object, int value, int x, int y, int layer, int heading)
{
    if (object)
        StampFootprintLayerField(*object, value, x, y, layer, heading);
}

void CWorldObjectService::CloseFootprintEdges(CMapObject* object)
{
    if (object)
        CloseFootprintEdgesOf(*object);
}

int CWorldObjectService::ComputeGroundPose(CMapObject* object, SMapPosition* position, SDirection* direction,
                                           int special, int heightOnly)
{
    // All three pointers are required; if one is null, the others are left untouched and the
    // result is 0.
    if (!object || !position || !direction)
        return 0;
    return ::ComputeGroundPose(*object, *position, *direction, special != 0, heightOnly != 0);
}

void CWorldObjectService::MarkOnWorldMap(CMapObject* object, int kind, int x, int y, int layer, int add)
{
    if (object)
        ::MarkOnWorldMap(*object, kind, x, y, layer, add);
}

void CWorldObjectService::StartAnimatedEffect(int32_t templateRef, const SMapPosition& position, int heading,
                                              uint16_t seen)
{
    WorldServices().objects->StartAnimatedEffect(templateRef, position, heading, seen);
}

void CWorldObjectService::StartSpawnSequence(int32_t templateRef, CWorld* world, const SMapPosition& position,
                                             const SDirection& angles, uint16_t seen)
{
    WorldServices().objects->StartSpawnSequence(templateRef, world, position, angles, seen);
}

void CWorldObjectService::PlaceBallisticFragment(CGameObject* fragment, const SMapPosition& position, int heading)
{
    if (fragment)
        WorldServices().objects->LaunchFragment(*fragment, position, heading);
}

uint32_t CWorldObjectService::GetGameTick() const { return GameRecord().tickCount; }

CWorld* CWorldObjectService::GetPlayerWorld(CWorldPlayer* worldPlayer)
{
    return worldPlayer != nullptr ? PlayerObjects::Get().GetWorld(worldPlayer) : nullptr;
}

void CWorldObjectService::AddToCell(CGameObject* object) { CWorld::AddToCell(object, -1, -1); }

void CWorldObjectService::RemoveFromCell(CGameObject* object) { CWorld::RemoveFromCell(object, -1, -1); }

int CWorldObjectService::CoversTile(CMapObject* object, int tileX, int tileY, int layer)
{
    if (object == nullptr)
        return 0;
    const SMapPosition& p = object->GetPosition();
    // The layer is compared first, so an object on another layer is ruled out without working out
    // its footprint.
    if (p.Layer() != layer)
        return 0;
    // Takes the heading the object has now, so the answer can change when it turns on the spot.
    const uint32_t word = FootprintWordOf(*object, object->GetDirection().heading);
    return FootprintCoversTile(word, p.TileX(), p.TileY(), tileX, tileY) ? 1 : 0;
}

void CWorldObjectService::LaunchTargetedEffect(CMapObject* object, int pointIndex)
{
    if (object == nullptr)
        return;
    IMapObjectServices& services = *WorldServices().objects;
    CMapObject* effect = services.NewTargetedEffect();
    if (effect == nullptr)
        return;
    // An effect that cannot be initialised from the template skips the placing and aiming and goes
    // straight to the release below.
    if (effect->InitFromTemplate(object->GetTemplateValue(TemplateValue::DamageEffect))) {
        effect->SetSeenMask(object->GetSeenMask());
        SMapPosition at;
        // Only -1 asks for the base position; 0 is already a damage point of its own.
        if (pointIndex == -1)
            object->GetDamageBasePosition(0, &at);
        else
            object->GetDamagePointPosition(pointIndex, &at);
        SDirection direction;
        // Only the heading is taken from the object, not the rest of its direction.
        direction.heading = object->GetDirection().heading;
        effect->SetPosition(at, direction, 1);
        // For other objects the effect is placed in the same way but gets no target here.
        if (IsKind(object->GetClassId(), ClassId::Unit) || object->IsAircraft()) {
            services.MarkEffectDirty(*effect);
            services.SetEffectTarget(*effect, object);
        }
    }
    // Gives up this function's reference on both paths, so the effect must not be used after this
    // line.
    effect->Release();
}
