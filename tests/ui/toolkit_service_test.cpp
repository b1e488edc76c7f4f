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

// In the program's order: the window becomes active when it is shown, long before the input
// starts; the input starts active all the same, and the first key reaches the toolkit (it once
// waited for the window to lose the focus and get it back). The pointer stands where the
// window's pointer does.
TEST(ToolkitService, WindowKeysReachTheToolkitThroughTheInputFromTheStart)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    CToolkit toolkit;
    CToolkitScope scope(toolkit);
    std::unique_ptr<IWindowSystem> window = CreateSdlWindowSystem();
    ASSERT_TRUE(window->RegisterMainWindowClass());
    ASSERT_TRUE(window->CreateMainWindow(640, 480, "Torvane"));
    {
        CInterfaceToolkitService service(toolkit, false);
        EXPECT_NE(dynamic_cast<CRendererToolkit*>(&toolkit.Renderer()), nullptr);
        window->SetActivationHooks({[&service](bool active) { service.SetInputActive(active); }, {}, {}});
        service.SubclassMainWindow(*window);
        window->ShowMainWindow();
        window->DrainMessages();
        service.StartInput();
        ASSERT_NE(service.Input(), nullptr);

        TRefPtr<CKeyWindow> top = TRefPtr<CKeyWindow>::Adopt(new CKeyWindow);
        toolkit.AppendWindow(top.Get());
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.scancode = SDL_SCANCODE_G;
        ASSERT_EQ(SDL_PushEvent(&key), 1);
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.x = 123;
        motion.motion.y = 45;
        ASSERT_EQ(SDL_PushEvent(&motion), 1);
        window->DrainMessages();
        EXPECT_EQ(service.Input()->PollInput(), 0);
        EXPECT_EQ(top->keys, (std::vector<uint32_t>{'G' | ('g' << 8)}));
        EXPECT_EQ(service.Input()->GetMouseX(), 123 * 8);
        EXPECT_EQ(service.Input()->GetMouseY(), 45 * 8);

        // The toolkit's clipboard is the window's (UTF-16 through the system's UTF-8), its
        // pointer the input's.
        const std::u16string text = u"one\r\ntwo \u00e9\u4e2d \U0001F600";
        ASSERT_TRUE(toolkit.System().SetClipboardText(text));
        std::u16string back;
        ASSERT_TRUE(toolkit.System().GetClipboardText(&back));
        EXPECT_EQ(back, text);
        toolkit.System().SetInputCursor(80, 160);
        EXPECT_EQ(service.Input()->GetMouseX(), 80);
        EXPECT_EQ(service.Input()->GetMouseY(), 160);
        service.StopInput();
        EXPECT_FALSE(toolkit.System().GetClipboardText(&back)); // the window is let go
    }
    EXPECT_EQ(dynamic_cast<CRendererToolkit*>(&toolkit.Renderer()), nullptr);
    std::u16string none;
    EXPECT_FALSE(toolkit.System().GetClipboardText(&none));
}

} // namespace
