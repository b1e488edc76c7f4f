/*
 * Answers the object model's questions about the world and does its work there: the tick, a
 * player's world, cell lists, tile cover and the effect of a hit. Most of it is a short step to
 * the game record or CWorld; LaunchTargetedEffect builds an object of its own and sets it up
 * before placing it.
 */
#include "world/object_world_service.h"

#include "objects/map_object.h"
#include "world/footprint.h"
#include "world/game_record.h"
#include "world/map_object_shape.h"
#include "world/world.h"

uint32_t CWorldObjectService::GetGameTick() const
{
    return GameRecord().tickCount;
}

CWorld* CWorldObjectService::GetPlayerWorld(CWorldPlayer* worldPlayer)
{
    return worldPlayer != nullptr ? worldPlayer->GetWorld() : nullptr;
}

void CWorldObjectService::AddToCell(CMapObject* object)
{
    CWorld::AddToCell(object, -1, -1);
}

void CWorldObjectService::RemoveFromCell(CGameObject* object)
{
    CWorld::RemoveFromCell(object, -1, -1);
}

int CWorldObjectService::CoversTile(CMapObject* object, int tileX, int tileY, int layer)
{
    if (object == nullptr)
        return 0;
    const SMapPosition& p = object->GetPosition();
    if (p.Layer() != layer)
        return 0;
    // The footprint depends on the heading, so the same object can cover other tiles once it has
    // turned.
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
    // The seen mask is copied before SetPosition places the effect. For an object that is neither
    // a unit nor an aircraft the effect is placed without a target.
    if (effect->InitFromTemplate(object->GetTemplateValue(TemplateValue::DamageEffect))) {
        effect->SetSeenMask(object->GetSeenMask());
        SMapPosition at;
        if (pointIndex == -1)
            object->GetDamageBasePosition(0, &at);
        else
            object->GetDamagePointPosition(pointIndex, &at);
        SDirection direction;
        direction.heading = object->GetDirection().heading;
        effect->SetPosition(at, direction, 1);
        if (IsKind(object->GetClassId(), ClassId::Unit) || object->IsAircraft()) {
            services.MarkEffectDirty(*effect);
            services.SetEffectTarget(*effect, object);
        }
    }
    // Reached after a failed InitFromTemplate too, so the reference held here is given back on
    // both paths.
    effect->Release();
}
