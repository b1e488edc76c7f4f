/*
 * Ties console names to the scene's live values. RegisterGraphicsVariables builds a local list of
 * entries, which hold either the address of a value (in SSceneGraphics, the day cycle or the
 * statistics overlay) or one of the small handler functions above it, and only then passes the
 * finished list to the console. The entries point at the values themselves, so the objects behind
 * them have to stay in place while the console can use those entries. The handlers work on the
 * program's one SSceneGraphics, reached through SceneGraphics().
 */
#include "scene/scene_graphics.h"

#include "core/console/console.h"
#include "render/graphics_settings.h"
#include "scene/day_cycle.h"
#include "scene/statistics_overlay.h"

#include <cstdio>
#include <vector>

namespace {

// Starts the fade by setting its counter to the top value; the fade draws nothing once the counter
// is below 1, so giving the command again during a fade starts it over.
int32_t LogoCommand()
{
    SceneGraphics().logoCounter = 255;
    return 1;
}

int32_t StatsCommand(int32_t page)
{
    SceneGraphics().statsPage = page;
    return 1;
}

int32_t StatsRegisterCommand(const char*) { return 0; }
int32_t StatsUnregisterCommand(const char* name) { return StatisticsOverlay().UnregisterStatistic(name); }
int32_t StatsClearCommand() { return 1; }
// A null text becomes an empty string, so the stored setting can be read without a null check.
void OutroCommand(const char* text) { SceneGraphics().outro = text != nullptr ? text : ""; }
void TextureShowCommand(const char* text) { SceneGraphics().shownTexture = text != nullptr ? text : ""; }
int32_t PanelLightsCommand(const char* path) { return LoadPanelLights(path); }

// The function pointer is null until BindSceneServices sets it to ReloadMarkerMeshes; before that
// the command does nothing.
void MeshCacheClearCommand()
{
    if (SceneGraphics().reloadMarkerMeshes != nullptr)
        SceneGraphics().reloadMarkerMeshes();
}

// The console's settings of the day-cycle keys write the key directly; unlike the lighting file
// they take a given alpha as it is.
int32_t SetColor3(void* key, const char* text)
{
    // Parsing goes into a local array first, so a text that does not parse returns 0 and leaves
    // the key's old colour whole instead of half overwritten.
    float v[3];
    if (!ParseVector3(v, text))
        return 0;
    *static_cast<SColor3*>(key) = {v[0], v[1], v[2]};
    return 1;
}

// The key arrives as void*, so the compiler cannot check its type: this handler may only be paired
// with SColor4 keys and SetColor3 only with SColor3 keys.
int32_t SetColor4(void* key, const char* text) { return ParseColor(static_cast<SColor4*>(key), text) ? 1 : 0; }

// Collects entries in the order they are added, which is also the order in which they are
// registered.
class CEntryList {
public:
    // The returned reference lasts only until the next Add, because the vector may move its
    // entries when it grows. The callers therefore finish each entry in the same statement and
    // keep no reference.
    CConsoleEntry& Add() { return m_entries.emplace_back(); }
    void Int(int32_t* target, const char* name, int32_t lower, int32_t upper)
    {
        // The name is passed as an argument to "%s" and not as the format itself, so a percent
        // sign in it would do no harm.
        Add().MakeIntVariable(target, "%s", name).SetRange(lower, upper);
    }
    void Float(float* target, const char* name) { Add().MakeFloatVariable(target, "%s", name); }
    // Eight settings "<prefix>0" .. "<prefix>7" over the keys.
    template <class T>
    void Keys(const char* prefix, T* keys, int32_t (*handler)(void*, const char*))
    {
        // Key k gets the prefix with its number appended: with "Graph.Fog.Color" and k = 3 the
        // entry is "Graph.Fog.Color3" and its handler receives &keys[3]. The longest prefix in use
        // has 24 characters, well inside the 64 of the buffer.
        for (int k = 0; k < kDayKeys; ++k) {
            char name[64];
            std::snprintf(name, sizeof name, "%s%d", prefix, k);
            // The name holds no format directive, so the context does not take part in it.
            Add().MakeIntCommandStringCtx(handler, &keys[k], name);
        }
    }
    // Unlike Keys, the prefix and number are formatted by the entry itself, and the values get no
    // range.
    void FloatKeys(const char* prefix, float* keys)
    {
        for (int k = 0; k < kDayKeys; ++k)
            Add().MakeFloatVariable(&keys[k], "%s%d", prefix, k);
    }
    // Entries accepted before a refusal are not taken back here, so a result of 0 can leave the
    // console with the first part of the table.
    int32_t Register(CConsole& console) const
    {
        for (const CConsoleEntry& entry : m_entries)
            if (entry.Register(console) == 0)
                return 0;
        return 1;
    }

private:
    std::vector<CConsoleEntry> m_entries;
};

} // namespace

// The variables belong to the object this is called on, but Graph.Logo, Stats, Graph.Outro,
// Graph.Texture.Show and Graph.Mesh.Cache.Clear go through SceneGraphics(). The two agree only
// when this is called on the program's own object, as RegisterSceneGraphicsVariables does.
int32_t SSceneGraphics::RegisterGraphicsVariables(CConsole& console)
{
    CDayCycle& day = DayCycle();
    SDayKeys& k = day.keys;
    CEntryList e;
    e.Add().MakeIntCommand(&LogoCommand, "Graph.Logo");
    e.Int(&day.speedyClock, "Graph.SpeedyClock", 0, 1);
    e.Int(&objectShadows, "Graph.ObjectShadows", 0, 1);
    e.Keys("Graph.Diffuse", k.diffuse, &SetColor3);
    e.Keys("Graph.Ambient", k.ambient, &SetColor3);
    e.Keys("Graph.RainDrop.Color", k.rainDrop, &SetColor4);
    e.Keys("Graph.RainDrop.EndColor", k.rainDropEnd, &SetColor4);
    e.Keys("Graph.Snowflake.Color", k.snowflake, &SetColor4);
    e.Keys("Graph.Snowflake.EndColor", k.snowflakeEnd, &SetColor4);
    e.Int(&day.sunLightAngle, "Graph.SunLightAngle", 0, 64);
    e.Int(&selectionShowHP, "Graph.Selection.Show.HP", 0, 1);
    e.Int(&selectionShowShield, "Graph.Selection.Show.Shield", 0, 1);
    e.Int(&selectionShowElectronics, "Graph.Selection.Show.Electronics", 0, 1);
    e.Int(&selectionShowAmmo, "Graph.Selection.Show.Ammo", 0, 1);
    e.Int(&selectionShowExperience, "Graph.Selection.Show.Experience", 0, 1);
    e.Int(&selectionShowDamaged, "Graph.Selection.Show.DamagedSelection", 0, 1);
    // The lower bound is -1 and not 0 here, as it also is for RepairSelectionTicks, Cursor.Force
    // and Angle; the last two start at -1.
    e.Int(&damagedSelectionTicks, "Graph.Selection.DamagedSelectionTicks", -1, 1000);
    e.Int(&selectionShowRepair, "Graph.Selection.Show.RepairSelection", 0, 1);
    e.Int(&repairSelectionTicks, "Graph.Selection.RepairSelectionTicks", -1, 1000);
    e.Int(&selection, "Graph.Selection", 0, 1);
    e.Int(&oldMap, "Graph.OldMap", 0, 1);
    e.Int(&extraReload, "Graph.Extra.Reload", 0, 100);
    e.Int(&extraOstrel, "Graph.Extra.Ostrel", 0, 1);
    e.Keys("Graph.Fog.Color", k.fogColor, &SetColor3);
    e.FloatKeys("Graph.Fog.A", k.fogA);
    e.FloatKeys("Graph.Fog.B", k.fogB);
    e.FloatKeys("Graph.Fog.C", k.fogC);
    e.Add().MakeIntCommandInt(&StatsCommand, "Stats");
    e.Add().MakeIntCommandString(&StatsRegisterCommand, "Stats.Register");
    e.Add().MakeIntCommandString(&StatsUnregisterCommand, "Stats.Unregister");
    e.Add().MakeIntCommand(&StatsClearCommand, "Stats.Clear");
    e.Add().MakeIntVariable(&StatisticsOverlay().statsMem, "Stats.Mem");
    e.Int(&meshShadow, "Graph.Mesh.Shadow", 0, 1);
    e.Int(&selectionLeader, "Graph.Selection.Leader", 0, 1);
    e.Int(&mesh, "Graph.Mesh", 0, 1);
    e.Int(&day.bedBright, "Graph.Bed.Bright", 0, 1);
    e.Int(&mousePointer, "Graph.Mouse.Pointer", 0, 1);
    // The range starts at 0.01, which keeps zero and negative values out of it.
    e.Add().MakeFloatVariable(&meshPerspective, "Graph.Mesh.Perspective").SetRangeFloat(0.01f, 20.0f);
    e.Int(&zoomin, "Graph.Zoomin", 0, 4);
    e.Add().MakeFloatVariable(&shadowShip, "Graph.Shadow.Ship").SetRangeFloat(0.0f, 1.0f);
    e.Int(&meshSpots, "Graph.Mesh.Spots", 0, 1);
    e.Int(&cursorForce, "Graph.Cursor.Force", -1, 100);
    e.Int(&viewCovers, "Graph.View.Covers", 0, 1);
    e.Add().MakeCommand(&MeshCacheClearCommand, "Graph.Mesh.Cache.Clear");
    e.Int(&angle, "Graph.Angle", -1, 255);
    e.Add().MakeCommandString(&OutroCommand, "Graph.Outro");
    e.Int(&freeze, "Graph.Freeze", 0, 1);
    e.Int(&strangeShadow, "Graph.StrangeShadow", 0, 1);
    e.Int(&banners, "Graph.Banners", 0, 1);
    e.Int(&placementTest, "Graph.PlacementTest", 0, 1);
    e.Int(&showSidecolor, "Graph.ShowSidecolor", 0, 1);
    e.Int(&drawInterface, "Graph.Interface", 0, 1);
    e.Int(&cursorSize, "Graph.Cursor.Size", 0, 256);
    e.Add().MakeCommandString(&TextureShowCommand, "Graph.Texture.Show");
    e.Float(&lowResDistance, "Graph.LowRes.Distance");
    e.Add().MakeIntCommandString(&PanelLightsCommand, "Graph.Interface.lights");
    return e.Register(console);
}

// Built at the first call and the same object from then on, so the member addresses given to the
// console stay valid until the program ends.
SSceneGraphics& SceneGraphics()
{
    static SSceneGraphics graphics;
    return graphics;
}

int32_t RegisterSceneGraphicsVariables() { return SceneGraphics().RegisterGraphicsVariables(Console()); }
