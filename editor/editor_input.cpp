// How the editor reacts to the mouse and the keys, and how tools and their values are chosen:
// the held left button applies the current tool every frame, a click (a press and release
// without a box) re-derives what a drag changed and applies the click tools, and the editor's
// shortcut keys choose tools, brush kinds and sizes.

#include "editor/level_editor.h"

#include "interface/controller/options/shortcut_keys.h"
#include "interface/layout/viewport_placement.h"
#include "interface/interface_state.h"
#include "objects/system/random_streams.h"
#include "world/game/world_slots.h"
#include "world/world.h"
#include "world/world_list.h"

#include <algorithm>

namespace {

const STileRect kNoRect{};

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
constexpr int32_t kShortcutAltitudeKinds = 374; // .. 380
constexpr int32_t kShortcutAltitudes = 381;
constexpr int32_t kShortcutTerrain = 382;
constexpr int32_t kShortcutResources = 383;
constexpr int32_t kShortcutNormalize = 384;
constexpr int32_t kShortcutUpdateAll = 385;
constexpr int32_t kShortcutRangeUp = 396;
constexpr int32_t kShortcutRangeDown = 397;
// The altitude kinds of the commands 374..380.
constexpr int kCommandAltitudeKind[7] = {AltitudeKind::kConstance, AltitudeKind::kRandom, AltitudeKind::kCone,
                                         AltitudeKind::kFlat,      AltitudeKind::kMinMax, AltitudeKind::kAverage,
                                         AltitudeKind::kEnlarge};

} // namespace

void CLevelEditor::ExtendDirtyRect(const STileRect& r)
{
    STileRect& d = EditorState().dirty;
    const STileRect& edit = EditRect();
    d.left = std::max(std::min(d.left, r.left - 1), edit.left);
    d.top = std::max(std::min(d.top, r.top - 1), edit.top);
    d.right = std::min(std::max(d.right, r.right), edit.right);
    d.bottom = std::min(std::max(d.bottom, r.bottom), edit.bottom);
}

void CLevelEditor::SelectTool(int tool)
{
    SEditorState& s = EditorState();
    if (currentTool == EditorTool::kTerrain && tool != EditorTool::kTerrain)
        s.Set(EditorFlag::kSingleTile, false);
    if (currentTool == EditorTool::kBridges && tool != EditorTool::kBridges) {
        s.Set(EditorFlag::kLineMode, false);
        m_toolState.SetLineMode(false, EditorTool::kBridges, bridgeSize);
    }
    if (currentTool == EditorTool::kTunnels && tool != EditorTool::kTunnels) {
        m_toolState.ShowTunnels(false);
        if (s.Has(EditorFlag::kLineMode)) {
            m_toolState.SetLineMode(false, EditorTool::kTunnels, tunnelSize);
            s.Set(EditorFlag::kLineMode, false);
        }
    }
    currentTool = tool;
    SnapshotOrRestoreUndo(0, currentTool);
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
    if (tool == EditorTool::kAltitudes)
        UpdateBrushMask();
    else if (tool == EditorTool::kScatter)
        scatterCycle = 0;
    else if (tool == EditorTool::kTunnels)
        m_toolState.ShowTunnels(s.Has(EditorFlag::kTunnelsShown));
}

int CLevelEditor::SelectPaletteValue(int value)
{
    switch (currentTool) {
    case EditorTool::kAltitudes:
        altitudeKind = value;
        BuildBrushMask();
        break;
    case EditorTool::kTerrain:
        terrainKind = value;
        break;
    case EditorTool::kTunnels:
        tunnelKind = value;
        break;
    default:
        break;
    }
    return m_toolState.SetToolCursor(currentTool, value);
}

void CLevelEditor::SetToolValue(int value)
{
    switch (currentTool) {
    case EditorTool::kAltitudes:
        altitudeBrushSize = value;
        BuildBrushMask();
        break;
    case EditorTool::kTerrain:
        EditorState().Set(EditorFlag::kSingleTile, value == 0);
        if (value == 0)
            value = 1;
        terrainSize = value;
        break;
    case EditorTool::kObjects:
        hitPoints = value;
        return;
    case EditorTool::kScatter:
        scatterBrush = value;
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

int CLevelEditor::OnLeftHeld(const SMapPosition& position, uint32_t /*buttons*/)
{
    if (m_toolState.IsOutsideMap() || m_host->RightButtonHeld() || !m_host->LeftButtonHeld())
        return 1;
    const int mode = m_host->LeftShiftHeld() ? 2 : 1;
    const bool surfaceView = m_host->HasViewport() && m_host->ViewLayer() == 0;
    const SEditorState& s = EditorState();
    switch (currentTool) {
    case EditorTool::kAltitudes:
        if (!surfaceView)
            break;
        ApplyAltitudeBrush(m_toolState.GetBrushRect(), mode);
        forceSinceNormalize += altitudeForce;
        if (forceSinceNormalize > 512) {
            LimitSlopes(s.dirty, 1, 512);
            forceSinceNormalize = 0;
        }
        ExtendDirtyRect(m_toolState.GetBrushRect());
        break;
    case EditorTool::kTerrain:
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
        ShowResourceAmount(9, CountResources(1, x, y));
        modified = 1;
        break;
    }
    case EditorTool::kTunnels:
        if (!s.Has(EditorFlag::kLineMode)) {
            PaintTunnels(m_toolState.GetClipRect(), mode);
            modified = 1;
        }
        break;
    case EditorTool::kWater:
        ExtendDirtyRect(ApplyWaterTool(position.TileX(), position.TileY(), mode));
        break;
    default:
        break;
    }
    return 1;
}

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

void CLevelEditor::ClickObject(CGameObject* object)
{
    // The object's own clicks come with the editor's object tools; the ground under it takes the
    // click meanwhile, so that a drag over objects still ends.
    if (object != nullptr) {
        const int x = object->GetTileX(), y = object->GetTileY();
        object->Release();
        OnGroundClick(x, y);
    }
}

void CLevelEditor::ClickCell(int32_t x, int32_t y) { OnGroundClick(x, y); }

void CLevelEditor::OnGroundClick(int x, int y)
{
    SEditorState& s = EditorState();
    if (s.dirty.left < s.dirty.right && s.dirty.top < s.dirty.bottom) {
        FitAltitudeRange(0);
        if (currentTool == EditorTool::kAltitudes) {
            if (LimitSlopes(s.dirty, 1, 512) == 0)
                UpdateTerrainRect(s.dirty, TerrainPass::kAll);
            forceSinceNormalize = 0;
        } else {
            UpdateTerrainRect(s.dirty, TerrainPass::kAll);
        }
        s.dirty = STileRect{1000, 1000, 0, 0};
        modified = 1;
    }
    if (m_host->LeftShiftHeld())
        return;
    const bool surfaceView = m_host->HasViewport() && m_host->ViewLayer() == 0;
    switch (currentTool) {
    case EditorTool::kTerrain:
        if (surfaceView) {
            PaintTerrainKinds(m_toolState.GetBrushRect(), 1);
            ExtendDirtyRect(m_toolState.GetBrushRect());
        }
        break;
    case EditorTool::kBridges:
        if (s.Has(EditorFlag::kLineMode) && surfaceView && m_toolState.IsPlacementValid() &&
            m_toolState.ClickLine(x, y) != 0) {
            SMapPosition a, b;
            m_toolState.GetLineEnds(&a, &b);
            const int32_t bridge = m_toolState.ObjectTemplate();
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
        if (s.Has(EditorFlag::kLineMode) && m_host->ViewLayer() == 1 && m_toolState.IsPlacementValid() &&
            m_toolState.ClickLine(x, y) != 0) {
            SMapPosition a, b;
            m_toolState.GetLineEnds(&a, &b);
            const int variant = ChooseTunnelVariant(tunnelVariants, DrawFromStream(RandomStream::Editor));
            if (variant >= 0) {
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

int CLevelEditor::OnKeyDown(uint32_t scanCode, uint32_t extra)
{
    if ((extra & 0x80) != 0)
        return 1;
    const uint32_t key = scanCode & 0xFF;
    if (key == 1) {
        if (EditorState().Has(EditorFlag::kLineMode))
            m_toolState.RedrawLineMarks();
        return 1;
    }
    IShortcutKeys& keys = ShortcutKeys();
    static constexpr int32_t kCommands[] = {kShortcutToggleTunnels, kShortcutTrash,      kShortcutNextBrush,
                                            kShortcutPrevBrush,     374,                 375,
                                            376,                    377,                 378,
                                            379,                    380,                 kShortcutAltitudes,
                                            kShortcutTerrain,       kShortcutResources,  kShortcutNormalize,
                                            kShortcutUpdateAll,     kShortcutRangeUp,    kShortcutRangeDown};
    int32_t command = -1;
    for (const int32_t c : kCommands) {
        const int32_t action = keys.CommandAction(c);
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
        PostEditorMessage(360, s.Has(EditorFlag::kTrashMode) ? 0 : 1);
        break;
    case kShortcutNextBrush:
    case kShortcutPrevBrush: {
        const int step = command == kShortcutPrevBrush ? 1 : -1;
        int value = 0;
        if (currentTool == EditorTool::kAltitudes)
            value = std::clamp(altitudeKind + step, 0, 10);
        else if (currentTool == EditorTool::kTerrain)
            value = std::clamp(terrainKind + step, 0, 7);
        else if (currentTool == EditorTool::kResources || currentTool == EditorTool::kTunnels)
            break;
        PostEditorMessage(365, value);
        break;
    }
    case kShortcutAltitudes:
        PostEditorMessage(364, EditorTool::kAltitudes);
        break;
    case kShortcutTerrain:
        PostEditorMessage(364, EditorTool::kTerrain);
        break;
    case kShortcutResources:
        PostEditorMessage(364, EditorTool::kResources);
        break;
    case kShortcutNormalize:
        LimitSlopes(EditRect(), 0, 512);
        break;
    case kShortcutUpdateAll:
        if (CWorld* world = ::CurrentWorld())
            RefreshWorlds(world, 0);
        break;
    case kShortcutRangeUp:
    case kShortcutRangeDown: {
        const bool up = command == kShortcutRangeUp;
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
        if (currentTool == EditorTool::kTerrain && s.Has(EditorFlag::kSingleTile)) {
            if (up)
                PostEditorMessage(398, *value);
            break;
        }
        if (up ? *value < high : *value > low)
            PostEditorMessage(398, *value + (up ? 1 : -1));
        break;
    }
    default: // the altitude kinds
        if (command >= kShortcutAltitudeKinds && command < kShortcutAltitudeKinds + 7) {
            const int kind = kCommandAltitudeKind[command - kShortcutAltitudeKinds];
            if (currentTool != EditorTool::kAltitudes) {
                altitudeKind = kind;
                PostEditorMessage(364, EditorTool::kAltitudes);
            } else {
                PostEditorMessage(365, kind);
            }
            BuildBrushMask();
        }
        break;
    }
    return 1;
}
