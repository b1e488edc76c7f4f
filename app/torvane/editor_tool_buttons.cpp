/*
 * Lays a grid of buttons into a panel and turns clicks on them into messages for the level
 * editor's queue. One table drives both halves: an entry's position gives the button its place and
 * its control id, and the procedure subtracts the first id to find the entry again. Ids must
 * therefore stay consecutive and in table order. Messages that are no click on these buttons, or
 * that come outside the editor state, go on to the interface's own window procedure.
 */
#include "editor_tool_buttons.h"

#include "core/text/translation.h"
#include "editor/level_editor.h"
#include "interface/front_end/interface_window_proc.h"
#include "ui/controls/button.h"
#include "ui/controls/control.h"
#include "world/game/game_record.h"

#include <bit>

namespace {

// With eleven entries the buttons take ids 0x7E00 to 0x7E0A.
constexpr int32_t kFirstButtonId = 0x7E00;
constexpr uint32_t kButtonStyle = kStyleVisible | kStylePopup;
constexpr int32_t kButtonWidth = 86, kButtonHeight = 22, kGap = 4;

// A tool, or a palette group (its first item) when the group is not negative, or the generator.
struct SToolButton {
    int tool;
    const char* key;
    // Group 0 is a real group, so -1 marks an entry without one and the test is for group >= 0.
    int group = -1;
};
// A marker, not a tool number: the click handler tests it first, so it is never posted as a tool.
constexpr int kGenerator = -2;
constexpr SToolButton kButtons[] = {
    {EditorTool::kView, "translateEditorTabView"},          {EditorTool::kAltitudes, "translateEditorTabAltitudes"},
    {EditorTool::kTerrain, "translateEditorTabTextures"},   {EditorTool::kResources, "translateEditorResources"},
    {EditorTool::kTunnels, "translateEditorTabTunnels"},    {EditorTool::kWater, "translateEditorTabSpecials"},
    {EditorTool::kObjects, "translateEditorGroupBuildings", 0}, {EditorTool::kScatter, "translateEditorGroupScenery", 2},
    {EditorTool::kStartPoints, "translateEditorGroupStartPoints"}, {EditorTool::kMarkPoints, "translateEditorGroupMarkPoints"},
    {kGenerator, "translateEditorTabGenerator"},
};
constexpr int32_t kButtonCount = static_cast<int32_t>(sizeof kButtons / sizeof kButtons[0]);

} // namespace

void AddEditorToolButtons(CDialog* panel)
{
    if (panel == nullptr)
        return;
    const SUiRect client = panel->GetClientRect();
    for (int32_t i = 0; i < kButtonCount; ++i) {
        // Three buttons to a row. Entry 4 falls in column 1, row 1, which puts it 94 right of and
        // 30 below the panel's corner.
        const int32_t left = client.left + kGap + (i % 3) * (kButtonWidth + kGap);
        const int32_t top = client.top + kGap + (i / 3) * (kButtonHeight + kGap);
        TRefPtr<CButton> button = TRefPtr<CButton>::Adopt(new CButton);
        button->Create(CRefWString(Translate(kButtons[i].key)), kButtonStyle,
                       {left, top, left + kButtonWidth, top + kButtonHeight}, panel, kFirstButtonId + i, nullptr);
    }
}

int32_t EditorToolButtonsProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    // The range check must come before the table lookup, since wparam minus the first id is used
    // directly as the index.
    if (message == 0 && wparam >= kFirstButtonId && wparam < kFirstButtonId + kButtonCount &&
        GameRecord().state == eGameEditor) {
        const SToolButton& b = kButtons[wparam - kFirstButtonId];
        if (b.tool == kGenerator) {
            // Spectral synthesis over the flattened map, as the generator page's defaults give it.
            auto* record = new CEditorPropertiesRecord(418);
            record->m_parameter = 1;
            // The record's fields are integers, so the floats travel as bit patterns; an ordinary
            // conversion would turn 0.8 into 0.
            record->value1 = std::bit_cast<int32_t>(1.0e6f);
            record->value2 = std::bit_cast<int32_t>(0.8f);
            record->value3 = 1;
            // A zero answer means the queue did not take the record, so its reference is dropped
            // here.
            if (PostEditorMessage(record) == 0)
                record->Release();
        } else if (b.group >= 0) {
            // The race's group, then its first item (for a scatter group: its first scatter set).
            PostEditorMessage(405, 0);
            // The scenery button posts 406 with 2 and then 365 with 8; the buildings button posts
            // 0 for both.
            PostEditorMessage(406, b.group);
            PostEditorMessage(365, b.tool == EditorTool::kScatter ? 8 : 0);
        } else {
            PostEditorMessage(364, b.tool);
        }
        return 1;
    }
    return InterfaceWindowProc(dialog, message, wparam, lparam);
}
