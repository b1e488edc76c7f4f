#pragma once
// The mesh cache: the one place where a name becomes a shared mesh. GetMesh finds the mesh of a
// name (and variant) or loads it from "Meshes\<name>.msh" (else its text source ".aod"), falling
// back to the mesh "XXDEFAULT" when the name has no file; every holder gives its reference back with ReleaseMesh. While
// "Graph.Mesh.Cache" is 1 the cache also keeps one reference of every mesh it loads, so that a
// mesh survives the moments when no object uses it, until ReleaseAllMeshes.
//
// Effect meshes share the cache: a binary file that the file system marks as one, or a text file
// whose first line is "Dynamic", becomes a CEffectMesh (scene/mesh/effect_mesh.h).
//
// Keys are compared without regard to case. A variant makes a separate copy of the same file's
// mesh (its own current frames and shadows) under the key "<name>#<variant>"; '#' is refused in
// names so that no name and variant can make another one's key.
//
// Main thread and game thread, never at the same time (the frame semaphore); nothing is locked.

#include <cstdint>

class CConsole;
class CMeshBase;
class CMeshLibrary;
class CStream;
class CTexture;

// The mesh of a name with one reference added for the caller, or null when neither its files
// nor those of "XXDEFAULT" can be read. variant < 0 means none.
CMeshBase* GetMesh(const char* name, int32_t variant);
// Count - 1; at 0 the mesh leaves the cache and is destroyed. The remaining count.
int32_t ReleaseMesh(CMeshBase* mesh);
// The cache as the game objects' mesh library: the program and the level builder install it
// (ProgramContext().Bind<CMeshLibrary>), so that objects made from templates get these meshes.
CMeshLibrary& SceneMeshLibrary();
// Releases the meshes the cache keeps alive.
void ReleaseAllMeshes();
// Reloads the textures of every mesh in the cache (after the mesh texture folders changed).
void ReloadAllMeshTextures();
// Meshes in the cache, and those it keeps alive.
int32_t CachedMeshCount();
int32_t KeptMeshCount();

// The console variables of the meshes, read at every use.
struct SMeshSettings {
    int32_t snow = 1;
    float lightDistance = 0.1f;
    float lightMul = 1.5f;
    float spotMul = 0.5f;
    float omniMul = 1.0f;
    float spotFlareMul = 1.0f;
    int32_t cache = 1;
};
SMeshSettings& MeshSettings();
// "Graph.Mesh.*"; 1 when all were registered.
int32_t RegisterMeshConsoleVariables(CConsole& console);

// The light and snow textures of the mesh drawer: true when all five were obtained. Also sets the
// "MainMeshTextures" folder to "Textures".
bool LoadMeshLightTextures();
void ReleaseMeshLightTextures();
enum EMeshLightTexture { kHeadLightTexture, kHeadLightAlphaTexture, kLightTexture, kLight2Texture, kSnowTexture };
CTexture* GetMeshLightTexture(EMeshLightTexture which);
