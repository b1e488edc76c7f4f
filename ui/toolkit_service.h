#pragma once
// The interface toolkit as the program's start-up and shutdown see it (IInterfaceToolkit): it
// hands the main window's key and mouse events to the SDL input devices, draws the toolkit
// through the renderer core, brings the input up and down with the window's activation, lends the
// toolkit the window's clipboard and the input's pointer, and frees the style tables at the end.

#include "core/app/app_services.h"
#include "ui/input.h"
#include "ui/renderer_binding.h"
#include "ui/toolkit.h"

#include <memory>

class CInterfaceToolkitService final : public IInterfaceToolkit, public IToolkitSystem {
public:
    // Serves `toolkit` (its renderer and its system) while it lives. registerVariables: put the
    // input's console variables on the program console when the input starts (the program's one
    // service does; tests do not).
    explicit CInterfaceToolkitService(CToolkit& toolkit, bool registerVariables = true);
    ~CInterfaceToolkitService() override;

    void SubclassMainWindow(IWindowSystem& window) override;
    void StartInput() override;
    void StopInput() override;
    void SetInputActive(bool active) override;
    void EnsureInterfaceKey() override;
    void FreeFontTables() override;

    // The toolkit's clipboard is the main window's; its pointer is the input's.
    bool SetClipboardText(const std::u16string& text) override;
    bool GetClipboardText(std::u16string* text) override;
    void SetInputCursor(int32_t x8, int32_t y8) override;
    // The system's input method while an edit box has the focus.
    void SetTextInput(bool on, const SUiRect& caret) override;

    // The input once started (the frame update polls it), else null.
    CInput* Input() { return m_input.get(); }

private:
    CToolkit& m_toolkit;
    bool m_registerVariables;
    IWindowSystem* m_window = nullptr;
    bool m_windowActive = false; // the window's last activation, also from before the input started
    std::unique_ptr<CInputDevices> m_devices;
    std::unique_ptr<CInput> m_input;
    CRendererToolkit m_renderer;
};
