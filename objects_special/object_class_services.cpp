#include "objects_special/object_class_services.h"

#include "objects/system/class_registry.h"
#include "objects_passive/construction_site.h"
#include "objects_passive/passive.h"
#include "objects_special/animated_effect.h"
#include "objects_special/artefact.h"
#include "objects_special/ballistic_fragment.h"
#include "objects_special/collapsible_passive.h"
#include "objects_special/following_effect.h"
#include "objects_special/mark_point_object.h"
#include "objects_special/passive_timed.h"
#include "objects_special/targeted_effect.h"
#include "objects_special/tunnel_entrance.h"
#include "world/world_services.h"

#include <string>

namespace {

class CObjectClassServices final : public IMapObjectServices {
public:
    int BridgeBits(CMapObject& object) override
    {
        if (!IsKind(object.GetClassId(), ClassId::Passive))
            return 0;
        return int(static_cast<CPassive&>(object).PassiveFlags() & PassiveFlag::BridgeBits);
    }
    CMapObject* NewTargetedEffect() override { return new CTargetedEffect; }
    void SetEffectTarget(CMapObject& effect, CGameObject* target) override
    {
        if (IsKind(effect.GetClassId(), ClassId::TargetedEffect))
            static_cast<CTargetedEffect&>(effect).SetTarget(target);
    }
    void PlacePieceWithState(CGameObject& piece, int x, int y, int layer, int heading, int state) override
    {
        if (IsKind(piece.GetClassId(), ClassId::Passive))
            static_cast<CPassive&>(piece).PlaceWithState(x, y, layer, heading, state);
    }
    // Bridge, corner or edge, and track pieces write their own lines; every other passive object
    // takes the general line.
    bool WritePieceLine(CGameObject& object, int originX, int originY, std::string* out) override
    {
        if (!IsKind(object.GetClassId(), ClassId::Passive))
            return false;
        return static_cast<CPassive&>(object).WriteMissionLine(originX, originY, out) != 0;
    }
    void PlaceBridgePiece(CGameObject& piece, int x, int y, int heading, int z, int state) override
    {
        if (IsKind(piece.GetClassId(), ClassId::Passive))
            static_cast<CPassive&>(piece).PlaceBridge(x, y, heading, z, state);
    }
    void PlaceTrackPiece(CGameObject& piece, int x, int y, int layer, int z, int heading, int pitch, int roll) override
    {
        if (IsKind(piece.GetClassId(), ClassId::Passive))
            static_cast<CPassive&>(piece).PlaceRailroad(x, y, layer, z, heading, pitch, roll);
    }
    void StartAnimatedEffect(int32_t templateRef, const SMapPosition& position, int heading, uint16_t seenMask) override
    {
        PlaceAnimatedEffect(templateRef, position, SDirection{uint8_t(heading), 0, 0}, seenMask);
    }
    void LaunchFragment(CGameObject& fragment, const SMapPosition& position, int heading) override
    {
        if (IsKind(fragment.GetClassId(), ClassId::BallisticFragment))
            static_cast<CBallisticFragment&>(fragment).Launch(position, SDirection{uint8_t(heading), 0, 0});
    }
    void CreateArtefact(int32_t templateRef, int x, int y, int layer, int value, int player) override
    {
        CreateArtefactFromTemplate(templateRef, x, y, layer, value, player);
    }
};

} // namespace

IMapObjectServices& ObjectClassServices()
{
    static CObjectClassServices services;
    return services;
}

void BindObjectClassServices()
{
    // Every class of these libraries is made through the class registry; naming them here keeps
    // their registrations in the program.
    static ClassCreateFunction volatile kLinked[] = {&CreateInstance<CPassive>,
                                                     &CreateInstance<CPassiveTimed>,
                                                     &CreateInstance<CTargetedEffect>,
                                                     &CreateInstance<CMarkPointObject>,
                                                     &CreateInstance<CAnimatedEffect>,
                                                     &CreateInstance<CFollowingEffect>,
                                                     &CreateInstance<CBallisticFragment>,
                                                     &CreateInstance<CConstructionSite>,
                                                     &CreateInstance<CCollapsiblePassive>,
                                                     &CreateInstance<CAnimatedTimedPassive>,
                                                     &CreateInstance<CArtefact>,
                                                     &CreateInstance<CTunnelEntrance>};
    (void)kLinked;
    WorldServices().objects = &ObjectClassServices();
}
