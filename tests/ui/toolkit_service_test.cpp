// The toolkit as the program starts it: the main window's key events reach the toolkit's windows
// through the input devices, and the toolkit draws through the renderer core.

#include "platform/window/main_window.h"
#include "ui/toolkit_service.h"
#include "ui_fakes.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class CKeyWindow : public CUIElement {
public:
    std::vector<uint32_t> keys;
    int OnKeyDown(uint32_t key, uint32_t) override
    {
        keys.push_back(key);
        return 1;
    }
};

TEST(ToolkitService, WindowKeysReachTheToolkitThroughTheInput)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    CToolkit toolkit;
    CToolkitScope scope(toolkit);
    std::unique_ptr<IWindowSystem> window = CreateSdlWindowSystem();
    ASSERT_TRUE(window->RegisterMainWindowClass());
    ASSERT_TRUE(window->CreateMainWindow(640, 480, "Torvane"));
    {
        CInterfaceToolkitService service(false);
        EXPECT_NE(dynamic_cast<CRendererToolkit*>(&toolkit.Renderer()), nullptr);
        service.SubclassMainWindow(*window);
        service.StartInput();
        ASSERT_NE(service.Input(), nullptr);
        window->DrainMessages();
        service.SetInputActive(true);

        TRefPtr<CKeyWindow> top = TRefPtr<CKeyWindow>::Adopt(new CKeyWindow);
        toolkit.AppendWindow(top.Get());
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.scancode = SDL_SCANCODE_G;
        ASSERT_EQ(SDL_PushEvent(&key), 1);
        window->DrainMessages();
        EXPECT_EQ(service.Input()->PollInput(), 0);
        EXPECT_EQ(top->keys, (std::vector<uint32_t>{'G' | ('g' << 8)}));
        service.StopInput();
    }
    EXPECT_EQ(dynamic_cast<CRendererToolkit*>(&toolkit.Renderer()), nullptr);
}

} // namespace
