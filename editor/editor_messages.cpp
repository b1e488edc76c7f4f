// The editor's per-frame step and the handling of every editor message (360-426). Panels,
// dialogs and keys post messages; the step carries out the oldest one a frame, so every change
// of the level happens here, in one place and one order.

#include "editor/level_editor.h"

#include "editor/terrain_corner.h"
#include "interface/interface_host.h"
#include "render/camera/views.h"
#include "scene/terrain/terrain_scene.h"
#include "world/missions/missions.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

namespace {

// The message's parameter as a set or cleared editor flag.
void SetFlagFrom(uint32_t flag, int32_t p) { EditorState().Set(flag, p != 0); }

// The editor lights its levels with a fixed light that shows the relief clearly whatever the
// time of day: an almost black base, a strong sun share and a dark grey for deep water.
void SetEditorTerrainLight()
{
    STerrainLightValues& light = TerrainScene().lightValues;
    light.base = 2.0f / 255.0f;
    light.sun = 0.8f;
    light.water = 82.0f / 255.0f;
    light.fixed = 1;
}

} // namespace

int CLevelEditor::ProcessEditorMessages()
{
    SEditorState& s = EditorState();
    // An answer to the editor's open question goes on with the command it interrupted.
    if (s.Has(EditorFlag::kQuestionOpen) && pendingAnswer != -1) {
        const int32_t answer = pendingAnswer;
        pendingAnswer = -1;
        OnQuestionAnswered(answer);
    }
    if (CCommand* message = s.messages[0]) {
        HandleMessage(*message);
        // The handler may have posted messages or emptied the queue; slot 0 is what is left of it.
        if (s.messages[0] == message) {
            message->Release();
            for (int i = 0; i + 1 < kEditorMessageSlots; ++i)
                s.messages[i] = s.messages[i + 1];
            s.messages[kEditorMessageSlots - 1] = nullptr;
        }
    }
    if (m_toolState.FollowCursor(currentTool) != 0 && (m_host->RightButtonHeld() || !m_host->LeftButtonHeld()) &&
        currentTool == EditorTool::kResources) {
        int x, y;
        m_host->CursorCell(&x, &y);
        ShowResourceAmount(9, CountResources(1, x, y));
    }
    return 0;
}

void CLevelEditor::HandleMessage(CCommand& message)
{
    SEditorState& s = EditorState();
    const int32_t p = message.m_parameter;
    CWorld* world = ::CurrentWorld();
    const STileRect edit = world != nullptr ? world->rect : STileRect{};
    switch (message.GetNumber()) {
    case 360:
        SetFlagFrom(EditorFlag::kTrashMode, p);
        break;
    case 361:
        SetFlagFrom(EditorFlag::kAutoRock, p);
        break;
    case 362:
        SetFlagFrom(EditorFlag::kOption40, p);
        break;
    case 363:
        if (p >= 0 && p < kTerrainKinds)
            s.kindEnabled[p] = 1 - s.kindEnabled[p];
        break;
    case 364:
        SelectTool(p);
        break;
    case 365:
        SelectPaletteValue(p);
        break;
    case 384:
        LimitSlopes(edit, 0, 512);
        break;
    case 398:
        SetToolValue(p);
        break;
    case 399:
        switch (currentTool) {
        case EditorTool::kAltitudes:
            altitudeForce = p;
            BuildBrushMask();
            break;
        case EditorTool::kScatter:
            scatterDensity = p;
            break;
        case EditorTool::kResources:
            resourceStep = p;
            break;
        case EditorTool::kTunnels:
            tunnelVariants = static_cast<uint32_t>(p);
            break;
        default:
            break;
        }
        break;
    case 400:
        ScatterTrash(terrainSize);
        break;
    case 401:
        if (world != nullptr)
            for (int y = edit.top; y < edit.bottom; ++y)
                for (int x = edit.left; x < edit.right; ++x)
                    SetTerrainCorner(*world, -1, 0, x, y);
        break;
    case 402:
        FillTerrainKind();
        break;
    case 403:
        Cameras().settings.margin = p;
        SetFlagFrom(EditorFlag::kMarginShown, p);
        break;
    case 404:
        if (p != 0) {
            RestoreCameraValues();
            s.Set(EditorFlag::kFreeCamera, false);
        } else {
            SetEditorCameraValues();
            s.Set(EditorFlag::kFreeCamera, true);
        }
        break;
    case 405:
        paletteRow = p;
        paletteColumn = 0;
        paletteItem = -1;
        m_toolState.EraseMarks();
        break;
    case 406:
        paletteColumn = p;
        paletteItem = -1;
        SelectTool(EditorTool::kView);
        break;
    case 407:
        hitPoints = p;
        break;
    case 408:
        StepCurrentNumber(p);
        break;
    case 409:
        OpenPlayerList();
        break;
    case 410:
        if (auto* record = dynamic_cast<CEditorPlayerRecord*>(&message))
            SetPlayerValues(record->block);
        break;
    case 411:
        if (auto* record = dynamic_cast<CEditorPropertiesRecord*>(&message))
            CreateNewLevel(*record);
        break;
    case 413:
        if (auto* record = dynamic_cast<CEditorPropertiesRecord*>(&message))
            ApplyMapSettings(*record);
        break;
    case 412:
        if (auto* record = dynamic_cast<CEditorPropertiesRecord*>(&message))
            LoadLevel(record->fileName.GetText());
        break;
    case 414:
        SetEditorTerrainLight();
        SelectTool(EditorTool::kTerrain);
        if (world != nullptr) {
            // The whole ground's lighting is derived again for the new level.
            if (ITerrainServices* terrain = WorldServices().terrain)
                terrain->InvalidateTerrainCells(*world, world->rect, 0);
            world->levelInfo.waterKind = 1;
            IWorldMapServices& map = *WorldServices().worldMap;
            if (map.ShownWorld() == world)
                map.RedrawAll();
        }
        OnWorldActivated(world);
        InterfaceHost().ShowInterfaceMap(1);
        InterfaceHost().ShowInterfacePanel(1);
        break;
    case 415:
        damaged = p != 0 ? 100 : 0;
        break;
    case 416:
        UndoOrClearWater(0);
        break;
    case 417:
        UndoOrClearWater(1);
        break;
    case 418:
        if (auto* record = dynamic_cast<CEditorPropertiesRecord*>(&message))
            ApplyNoise(p, record->value1, record->value2, record->value3);
        break;
    case 419:
        JitterAltitudes();
        break;
    case 420:
        SnapshotOrRestoreUndo(0, EditorTool::kAltitudes);
        InvertAltitudes();
        break;
    case 421:
        AutoTextureByAltitude();
        break;
    case 422:
        SnapshotOrRestoreUndo(p, EditorTool::kAltitudes);
        break;
    case 423:
        m_toolState.ShowTunnels((p & EditorFlag::kTunnelsShown) != 0);
        m_toolState.SetLineMode((p & EditorFlag::kLineMode) != 0, EditorTool::kTunnels, tunnelSize);
        for (const uint32_t bit : {EditorFlag::kTunnelMarking, EditorFlag::kLineMode, EditorFlag::kTunnelsShown})
            s.Set(bit, (static_cast<uint32_t>(p) & bit) != 0);
        break;
    case 424:
        // The option of the selected item: a corner or edge piece's corner state, or the state
        // of an object the editor holds by click.
        switch (m_objectPalette.GetItemKind(paletteRow, paletteColumn, paletteItem)) {
        case 11:
            cornerState = p & 3;
            break;
        case 14:
            if (p >= 0 && p <= 2)
                objectState = 2 * p;
            break;
        default:
            break;
        }
        break;
    case 425:
        if (CGameObject* held = heldObjectA.Get())
            held->MoveBy(0, 0, p != 0 ? 10 : -10);
        break;
    case 426: {
        // Save as: the name comes in a properties record (a plain message carries none and
        // cancels the waiting commands).
        auto* record = dynamic_cast<CEditorPropertiesRecord*>(&message);
        SaveAs(record != nullptr ? record->fileName.GetText() : nullptr);
        break;
    }
    default:
        break;
    }
}
