#pragma once
// The models of the animated preview buttons: the nine mesh slots a CAnimButton draws (slot 0 the
// body; slot 1 + i the equipment on mount i, slot 5 + i the part that equipment carries) filled
// from a unit design, a live object, a type, a plain type or one of the seven construction entries
// of the local player's race, and the preview setting (view position, distance and angles) of
// the model.
//
// Meshes come by name from the object model's mesh library (GetMesh, shared and counted). A type's
// mesh is the one its record names in value 3 (the preview mesh), else in value 1. A preview
// setting is a record of five floats in one of two tables, found through the first and second
// special-update links of the parameter database: table 1 (the link of record 1) serves the
// selection panel and the designer, table 0 (the link of record 2) the build and production tabs;
// the type's record gives the setting's index in the table (value 5 for units and buildings,
// value 4 for plain types).

#include "interface/panels/panel_console_variables.h"

#include <cstdint>

class CGameObject;
class CUnitDesign;
class IObjectMesh;

constexpr int kPreviewMeshSlots = 9;

// Nine counted mesh slots. A loader replaces or clears the slots it reaches and leaves the others
// as they were.
class CPreviewMeshes {
public:
    CPreviewMeshes() = default;
    ~CPreviewMeshes() { ClearAll(); }
    CPreviewMeshes(const CPreviewMeshes& other);
    CPreviewMeshes& operator=(const CPreviewMeshes& other);

    IObjectMesh* Get(int slot) const { return slot >= 0 && slot < kPreviewMeshSlots ? m_slots[slot] : nullptr; }
    IObjectMesh* const* Slots() const { return m_slots; }
    // Takes the caller's reference (null clears the slot); the old mesh is released.
    void Adopt(int slot, IObjectMesh* mesh);
    void Clear(int slot) { Adopt(slot, nullptr); }
    void ClearAll();
    bool IsEmpty() const;

private:
    IObjectMesh* m_slots[kPreviewMeshSlots] = {};
};

// The type's preview mesh (value 3), else its mesh (value 1), with a reference for the caller;
// null when neither loads.
IObjectMesh* LoadTypeMesh(int32_t templateRef);

// The setting of the template's record (`settingValue` is 5 or 4) in table 1 or 0; false when the
// table, the index or the record is missing.
bool FindPreviewSetting(int32_t templateRef, int settingValue, int tableFlag, SPreviewSetting* out);

// The loaders answer whether a setting was found (into *setting, when given).
// The design's chassis and its four equipment pairs (-1 clears). A chassis mesh that does not load
// leaves every slot as it was; a part that does not load ends the loop.
bool LoadTypePreviewMeshes(const CUnitDesign& design, CPreviewMeshes& slots, int tableFlag, SPreviewSetting* setting);
// The object's body (its type's preview mesh, else its own mesh; cleared when that fails) and,
// for an active object, what its mounts hold; other objects get slots 1 to 8 cleared.
bool LoadObjectPreviewMeshes(CGameObject& object, CPreviewMeshes& slots, int tableFlag, SPreviewSetting* setting);
// The type's mesh; a building type also the value-1 meshes of its four mount types as the local
// player's technology provides them (slots 5 to 8 cleared); other types get slots 1 to 8 cleared.
bool LoadTemplatePreviewMeshes(int32_t templateRef, CPreviewMeshes& slots, int tableFlag, SPreviewSetting* setting);
// Only the mesh value 3 names (cleared when none); slots 1 to 8 cleared; setting from value 4.
bool LoadPlainTypePreviewMeshes(int32_t templateRef, CPreviewMeshes& slots, int tableFlag, SPreviewSetting* setting);
// Construction entry 0..6 of the local player's race; an index outside, or a player without a
// race record, clears every slot.
bool LoadRacePreviewMeshes(int32_t index, CPreviewMeshes& slots, int tableFlag, SPreviewSetting* setting);

// The race record's construction entries: entry i (0..6) names its mesh in value 1 + i (a text;
// none leaves the entry without a mesh) and keeps its preview-setting index in a 16-bit half of
// the values 8 to 11 (entry 2k in the low half of value 8 + k, entry 2k + 1 in the high half;
// 0xFFFF none).
constexpr int kRaceConstructionEntries = 7;
constexpr int kRaceConstructionMeshValue = 1;
constexpr int kRaceConstructionSettingValue = 8;

// The view a preview shows: the console's view when "animbutton.useconsole" is set, else the
// setting when there is one, else the plain view (x 0, y 0, z 2.0, alpha 0, beta 1.0).
SPreviewSetting PreviewView(const SPreviewSetting* setting);
