// How the editor reacts to the mouse and the keys, and how tools and their values are chosen:
// the held left button applies the current tool every frame, a click (a press and release
// without a box) re-derives what a drag changed and applies the click tools, and the editor's
// shortcut keys choose tools, brush kinds and sizes.

#include "editor/level_editor.h"

#include "interface/controller/options/shortcut_keys.h"
#include "objects/system/type_mask.h"
#include "objects_passive/passive.h"
#include "interface/layout/viewport_placement.h"
#include "interface/interface_state.h"
#include "objects/system/random_streams.h"
#include "world/game/world_slots.h"
#include "world/world.h"
#include "world/world_list.h"

#include <algorithm>

namespace {

// Needs static storage because EditRect hands out a reference to it when there is no world.
const STileRect kNoRect{};

// The bounds that edits are clamped to: the rectangle of the current world, by reference. Fetch it
// again for each use instead of keeping it, since it belongs to whichever world is current at the
// call.
const STileRect& EditRect()
{
    const CWorld* world = ::CurrentWorld();
    return world != nullptr ? world->rect : kNoRect;
}

// The shortcut commands the editor acts on.
constexpr int32_t kShortcutToggleTunnels = 222;
constexpr int32_t kShortcutTrash = 360;
constexpr int32_t kShortcutNextBrush = 372;
constexpr int32_t kShortcutPrevBrush = 373;
// First of seven consecutive commands. OnKeyDown indexes kCommandAltitudeKind with the command
// minus this number, so the table must stay in command order: 376 gives index 2, kCone.
constexpr int32_t kShortcutAltitudeKinds = 374; // .. 380
constexpr int32_t kShortcutAltitudes = 381;
constexpr int32_t kShortcutTerrain = 382;
constexpr int32_t kShortcutResources = 383;
constexpr int32_t kShortcutNormalize = 384;
constexpr int32_t kShortcutUpdateAll = 385;
constexpr int32_t kShortcutZeroLevel = 386;
constexpr int32_t kShortcutNextAngle = 129;
constexpr int32_t kShortcutPrevAngle = 130;
constexpr int32_t kShortcutRangeUp = 396;
constexpr int32_t kShortcutRangeDown = 397;
constexpr int32_t kShortcutShowNorth = 162;
constexpr int32_t kShortcutToggleMap = 220;
constexpr int32_t kShortcutTogglePanel = 221;
// First of four consecutive commands, and the base of the index into kCommandTimeOfDay. With 256
// steps a day, 128 is 12:00, and 65 is 65 * 24 / 256, or about 6.1 hours after midnight.
constexpr int32_t kShortcutTimes = 387; // .. 390
// First of five consecutive commands. The command minus this number indexes kCommandMenu, so 392
// gives index 1, kSave.
constexpr int32_t kShortcutMenus = 391; // .. 395
// The times of day of the commands 387..390 (midday, evening, midnight, morning) and the menu
// commands of 391..395.
constexpr int kCommandTimeOfDay[4] = {128, 193, 0, 65};
constexpr int32_t kCommandMenu[5] = {EditorMenu::kNew, EditorMenu::kSave, EditorMenu::kSaveAs, EditorMenu::kOpen,
                                     EditorMenu::kProperties};
// The altitude kinds of the commands 374..380.
constexpr int kCommandAltitudeKind[7] = {AltitudeKind::kConstance, AltitudeKind::kRandom, AltitudeKind::kCone,
                                         AltitudeKind::kFlat,      AltitudeKind::kMinMax, AltitudeKind::kAverage,
                                         AltitudeKind::kEnlarge};

} // namespace

// Grows the area that OnGroundClick later re-derives. Rectangles exclude their right and bottom
// edges. One extra tile is taken on the left and top but none on the right and bottom, then the
// result is clamped to the world. From the empty state {1000, 1000, 0, 0}, a brush of {10, 20, 13,
// 23} well inside the map gives {9, 19, 13, 23}; a brush at the map's left edge gets no extra
// column there.
void CLevelEditor::ExtendDirtyRect(const STileRect& r)
{
    STileRect& d = EditorState().dirty;
    const STileRect& edit = EditRect();
    d.left = std::max(std::min(d.left, r.left - 1), edit.left);
    d.top = std::max(std::min(d.top, r.top - 1), edit.top);
    d.right = std::min(std::max(d.right, r.right), edit.right);
    d.bottom = std::min(std::max(d.bottom, r.bottom), edit.bottom);
}

// Switches tools in three steps: undo the modes of the tool being left, hand the new tool's kind
// and size to the tool state, then set up the panel and cursor for it. The clean-up must come
// first because it tests currentTool, which still names the old tool. Choosing the same tool again
// skips the clean-up, so its modes survive.
void CLevelEditor::SelectTool(int tool)
{
    SEditorState& s = EditorState();
    // Single-tile mode belongs to the terrain tool alone. SetToolValue stores size 1 beside the
    // flag, so without it the brush comes back as an ordinary brush of size 1.
    if (currentTool == EditorTool::kTerrain && tool != EditorTool::kTerrain)
        s.Set(EditorFlag::kSingleTile, false);
    if (currentTool == EditorTool::kBridges && tool != EditorTool::kBridges) {
        s.Set(EditorFlag::kLineMode, false);
        m_toolState.SetLineMode(false, EditorTool::kBridges, bridgeSize);
    }
    // Hides the tunnels on leaving the tool. When the tool is chosen again, the last switch below
    // shows or hides them by the kTunnelsShown flag.
    if (currentTool == EditorTool::kTunnels && tool != EditorTool::kTunnels) {
        m_toolState.ShowTunnels(false);
        if (s.Has(EditorFlag::kLineMode)) {
            m_toolState.SetLineMode(false, EditorTool::kTunnels, tunnelSize);
            s.Set(EditorFlag::kLineMode, false);
        }
    }
    currentTool = tool;
    // Comes after the assignment, so the undo code is given the new tool and not the one just
    // left.
    SnapshotOrRestoreUndo(0, currentTool);
    // Tools without a case in this switch pass 0 for both. For the scatter tool,
    // SelectPaletteValue sets the real brush size once this method has returned.
    int kind = 0, size = 0;
    switch (tool) {
    case EditorTool::kAltitudes:
        kind = altitudeKind;
        size = altitudeBrushSize;
        break;
    case EditorTool::kTerrain:
        kind = terrainKind;
        size = terrainSize;
        break;
    case EditorTool::kResources:
        kind = tool8Kind;
        size = resourceBrush;
        break;
    case EditorTool::kTunnels:
        kind = tunnelKind;
        size = tunnelSize;
        break;
    default:
        break;
    }
    m_toolState.SelectTool(tool, kind, size);
    switch (tool) {
    case EditorTool::kView:
        m_panel.ShowObjectOptions(0, 0, 0);
        break;
    case EditorTool::kAltitudes:
        UpdateBrushMask();
        break;
    case EditorTool::kStartPoints:
    case EditorTool::kMarkPoints: {
        // The number the next click places, its entry selected, and the options of its kind.
        const bool starts = tool == EditorTool::kStartPoints;
        // Players and marks are counted separately, so changing between the two tools does not
        // disturb the number the other will place next.
        const int number = starts ? currentPlayer : currentMark;
        m_panel.ShowNumber(number, tool);
        ShowListNumber(number, tool, false);
        m_toolState.SetObjectTemplate(starts ? m_objectPalette.startPointTemplate : m_objectPalette.markPointTemplate);
        m_panel.ShowObjectOptions(tool, 0, 0);
        break;
    }
    case EditorTool::kObjects:
        m_panel.ShowNumber(currentPlayer, EditorTool::kObjects);
        // A negative paletteItem means that no item is chosen. The template is then -1 without
        // asking the palette.
        m_toolState.SetObjectTemplate(paletteItem < 0 ? -1 : m_objectPalette.GetItemTemplate(paletteRow, paletteColumn, paletteItem, -1));
        m_panel.ShowObjectOptions(5, hitPoints, 0);
        break;
    case EditorTool::kScatter:
        m_panel.ShowObjectOptions(6, scatterBrush, scatterDensity);
        // The cycle starts afresh when the tool is selected. SelectPaletteValue does not select
        // the scatter tool again if it is already current, so picking another scatter item there
        // lets the cycle run on.
        scatterCycle = 0;
        break;
    case EditorTool::kBridges:
        m_panel.ShowObjectOptions(7, bridgeSize, 0);
        break;
    case EditorTool::kTunnels:
        m_toolState.ShowTunnels(s.Has(EditorFlag::kTunnelsShown));
        break;
    default:
        break;
    }
}

// Takes a choice made in the palette. What the value means depends on the current tool: a kind for
// altitudes, terrain and tunnels, a list entry for start and mark points, and a palette item for
// the rest. An item can itself change the tool. The result is whatever SetToolCursor returns.
int CLevelEditor::SelectPaletteValue(int value)
{
    switch (currentTool) {
    case EditorTool::kAltitudes:
        // The kind is stored before the mask is built, as SetToolValue does with the brush size.
        altitudeKind = value;
        BuildBrushMask();
        break;
    case EditorTool::kTerrain:
        terrainKind = value;
        break;
    case EditorTool::kTunnels:
        tunnelKind = value;
        break;
    case EditorTool::kStartPoints:
    case EditorTool::kMarkPoints: {
        // Passed in as the chosen entry and overwritten with that entry's number. If the lookup
        // fails, no point is shown.
        int number = value;
        if (m_objectPalette.GetEntryValue(currentTool, &number))
            ShowNumberedPoint(number);
        break;
    }
    // These four tools share one palette, where the item decides the tool. Items in the row's
    // range go to the scatter tool; for the others GetItemTool names it.
    case EditorTool::kView:
    case EditorTool::kObjects:
    case EditorTool::kScatter:
    case EditorTool::kBridges: {
        // Must be stored before SelectTool is called, because selecting the objects tool reads
        // paletteItem to find its template.
        paletteItem = value;
        if (m_objectPalette.IsInRowRange(paletteRow, paletteColumn, value)) {
            // Selecting the tool again would reset scatterCycle and take another undo step call,
            // so this is done only on a real change.
            if (currentTool != EditorTool::kScatter)
                SelectTool(EditorTool::kScatter);
            scatterObjectSize = m_objectPalette.GetScatterSize(paletteRow, paletteColumn, value);
            // The brush covers the object size times the slider value: objects of size 2 with a
            // slider at 3 give a brush of 6. SetToolValue forms the same product when the slider
            // moves.
            m_toolState.SetBrushSize(EditorTool::kScatter, scatterObjectSize * scatterBrush);
            break;
        }
        const int tool = m_objectPalette.GetItemTool(paletteRow, paletteColumn, value);
        if (tool != currentTool)
            SelectTool(tool);
        // Has to follow SelectTool, which sets no template for the bridge tool and sets the point
        // templates for the start and mark tools.
        m_toolState.SetObjectTemplate(m_objectPalette.GetItemTemplate(paletteRow, paletteColumn, value, -1));
        if (tool == EditorTool::kObjects) {
            const int kind = m_objectPalette.GetItemKind(paletteRow, paletteColumn, value);
            // The halving below fits just the states 0, 2 and 4. A leftover state of 3 would
            // become 1 and show the option of state 2, so other values go back to 0 first.
            if (kind == 14 && objectState != 0 && objectState != 2 && objectState != 4)
                objectState = 0;
            // The option shown: a corner piece's corner, a held object's state (0, 2, 4 as 0..2).
            const int state = kind == 11 ? cornerState : kind == 14 ? objectState / 2 : 0;
            m_panel.ShowObjectOptions(kind, hitPoints, state);
        } else if (tool == EditorTool::kBridges) {
            // A bridge is built between two ends, so choosing one turns line mode on at once. The
            // editor flag and the tool state each hold the mode and have to be changed together.
            EditorState().Set(EditorFlag::kLineMode, true);
            m_toolState.SetLineMode(true, EditorTool::kBridges, bridgeSize);
            m_panel.ShowObjectOptions(m_objectPalette.GetItemKind(paletteRow, paletteColumn, value), bridgeSize, 0);
        }
        break;
    }
    default:
        break;
    }
    // Reads currentTool after the switch, so an item that changed the tool gets the cursor of the
    // new one.
    return m_toolState.SetToolCursor(currentTool, value);
}

// Takes the slider value of the current tool. For most tools it is a brush size, which is stored
// and then passed to the tool state; tools with no case just pass it on.
void CLevelEditor::SetToolValue(int value)
{
    switch (currentTool) {
    case EditorTool::kAltitudes:
        altitudeBrushSize = value;
        BuildBrushMask();
        break;
    case EditorTool::kTerrain:
        // Slider position 0 means a single tile. It is kept as the flag plus size 1, so position 0
        // gives flag on and size 1, while position 1 gives flag off and size 1. Code that reads
        // terrainSize must check the flag to tell them apart.
        EditorState().Set(EditorFlag::kSingleTile, value == 0);
        if (value == 0)
            value = 1;
        terrainSize = value;
        break;
    case EditorTool::kObjects:
        hitPoints = value;
        // Hit points are not a size, so this returns before the brush is resized.
        return;
    case EditorTool::kScatter:
        scatterBrush = value;
        // scatterBrush keeps the plain slider value, and just the size passed on is multiplied.
        // Storing the product would multiply it again at the next item choice.
        value *= scatterObjectSize;
        break;
    case EditorTool::kBridges:
        bridgeSize = value;
        break;
    case EditorTool::kResources:
        resourceBrush = value;
        break;
    case EditorTool::kTunnels:
        tunnelSize = value;
        break;
    default:
        break;
    }
    m_toolState.SetBrushSize(currentTool, value);
}

// Applies the current tool for one frame of a held button. Altitude, terrain and water edits also
// widen the dirty rectangle, and the costlier follow-up work waits until OnGroundClick finds it
// non-empty. Start points, mark points, objects and bridges do nothing here, as they act on a
// click. The result is 1 on each path.
int CLevelEditor::OnLeftHeld(const SMapPosition& position, uint32_t /*buttons*/)
{
    if (m_toolState.IsOutsideMap() || m_host->RightButtonHeld() || !m_host->LeftButtonHeld())
        return 1;
    // Mode 1 is the normal action and 2 the one with Shift held. For the scatter tool 2 means
    // removing objects; the painting methods receive the mode as an argument.
    const int mode = m_host->LeftShiftHeld() ? 2 : 1;
    // HasViewport is tested separately because ViewLayer also answers 0 when there is no viewport.
    const bool surfaceView = m_host->HasViewport() && m_host->ViewLayer() == 0;
    const SEditorState& s = EditorState();
    switch (currentTool) {
    case EditorTool::kAltitudes:
        if (!surfaceView)
            break;
        ApplyAltitudeBrush(m_toolState.GetBrushRect(), mode);
        // Long strokes get their slopes limited along the way, not just at the end. With a force
        // of 100 the sum reaches 600 on the sixth frame, passes 512, triggers LimitSlopes and
        // starts again from 0.
        forceSinceNormalize += altitudeForce;
        if (forceSinceNormalize > 512) {
            LimitSlopes(s.dirty, 1, 512);
            forceSinceNormalize = 0;
        }
        ExtendDirtyRect(m_toolState.GetBrushRect());
        break;
    case EditorTool::kTerrain:
        // In trash mode a plain stroke paints nothing, while a stroke with Shift still goes
        // through.
        if (!surfaceView || (s.Has(EditorFlag::kTrashMode) && mode == 1))
            break;
        PaintTerrainKinds(m_toolState.GetClipRect(), mode);
        ExtendDirtyRect(m_toolState.GetClipRect());
        break;
    case EditorTool::kResources: {
        if (!surfaceView)
            break;
        PaintResources(m_toolState.GetClipRect(), mode);
        int x, y;
        m_host->CursorCell(&x, &y);
        // Counted after painting, so the amount shown includes this frame's change.
        ShowResourceAmount(9, CountResources(1, x, y));
        // Resources and tunnels do not enter the dirty rectangle, so OnGroundClick would not
        // notice the stroke. The level is therefore marked as changed here.
        modified = 1;
        break;
    }
    case EditorTool::kTunnels:
        // In line mode tunnels are dug between two clicked ends in OnGroundClick, so holding the
        // button must not paint as well.
        if (!s.Has(EditorFlag::kLineMode)) {
            PaintTunnels(m_toolState.GetClipRect(), mode);
            modified = 1;
        }
        break;
    case EditorTool::kWater:
        ExtendDirtyRect(ApplyWaterTool(position.TileX(), position.TileY(), mode));
        break;
    case EditorTool::kScatter:
        if (mode == 2) {
            RemoveObjectsInRect(m_toolState.GetBrushRect(), m_host->ViewLayer(), 8);
            m_toolState.RequestRefresh();
            m_toolState.FollowCursor(EditorTool::kScatter);
        } else {
            // The last argument is 0 for a held stroke; the click paths in ClickObject and
            // OnGroundClick pass 1.
            ScatterObjects(m_toolState.GetClipRect(), m_host->ViewLayer(), 0);
            modified = 1;
        }
        break;
    default:
        break;
    }
    return 1;
}

// Handles one case at the moment of the press: the objects tool with Shift, which clears the cell
// under the pointer. Cells in the map's margin are ignored. Placing an object waits for the click.
int CLevelEditor::OnLeftDown(const SMapPosition& position, uint32_t /*extra*/)
{
    if (currentTool != EditorTool::kObjects)
        return 1;
    const int x = position.TileX(), y = position.TileY();
    if (m_toolState.IsInMargin(x, y) != 0)
        return 1;
    if (m_host->LeftShiftHeld()) {
        RemoveObjectsInRect({x, y, x + 1, y + 1}, m_host->ViewLayer(), 240);
        m_toolState.RequestRefresh();
        m_toolState.FollowCursor(EditorTool::kObjects);
    }
    return 1;
}

int CLevelEditor::OnLeftUp(const SMapPosition& position, uint32_t extra)
{
    return CGameInterface::OnLeftUp(position, extra);
}

// A drag paints with the brush; it never draws a selection box.
int CLevelEditor::OnLeftDrag(const SMapPosition& /*press*/, const SMapPosition& /*current*/, uint32_t /*buttons*/)
{
    return 1;
}

// A click on an object: Shift takes it away; otherwise an active object becomes (or stops being)
// the selected one, a passive one may become a held one; the scatter tool scatters. A drag that
// ends over an object is re-derived first, as over the ground. Takes over one reference.
void CLevelEditor::ClickObject(CGameObject* object)
{
    if (object == nullptr)
        return;
    SEditorState& s = EditorState();
    // A non-empty rectangle means that a stroke has just ended. The click is then treated as one
    // on the ground at the object's cell, and the object is neither selected nor held.
    if (s.dirty.left < s.dirty.right && s.dirty.top < s.dirty.bottom) {
        OnGroundClick(object->GetTileX(), object->GetTileY());
        // The caller's reference is given up on this early way out too; without it the object
        // would leak.
        object->Release();
        return;
    }
    // After Shift, the order of the tests matters: active objects are selected, passive ones are
    // held or clicked through, and an object of neither class is just released.
    const CTypeMask id = object->GetClassId();
    if (m_host->LeftShiftHeld()) {
        switch (currentTool) {
        case EditorTool::kStartPoints:
        case EditorTool::kMarkPoints:
        case EditorTool::kObjects:
        case EditorTool::kBridges:
            // The reference taken over from the caller keeps the object alive through the removal,
            // until the Release at the end.
            RemoveObject(object);
            m_toolState.RequestRefresh();
            m_toolState.FollowCursor(currentTool);
            break;
        case EditorTool::kScatter:
            RemoveObjectsInRect(m_toolState.GetBrushRect(), m_host->ViewLayer(), 8);
            m_toolState.RequestRefresh();
            m_toolState.FollowCursor(EditorTool::kScatter);
            break;
        default:
            OnGroundClick(object->GetTileX(), object->GetTileY());
            break;
        }
    } else if (IsKind(id, ClassId::Active)) {
        // Clicking the selected object again clears the selection. SelectObject is called in both
        // cases before selectedObject is assigned.
        if (selectedObject.Get() == object) {
            SelectObject(nullptr);
            selectedObject = TRefPtr<CGameObject>();
        } else {
            SelectObject(object);
            selectedObject = TRefPtr<CGameObject>(object);
        }
    } else if (IsKind(id, ClassId::Passive)) {
        // The scatter tool takes precedence over the flags, and 0x4 over 0x80: an object with 0x84
        // goes to heldObjectA. With neither bit set, the click falls through to the ground under
        // the object.
        const auto flags = static_cast<uint32_t>(object->GetTemplateValue(PassiveValue::Flags));
        if (currentTool == EditorTool::kScatter)
            ScatterObjects(m_toolState.GetClipRect(), m_host->ViewLayer(), 1);
        else if ((flags & 0x4) != 0)
            heldObjectA = TRefPtr<CGameObject>(object);
        else if ((flags & 0x80) != 0)
            heldObjectB = TRefPtr<CGameObject>(object);
        else
            OnGroundClick(object->GetTileX(), object->GetTileY());
    }
    object->Release();
}

void CLevelEditor::ClickCell(int32_t x, int32_t y) { OnGroundClick(x, y); }

// Works in two stages. First it completes a finished stroke by fitting altitudes, limiting slopes
// and updating the terrain in the dirty rectangle. Then it applies the click action of the current
// tool, or with Shift the removal, so new objects are placed on terrain that is already up to
// date.
void CLevelEditor::OnGroundClick(int x, int y)
{
    SEditorState& s = EditorState();
    if (s.dirty.left < s.dirty.right && s.dirty.top < s.dirty.bottom) {
        FitAltitudeRange(0);
        if (currentTool == EditorTool::kAltitudes) {
            // The full terrain update here is run when LimitSlopes returns 0; any other result
            // skips it.
            if (LimitSlopes(s.dirty, 1, 512) == 0)
                UpdateTerrainRect(s.dirty, TerrainPass::kAll);
            // The next stroke starts its sum from zero instead of inheriting the force of this
            // one.
            forceSinceNormalize = 0;
        } else {
            UpdateTerrainRect(s.dirty, TerrainPass::kAll);
        }
        // Left and top above right and bottom make the rectangle empty. The large and small values
        // also lose to the first real rectangle in the min and max of ExtendDirtyRect. It is reset
        // after the passes above, which still read it.
        s.dirty = STileRect{1000, 1000, 0, 0};
        modified = 1;
    }
    const int layer = m_host->ViewLayer();
    if (m_host->LeftShiftHeld()) {
        if (currentTool == EditorTool::kStartPoints || currentTool == EditorTool::kMarkPoints ||
            currentTool == EditorTool::kObjects) {
            // Right and bottom are exclusive, so this covers exactly the one cell clicked.
            RemoveObjectsInRect({x, y, x + 1, y + 1}, layer, 240);
            m_toolState.RequestRefresh();
            m_toolState.FollowCursor(currentTool);
        } else if (currentTool == EditorTool::kScatter) {
            RemoveObjectsInRect(m_toolState.GetBrushRect(), layer, 8);
            m_toolState.RequestRefresh();
            m_toolState.FollowCursor(EditorTool::kScatter);
        }
        // With Shift nothing is ever placed, whether or not the tool had something to remove.
        return;
    }
    const bool surfaceView = m_host->HasViewport() && m_host->ViewLayer() == 0;
    switch (currentTool) {
    case EditorTool::kStartPoints:
        if (m_toolState.IsPlacementValid()) {
            PlaceStartPoint(currentPlayer, x, y, layer);
            modified = 1;
        }
        break;
    case EditorTool::kMarkPoints:
        // Unlike start points and objects, a mark point is placed without asking IsPlacementValid.
        PlaceMarkPoint(currentMark, x, y, layer);
        modified = 1;
        break;
    case EditorTool::kObjects:
        if (m_toolState.IsPlacementValid()) {
            PlaceObject(currentPlayer, x, y, layer);
            modified = 1;
        }
        break;
    case EditorTool::kScatter:
        ScatterObjects(m_toolState.GetClipRect(), layer, 1);
        modified = 1;
        break;
    case EditorTool::kTerrain:
        if (surfaceView) {
            PaintTerrainKinds(m_toolState.GetBrushRect(), 1);
            ExtendDirtyRect(m_toolState.GetBrushRect());
        }
        break;
    case EditorTool::kBridges:
        // ClickLine stands last on purpose: it is reached when the mode, the view and the
        // placement are all right, so a rejected click does not touch the line. Its result must be
        // non-zero before the ends are read and the bridge is built.
        if (s.Has(EditorFlag::kLineMode) && surfaceView && m_toolState.IsPlacementValid() &&
            m_toolState.ClickLine(x, y) != 0) {
            SMapPosition a, b;
            m_toolState.GetLineEnds(&a, &b);
            const int32_t bridge = m_toolState.ObjectTemplate();
            // Sizes 0 and 1 build a plain bridge, larger ones a linked bridge. The masks keep the
            // low eight bits of each end, so coordinates reach the builder as 0..255.
            if (bridgeSize <= 1)
                m_lineBuilder->BuildBridge(a.x & 0xFF, a.y & 0xFF, b.x & 0xFF, b.y & 0xFF, bridge);
            else
                m_lineBuilder->BuildLinkedBridge(a.x & 0xFF, a.y & 0xFF, b.x & 0xFF, b.y & 0xFF, bridge);
            m_toolState.SetLineMode(true, EditorTool::kBridges, bridgeSize);
            modified = 1;
        }
        break;
    case EditorTool::kResources:
    case EditorTool::kTunnels:
        // Tunnels need the tunnel level in view, the opposite of bridges, which need the surface.
        if (s.Has(EditorFlag::kLineMode) && m_host->ViewLayer() == 1 && m_toolState.IsPlacementValid() &&
            m_toolState.ClickLine(x, y) != 0) {
            SMapPosition a, b;
            m_toolState.GetLineEnds(&a, &b);
            const int variant = ChooseTunnelVariant(tunnelVariants, DrawFromStream(RandomStream::Editor));
            // A negative variant means that none could be chosen. Nothing is dug then, but line
            // mode is still set again below.
            if (variant >= 0) {
                // Each tunnel kind takes a block of 16 piece numbers: variant 3 of kind 2 is 3 +
                // 16 * 2 = 35.
                const int piece = variant + 16 * tunnelKind;
                if (tunnelSize <= 1)
                    m_lineBuilder->DigTunnel(a.x & 0xFF, a.y & 0xFF, b.x & 0xFF, b.y & 0xFF, piece);
                else
                    m_lineBuilder->DigWideTunnel(a.x & 0xFF, a.y & 0xFF, b.x & 0xFF, b.y & 0xFF, piece);
                modified = 1;
            }
            m_toolState.SetLineMode(true, EditorTool::kTunnels, tunnelSize);
        }
        break;
    default:
        break;
    }
}

// Finds the command bound to the key and carries it out. Returns 0 when no editor command matches
// and 1 otherwise, also when the command had nothing to do. Many commands do not change the tool
// or its values themselves but update the panel and post an editor message with the new value.
int CLevelEditor::OnKeyDown(uint32_t scanCode, uint32_t extra)
{
    if ((extra & 0x80) != 0)
        return 1;
    const uint32_t key = scanCode & 0xFF;
    // Handled before the shortcut search, so a command bound to key 1 is never reached.
    if (key == 1) {
        if (EditorState().Has(EditorFlag::kLineMode))
            m_toolState.RedrawLineMarks();
        return 1;
    }
    IShortcutKeys& keys = ShortcutKeys();
    // The commands that are looked up, in order of precedence: if two share a key, the earlier one
    // wins. A new command needs an entry here as well as its case below.
    static constexpr int32_t kCommands[] = {kShortcutToggleTunnels, kShortcutTrash,      kShortcutNextBrush,
                                            kShortcutPrevBrush,     374,                 375,
                                            376,                    377,                 378,
                                            379,                    380,                 kShortcutAltitudes,
                                            kShortcutTerrain,       kShortcutResources,  kShortcutNormalize,
                                            kShortcutUpdateAll,     kShortcutRangeUp,    kShortcutRangeDown,
                                            kShortcutZeroLevel,     kShortcutNextAngle,  kShortcutPrevAngle,
                                            kShortcutShowNorth,     kShortcutToggleMap,  kShortcutTogglePanel,
                                            387,                    388,                 389,
                                            390,                    391,                 392,
                                            393,                    394,                 395};
    int32_t command = -1;
    for (const int32_t c : kCommands) {
        const int32_t action = keys.CommandAction(c);
        // A negative action means there is nothing to compare with, so it is skipped before the
        // key test.
        if (action >= 0 && keys.ShortcutMatchesKey(action, key)) {
            command = c;
            break;
        }
    }
    if (command < 0)
        return 0;
    const SEditorState& s = EditorState();
    switch (command) {
    case kShortcutToggleTunnels:
        SetViewportCameraMode(m_host->ViewLayer(), InterfaceState().currentViewport);
        m_toolState.RefreshAfterViewLayerChange(currentTool);
        break;
    case kShortcutTrash:
        // Posts the opposite of the present mode; the flag itself is not changed here.
        PostEditorMessage(360, s.Has(EditorFlag::kTrashMode) ? 0 : 1);
        break;
    case kShortcutNextBrush:
    case kShortcutPrevBrush: {
        // The "previous" command moves up the kind numbers and the "next" one moves down. The
        // clamps stop at the ends without wrapping: kind 10 plus 1 stays 10 for altitudes.
        const int step = command == kShortcutPrevBrush ? 1 : -1;
        int value = 0;
        if (currentTool == EditorTool::kAltitudes)
            value = std::clamp(altitudeKind + step, 0, 10);
        else if (currentTool == EditorTool::kTerrain)
            value = std::clamp(terrainKind + step, 0, 7);
        else if (currentTool == EditorTool::kResources || currentTool == EditorTool::kTunnels)
            break;
        m_panel.SelectOption(value, currentTool);
        PostEditorMessage(365, value);
        break;
    }
    // The tool keys work while the palette file leaves their tabs on.
    case kShortcutAltitudes:
        if (GetPaletteTabValue(1) != 0) {
            m_panel.SelectPageKind(PanelPage::kAltitudes);
            PostEditorMessage(364, EditorTool::kAltitudes);
        }
        break;
    case kShortcutTerrain:
        if (GetPaletteTabValue(0) != 0) {
            m_panel.SelectPageKind(PanelPage::kTextures);
            PostEditorMessage(364, EditorTool::kTerrain);
        }
        break;
    case kShortcutResources:
        // The resource page depends on two tab settings, and either one at 0 disables the key.
        if (GetPaletteTabValue(3) != 0 && GetPaletteTabValue(8) != 0) {
            m_panel.SelectPageKind(PanelPage::kSpecials);
            PostEditorMessage(364, EditorTool::kResources);
        }
        break;
    case kShortcutShowNorth:
        m_host->TurnViewNorth();
        break;
    case kShortcutToggleMap:
        m_host->ToggleMiniMap();
        break;
    case kShortcutTogglePanel:
        m_host->TogglePanel();
        break;
    case kShortcutZeroLevel:
        FitAltitudeRange(0);
        break;
    case kShortcutNextAngle:
        if (currentTool == EditorTool::kObjects)
            m_toolState.RotateRight();
        break;
    case kShortcutPrevAngle:
        if (currentTool == EditorTool::kObjects)
            m_toolState.RotateLeft();
        break;
    case kShortcutNormalize:
        // Works on the whole world, where strokes limit the dirty rectangle; the second argument
        // is 0 here and 1 there.
        LimitSlopes(EditRect(), 0, 512);
        break;
    case kShortcutUpdateAll:
        if (CWorld* world = ::CurrentWorld())
            RefreshWorlds(world, 0);
        break;
    case kShortcutRangeUp:
    case kShortcutRangeDown: {
        const bool up = command == kShortcutRangeUp;
        // Points at the size of the current tool and is used just for reading. Tools without a
        // size leave it null, and the key then does nothing.
        int32_t* value = nullptr;
        int low = 0, high = 0;
        switch (currentTool) {
        case EditorTool::kAltitudes:
            value = &altitudeBrushSize, low = 1, high = 24;
            break;
        case EditorTool::kTerrain:
            value = &terrainSize, low = 0, high = 7;
            break;
        case EditorTool::kScatter:
            value = &scatterBrush, low = 1, high = 4;
            break;
        case EditorTool::kResources:
            value = &resourceBrush, low = 1, high = 5;
            break;
        case EditorTool::kTunnels:
            value = &tunnelSize, low = 0, high = 7;
            break;
        default:
            break;
        }
        if (value == nullptr)
            break;
        // -1 stands for no step, which is possible because sizes are never negative. At the end of
        // a range it stays -1 and nothing is posted.
        int next = -1;
        // In single-tile mode the slider is at 0 though terrainSize holds 1. Up therefore gives 1,
        // the stored value itself, and down gives nothing. Without the flag, size 1 steps up to 2
        // or down to 0, which SetToolValue treats as single tile.
        if (currentTool == EditorTool::kTerrain && s.Has(EditorFlag::kSingleTile))
            next = up ? *value : -1;
        else if (up ? *value < high : *value > low)
            next = *value + (up ? 1 : -1);
        if (next >= 0) {
            m_panel.SetSliderValue(currentTool, next);
            PostEditorMessage(398, next);
        }
        break;
    }
    default:
        if (command >= kShortcutTimes && command < kShortcutTimes + 4) {
            m_host->SetTimeOfDay(kCommandTimeOfDay[command - kShortcutTimes]);
            break;
        }
        if (command >= kShortcutMenus && command < kShortcutMenus + 5) {
            OnMenuCommand(273, kCommandMenu[command - kShortcutMenus]);
            break;
        }
        // The altitude kinds.
        if (command >= kShortcutAltitudeKinds && command < kShortcutAltitudeKinds + 7) {
            const int kind = kCommandAltitudeKind[command - kShortcutAltitudeKinds];
            // With the altitudes tab off, the kind and the tool stay as they are.
            if (GetPaletteTabValue(1) == 0) {
                BuildBrushMask();
                break;
            }
            if (currentTool != EditorTool::kAltitudes) {
                // Stored directly because SelectTool reads altitudeKind when it sets up the
                // altitude tool. If the tool is already current, the kind goes out in a message
                // instead.
                altitudeKind = kind;
                m_panel.SelectPageKind(PanelPage::kAltitudes);
                PostEditorMessage(364, EditorTool::kAltitudes);
            } else {
                PostEditorMessage(365, kind);
            }
            m_panel.SelectOption(kind, EditorTool::kAltitudes);
            BuildBrushMask();
        }
        break;
    }
    return 1;
}
