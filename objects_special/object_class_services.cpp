#include "objects_special/object_class_services.h"

#include "objects/system/class_registry.h"
#include "objects_passive/passive.h"
#include "objects_special/mark_point_object.h"
#include "objects_special/passive_timed.h"
#include "objects_special/targeted_effect.h"
#include "world/world_services.h"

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
    static ClassCreateFunction volatile kLinked[] = {&CreateInstance<CPassive>, &CreateInstance<CPassiveTimed>,
                                                     &CreateInstance<CTargetedEffect>,
                                                     &CreateInstance<CMarkPointObject>};
    (void)kLinked;
    WorldServices().objects = &ObjectClassServices();
}
