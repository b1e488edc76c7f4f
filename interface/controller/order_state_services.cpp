/*
 * Keeps the pointer to the services the controller's order state asks, and the two default answers
 * that need real code: the sorted command list and the template's flag word.
 */
#include "interface/controller/order_state_services.h"

#include "core/app/service_seam.h"
#include "objects/active/active.h"
#include "objects/commands/command_list.h"
#include "objects/game_object.h"
#include "objects/system/object_services.h"
#include "world/tiles/cell_lists.h"

namespace {

IOrderStateServices g_defaultServices;
IOrderStateServices* g_services = &g_defaultServices;

} // namespace

void IOrderStateServices::BuildCommandList(CCommandList& list, CObjectRefArray& objects)
{
    list.Clear();
    for (int32_t i = 0;; ++i) {
        CGameObject* object = objects.LiveAt(i);
        // A null from LiveAt marks the end of the live objects and is the loop's exit.
        if (object == nullptr)
            break;
        if (IsKind(object->GetClassId(), ClassId::Active))
            static_cast<CActive*>(object)->BuildCommandList(list);
    }
    // The order has to be set before Sort, which applies it.
    list.SetCompare(&CCommandList::ComparePanelOrder);
    list.Sort();
}

int32_t IOrderStateServices::TemplateFlags(int32_t templateRef)
{
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    return record != nullptr ? record->GetValue(TemplateValue::Flags) : 0;
}

IOrderStateServices& OrderStateServices() { return *g_services; }

void SetOrderStateServices(IOrderStateServices* services)
{
    // The pointer is borrowed: the caller keeps the object alive for as long as it is bound.
    g_services = services != nullptr ? services : &g_defaultServices;
}

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_orderStateServicesSeam{"IOrderStateServices", [] { return IsRealService(&OrderStateServices()); }};
} // namespace
