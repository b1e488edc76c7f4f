/*
 * Tests set the public fields first, run start-up or shutdown code against the two fakes, then
 * read back the log, the counters and the fields. Both fakes keep a reference to a log the test
 * owns, so handing them the same one interleaves window calls and subsystem calls in the order
 * they happened. Not all calls reach the log: some only raise a counter, and plain queries answer
 * from a field without a trace. The private helper that appends an entry returns true, which lets
 * one expression both record a call and report success.
 */
#pragma once
// Recording fakes of the window system and of the subsystems the program's start-up calls. Every
// call is appended to one log, so a test sees the order of start-up and shutdown as a whole.

#include "core/app/app_services.h"
#include "platform/window/main_window.h"

#include <functional>
#include <string>
#include <vector>

namespace apptest {

using CallLog = std::vector<std::string>;

class CFakeWindowSystem final : public IWindowSystem {
public:
    // The log is held by reference, so it has to outlive this object.
    explicit CFakeWindowSystem(CallLog& log) : m_log(log) {}

    // Logging comes first in the condition, so the attempt is recorded even when a reason in
    // noWindows makes registration fail.
    bool RegisterMainWindowClass() override { return Log("RegisterMainWindowClass") && noWindows.empty(); }
    std::string WhyNoWindows() const override { return noWindows; }
    bool CreateMainWindow(int width, int height, const std::string& title) override
    {
        // Creation does not look at noWindows; only registration does. The flag stays set from
        // here on, as no call in this class clears it.
        m_hasWindow = true;
        return Log("CreateMainWindow " + std::to_string(width) + "x" + std::to_string(height) + " " + title);
    }
    bool HasMainWindow() const override { return m_hasWindow; }
    void ShowMainWindow() override { Log("ShowMainWindow"); }
    bool SetWindowedStyle() override { return Log("SetWindowedStyle"); }
    bool SetFullscreenStyle() override { return Log("SetFullscreenStyle"); }
    // The size is left out of the entry, so a test can check when this was called but not with
    // what values. MoveMainWindow does the same with its position.
    bool SetClientSize(int, int) override { return Log("SetClientSize"); }
    void MoveMainWindow(int, int) override { Log("MoveMainWindow"); }
    void BlockMouseMessages() override { Log("BlockMouseMessages"); }
    void UnblockMouseMessages() override { Log("UnblockMouseMessages"); }
    // The hooks are kept rather than logged, so a test can call them itself through the public
    // field.
    void SetActivationHooks(SWindowActivationHooks hooks) override { activation = std::move(hooks); }
    void DrainMessages() override { ++drained; }
    void ShowCursor(bool show) override { Log(show ? "ShowCursor" : "HideCursor"); }
    bool IsEscapeDown() override
    {
        // Scripted: the answers for the next calls, then "not down".
        if (escapeAnswers.empty())
            return false;
        // Answers are used up from the front: with {false, true} the first call gives false, the
        // second true, and later ones false.
        bool down = escapeAnswers.front();
        escapeAnswers.erase(escapeAnswers.begin());
        return down;
    }
    void ShowMessageBox(const std::string& text, const std::string& caption, EMessageBoxIcon) override
    {
        // The caption comes before the text in the entry, the reverse of the parameter order, and
        // the icon is not recorded.
        Log("MessageBox " + caption + ": " + text);
    }
    void ShowSplash(int width, int height, const uint8_t*) override
    {
        m_splash = true;
        Log("ShowSplash " + std::to_string(width) + "x" + std::to_string(height));
    }
    void HideSplash() override
    {
        m_splash = false;
        Log("HideSplash");
    }
    bool IsSplashShown() const override { return m_splash; }

    std::vector<bool> escapeAnswers;
    // Not empty: no windows can be made, for this reason.
    std::string noWindows;
    SWindowActivationHooks activation;
    int drained = 0;

private:
    // The constant true is what lets the bool methods above return the result of logging directly.
    bool Log(const std::string& entry)
    {
        m_log.push_back(entry);
        return true;
    }

    CallLog& m_log;
    bool m_hasWindow = false;
    bool m_splash = false;
};

// Every subsystem in one object; what the tests script is public.
class CFakeSubsystems final : public IRendererCore,
                              public IScene,
                              public IInterfaceToolkit,
                              public IGameInterfaceService,
                              public ISoundEngine,
                              public INetworkSession,
                              public IPlayerProfiles,
                              public IWorldLayer,
                              public ILobbyService {
public:
    explicit CFakeSubsystems(CallLog& log) : m_log(log) {}

    // Each pointer is this same object seen through a different interface, so the fake must live
    // as long as the returned services are in use.
    SAppServices Services()
    {
        SAppServices s;
        s.renderer = this;
        s.scene = this;
        s.toolkit = this;
        s.gameInterface = this;
        s.sound = this;
        s.network = this;
        s.profiles = this;
        s.world = this;
        s.lobby = this;
        return s;
    }

    // Renderer core.
    void EnumerateMonitors() override { Log("EnumerateMonitors"); }
    bool IsPrimaryMonitor(intptr_t monitor) override { return monitor == primaryMonitor; }
    void CreateScreenFont() override { Log("CreateScreenFont"); }
    void ReleaseScreenFont() override { Log("ReleaseScreenFont"); }
    ERendererType GetDefaultRendererType() override { return rendererType; }
    void EnumerateOpenGL(IWindowSystem&) override { Log("EnumerateOpenGL"); }
    void EnumerateGlide() override { Log("EnumerateGlide"); }
    bool CreateDirect3D() override { return Log("CreateDirect3D"); }
    void EnumerateDirect3D() override { Log("EnumerateDirect3D"); }
    void ReleaseDirect3D() override { Log("ReleaseDirect3D"); }
    // The index returned here and the summary from GetDevice are scripted separately: GetDevice
    // ignores its argument, so changing deviceIndex alone does not change the device described.
    int ChooseDevice() override
    {
        Log("ChooseDevice");
        return deviceIndex;
    }
    SDeviceSummary GetDevice(int) override { return device; }
    void ReleasePickedObject() override { Log("ReleasePickedObject"); }
    void ResetCamera() override { Log("ResetCamera"); }
    void PurgeUnusedTextures() override { Log("PurgeUnusedTextures"); }

    // Scene.
    void LoadSharedLightTextures() override { Log("LoadSharedLightTextures"); }
    void ReleaseSharedLightTextures() override { Log("ReleaseSharedLightTextures"); }
    void ReleaseAllMeshes() override { Log("ReleaseAllMeshes"); }
    bool OpenScene(int index, IWindowSystem&) override
    {
        // Written before the result is known, so a scene scripted to fail still appears in the
        // log.
        Log("OpenScene " + std::to_string(index));
        return sceneOpens;
    }
    // The flag is turned into a number, giving "CloseScene 1" or "CloseScene 0".
    void CloseScene(bool releaseDisplayMode) override { Log("CloseScene " + std::to_string(releaseDisplayMode)); }
    void ResetVisibleArea() override { Log("ResetVisibleArea"); }
    bool OpenVideo(const char* video, const char* sound) override
    {
        bool exists = false;
        for (const std::string& name : videos)
            exists = exists || name == video;
        // A video that is not listed leaves no log entry and does not touch the frame countdown.
        if (!exists)
            return false;
        // Opening restarts the countdown: with videoFrames at 2, PlayVideoFrame returns true twice
        // and then false.
        m_framesLeft = videoFrames;
        return Log(std::string("OpenVideo ") + video + " " + sound);
    }
    bool PlayVideoFrame() override
    {
        if (m_framesLeft == 0)
            return false;
        --m_framesLeft;
        // Unlike the countdown, this total is not reset by opening another video, so it adds up
        // over all of them.
        ++framesPlayed;
        return true;
    }
    void CloseVideo() override { Log("CloseVideo"); }

    // Interface toolkit.
    void SubclassMainWindow(IWindowSystem&) override { Log("SubclassMainWindow"); }
    void StartInput() override { Log("StartInput"); }
    void StopInput() override { Log("StopInput"); }
    void EnsureInterfaceKey() override { Log("EnsureInterfaceKey"); }
    void FreeFontTables() override { Log("FreeFontTables"); }

    // Game interface.
    void ShowConsoleLine(const char16_t* text) override
    {
        // Each UTF-16 unit is narrowed to a char, so only ASCII text is kept intact. Successive
        // lines are joined without a separator.
        for (const char16_t* p = text; *p != 0; ++p)
            console += char(*p);
    }
    void SetInterfaceScreenSize(int w, int h) override
    {
        Log("SetInterfaceScreenSize " + std::to_string(w) + "x" + std::to_string(h));
    }
    void CreateInterface() override;
    void LayoutInterface(int w, int h) override
    {
        Log("LayoutInterface " + std::to_string(w) + "x" + std::to_string(h));
    }
    std::string FirstScreenFailure() const override { return firstScreenFailure; }
    void DestroyInterface() override { Log("DestroyInterface"); }
    void SkipProfileScreen() override { Log("SkipProfileScreen"); }

    // Sound.
    void StartSoundEngine(uint32_t frequency, uint32_t device, uint32_t hardware, uint32_t software) override
    {
        // The four numbers follow the parameter order: frequency, device, hardware, software.
        Log("StartSoundEngine " + std::to_string(frequency) + " " + std::to_string(device) + " " +
            std::to_string(hardware) + " " + std::to_string(software));
    }
    void StopSoundEngine() override { Log("StopSoundEngine"); }

    // Network.
    void DeriveDataCompatibility(const char* file) override { Log(std::string("DeriveDataCompatibility ") + file); }

    // Player profiles: the names that exist, and whether new ones can be made.
    int LoadPlayerProfile(const char* name) override
    {
        // Logged before the search, so a lookup that finds nothing is visible too.
        Log(std::string("LoadPlayerProfile ") + name);
        for (const std::string& p : profiles)
            if (p == name)
                return 1;
        return 0;
    }
    int CreatePlayerProfile(const char* name) override
    {
        Log(std::string("CreatePlayerProfile ") + name);
        // A refused creation is still in the log, but the list of profiles stays as it was.
        if (!canCreateProfiles)
            return 0;
        // The new name joins the list LoadPlayerProfile searches, so loading it afterwards
        // succeeds.
        profiles.push_back(name);
        return 1;
    }

    // World layer.
    void InitHashTables() override { Log("InitHashTables"); }
    void InitWorld() override { Log("InitWorld"); }
    std::string MissingGameData() const override { return missingGameData; }
    void ShutdownWorld() override { Log("ShutdownWorld"); }
    void ResetGameRecord() override { Log("ResetGameRecord"); }

    // Lobby.
    void PumpSockets() override { ++socketPumps; }

    ERendererType rendererType = ERendererType::OpenGL;
    int deviceIndex = 0;
    SDeviceSummary device{ERendererType::OpenGL, false, 0, 800, 600};
    intptr_t primaryMonitor = 1;
    bool sceneOpens = true;
    std::vector<std::string> videos; // the videos that open; each plays videoFrames frames
    int videoFrames = 0;
    int framesPlayed = 0;
    std::vector<std::string> profiles;
    bool canCreateProfiles = true;
    int socketPumps = 0;
    std::string console;
    // What the world layer finds missing, and why the first screen cannot be shown (empty: nothing).
    std::string missingGameData;
    std::string firstScreenFailure;
    // Run when the interface is created (the frame loop starts right after).
    std::function<void()> onCreateInterface;

private:
    bool Log(const std::string& entry)
    {
        m_log.push_back(entry);
        return true;
    }

    CallLog& m_log;
    // Starts at zero, so no frame plays until a listed video has been opened.
    int m_framesLeft = 0;
};

// Defined outside the class in a header, it needs inline so that several test sources can include
// it without duplicate definitions.
inline void CFakeSubsystems::CreateInterface()
{
    // Logged before the callback runs, so whatever the callback causes to be logged comes after
    // this entry.
    Log("CreateInterface");
    // Calling an empty std::function throws, so a test that sets no callback depends on this
    // check.
    if (onCreateInterface)
        onCreateInterface();
}

} // namespace apptest
