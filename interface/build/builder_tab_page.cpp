/*
 * Fills the page with what the kept builder can make and turns clicks into placements or terrain
 * commands. Fill reads the builder's commands and the world's type list, and records the result in
 * m_types and m_extraMask. Entry numbers run through m_types first and then through the set bits
 * of the mask, so the click and preview methods must decode them in that same order. The builder
 * itself is not stored: it is fetched from the controller again on a click.
 */
#include "interface/build/builder_tab_page.h"

#include "core/text/translate_format.h"
#include "interface/build/building_tab_page.h"
#include "interface/controller/options/interface_options.h"
#include "interface/panels/panel_controller.h"
#include "interface/panels/panel_skins.h"
#include "interface/panels/preview_meshes.h"
#include "objects/active/active.h"
#include "objects/commands/command_list.h"
#include "objects/game_object.h"
#include "objects/system/object_services.h"
#include "players/tech/sorted_int_list.h"
#include "players/world/world_player.h"

namespace {

constexpr int32_t kTemplateBuiltByBuilder = 0x2;
// A builder takes orders once it is initialised and working.
constexpr uint32_t kBuilderReady = 0x4 | 0x10;

// Uses the same format key as BuildingTexts::NameText, so terrain works and buildings are
// captioned alike.
CRefWString NameOf(const CRefWString& name)
{
    CRefWString out;
    FormatTranslatedText(out, "translateSimpleBuildingNameTooltipFormat", {SFormatArg(name)});
    return out;
}

// The builder's command list (empty without a builder that has one).
void BuilderCommands(CGameObject* builder, CCommandList& list)
{
    // Cleared first, so a missing builder or one of another class leaves an empty list. The class
    // check must precede the cast to CActive.
    list.Clear();
    if (builder != nullptr && IsKind(builder->GetClassId(), ClassId::Active))
        static_cast<CActive*>(builder)->BuildCommandList(list);
}

} // namespace

void CBuilderTabPage::Fill()
{
    CWorldPlayer* worldPlayer = PanelController().WorldPlayer();
    if (worldPlayer == nullptr)
        return;
    m_descriptionsShown = PanelOptions().showBuildBuildingTooltipsEx;
    SaveScrollPosition();
    Clear();
    m_types.clear();
    m_extraCount = 0;
    m_extraMask = 0;
    CGameObject* builder = PanelController().KeptBuilder();
    if (builder == nullptr) {
        ApplySavedScrollPosition();
        return;
    }
    CCommandList commands;
    BuilderCommands(builder, commands);
    // Bit j stands for kTerrainWorks[j]. A command that occurs twice sets its bit once, which
    // keeps m_extraCount equal to the number of set bits; TerrainWorkOf relies on that.
    for (int32_t i = 0; i < commands.GetCount(); ++i)
        for (int32_t j = 0; j < 6; ++j)
            if (commands[i].command == kTerrainWorks[j] && worldPlayer->IsCommandEnabled(kTerrainWorks[j]) != 0 &&
                (m_extraMask & (1 << j)) == 0) {
                m_extraMask |= 1 << j;
                ++m_extraCount;
                break;
            }
    if (const CSortedIntList* list = worldPlayer->GetWorldTypeList())
        for (int32_t type : *list) {
            const CTemplateRecord* record = type >= 0 ? ObjectServices::GetRecord(type) : nullptr;
            if (record != nullptr && (record->GetValue(TemplateValue::Flags) & kTemplateBuiltByBuilder) != 0)
                m_types.push_back(type);
        }
    for (int32_t type : m_types)
        AddEntry(BuildingTexts::NameText(type), BuildingTexts::Description(type), BuildingTexts::PriceText(type),
                 CRefWString(), CRefWString(), -1, -1, -1, -1);
    for (int32_t j = 0; j < 7; ++j) {
        if ((m_extraMask & (1 << j)) == 0)
            continue;
        // Caption and hint come from the builder's own command entry, not from a template record
        // as for buildings.
        const int32_t at = commands.Find(kTerrainWorks[j]);
        const CRefWString name = at >= 0 ? commands[at].caption : CRefWString();
        const CRefWString description =
            at >= 0 && PanelOptions().showBuildBuildingTooltipsEx != 0 ? commands[at].valueHint : CRefWString();
        AddEntry(NameOf(name), description, CRefWString(), CRefWString(), CRefWString(), -1, -1, -1, -1);
    }
    ApplySavedScrollPosition();
}

bool CBuilderTabPage::HasSecondTooltipText() { return PanelOptions().showBuildBuildingTooltipsEx != 0; }

int32_t CBuilderTabPage::TerrainWorkOf(int32_t entry) const
{
    int32_t k = entry - int32_t(m_types.size());
    if (k < 0 || k >= m_extraCount)
        return -1;
    // k counts down on set bits alone, because && skips the decrement for clear ones. With 5 types
    // and bits 1 and 3 set, entry 6 gives k = 1; bit 1 lowers it to 0 and bit 3 is returned.
    for (int32_t j = 0; j < 7; ++j)
        if ((m_extraMask & (1 << j)) != 0 && k-- == 0)
            return j;
    return -1;
}

int CBuilderTabPage::OnEntryClicked(int32_t entry, int /*doubleClick*/)
{
    IPanelController& controller = PanelController();
    CGameObject* builder = controller.KeptBuilder();
    // Both ready bits must be set and the builder must still belong to the world player; otherwise
    // the click is consumed without effect.
    if (builder == nullptr || (builder->GetFlags() & kBuilderReady) != kBuilderReady ||
        builder->GetOwner() != controller.WorldPlayer())
        return 1;
    if (!controller.IsSelected(builder))
        controller.SelectObject(builder);
    if (entry >= 0 && entry < int32_t(m_types.size())) {
        controller.StartBuilderPlacement(m_types[size_t(entry)]);
        return 1;
    }
    const int32_t work = TerrainWorkOf(entry);
    CCommandList* list = controller.CommandList();
    if (work < 0 || list == nullptr)
        return 1;
    // The row is looked up at click time, since the list may differ from the one Fill read. A
    // command no longer listed does nothing.
    const int32_t row = list->Find(kTerrainWorks[work]);
    if (row >= 0) {
        // Copied out of the list, so the entry stays valid even if executing it changes the list.
        const CCommandListEntry command = (*list)[row];
        controller.ExecuteCommand(command, row, nullptr);
    }
    return 1;
}

bool CBuilderTabPage::GetEntryModel(int32_t entry, CPreviewMeshes& meshes, SPreviewSetting* view)
{
    if (entry >= 0 && entry < int32_t(m_types.size()))
        return LoadTemplatePreviewMeshes(m_types[size_t(entry)], meshes, 0, view);
    // The preview is chosen by the work's index in kTerrainWorks, not by its command number.
    const int32_t work = TerrainWorkOf(entry);
    return work >= 0 && LoadRacePreviewMeshes(work, meshes, 0, view);
}

