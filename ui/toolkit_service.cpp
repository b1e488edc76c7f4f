#include "ui/toolkit_service.h"

#include "platform/input/sdl_input.h"
#include "platform/settings/settings.h"
#include "platform/window/main_window.h"
#include "ui/toolkit.h"

CInterfaceToolkitService::CInterfaceToolkitService(CToolkit& toolkit, bool registerVariables)
    : m_toolkit(toolkit), m_registerVariables(registerVariables), m_devices(CreateSdlInputDevices())
{
    m_toolkit.SetRenderer(&m_renderer);
    m_toolkit.SetSystem(this);
}

// The window may be gone already: the program stops the input before it closes the window.
CInterfaceToolkitService::~CInterfaceToolkitService()
{
    if (&m_toolkit.Renderer() == &m_renderer)
        m_toolkit.SetRenderer(nullptr);
    if (&m_toolkit.System() == this)
        m_toolkit.SetSystem(nullptr);
}

bool CInterfaceToolkitService::SetClipboardText(const std::u16string& text)
{
    return m_window != nullptr && m_window->SetClipboardText(text);
}

bool CInterfaceToolkitService::GetClipboardText(std::u16string* text)
{
    return m_window != nullptr && m_window->GetClipboardText(text);
}

void CInterfaceToolkitService::SetInputCursor(int32_t x8, int32_t y8)
{
    if (m_input)
        m_input->SetMousePosition(x8, y8);
}

void CInterfaceToolkitService::SetTextInput(bool on, const SUiRect& caret)
{
    if (m_devices)
        m_devices->SetTextInput(on, caret.left, caret.top, caret.Width(), caret.Height());
}

void CInterfaceToolkitService::SubclassMainWindow(IWindowSystem& window)
{
    m_window = &window;
    window.SetInputDevices(m_devices.get());
}

void CInterfaceToolkitService::StartInput()
{
    if (m_input)
        return;
    m_input = std::make_unique<CInput>(*m_devices);
    m_input->InitInput();
    if (m_registerVariables)
        m_input->RegisterInputVariables();
    // The window may have become active before the input existed (its focus event comes when it
    // is shown, long before the interface starts): the input starts in the window's state.
    if (m_windowActive)
        m_input->SetInputActive(true);
}

void CInterfaceToolkitService::StopInput()
{
    if (m_input)
        m_input->ShutdownInput();
    if (m_window != nullptr)
        m_window->SetInputDevices(nullptr);
    m_window = nullptr;
}

void CInterfaceToolkitService::SetInputActive(bool active)
{
    m_windowActive = active;
    if (m_input)
        m_input->SetInputActive(active);
}

void CInterfaceToolkitService::EnsureInterfaceKey() { Settings().Section("Interface"); }

void CInterfaceToolkitService::FreeFontTables() { m_toolkit.FreeInterfaceStyle(); }
