#pragma once
// A clean renderer core for each test: settings in memory, the table and state reset, the device
// list, texture table and triangle queue emptied afterwards.

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>

#include "platform/settings/settings.h"
#include "platform/window/main_window.h"
#include "render/graphics_device.h"
#include "render/graphics_settings.h"
#include "render/render_state.h"
#include "render/renderer_table.h"
#include "render/textures/texture.h"
#include "render/triangle_queue.h"

namespace rendertest {

// A window system with no window: for renderers that do not draw on one.
class NullWindow : public IWindowSystem {
public:
    bool RegisterMainWindowClass() override { return true; }
    bool CreateMainWindow(int, int, const std::string&) override { return true; }
    bool HasMainWindow() const override { return true; }
    void ShowMainWindow() override {}
    bool SetWindowedStyle() override { return true; }
    bool SetFullscreenStyle() override { return true; }
    bool SetClientSize(int, int) override { return true; }
    void MoveMainWindow(int, int) override {}
    void BlockMouseMessages() override {}
    void UnblockMouseMessages() override {}
    void SetActivationHooks(SWindowActivationHooks) override {}
    void DrainMessages() override {}
    void ShowCursor(bool) override {}
    bool IsEscapeDown() override { return false; }
    void ShowMessageBox(const std::string&, const std::string&, EMessageBoxIcon) override {}
    void ShowSplash(int, int, const uint8_t*) override {}
    void HideSplash() override {}
    bool IsSplashShown() const override { return false; }
};

class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings().UseMemory();
        ClearRendererTable(RendererTable());
        RenderState() = SRenderState{};
        TexelOffsets() = STexelOffsets{};
        TexelCalibrationPending() = 1;
        ReleaseDeviceList();
    }
    void TearDown() override
    {
        TriangleQueueKeys().RemoveAll();
        VertexClips().RemoveAll();
        PurgeUnusedTextures();
        ReleaseDeviceList();
        ClearRendererTable(RendererTable());
        RenderState() = SRenderState{};
        Settings().UseMemory();
    }

    // Appends a Direct3D-type device with the given modes (width, height, depth, refresh).
    SGraphicsDevice* AddDevice(const char* name, std::initializer_list<std::array<int, 4>> modes,
                               ERendererType type = ERendererType::Direct3D)
    {
        SGraphicsDevice* device = new SD3DDevice;
        device->name = name;
        device->type = type;
        for (const auto& m : modes)
            device->AddMode(m[0], m[1], m[2], m[3]);
        DeviceList().Add(device);
        device->Release();
        return device;
    }

    // Loads the machine store from REGEDIT4 lines; "[Key]" stands for the key below the
    // program's root.
    static void LoadMachine(const std::string& lines)
    {
        std::string text = "REGEDIT4\n\n";
        size_t at = 0;
        while (at < lines.size()) {
            size_t end = lines.find('\n', at);
            if (end == std::string::npos)
                end = lines.size();
            std::string line = lines.substr(at, end - at);
            if (!line.empty() && line[0] == '[')
                line = std::string("[HKEY_LOCAL_MACHINE\\") + kSettingsRootPath + "\\" + line.substr(1);
            text += line + "\n";
            at = end + 1;
        }
        ASSERT_TRUE(Settings().MachineStore().LoadText(text)) << text;
    }
    static CSettingsSection Section(const char* key) { return Settings().Section(key); }
};

} // namespace rendertest
