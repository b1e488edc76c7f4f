#pragma once
// The day cycle: every world has a day of 512 phases, and its light colours, fog, rain and snow
// colours, interface panel lights and sun direction run through eight key values a day (key k
// covers the phases 64k .. 64k + 63). UpdateDayCycle interpolates linearly between the two keys
// around the current phase for every view drawn, and hands the result to the renderer's scene
// light, underwater colours and panel lights.
//
// The keys come from two text files:
//   the terrain's lighting file "Terrains\<terrain>.lgh":
//       terrain
//       {
//       FogType black|any
//       MeshTextures <folder>      (also BumpMeshTextures, MainMeshTextures, BumpMainMeshTextures)
//       SunLightAngle <0..64>
//       diffuses 8                 (also ambients, FogColors: "<item> r,g,b" lines)
//       {
//       diffuse 0.1,0.1,0.1        eight item lines, one per key
//       ...
//       }
//       RainDropColors 8           (also RainDropEndColors, SnowflakeColors, SnowflakeEndColors:
//                                   "<item> r,g,b,a", alpha 0..1 stored as 0..255)
//       FogParameters 8            ("FogParameter a,b,c": the fog curve a * d^b + c)
//       }
//   the interface scheme's panel-light file "Interface\<scheme>.ild":
//       Lights { Light 0 { ColorAndPos r,g,b,x,y,radius x 8 } Light 1 {...} Light 2 { Color r,g,b x 8 } }
// one statement a line; "//" lines and empty lines are skipped, keys match without regard to
// case. Missing files and malformed lines leave the defaults; loading always reports success.
//
// The state is one object (CDayCycle); the program's is DayCycle(). What the day cycle needs of
// the terrain drawing goes through IDayCycleHost; the scene binds the program's day cycle to the
// program's terrain scene when the program starts (BindSceneServices). Main thread, under the
// frame semaphore.

#include "render/render_state.h"
#include "render/renderer_table.h"

#include <cstdint>

class CStream;

constexpr int kDayKeys = 8;
constexpr int kDayPhases = 512;

struct SDayKeys {
    SColor3 diffuse[kDayKeys];
    SColor3 ambient[kDayKeys];
    SColor3 fogColor[kDayKeys];
    float fogA[kDayKeys];
    float fogB[kDayKeys];
    float fogC[kDayKeys];
    SColor4 rainDrop[kDayKeys]; // alpha 0..255
    SColor4 rainDropEnd[kDayKeys];
    SColor4 snowflake[kDayKeys];
    SColor4 snowflakeEnd[kDayKeys];
    // Panel lights 0 and 1: colour and position (x, y as screen fractions, radius); light 2: colour.
    SColor3 panelColor[3][kDayKeys];
    SColor3 panelPosition[2][kDayKeys];
};

// The values of the current view, rewritten by every update.
struct SDayLight {
    SColor3 diffuse{};     // the day's value
    SColor3 diffuseWork{}; // the copy mesh drawing may change per object
    SColor3 ambient{};
    SColor3 water{};
    SColor3 underwater{};
    SColor4 rainDrop{}, rainDropEnd{}, snowflake{}, snowflakeEnd{};
    SColor3 fogColor{};
    float fogA = 0, fogB = 0, fogC = 0;
    SColor3 panelColor[3]{};
    SColor3 panelPosition[2]{};
    float sun[3] = {0.707f, 0.707f, 1.7f};
    float shadowStretch = 0;
    int32_t sunDirection = 0; // byte 0..255
    int32_t dayPhase = 0;     // 0..511
};

// What one update reads of the frame it is run in.
struct SDayCycleInput {
    uint32_t gameTick = 0;
    uint32_t frameCounter = 0;
    bool tunnelView = false;
    SColor3 tunnelAmbient{0.3f, 0.3f, 0.3f};
};

// The terrain drawing's side of the day cycle; defaults do nothing.
class IDayCycleHost {
public:
    virtual ~IDayCycleHost() = default;
    // Loads the terrain set texture (and the water, lava and tunnel textures) of a terrain.
    virtual void LoadTerrainTextures(const char* /*texturePath*/) {}
    // The black-fog flag of the terrain's lighting file.
    virtual void SetTerrainFogBlack(bool /*black*/) {}
    // The ambient light of the tunnel level ("Graph.Tunnels.Ambient").
    virtual SColor3 TunnelAmbient() { return {0.3f, 0.3f, 0.3f}; }
    // The fog curve of the view, "Graph.Fog.a", "Graph.Fog.b", "Graph.Fog.c".
    virtual void SetFogCurve(float /*a*/, float /*b*/, float /*c*/) {}
};

class CDayCycle {
public:
    CDayCycle();

    // Console variables read by the update ("Graph.SpeedyClock", "Graph.SunLightAngle",
    // "Graph.Bed.Bright").
    int32_t speedyClock = 0;
    int32_t sunLightAngle = 43; // 1/256 turn, 0..64; 35 once the renderer starts
    int32_t bedBright = 0;
    bool terrainFogBlack = false;

    SDayKeys keys{};
    SDayLight current;

    void SetHost(IDayCycleHost* host);
    IDayCycleHost& Host() { return *m_host; }

    // The key tables of a terrain without a lighting file.
    void SetTerrainDefaults();
    // The earlier six-key tables that hold from renderer start until the first terrain loads.
    void SetRendererStartDefaults();
    void SetPanelLightDefaults();

    // Loads the terrain textures of the path ("Terrains\<name>.tex"), resets the keys and reads
    // "Terrains\<name>.lgh"; 1.
    int LoadEnvironmentLighting(const char* texturePath);
    // Resets the panel lights, reads the file when a path is given and makes key 0 current; 1.
    int LoadPanelLights(const char* path);
    // The files' bodies from a stream (the loaders open them); 1 when the file's block was read.
    int ReadLightingFile(CStream& stream);
    int ReadPanelLightFile(CStream& stream);

    // All current values for one view.
    void Update(const SDayCycleInput& input);
    // Hands the current values to the renderer state: scene light, underwater colours, panel
    // lights.
    void ApplyTo(SRenderState& state) const;
    // Only the panel lights (the lit screen rectangles' lights).
    void ApplyPanelLightsTo(SRenderState& state) const;

private:
    IDayCycleHost* m_host;
};

// The program's day cycle.
CDayCycle& DayCycle();
int LoadEnvironmentLighting(const char* texturePath);
// The program's panel lights, read and handed to the renderer state.
int LoadPanelLights(const char* path);
// The update for the current view of the program: the game tick, the renderer's frame counter
// and the current camera's tunnel view; the result goes to the renderer state.
void UpdateDayCycle();
