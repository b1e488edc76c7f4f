#pragma once
// The renderer test of the setup program: the chosen device opened in its selected mode on the
// setup program's main window, and a fixed scene (the mesh "SETUP" seen by a fixed camera) drawn
// for a number of frames through the game's own renderer table and mesh code. A test passes when
// every frame could be begun and ended, Escape was not pressed and the frames did not become
// slower than one second each on average; its duration in ticks of the monotonic clock is the
// mode's performance figure.
//
// Depends on the renderer core (render), the meshes (scene) and the window system.

#include <cstdint>
#include <functional>

class IWindowSystem;
class CMeshBase;

class CRendererTest {
public:
    // Ticks of the clock per millisecond (the clock counts nanoseconds).
    static constexpr uint64_t kTicksPerMillisecond = 1000000;

    explicit CRendererTest(IWindowSystem& window);
    ~CRendererTest();
    CRendererTest(const CRendererTest&) = delete;
    CRendererTest& operator=(const CRendererTest&) = delete;

    IWindowSystem& Window() { return m_window; }
    // Frames drawn by one test ("Graphics\Setup" "TestLength").
    void SetFrames(int frames) { m_frames = frames < 0 ? 0 : frames; }
    int Frames() const { return m_frames; }
    // The clock the test measures with (the monotonic clock by default; tests give their own).
    void SetClock(std::function<uint64_t()> clock);

    // Opens the device of the device list on the window and takes the test mesh; false when the
    // renderer does not open.
    bool Open(int deviceIndex);
    // Draws the frames: the elapsed ticks, or 0 when the test failed.
    uint64_t Run();
    // Gives the test mesh back and closes the renderer.
    void Close();

private:
    void DrawFrame();
    void ReleaseMesh();

    IWindowSystem& m_window;
    std::function<uint64_t()> m_clock;
    CMeshBase* m_mesh = nullptr;
    int m_frames = 400;
};
