// Platoon forming: command 332 groups the selected units, and the free members of selected
// platoons, into a new platoon of the player. Platoon templates come from the player's race (the
// race record's link to its platoon table); a platoon is known by its template and number, and
// the numbers of one template are kept small and distinct.

#include "players/world/world_player.h"

#include <vector>

#include "objects/active/active.h"
#include "objects/active/active_services.h"
#include "objects/commands/command.h"
#include "objects/system/object_services.h"
#include "players/object_call_guard.h"
#include "players/player.h"
#include "players/player_object_services.h"
#include "players/race_table.h"

namespace {

constexpr uint16_t kStartPlatoonCommand = 51;

bool IsPlatoonObject(CGameObject* object) { return IsKind(object->GetClassId(), ClassId::Platoon); }

} // namespace

// Picks the least used template of the race and the lowest number free among that template's
// platoons. With withMembersOnly set, platoons without members block neither. On failure the
// outputs stay at -1 and 0.
bool CWorldPlayer::ChooseIdentity(bool withMembersOnly, int32_t* templateRef, int32_t* number)
{
    *templateRef = -1;
    *number = 0;
    if (owner == nullptr)
        return false;
    const int32_t first = RaceTable().GetLink(owner->race, ERaceLink::PlatoonTemplates);
    if (first < 0)
        return false;
    const int32_t count = ObjectServices::GetTableRecordCount(first);
    if (count <= 0)
        return false;
    CPlayerObjectServices& objects = PlayerObjectServices::Get();
    CObjectRefArray* list = lists[4];
    auto counted = [&](CGameObject* platoon) {
        return !withMembersOnly || objects.GetPlatoonMemberCount(platoon) > 0;
    };
    std::vector<int32_t> usage(size_t(count), 0);
    for (int32_t i = 0; list != nullptr && list->LiveAt(i) != nullptr; ++i) {
        CGameObject* platoon = list->LiveAt(i);
        // The low 16 bits are the record's index in the template table; the index < count test
        // below keeps it inside usage.
        const int32_t index = platoon->GetTemplateRef() & 0xFFFF;
        if (counted(platoon) && index < count)
            ++usage[size_t(index)];
    }
    // The strict comparison gives ties to the lowest index: usage {2, 1, 1} chooses template 1.
    int32_t chosen = 0;
    for (int32_t i = 1; i < count; ++i)
        if (usage[size_t(i)] < usage[size_t(chosen)])
            chosen = i;
    *templateRef = int32_t((uint32_t(first) & 0xFFFF0000u) | uint32_t(chosen));
    std::vector<bool> used;
    for (int32_t i = 0; list != nullptr && list->LiveAt(i) != nullptr; ++i) {
        CGameObject* platoon = list->LiveAt(i);
        const int32_t n = objects.GetPlatoonNumber(platoon);
        if (!counted(platoon) || platoon->GetTemplateRef() != *templateRef || n < 0)
            continue;
        if (size_t(n) >= used.size())
            used.resize(size_t(n) + 1, false);
        used[size_t(n)] = true;
    }
    // With numbers 0, 1 and 3 taken the search stops at 2; with only 0 and 1 taken it runs off the
    // end and also yields 2.
    int32_t free = 0;
    while (size_t(free) < used.size() && used[size_t(free)])
        ++free;
    *number = free;
    return true;
}

void CWorldPlayer::FormPlatoon(CObjectRefArray& objects)
{
    if (objects.GetCount() == 0 || owner == nullptr)
        return;
    CGameObject* first = objects[0];
    if (first == nullptr || IsKind(first->GetClassId(), ClassId::Building))
        return;
    // One active object that is not busy is enough to go on.
    bool anyFree = false;
    for (int32_t i = 0; i < objects.GetCount(); ++i) {
        auto* active = dynamic_cast<CActive*>(objects[i]);
        if (active != nullptr && active->IsBusy() == 0)
            anyFree = true;
    }
    if (!anyFree)
        return;
    // A race without platoon templates forms no platoon.
    int32_t templateRef = -1, number = 0;
    // This identity is provisional, needed to create the platoon; it may be replaced once the
    // members have joined.
    if (!ChooseNewPlatoonIdentity(&templateRef, &number))
        return;
    CPlayerObjectServices& services = PlayerObjectServices::Get();
    CGameObject* created = services.CreatePlatoon(templateRef, number);
    auto* platoon = dynamic_cast<CActive*>(created);
    if (platoon == nullptr) {
        // The created object carries a reference owned here, so it is released even when it is not
        // a CActive.
        if (created != nullptr)
            created->Release();
        return;
    }
    platoon->SetOwner(this);

    uint32_t mask = 0;
    bool seen = false;
    CGameObject* taken = nullptr;
    for (int32_t i = 0; i < objects.GetCount(); ++i) {
        auto* object = dynamic_cast<CActive*>(objects[i]);
        if (object == nullptr || !object->HasFlags(ObjectFlag::Alive))
            continue;
        // Only the player's own objects join; buildings never do.
        CWorldPlayer* objectOwner = object->GetOwner();
        if (objectOwner == nullptr || objectOwner->owner == nullptr || objectOwner->owner->playerBit != owner->playerBit ||
            IsKind(object->GetClassId(), ClassId::Building))
            continue;
        // Flags are gathered up to and including the first platoon; objects after it add nothing.
        if (!seen)
            mask |= 1u << (object->GetActiveFlag() & 31);
        if (IsPlatoonObject(object))
            seen = true;
        RunGuardedObjectCall(object, [&] { object->SetPlatoon(platoon, 1); });
        // Tested after SetPlatoon, so it finds a selected platoon left without members. The first
        // such one is kept, with a reference so that its identity can still be read after the
        // loop.
        if (IsPlatoonObject(object) && taken == nullptr && services.GetPlatoonMemberCount(object) == 0) {
            taken = object;
            taken->AddRef();
        }
    }
    // An emptied platoon hands its template and number to the new one. Otherwise the identity is
    // chosen again, since the joins may have changed which platoons count, and is set only if it
    // differs.
    if (taken != nullptr) {
        services.SetPlatoonIdentity(platoon, taken->GetTemplateRef(), services.GetPlatoonNumber(taken));
    } else if (ChoosePlatoonIdentity(&templateRef, &number) &&
               (templateRef != platoon->GetTemplateRef() || number != services.GetPlatoonNumber(platoon))) {
        services.SetPlatoonIdentity(platoon, templateRef, number);
    }
    platoon->AfterCreate(-1);
    AddPlatoon(platoon);
    auto* start = new CCommand(kStartPlatoonCommand);
    // The byte is 0 only when every gathered flag was 0. Flags 0 and 2 give mask 5 and so 1, as
    // does an empty mask.
    start->m_bytes[0] = mask == 1 ? 0 : 1;
    RunGuardedObjectCall(platoon, [&] { platoon->ExecuteCommand(start); });
    start->Release();
    if (taken != nullptr)
        taken->Release();
    platoon->Release();
}
