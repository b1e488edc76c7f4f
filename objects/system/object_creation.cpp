/*
 * Turns template references and unit designs into game objects. The template path creates the
 * object by class id, initialises it, then sets the owner and runs AfterCreate if asked. The
 * design path first derives the class from the parts, then also mounts the parts, attaches a
 * script and applies the design. A new object carries one creator's reference: it passes to the
 * caller on success and is dropped on failure, when null is returned.
 */
#include "objects/system/object_creation.h"

#include <cstring>

#include "objects/system/class_registry.h"
#include "objects/game_object.h"
#include "objects/designs/unit_design.h"
#include "objects/designs/unit_script_source.h"
#include "objects/designs/unit_scripts.h"

namespace {

constexpr int kWeaponKindValue = 29;    // of a weapon template
constexpr int kMovementClassValue = 43; // of a unit template, bits 3 to 5

CCreationServices g_defaultServices;
const TServiceSlot<CCreationServices> g_servicesSlot{"CCreationServices", &g_defaultServices};

// A missing record reads as 0, so callers need not check the reference first.
int32_t RecordValue(int32_t templateRef, int index)
{
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    return record != nullptr ? record->GetValue(index) : 0;
}

bool IsHarmlessWeaponKind(int32_t kind) { return kind == 5 || kind == 6; }

// The class sits in bits 3 to 5 of the word: 32 gives 4, which flies, while 48 gives 6, which does
// not.
bool FliesByMovementClass(int32_t movementWord)
{
    const int movementClass = (movementWord >> 3) & 7;
    return movementClass >= 3 && movementClass <= 5;
}

// Tests one part of a design: sets *armed for a weapon that fires, returns the special unit class
// a part makes (0 for none).
uint32_t ClassOfPart(int32_t partRef, bool* armed)
{
    const uint32_t partClass = static_cast<uint32_t>(RecordValue(partRef, 0));
    // *armed is only ever set here, not cleared, so a harmless weapon does not undo a firing one
    // found earlier.
    if (partClass == ClassId::Weapon && !IsHarmlessWeaponKind(RecordValue(partRef, kWeaponKindValue)))
        *armed = true;
    else if (partClass == CreationClass::Equipment202)
        return CreationClass::Unit2300101;
    else if (partClass == CreationClass::Equipment1002)
        return CreationClass::Unit4300101;
    return 0;
}

bool IsFiringWeapon(CGameObject* object)
{
    return object != nullptr && IsKind(object->GetClassId(), ClassId::Weapon) &&
           !IsHarmlessWeaponKind(object->GetTemplateValue(kWeaponKindValue));
}

// A new object of the class; null when the class is not registered or is no game object.
CGameObject* CreateGameObject(uint32_t classId)
{
    CRefPersistent* created = CreateObjectByClassId(classId);
    if (created == nullptr)
        return nullptr;
    // The registry can hold classes that are not game objects; such an object is released again
    // instead of being returned.
    if (auto* object = dynamic_cast<CGameObject*>(created))
        return object;
    created->Release();
    return nullptr;
}

// Drops the creator's reference of an object that is not handed out.
void Discard(CGameObject* object)
{
    if (object != nullptr)
        object->Release();
}

// Makes the part, mounts it on `host` and tells it it was created; the mount keeps its own
// reference, so the creator's is dropped. False (nothing left behind) when a step fails.
bool MountPart(CGameObject* host, int32_t partRef, int slot, int stack)
{
    CGameObject* part = CreateBareObjectFromTemplate(partRef);
    if (part == nullptr)
        return false;
    // A refused mount leaves the creator's reference as ours to drop, and AfterCreate is not run
    // for that part.
    if (host->MountObject(part, slot, stack) == 0) {
        Discard(part);
        return false;
    }
    part->AfterCreate(-1);
    Discard(part);
    return true;
}

// The unit script of a commandable object: the design's own module, else the default one.
bool AttachUnitScript(CGameObject* object, const CUnitDesign& design, CWorldPlayer* owner, bool armed, bool flying)
{
    CUnitScriptSource* scripts = UnitScriptSource::Get();
    if (scripts == nullptr)
        return false;
    CCreationServices& services = CreationServices::Get();
    // Objects without an owner use the same script variant as those of player type 1.
    const int variant = (owner == nullptr || services.GetOwnerPlayerType(owner) == 1) ? 1 : 0;

    SKey16 own{};
    std::memcpy(own.bytes, design.identifier, sizeof own.bytes);
    const SKey16 none{};
    CScriptModule* module = own == none ? nullptr : scripts->LoadModuleByKey(own);
    // Also reached when the design's own module cannot be loaded. The default key depends on the
    // class, on the armed and flying flags and on the variant.
    if (module == nullptr) {
        SKey16 fallback;
        GetDefaultUnitScriptKey(object->GetClassId(), armed, flying, &fallback, variant);
        module = scripts->LoadModuleByKey(fallback);
    }
    if (module == nullptr)
        return false;

    object->SetScriptModule(module);
    // The design's own name wins. The type name is used only for design number -1; an unnamed
    // design with another number sets no name here.
    if (!design.name.IsEmpty()) {
        services.SetObjectName(object, design.name);
    } else if (design.designNumber == -1) {
        CRefWString typeName;
        services.GetTypeName(&typeName, design);
        services.SetObjectName(object, typeName);
    }
    // Pairs with the LoadModuleByKey call that succeeded, own or default, and must come after the
    // object was given the module.
    scripts->ReleaseModule(module);
    return true;
}

} // namespace

CCreationServices& CreationServices::Get() { return g_servicesSlot.Get(); }

CGameObject* CreateBareObjectFromTemplate(int32_t templateRef)
{
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    if (record == nullptr)
        return nullptr;
    // Template value 0 holds the class id, so the record alone decides which class is made.
    CGameObject* object = CreateGameObject(static_cast<uint32_t>(record->GetValue(0)));
    if (object == nullptr)
        return nullptr;
    if (object->InitFromTemplate(templateRef) == 0) {
        Discard(object);
        return nullptr;
    }
    return object;
}

CGameObject* CObjectWorld::CreateObjectFromTemplate(int32_t templateRef, CWorldPlayer* owner, int afterCreate)
{
    // The leading :: is needed: without it the name would find this member function and call
    // itself without end.
    return ::CreateObjectFromTemplate(templateRef, owner, afterCreate);
}

CGameObject* CreateObjectFromTemplate(int32_t templateRef, CWorldPlayer* owner, int afterCreate)
{
    CGameObject* object = CreateBareObjectFromTemplate(templateRef);
    if (object == nullptr)
        return nullptr;
    // The owner is set before AfterCreate, so that step already finds it in place. A null owner
    // leaves the object as it was initialised.
    if (owner != nullptr && object->SetOwner(owner) == 0) {
        Discard(object);
        return nullptr;
    }
    if (afterCreate != 0)
        object->AfterCreate(-1);
    return object;
}

// Works on the design alone, before any object exists, because the parts can change the class to
// be created. Templates of a class other than Unit return at once with both flags false.
uint32_t GetTemplateClassKind(const CUnitDesign& design, bool* armed, bool* flying)
{
    *armed = false;
    *flying = false;
    const uint32_t classId = static_cast<uint32_t>(RecordValue(design.templateRef, 0));
    if (classId != ClassId::Unit)
        return classId;
    *flying = FliesByMovementClass(RecordValue(design.templateRef, kMovementClassValue));
    for (const auto& pair : design.parts) {
        if (pair[0] == -1)
            continue;
        // The first part with a special class ends the walk, so weapons in later places no longer
        // set *armed. A Unit template with an Equipment202 part, for example, becomes Unit2300101.
        if (uint32_t special = ClassOfPart(pair[0], armed))
            return special;
        // A stacked part counts only when the place has a base part, as in the mounting loop of
        // CreateObjectFromDesign.
        if (pair[1] != -1)
            if (uint32_t special = ClassOfPart(pair[1], armed))
                return special;
    }
    return ClassId::Unit;
}

// The counterpart of GetTemplateClassKind for an existing object. It reads the mounted objects
// instead of the design and returns the class id unchanged, since a special class was already
// chosen at creation.
uint32_t GetObjectClassKind(CGameObject* object, bool* armed, bool* flying)
{
    *armed = false;
    *flying = false;
    if (object == nullptr)
        return 0;
    const uint32_t classId = object->GetClassId();
    if (classId != ClassId::Unit)
        return classId;
    *flying = FliesByMovementClass(object->GetTemplateValue(kMovementClassValue));
    // Stops at the first firing weapon, looking in each place at the part itself and at the object
    // mounted on it.
    for (int slot = 0; slot < kDesignPlaces && !*armed; ++slot) {
        CGameObject* part = object->GetMountedObject(slot, 0);
        if (part == nullptr)
            continue;
        *armed = IsFiringWeapon(part) || IsFiringWeapon(part->GetMountedObject(0, 0));
    }
    return classId;
}

CGameObject* CreateObjectFromDesign(const CUnitDesign& design, CWorldPlayer* owner)
{
    // Checked first because a missing record would otherwise read as class id 0.
    if (ObjectServices::GetRecord(design.templateRef) == nullptr)
        return nullptr;
    bool armed = false;
    bool flying = false;
    CGameObject* object = CreateGameObject(GetTemplateClassKind(design, &armed, &flying));
    if (object == nullptr)
        return nullptr;

    // The owner is tried only after the template was accepted; either failure skips all later
    // steps and ends in the release below.
    bool made = object->InitFromTemplate(design.templateRef) != 0 && (owner == nullptr || object->SetOwner(owner) != 0);
    if (made) {
        // Runs on the bare host, before any part is mounted; each part gets its own AfterCreate in
        // MountPart.
        object->AfterCreate(-1);
        object->SetDesignNumber(design.designNumber);
        if (design.shieldIndex != -1)
            object->SetShield(design.shieldIndex);
    }
    // Testing made in the condition stops the loop at the first part that fails, so one bad part
    // rejects the whole design.
    for (int slot = 0; made && slot < kDesignPlaces; ++slot) {
        const int32_t part = design.parts[slot][0];
        const int32_t stacked = design.parts[slot][1];
        if (part == -1)
            continue;
        made = MountPart(object, part, slot, 0) && (stacked == -1 || MountPart(object, stacked, slot, 1));
    }
    // Only commandable objects need a script, and for them a missing module makes the whole
    // creation fail.
    if (made && IsKind(object->GetClassId(), ClassId::Commandable))
        made = AttachUnitScript(object, design, owner, armed, flying);
    if (!made) {
        // The object's release takes its mounted parts with it.
        Discard(object);
        return nullptr;
    }
    // Comes last, so the design is applied only to an object whose parts and script are in place.
    object->ApplyDesign(&design);
    return object;
}
