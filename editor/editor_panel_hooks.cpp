// What ties the editor to its tool panel and the interface: the routing of the panel dialog's
// and the menu's messages, the values the pages start from, the panel slide and the player list.

#include "editor/level_editor.h"

#include "world/tiles/tile_planes.h"

#include "core/text/translation.h"
#include "interface/interface_host.h"
#include "players/player.h"
#include "world/game/game_record.h"

namespace {

constexpr uint32_t kDialogInit = 272;
constexpr uint32_t kMenuCommand = 273;

} // namespace

int CLevelEditor::OnDialogMessage(CDialog* dialog, uint32_t message, int32_t id, int32_t extra)
{
    if (message == kDialogInit && extra == 1) {
        m_panel.BuildToolPanel(dialog, GetPanelState());
        return 1;
    }
    if (message == kMenuCommand)
        return OnMenuCommand(message, id);
    return m_panel.HandleMessage(dialog, message, id, extra);
}

SToolPanelState CLevelEditor::GetPanelState() const
{
    const SEditorState& s = EditorState();
    SToolPanelState p;
    p.flags = s.flags;
    p.terrainKind = terrainKind;
    p.terrainSize = terrainSize;
    for (int i = 0; i < kTerrainKinds; ++i)
        if (s.kindEnabled[i] == 0)
            p.kindMask |= 1u << i;
    p.altitudeKind = altitudeKind;
    p.altitudeSize = altitudeBrushSize;
    p.altitudeForce = altitudeForce;
    p.resourceBrush = resourceBrush;
    p.resourceStep = resourceStep;
    p.tunnelKind = tunnelKind;
    p.tunnelVariants = tunnelVariants;
    p.tunnelSize = tunnelSize;
    p.palette = m_palette;
    p.paletteRow = paletteRow;
    p.paletteColumn = paletteColumn;
    p.paletteItem = paletteItem;
    p.hitPoints = hitPoints;
    p.damaged = damaged;
    return p;
}

int CLevelEditor::OnPanelSlide(int value)
{
    const int objects = m_panel.PageOfKind(PanelPage::kObjects);
    if (m_panel.CurrentPage() != objects || objects < 0)
        return m_panel.CurrentPage();
    if (value != 0)
        return value;
    InterfaceHost().ShowInterfacePanel(1);
    return 1;
}

// The resource total (field 8) or the deposit under the cursor (9) on the panel's specials page.
void CLevelEditor::ShowResourceAmount(int field, int amount)
{
    m_panel.ShowResourceAmount(field, static_cast<uint32_t>(amount));
}

void CLevelEditor::OnViewLayerChanged() { m_toolState.RefreshAfterViewLayerChange(currentTool); }

void CLevelEditor::OpenPlayerList()
{
    CheckStartPoints(0);
    int count = 0;
    for (int i = 0; i < kPlayerSlots; ++i)
        count += GetPlayerSlot(i) != nullptr;
    m_host->OpenCommandDialog(m_panel, EditorMenu::kPlayerList, count);
}

void CLevelEditor::ReportEditorError(const char* key, const char* name)
{
    CRefWString text(Translate(key));
    if (name != nullptr && name[0] != '\0') {
        text += u": ";
        text += ToWideString(name);
    }
    m_host->ShowMessage(text, 0, nullptr);
}
