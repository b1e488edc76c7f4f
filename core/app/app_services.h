#pragma once
// What the program's start-up, frame loop and shutdown need of the subsystems they bring up:
// one small interface per subsystem, holding only the calls the shell makes. Each default body
// is what the program does while that subsystem is missing (nothing, or "no such thing"), so a
// program can be put together from what exists; tests replace them with recording fakes.

#include <cstdint>
#include <string>

#include "core/app/renderer_type.h"
#include "core/app/service_seam.h"

class IWindowSystem;

// What start-up needs to know of a device of the renderer core's device list.
struct SDeviceSummary {
    ERendererType type = ERendererType::None;
    bool fullScreen = false;
    intptr_t monitor = 0; // 0: no particular monitor
    int width = 0;        // the current mode
    int height = 0;
};

// Renderer core and the renderers' device enumeration.
class IRendererCore {
public:
    virtual ~IRendererCore() = default;
    virtual void EnumerateMonitors() {}
    // Whether the monitor is the primary one (false for a monitor not in the list).
    virtual bool IsPrimaryMonitor(intptr_t) { return false; }
    virtual void CreateScreenFont() {}
    virtual void ReleaseScreenFont() {}
    // The "RendererType" of "Graphics\Default"; None without one.
    virtual ERendererType GetDefaultRendererType() { return ERendererType::None; }
    virtual void EnumerateOpenGL(IWindowSystem&) {}
    virtual void EnumerateGlide() {}
    virtual bool CreateDirect3D() { return false; }
    virtual void EnumerateDirect3D() {}
    virtual void ReleaseDirect3D() {}
    // The index of the device "Graphics\Default" names, -1 when there is no usable one.
    virtual int ChooseDevice() { return -1; }
    virtual SDeviceSummary GetDevice(int) { return {}; }
    // The picked object and the game object under the mouse cursor.
    virtual void ReleasePickedObject() {}
    virtual void ResetCamera() {}
    virtual void StepCamera() {}
    virtual void SmoothCamera() {}
    virtual void PurgeUnusedTextures() {}
    // Called by the window when it gains or loses the focus; only some renderers care.
    virtual void OnWindowActivate() {}
    virtual void OnWindowDeactivate() {}
};

// Scene drawing (the view, meshes, videos).
class IScene {
public:
    virtual ~IScene() = default;
    virtual void LoadSharedLightTextures() {}
    virtual void ReleaseSharedLightTextures() {}
    virtual void ReleaseAllMeshes() {}
    // False when the renderer cannot be opened.
    virtual bool OpenScene(int /*deviceIndex*/, IWindowSystem&) { return false; }
    // releaseDisplayMode: true unless start-up kept the full-screen mode.
    virtual void CloseScene(bool /*releaseDisplayMode*/) {}
    virtual void DrawFrame() {}
    virtual void ResetVisibleArea() {}
    virtual bool OpenVideo(const char* /*video*/, const char* /*sound*/) { return false; }
    // False once the video has ended.
    virtual bool PlayVideoFrame() { return false; }
    virtual void CloseVideo() {}
};

// Interface toolkit: input devices and the toolkit's own state.
class IInterfaceToolkit {
public:
    virtual ~IInterfaceToolkit() = default;
    virtual void SubclassMainWindow(IWindowSystem&) {}
    virtual void StartInput() {}
    virtual void StopInput() {}
    virtual void SetInputActive(bool) {}
    virtual void EnsureInterfaceKey() {}
    virtual void FreeFontTables() {}
};

// Game interface: the console window, the interface controller and its screens.
class IGameInterfaceService {
public:
    virtual ~IGameInterfaceService() = default;
    // The console's output.
    virtual void ShowConsoleLine(const char16_t*) {}
    virtual void SetInterfaceScreenSize(int, int) {}
    virtual void CreateInterface() {}
    virtual void LayoutInterface(int, int) {}
    // Why the first screen that LayoutInterface shows could not be shown (one line for the
    // terminal); empty when it was. A start that cannot show it ends.
    virtual std::string FirstScreenFailure() const { return {}; }
    virtual void DestroyInterface() {}
    // After a player profile was chosen on the command line: start past the profile screen.
    virtual void SkipProfileScreen() {}
    virtual void RunInterfaceFrame() {}
};

// Sound engine.
class ISoundEngine {
public:
    virtual ~ISoundEngine() = default;
    virtual void StartSoundEngine(uint32_t /*frequency*/, uint32_t /*device*/, uint32_t /*hardwareChannels*/,
                                  uint32_t /*softwareChannels*/)
    {
    }
    virtual void StopSoundEngine() {}
    virtual void UpdateAmbientSounds() {}
};

// Multiplayer session.
class INetworkSession {
public:
    virtual ~INetworkSession() = default;
    // Once per run: the value that tells peers with other game data apart, from the key of the
    // named parameter file.
    virtual void DeriveDataCompatibility(const char* /*parameterFile*/) {}
    // A network game runs: the game thread runs the network tick and steps only as far as the
    // session allows.
    virtual bool IsNetworkGame() { return false; }
    virtual void NetworkTick() {}
    // The game thread steps while its tick counter is below this and the session is not paused.
    virtual uint32_t SessionAllowedTick() { return 0; }
    virtual bool IsSessionPaused() { return false; }
};

// Online lobby: the sockets of its connections, pumped by the main thread's message dispatch once
// a frame, so that their notifications arrive on the main thread.
class ILobbyService {
public:
    virtual ~ILobbyService() = default;
    virtual void PumpSockets() {}
};

// Players: the profiles that "-player" chooses.
class IPlayerProfiles {
public:
    virtual ~IPlayerProfiles() = default;
    // 1 when the profile was read and is now the current one, 0 otherwise.
    virtual int LoadPlayerProfile(const char*) { return 0; }
    // 1 when a new profile of that name was made and stored, 0 otherwise.
    virtual int CreatePlayerProfile(const char*) { return 0; }
};

// The world layer and the game flow.
class IWorldLayer {
public:
    virtual ~IWorldLayer() = default;
    // Sizes the lookup tables and registers the game flow's console commands.
    virtual void InitHashTables() {}
    // Starts the world layer (parameter files, script types and built-ins).
    virtual void InitWorld() {}
    // After InitWorld: what of the game data it found missing or damaged, so that no game can
    // be played (one line for the terminal); empty when nothing is.
    virtual std::string MissingGameData() const { return {}; }
    // Stops it and frees what it holds (worlds, cell lists, parameter files).
    virtual void ShutdownWorld() {}
    // The game record as it is before any interface exists (game state "start-up").
    virtual void ResetGameRecord() {}
    // One game tick, on the game thread.
    virtual void GameStep() {}
    // "AI.local": the local interface controls the player of that index; 1 when done.
    virtual int TakeControl(int /*playerIndex*/) { return 0; }
};

// The program's services; every pointer must be set (the defaults above stand for a missing
// subsystem).
struct SAppServices {
    IRendererCore* renderer = nullptr;
    IScene* scene = nullptr;
    IInterfaceToolkit* toolkit = nullptr;
    IGameInterfaceService* gameInterface = nullptr;
    ISoundEngine* sound = nullptr;
    INetworkSession* network = nullptr;
    IPlayerProfiles* profiles = nullptr;
    IWorldLayer* world = nullptr;
    ILobbyService* lobby = nullptr;

    // Calls visit(name, bound) for each service above: its interface's name and whether a real
    // service is bound (not null, not the interface's own do-nothing class).
    template <class Visit>
    void ForEach(Visit visit) const
    {
        visit("IRendererCore", IsRealService(renderer));
        visit("IScene", IsRealService(scene));
        visit("IInterfaceToolkit", IsRealService(toolkit));
        visit("IGameInterfaceService", IsRealService(gameInterface));
        visit("ISoundEngine", IsRealService(sound));
        visit("INetworkSession", IsRealService(network));
        visit("IPlayerProfiles", IsRealService(profiles));
        visit("IWorldLayer", IsRealService(world));
        visit("ILobbyService", IsRealService(lobby));
    }
};
