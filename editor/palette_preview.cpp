// What the object panel's previews show of a palette item: the meshes of its template and of the
// parts its object line names (a building without named parts shows its default ones), and the
// view of the template's preview setting.

#include "editor/editor_palette.h"

#include "objects/system/object_services.h"
#include "objects/system/type_mask.h"

#include <cstdio>
#include <string>

namespace {

// Record values of templates.
constexpr int kPlainSettingValue = 4;
constexpr int kSettingValue = 5;
constexpr int kBuildingPartValues[4] = {38, 40, 42, 44};
// The table of preview settings the selection panel and the designer read.
constexpr int kPreviewTable = 1;

} // namespace

int CEditorPalette::GetItemMeshes(int row, int column, int index, CPreviewMeshes& meshes, SPreviewSetting* view) const
{
    meshes.ClearAll();
    const SPaletteGroup* group = GetGroup(row, column);
    if (group == nullptr || index < 0)
        return 0;
    int32_t templateRef = -1;
    // The parts the line names; a part may carry the template it holds after '@'.
    std::string parts[4];
    if (group->tool == 3 || group->tool == 4) {
        templateRef = group->tool == 3 ? startPointTemplate : markPointTemplate;
    } else if (index < group->objectCount) {
        char names[5][32] = {};
        const std::string line = GetItemText(row, column, index);
        if (std::sscanf(line.c_str(), "%31s # %31s %31s %31s %31s", names[0], names[1], names[2], names[3], names[4]) < 1)
            return 0;
        templateRef = ObjectServices::FindRecordByName(names[0]);
        for (int i = 0; i < 4; ++i)
            parts[i] = names[i + 1];
    } else {
        templateRef = GetItemTemplate(row, column, index, -1);
    }
    const CTemplateRecord* record = templateRef >= 0 ? ObjectServices::GetRecord(templateRef) : nullptr;
    if (record == nullptr)
        return 0;
    const bool active = IsKind(static_cast<CTypeMask>(record->GetValue(0)), ClassId::Active);
    SPreviewSetting setting;
    const bool found = FindPreviewSetting(templateRef, active ? kSettingValue : kPlainSettingValue, kPreviewTable, &setting);
    if (view != nullptr)
        *view = PreviewView(found ? &setting : nullptr);
    meshes.Adopt(0, LoadTypeMesh(templateRef));
    // A building shown without named parts shows the parts it comes with.
    int32_t defaults[4] = {-1, -1, -1, -1};
    const bool defaultParts = parts[0].empty() && IsKind(static_cast<CTypeMask>(record->GetValue(0)), ClassId::Building);
    if (defaultParts)
        for (int i = 0; i < 4; ++i)
            defaults[i] = kBuildingPartValues[i] < record->GetValueCount() ? record->GetValue(kBuildingPartValues[i]) : -1;
    for (int i = 0; i < 4; ++i) {
        if (defaultParts) {
            meshes.Adopt(1 + i, LoadTypeMesh(defaults[i]));
            continue;
        }
        if (parts[i].empty())
            break;
        std::string part = parts[i];
        if (const size_t at = part.find('@'); at != std::string::npos) {
            meshes.Adopt(5 + i, LoadTypeMesh(ObjectServices::FindRecordByName(part.substr(at + 1).c_str())));
            part.resize(at);
        }
        meshes.Adopt(1 + i, LoadTypeMesh(ObjectServices::FindRecordByName(part.c_str())));
    }
    return 1;
}
