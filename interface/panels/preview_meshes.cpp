/*
 * Fills the mesh slots of a preview from a unit design, a live object, a template or an entry of
 * the player's race, and looks up the view setting that goes with it. Slot 0 holds the body, slots
 * 1 to 4 the mounted parts and 5 to 8 the second part at the same mounts. A mesh loader hands over
 * one reference, which Adopt takes while releasing the mesh it replaces. The result of the slot
 * loaders tells whether a setting was found, not whether meshes were loaded.
 */
#include "interface/panels/preview_meshes.h"

#include "objects/designs/unit_design.h"
#include "objects/game_object.h"
#include "objects/system/object_services.h"
#include "objects/system/type_mask.h"
#include "players/player.h"
#include "players/race_table.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"

#include <bit>

namespace {

// Record values of types.
constexpr int kMeshValue = 1;
constexpr int kPreviewMeshValue = 3;
constexpr int kPlainSettingValue = 4;
constexpr int kSettingValue = 5;
constexpr int kBuildingMountValues[4] = {38, 40, 42, 44};
constexpr int kSettingValues = 5;

const CTemplateRecord* Record(int32_t templateRef)
{
    return templateRef < 0 ? nullptr : ObjectServices::GetRecord(templateRef);
}

const char* Text(const CTemplateRecord* record, int value)
{
    return record != nullptr ? record->GetText(value) : nullptr;
}

// A mesh by name with a reference for the caller; null for no name or a mesh that does not load.
IObjectMesh* LoadMesh(const char* name) { return name != nullptr ? ObjectServices::GetMesh(name, -1) : nullptr; }

// An object's mesh: its type's preview mesh when the type names one, else its own (a new
// reference either way).
IObjectMesh* LoadObjectMesh(CGameObject& object)
{
    // A type that names a preview mesh is bound to it: if that mesh does not load the answer is
    // null, not the object's own mesh.
    if (const char* preview = Text(object.GetTemplateRecord(), kPreviewMeshValue))
        return LoadMesh(preview);
    IObjectMesh* own = object.GetMesh();
    // The object keeps its own reference, so one is added for the caller, who can then release the
    // result the same way in both cases.
    if (own != nullptr)
        own->AddRef();
    return own;
}

void ClearRange(CPreviewMeshes& slots, int first, int last)
{
    for (int i = first; i <= last; ++i)
        slots.Clear(i);
}

// Loads a part into a slot: -1 clears it; false when the part's mesh does not load.
bool LoadPart(CPreviewMeshes& slots, int slot, int32_t part)
{
    // An absent part counts as success, so the caller's loop goes on. When a mesh fails to load,
    // the slot keeps what it held.
    if (part == -1) {
        slots.Clear(slot);
        return true;
    }
    IObjectMesh* mesh = LoadTypeMesh(part);
    if (mesh == nullptr)
        return false;
    slots.Adopt(slot, mesh);
    return true;
}

// The type number of preview-setting table 1 (the link of record 1 of the first table) or 0 (of
// record 2); -1 without one.
int32_t SettingTableType(int tableFlag)
{
    const CTemplateRecord* link = Record(tableFlag != 0 ? 1 : 2);
    if (link == nullptr || link->GetValueCount() < 2)
        return -1;
    const int32_t ref = link->GetValue(1);
    // A reference carries the type in its upper 16 bits and the index in its lower 16, so
    // 0x00070003 gives type 7.
    return ref < 0 ? -1 : ref >> 16;
}

bool ReadSetting(int32_t tableType, int32_t index, SPreviewSetting* out)
{
    // The index must fit in 16 bits, or its upper bits would run into the type number in the
    // reference built below.
    if (tableType < 0 || index < 0 || index > 0xFFFF)
        return false;
    const CTemplateRecord* record = Record(tableType << 16 | index);
    if (record == nullptr || record->GetValueCount() < kSettingValues)
        return false;
    // A null out only asks whether the setting exists. The record stores the bits of floats in
    // integers, so they are reinterpreted, not converted: 0x3F800000 becomes 1.0.
    if (out != nullptr)
        *out = {std::bit_cast<float>(record->GetValue(0)), std::bit_cast<float>(record->GetValue(1)),
                std::bit_cast<float>(record->GetValue(2)), std::bit_cast<float>(record->GetValue(3)),
                std::bit_cast<float>(record->GetValue(4))};
    return true;
}

CWorldPlayer* LocalWorldPlayer()
{
    IGameInterface* controller = GameRecord().interface;
    return controller != nullptr ? controller->ControlledWorldPlayer() : nullptr;
}

CPlayer* LocalPlayer()
{
    CWorldPlayer* worldPlayer = LocalWorldPlayer();
    return worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
}

} // namespace

IObjectMesh* LoadTypeMesh(int32_t templateRef)
{
    const CTemplateRecord* record = Record(templateRef);
    const char* preview = Text(record, kPreviewMeshValue);
    // The own mesh is used only when the type names no preview mesh, not when the named one fails
    // to load.
    return LoadMesh(preview != nullptr ? preview : Text(record, kMeshValue));
}

// The slots must start as null, because the assignment releases whatever they hold.
CPreviewMeshes::CPreviewMeshes(const CPreviewMeshes& other) { *this = other; }

CPreviewMeshes& CPreviewMeshes::operator=(const CPreviewMeshes& other)
{
    if (this == &other)
        return *this;
    for (int i = 0; i < kPreviewMeshSlots; ++i) {
        // Adopt takes over a reference, so one is added for it first. This order also keeps a mesh
        // alive that both sets share, since Adopt releases the old entry.
        if (other.m_slots[i] != nullptr)
            other.m_slots[i]->AddRef();
        Adopt(i, other.m_slots[i]);
    }
    return *this;
}

void CPreviewMeshes::Adopt(int slot, IObjectMesh* mesh)
{
    // The reference was handed over even if the slot number is out of range, so it is released
    // here to avoid a leak.
    if (slot < 0 || slot >= kPreviewMeshSlots) {
        if (mesh != nullptr)
            mesh->Release();
        return;
    }
    // The new mesh is stored before the old one is released, so the slot does not point at a
    // released mesh. Adopting the mesh already in the slot keeps the count right: the new
    // reference stays and the old one goes.
    IObjectMesh* old = m_slots[slot];
    m_slots[slot] = mesh;
    if (old != nullptr)
        old->Release();
}

void CPreviewMeshes::ClearAll()
{
    for (int i = 0; i < kPreviewMeshSlots; ++i)
        Clear(i);
}

bool CPreviewMeshes::IsEmpty() const
{
    for (IObjectMesh* mesh : m_slots)
        if (mesh != nullptr)
            return false;
    return true;
}

bool FindPreviewSetting(int32_t templateRef, int settingValue, int tableFlag, SPreviewSetting* out)
{
    const CTemplateRecord* record = Record(templateRef);
    if (record == nullptr || settingValue >= record->GetValueCount())
        return false;
    // The type's record holds only an index; the table flag decides which setting table it is
    // looked up in.
    return ReadSetting(SettingTableType(tableFlag), record->GetValue(settingValue), out);
}

bool LoadTypePreviewMeshes(const CUnitDesign& design, CPreviewMeshes& slots, int tableFlag, SPreviewSetting* setting)
{
    if (design.templateRef == -1) {
        slots.ClearAll();
        return false;
    }
    const bool found = FindPreviewSetting(design.templateRef, kSettingValue, tableFlag, setting);
    IObjectMesh* body = LoadTypeMesh(design.templateRef);
    // Without a body mesh the slots are left as they were, and the result still reports the
    // setting.
    if (body == nullptr)
        return found;
    slots.Adopt(0, body);
    // Each mount has a pair of parts: mount 2 fills slots 3 and 7. The first part that fails to
    // load ends the loop, and the slots after it are not touched.
    for (int i = 0; i < 4; ++i)
        if (!LoadPart(slots, 1 + i, design.parts[i][0]) || !LoadPart(slots, 5 + i, design.parts[i][1]))
            break;
    return found;
}

bool LoadObjectPreviewMeshes(CGameObject& object, CPreviewMeshes& slots, int tableFlag, SPreviewSetting* setting)
{
    const bool found = FindPreviewSetting(object.GetTemplateRef(), kSettingValue, tableFlag, setting);
    // Unlike the loader for designs, this one adopts the result even when it is null, which
    // empties slot 0.
    slots.Adopt(0, LoadObjectMesh(object));
    if (!IsKind(object.GetClassId(), ClassId::Active)) {
        ClearRange(slots, 1, 8);
        return found;
    }
    for (int i = 0; i < 4; ++i) {
        CGameObject* mounted = object.GetMountedObject(i, 0);
        if (mounted == nullptr) {
            slots.Clear(1 + i);
            slots.Clear(5 + i);
            continue;
        }
        if (IsKind(mounted->GetClassId(), ClassId::ReEquipment)) {
            // An exchange in progress names the two parts it will hold.
            int32_t first = -1, second = -1;
            // Both numbers start at -1, which stands for no part and empties the slot.
            UnitDesignRules::Get().GetCombinedPart(mounted, &first, &second);
            slots.Adopt(1 + i, first == -1 ? nullptr : LoadTypeMesh(first));
            slots.Adopt(5 + i, second == -1 ? nullptr : LoadTypeMesh(second));
            continue;
        }
        slots.Adopt(1 + i, LoadObjectMesh(*mounted));
        // The second part is whatever sits at the first mount of the mounted object itself.
        CGameObject* carried = mounted->GetMountedObject(0, 0);
        slots.Adopt(5 + i, carried != nullptr ? LoadObjectMesh(*carried) : nullptr);
    }
    return found;
}

bool LoadTemplatePreviewMeshes(int32_t templateRef, CPreviewMeshes& slots, int tableFlag, SPreviewSetting* setting)
{
    const bool found = FindPreviewSetting(templateRef, kSettingValue, tableFlag, setting);
    IObjectMesh* body = LoadTypeMesh(templateRef);
    if (body == nullptr)
        return found;
    slots.Adopt(0, body);
    const CTemplateRecord* record = Record(templateRef);
    // Value 0 of the record is its class id. Only a building's record is read for mounts; for
    // other classes slots 1 to 8 are emptied.
    if (record == nullptr || !IsKind(static_cast<uint32_t>(record->GetValue(0)), ClassId::Building)) {
        ClearRange(slots, 1, 8);
        return found;
    }
    const CPlayer* player = LocalPlayer();
    const CPlayerTech* tech = player != nullptr ? player->tech.get() : nullptr;
    for (int i = 0; i < 4; ++i) {
        int32_t mount = record->GetValue(kBuildingMountValues[i]);
        if (mount == -1) {
            slots.Clear(1 + i);
            continue;
        }
        if (tech != nullptr) {
            // The local player's tech may name another type to show in place of the listed one;
            // -1, or no local player, keeps the record's own.
            const int32_t current = tech->FindBuildingTypeOfKind(mount);
            if (current != -1)
                mount = current;
        }
        // Mounts use the type's own mesh even where it names a preview mesh, unlike LoadTypeMesh.
        IObjectMesh* mesh = LoadMesh(Text(Record(mount), kMeshValue));
        if (mesh == nullptr)
            return found;
        slots.Adopt(1 + i, mesh);
    }
    ClearRange(slots, 5, 8);
    return found;
}

bool LoadPlainTypePreviewMeshes(int32_t templateRef, CPreviewMeshes& slots, int tableFlag, SPreviewSetting* setting)
{
    const bool found = FindPreviewSetting(templateRef, kPlainSettingValue, tableFlag, setting);
    // There is no fallback to the own mesh here: a type without a preview mesh leaves slot 0
    // empty.
    slots.Adopt(0, LoadMesh(Text(Record(templateRef), kPreviewMeshValue)));
    ClearRange(slots, 1, 8);
    return found;
}

bool LoadRacePreviewMeshes(int32_t index, CPreviewMeshes& slots, int tableFlag, SPreviewSetting* setting)
{
    const CPlayer* player = LocalPlayer();
    const SParameterRecord* race = player != nullptr ? GetRaceRecord(player->race) : nullptr;
    if (index < 0 || index >= kRaceConstructionEntries || race == nullptr) {
        slots.ClearAll();
        return false;
    }
    bool found = false;
    // Two setting indices share one value, the even entry in the low half and the odd one in the
    // high half. Index 5 reads the value at offset 2 and takes its upper 16 bits; 0xFFFF there
    // means no setting.
    const int settingValue = kRaceConstructionSettingValue + index / 2;
    if (settingValue < race->GetValueCount()) {
        const uint32_t word = static_cast<uint32_t>(race->GetValue(settingValue));
        const uint32_t half = index % 2 == 0 ? word & 0xFFFF : word >> 16;
        if (half != 0xFFFF)
            found = ReadSetting(SettingTableType(tableFlag), static_cast<int32_t>(half), setting);
    }
    // The mesh names are not packed: each entry has a value of its own, so the full index is
    // added.
    const char* name = race->GetText(kRaceConstructionMeshValue + index);
    slots.Adopt(0, LoadMesh(name));
    ClearRange(slots, 1, 8);
    return found;
}

SPreviewSetting PreviewView(const SPreviewSetting* setting)
{
    const SPanelConsoleVariables& console = PanelConsoleVariables();
    // The console's view wins over a setting passed in. Without either, the default-constructed
    // setting is returned.
    if (console.animUseConsole != 0)
        return console.animView;
    return setting != nullptr ? *setting : SPreviewSetting{};
}
