/*
 * Routes the world layer's requests about objects to the concrete classes that answer them. A call
 * that needs a class's own methods first tests the class id with IsKind and then casts; an object
 * of another kind is left alone or gets a neutral answer (0, false or null).
 * BindObjectClassServices hands the single static service object to the world layer and, in the
 * same step, binds the design rules, the script built-ins and the passage lookup.
 */
#include "objects_special/object_class_services.h"

#include "objects/system/class_registry.h"
#include "objects_passive/construction_site.h"
#include "objects_passive/passive.h"
#include "objects_special/animated_effect.h"
#include "objects_special/artefact.h"
#include "objects_special/ballistic_fragment.h"
#include "objects_special/collapsible_passive.h"
#include "objects_special/equipment_exchange.h"
#include "objects_special/following_effect.h"
#include "objects_special/mark_point_object.h"
#include "objects_special/object_passages.h"
#include "objects_special/map_object_script_builtins.h"
#include "objects_special/passive_timed.h"
#include "objects_special/targeted_effect.h"
#include "objects_special/train.h"
#include "objects_special/tunnel_entrance.h"
#include "world/world_services.h"

#include <string>

int CObjectClassServices::BridgeBits(CMapObject& object)
{
    // The static_cast below checks nothing at run time, so the class test must come first here and
    // in the methods that follow.
    if (!IsKind(object.GetClassId(), ClassId::Passive))
        return 0;
    // The bits are masked but not shifted: they keep their places in the flags word, and nonzero
    // means a bridge piece.
    return int(static_cast<CPassive&>(object).PassiveFlags() & PassiveFlag::BridgeBits);
}

// Hands out a bare object with no template set. The caller has to do what
// CTargetedEffect::StartFollowUp does: initialise it from a template, place it and release the
// creating reference.
CMapObject* CObjectClassServices::NewTargetedEffect() { return new CTargetedEffect; }

void CObjectClassServices::SetEffectTarget(CMapObject& effect, CGameObject* target)
{
    // A null target is allowed and makes the effect let go of the one it holds.
    if (IsKind(effect.GetClassId(), ClassId::TargetedEffect))
        static_cast<CTargetedEffect&>(effect).SetTarget(target);
}

void CObjectClassServices::PlacePieceWithState(CGameObject& piece, int x, int y, int layer, int heading, int state)
{
    if (IsKind(piece.GetClassId(), ClassId::Passive))
        static_cast<CPassive&>(piece).PlaceWithState(x, y, layer, heading, state);
}

bool CObjectClassServices::WritePieceLine(CGameObject& object, int originX, int originY, std::string* out)
{
    // The train test stands first, so a train writes its own line whatever other kinds its class
    // id may match.
    if (IsKind(object.GetClassId(), ClassId::Train))
        return static_cast<CTrain&>(object).WriteTrainLine(originX, originY, out) != 0;
    if (!IsKind(object.GetClassId(), ClassId::Passive))
        return false;
    return static_cast<CPassive&>(object).WriteMissionLine(originX, originY, out) != 0;
}

void CObjectClassServices::PlaceBridgePiece(CGameObject& piece, int x, int y, int heading, int z, int state)
{
    if (IsKind(piece.GetClassId(), ClassId::Passive))
        static_cast<CPassive&>(piece).PlaceBridge(x, y, heading, z, state);
}

void CObjectClassServices::PlaceTrackPiece(CGameObject& piece, int x, int y, int layer, int z, int heading, int pitch,
                                           int roll)
{
    if (IsKind(piece.GetClassId(), ClassId::Passive))
        static_cast<CPassive&>(piece).PlaceRailroad(x, y, layer, z, heading, pitch, roll);
}

void CObjectClassServices::StartAnimatedEffect(int32_t templateRef, const SMapPosition& position, int heading,
                                               uint16_t seenMask)
{
    // The heading is cut to one byte, so it wraps by full turns: 256 becomes 0 and -1 becomes 255.
    // The effect starts level, with the other two angles at 0.
    PlaceAnimatedEffect(templateRef, position, SDirection{uint8_t(heading), 0, 0}, seenMask);
}

void CObjectClassServices::LaunchFragment(CGameObject& fragment, const SMapPosition& position, int heading)
{
    if (IsKind(fragment.GetClassId(), ClassId::BallisticFragment))
        static_cast<CBallisticFragment&>(fragment).Launch(position, SDirection{uint8_t(heading), 0, 0});
}

void CObjectClassServices::CreateArtefact(int32_t templateRef, int x, int y, int layer, int value, int player)
{
    CreateArtefactFromTemplate(templateRef, x, y, layer, value, player);
}

void CObjectClassServices::SetTrainStartOrder(CGameObject& car, int mode, int parameter, int targetX, int targetY)
{
    if (IsKind(car.GetClassId(), ClassId::Train))
        static_cast<CTrain&>(car).SetStartOrder(mode, parameter, targetX, targetY);
}

void CObjectClassServices::PlacedInWorld(CGameObject& object)
{
    // The general placement work runs for objects of every class, and a train then gets its start
    // on top of it.
    IMapObjectServices::PlacedInWorld(object);
    if (IsKind(object.GetClassId(), ClassId::Train))
        static_cast<CTrain&>(object).OnWorldStart();
}

CGameObject* CObjectClassServices::NextLinkedObject(CGameObject& object)
{
    // Repeated calls walk a train from car to car towards its rear; an object that is not a train
    // has no chain, hence null.
    return IsKind(object.GetClassId(), ClassId::Train) ? static_cast<CTrain&>(object).RearNeighbour() : nullptr;
}

int CObjectClassServices::TickTrackObject(CGameObject& object, CWorld& world)
{
    return IsKind(object.GetClassId(), ClassId::Train) ? static_cast<CTrain&>(object).TryReenter(&world) : 0;
}

IMapObjectServices& ObjectClassServices()
{
    // Built on the first call and kept until the program ends, so the pointer stored in
    // WorldServices().objects stays valid.
    static CObjectClassServices services;
    return services;
}

// The volatile elements below stop the compiler from dropping the table as unused. A class that
// nothing else refers to needs an entry there, or the linker may leave out its file together with
// its registration.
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
                                                     &CreateInstance<CTunnelEntrance>,
                                                     &CreateInstance<CEquipmentExchange>,
                                                     &CreateInstance<CTrain>};
    (void)kLinked;
    WorldServices().objects = &ObjectClassServices();
    // A unit's design shows what a slot under exchange will hold.
    static CExchangeDesignRules designRules;
    // The rules object is static because its address is handed out here and has to outlive this
    // call.
    ProgramContext().Bind<CUnitDesignRules>(&designRules);
    // Mission scripts place artefacts and passive objects of these classes.
    BindMissionArtefactBuiltins(true);
    // Routes go through the passage objects that stand on the map.
    ProgramContext().Bind<IPathPassages>(&ObjectPassages());
}
