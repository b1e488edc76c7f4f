#pragma once
// The scene-drawing switches and tuning values that the console, the autoexec files and the
// options change at run time ("Graph.*" and "Stats*"), and the day cycle's keys as console
// settings ("Graph.Diffuse0" .. "Graph.Fog.C7"). The values live here, in the day cycle
// (day_cycle.h) and in the statistics overlay (statistics_overlay.h); the passes that draw read
// them at every use.

#include "core/text/ref_string.h"

#include <cstdint>

class CConsole;

struct SSceneGraphics {
    int32_t logoCounter = 0; // "Graph.Logo" starts the logo fade at 255
    int32_t objectShadows = 1;
    int32_t selectionShowHP = 1;
    int32_t selectionShowShield = 1;
    int32_t selectionShowElectronics = 0;
    int32_t selectionShowAmmo = 1;
    int32_t selectionShowExperience = 1;
    int32_t selectionShowDamaged = 1;
    int32_t damagedSelectionTicks = 60;
    int32_t selectionShowRepair = 1;
    int32_t repairSelectionTicks = 20;
    int32_t selection = 1;
    int32_t oldMap = 1;
    int32_t extraReload = 0;
    int32_t extraOstrel = 0;
    int32_t statsPage = 0;
    int32_t meshShadow = 1;
    int32_t selectionLeader = 0;
    int32_t mesh = 1;
    int32_t mousePointer = 1;
    float meshPerspective = 4.0f;
    int32_t zoomin = 0;
    float shadowShip = 0.25f;
    int32_t meshSpots = 1;
    int32_t cursorForce = -1;
    int32_t viewCovers = 0;
    int32_t angle = -1;
    int32_t freeze = 0;
    int32_t strangeShadow = 0;
    int32_t banners = 0;
    int32_t placementTest = 0;
    int32_t showSidecolor = 0;
    int32_t drawInterface = 1;
    int32_t cursorSize = 0;
    float lowResDistance = 400.0f;
    // The options' values the passes read: hovered objects are marked like selected ones (the
    // option "DynamicSelection"); the mesh lighting bits 0 and 1 of the details presets; the
    // shine of the side-colour parts (the option "ShinningSideColor").
    int32_t dynamicSelection = 1;
    uint32_t meshLighting = 0;
    int32_t shiningSideColour = 0;
    // Kept for "Graph.Outro"; nothing reads it.
    CRefString outro;
    // "Graph.Texture.Show": the texture drawn in the top-left corner; empty shows none.
    CRefString shownTexture;
    // "Graph.Mesh.Cache.Clear": reloads the marker meshes (set by the renderer start-up).
    void (*reloadMarkerMeshes)() = nullptr;

    // Registers every entry in table order on the console; stops at the first name the console
    // refuses. 1 when all were registered.
    int32_t RegisterGraphicsVariables(CConsole& console);
};

// The program's values.
SSceneGraphics& SceneGraphics();
// Registers them on the program's console.
int32_t RegisterSceneGraphicsVariables();
