// The editor's commands over the whole map: fitting the altitudes into 768..6719, undo and
// clearing the water, turning the landscape upside down, generated noise and the corner
// textures by altitude bands. They work on the edit rectangle of the current world.

#include "editor/level_editor.h"

#include "editor/editor_terrain.h"
#include "editor/terrain_generation.h"
#include "editor/terrain_grid_local.h"
#include "objects/game_object.h"
#include "objects/map_object.h"
#include "objects/system/type_mask.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

#include <algorithm>
#include <bit>

namespace {

using editor_grid::Altitude;
using editor_grid::StoreAltitude;

// Rewrites the altitudes, water levels or corner texture kinds of a whole world in place, then
// brings what rests on them into line. Measuring passes run in full before the writing passes,
// since a changed tile would spoil the measure. The noise command chains the steps: snapshot,
// generator, settled objects, fitted range, limited slopes, new flood. The fit shifts ground,
// water and objects by one common amount, so they must agree before it runs.
constexpr int kAltitudeSpan = kMaxEditorAltitude - kMinEditorAltitude; // 5951

void SetWaterLevel(int x, int y, int level)
{
    uint16_t& w = editor_grid::Water(x, y);
    w = static_cast<uint16_t>((w & ~kWaterLevelMask) | (level & kWaterLevelMask));
    ReportEditorMapChange(editor_grid::kMapAltitude, x, y, 0);
}

// The kind is not masked here, so it must lie within kKindMask or it would overwrite the corner's
// other bits.
void SetKindBits(int x, int y, int kind)
{
    uint8_t& c = editor_grid::Corner(x, y);
    c = static_cast<uint8_t>((c & ~CornerByte::kKindMask) | kind);
    ReportEditorMapChange(editor_grid::kMapTexture, x, y, 0);
}

} // namespace

// Type 2 clips only the altitudes out of range. Type 0 leaves a map alone that already fits; other
// types centre it regardless. For 1000..3000 the slack is 5951 - 2000 = 3951, the shift 1975 -
// 1000 + 768 = 1743, and the land ends at 2743..4743.
int CLevelEditor::FitAltitudeRange(int type)
{
    CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return 0;
    const STileRect& edit = world->rect;
    if (type == 2) {
        for (int y = edit.top; y < edit.bottom; ++y)
            for (int x = edit.left; x < edit.right; ++x) {
                const int a = Altitude(x, y);
                if (a < kMinEditorAltitude || a > kMaxEditorAltitude)
                    StoreAltitude(x, y, std::clamp(a, kMinEditorAltitude, kMaxEditorAltitude));
            }
        return 1;
    }
    int minimum = kMaxEditorAltitude, maximum = kMinEditorAltitude;
    for (int y = edit.top; y < edit.bottom; ++y)
        for (int x = edit.left; x < edit.right; ++x) {
            minimum = std::min(minimum, Altitude(x, y));
            maximum = std::max(maximum, Altitude(x, y));
        }
    if (type == 0 && maximum <= kMaxEditorAltitude && minimum >= kMinEditorAltitude)
        return 0;
    SEditorState& s = EditorState();
    int slack = kAltitudeSpan - (maximum - minimum);
    s.Set(EditorFlag::kWideAltitudeSpan, slack <= 0);
    // With a span too wide to fit, the lowest point goes to 768 and what then exceeds 6719 is cut
    // off: 0..7000 moves up by 768 and its top ends at 6719.
    slack = std::max(slack, 0);
    const int shift = slack / 2 - minimum + kMinEditorAltitude;
    for (int y = edit.top; y < edit.bottom; ++y)
        for (int x = edit.left; x < edit.right; ++x) {
            StoreAltitude(x, y, std::clamp(Altitude(x, y) + shift, kMinEditorAltitude, kMaxEditorAltitude));
            // Level 0 stands for no water and must stay 0, or the shift would flood dry tiles.
            if (const int water = editor_grid::WaterLevel(x, y); water != 0)
                SetWaterLevel(x, y, std::clamp(water + shift, 0, kMaxEditorAltitude));
        }
    ReplaceViewportCameras();
    if (shift == 0)
        return 0;
    world->waterLevel = std::min(minimum + (maximum - minimum) / 2 + shift, kMaxEditorAltitude);
    IWorldMapServices& map = *WorldServices().worldMap;
    if (map.ShownWorld() == world)
        map.RedrawAll();
    ForEachLiveInRect(edit, [&](CGameObject& entry) {
        // An entry that resolves to another object is skipped, so that its host is not shifted
        // through it as well.
        CMapObject* object = HostMapObject(entry);
        if (object == nullptr || object != &entry)
            return;
        SMapPosition position = object->GetPosition();
        if (position.z > 8191)
            return;
        const int movement = object->GetTemplateValue(TemplateValue::MovementKind) & 7;
        int z = 0;
        // These units take the water level of their tile, which the loop above has already
        // shifted. Other objects move by the shift itself, clamped so that a negative height can't
        // wrap in the 16-bit z.
        if (IsKind(object->GetClassId(), ClassId::Unit) && (movement == 1 || movement == 2))
            z = editor_grid::WaterLevel(position.TileX(), position.TileY());
        else
            z = std::clamp(static_cast<int>(position.z) + shift, 0, kMaxEditorAltitude);
        position.z = static_cast<uint16_t>(z);
        object->SetPosition(position, object->GetDirection(), 0);
    });
    return 1;
}

void CLevelEditor::UndoOrClearWater(int what)
{
    if (what == 0) {
        SnapshotOrRestoreUndo(1, 0);
        return;
    }
    CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return;
    const STileRect& edit = world->rect;
    for (int y = edit.top; y < edit.bottom; ++y)
        for (int x = edit.left; x < edit.right; ++x)
            SetWaterLevel(x, y, 0);
    world->OnTerrainChanged(edit, 0, 1);
}

// Each altitude a becomes maximum - a + 768, so 1000..3000 turns into 2768..768 and the highest
// point becomes the lowest allowed one. The water levels are not rewritten here.
void CLevelEditor::InvertAltitudes()
{
    CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return;
    const STileRect edit = world->rect;
    int maximum = 0;
    for (int y = edit.top; y < edit.bottom; ++y)
        for (int x = edit.left; x < edit.right; ++x)
            maximum = std::max(maximum, Altitude(x, y));
    for (int y = edit.top; y < edit.bottom; ++y)
        for (int x = edit.left; x < edit.right; ++x)
            StoreAltitude(x, y, maximum - Altitude(x, y) + kMinEditorAltitude);
    world->OnTerrainChanged(edit, 0, 0);
    ReplaceViewportCameras();
    world->OnTerrainChanged(edit, 0, 1);
    SettleObjects(edit);
    modified = 1;
}

void CLevelEditor::ApplyNoise(int kind, int32_t value1, int32_t value2, int32_t value3)
{
    CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return;
    SnapshotOrRestoreUndo(0, EditorTool::kAltitudes);
    // Both floats travel as the bits of an int32_t: 1065353216 arrives as 1.0. The third value
    // stays an integer.
    const float first = std::bit_cast<float>(value1), second = std::bit_cast<float>(value2);
    if (kind == 0)
        GeneratePerlinTerrain(*world, first, second, 8, value3);
    else if (kind == 1)
        GenerateSpectralTerrain(*world, first, second, value3);
    ReplaceViewportCameras();
    const STileRect edit = world->rect;
    world->OnTerrainChanged(edit, 0, 1);
    SettleObjects(edit);
    // Type 1 centres even a map already in range. The objects must be settled first, because the
    // fit moves them by a shift from where they stand.
    FitAltitudeRange(1);
    LimitSlopes(edit, 0, 512);
    RefloodWater(edit);
    modified = 1;
}

void CLevelEditor::AutoTextureByAltitude()
{
    CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return;
    const STileRect edit = world->rect;
    int minimum = 13056, maximum = -1;
    for (int y = edit.top + 1; y < edit.bottom - 1; ++y)
        for (int x = edit.left + 1; x < edit.right - 1; ++x) {
            minimum = std::min(minimum, Altitude(x, y));
            maximum = std::max(maximum, Altitude(x, y));
        }
    const int step = (maximum - minimum) / 5;
    const int t1 = minimum + step, t2 = minimum + 2 * step, t3 = minimum + 3 * step, t4 = minimum + 4 * step;
    for (int y = edit.top; y < edit.bottom; ++y)
        for (int x = edit.left; x < edit.right; ++x) {
            const int a = Altitude(x, y);
            int kind = 0;
            if (a < t1) {
                kind = 5;
            } else if (a < t2) {
                const int r = EditorRandom();
                // The share of the lower kind falls linearly through the band. With 1000..2000 the
                // step is 200, so t1 is 1200 and t2 1400; at 1300 the limit is 163 * 100 = 16300,
                // about half of 32767. With a step of 0, t1 equals t2 and this division is not
                // reached.
                kind = r < (32767 / (t2 - t1)) * (t2 - a) ? 5 : 4;
            } else if (a < t3) {
                kind = 4;
            } else if (a < t4) {
                const int r = EditorRandom();
                kind = r < (32767 / (t4 - t3)) * (t4 - a) ? 4 : 0;
            }
            SetKindBits(x, y, kind);
        }
    VaryCornerTexturesSpectral(*world, 0.2f);
    for (int y = edit.top + 1; y <= edit.bottom - 2; ++y)
        for (int x = edit.left + 1; x <= edit.right - 2; ++x) {
            const int kind = editor_grid::KindOf(x, y);
            bool lone = true;
            for (int dy = -1; dy <= 1 && lone; ++dy)
                for (int dx = -1; dx <= 1 && lone; ++dx)
                    if ((dx != 0 || dy != 0) && editor_grid::KindOf(x + dx, y + dy) == kind)
                        lone = false;
            // A corner unlike all eight neighbours takes the north-west one's kind. The pass
            // writes in place, so later corners see earlier replacements.
            if (lone)
                SetKindBits(x, y, editor_grid::KindOf(x - 1, y - 1));
        }
    SEditorState& s = EditorState();
    const bool autoRock = s.Has(EditorFlag::kAutoRock);
    // Switched off for the length of the terrain notice, then put back to whichever value it had.
    s.Set(EditorFlag::kAutoRock, false);
    world->OnTerrainChanged(edit, 0, 1);
    s.Set(EditorFlag::kAutoRock, autoRock);
    modified = 1;
}
