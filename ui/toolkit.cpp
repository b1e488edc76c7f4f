/*
 * Keeps a list of counted top-level windows, index 0 at the bottom, and sends input, timer ticks
 * and drawing through it. Mouse events go to a capturing focus element or else to the topmost
 * window hit; keys go to the focus element or else down the list. Handlers may change the list
 * while it is being walked, so the key, timer and draw loops hold a reference to the window they
 * call and read the count again. FreeInterfaceStyle empties the style tables together, and
 * Toolkit() picks the instance in use, which CToolkitScope can swap.
 */
#include "ui/toolkit.h"

#include "core/app/service_seam.h"
#include "ui/model_preview.h"

#include "core/io/files/file_system.h"
#include "ui/text/game_font.h"
#include "ui/interface_style.h"

namespace {

// Plain instances of the interface classes stand in for absent neighbours, so the three pointers
// are never null and Renderer(), Host() and System() can dereference them unchecked.
IToolkitRenderer& NullRenderer()
{
    static IToolkitRenderer renderer;
    return renderer;
}

IToolkitSystem& NullSystem()
{
    static IToolkitSystem system;
    return system;
}

IToolkitHost& NullHost()
{
    static IToolkitHost host;
    return host;
}

} // namespace

CToolkit::CToolkit() : m_renderer(&NullRenderer()), m_host(&NullHost()), m_system(&NullSystem()) {}

CToolkit::~CToolkit()
{
    // Removing from the end avoids shifting entries. RemoveAt does not call Close, unlike the
    // teardown in ReloadInterfaceSkins.
    while (m_windows.GetCount() > 0)
        RemoveAt(m_windows.GetCount() - 1);
    ReleaseFocusElement();
    FreeInterfaceStyle();
}

void CToolkit::SetRenderer(IToolkitRenderer* renderer)
{
    m_renderer = renderer != nullptr ? renderer : &NullRenderer();
}
void CToolkit::SetHost(IToolkitHost* host) { m_host = host != nullptr ? host : &NullHost(); }

void CToolkit::SetSystem(IToolkitSystem* system) { m_system = system != nullptr ? system : &NullSystem(); }

CFileSystem& CToolkit::Files() { return m_files != nullptr ? *m_files : FileSystem(); }

int32_t CToolkit::FindWindow(const CUIElement* window) const
{
    // Searches from the top, so a window listed twice answers its higher index.
    for (int32_t i = m_windows.GetCount() - 1; i >= 0; --i)
        if (m_windows[i] == window)
            return i;
    return -1;
}

// The index must lie between 0 and the count. Inserting X at 1 into A, B, C grows the list to
// four, moves C to 3 and B to 2, then stores X at 1. The shift copies bare pointers; only the new
// entry adds a reference.
void CToolkit::InsertAt(int32_t index, CUIElement* window)
{
    window->AddRef();
    const int32_t count = m_windows.GetCount();
    m_windows.SetSize(count + 1);
    for (int32_t i = count; i > index; --i)
        m_windows[i] = m_windows[i - 1];
    m_windows[index] = window;
}

// Takes the window out of the list without calling anything on it; the list's reference goes.
void CToolkit::RemoveAt(int32_t index)
{
    CUIElement* window = m_windows[index];
    const int32_t count = m_windows.GetCount();
    for (int32_t i = index; i + 1 < count; ++i)
        m_windows[i] = m_windows[i + 1];
    // After the shift the last slot still repeats the pointer before it; clearing it keeps the
    // shrink from touching a window that stays listed.
    m_windows[count - 1] = nullptr;
    m_windows.SetSize(count - 1, -1, 0);
    // Released last, since this may destroy the window, and by then the list no longer mentions
    // it.
    ReleaseRef(&window);
}

void CToolkit::AppendWindow(CUIElement* window) { InsertAt(m_windows.GetCount(), window); }

void CToolkit::SetFocusElement(CUIElement* element, int capture)
{
    // Setting the same element again changes only the capture flag and sends no OnFocus.
    if (element == m_focus) {
        m_capture = capture;
        return;
    }
    // Hold both while they are told: OnFocus may change the focus again.
    TRefPtr<CUIElement> old(m_focus);
    TRefPtr<CUIElement> next(element);
    if (old)
        old->OnFocus(0);
    if (element != nullptr)
        element->AddRef();
    // Releases whatever holds the focus now, which need not be the old element if its OnFocus
    // moved the focus. The new element was counted first, so it survives even if it is that
    // holder.
    ReleaseRef(&m_focus);
    m_focus = element;
    m_capture = capture;
    // Told last, with focus and capture already stored, so a focus change made inside this call
    // stands.
    if (next)
        next->OnFocus(1);
}

// Drops the focus without calling OnFocus; SetFocusElement with null does tell the old element.
int CToolkit::ReleaseFocusElement()
{
    ReleaseRef(&m_focus);
    m_focus = nullptr;
    m_capture = 0;
    return 1;
}

CUIElement* CToolkit::FindTopWindowUnder(int32_t x, int32_t y)
{
    for (int32_t i = m_windows.GetCount() - 1; i >= 0; --i)
        if (m_windows[i]->HitTest(x, y))
            return m_windows[i];
    return nullptr;
}

CUIElement* CToolkit::FindTopWindowAt(int32_t x, int32_t y)
{
    CUIElement* window = FindTopWindowUnder(x, y);
    if (window == nullptr)
        return nullptr;
    CUIElement* element = window->ElementFromPoint(x, y);
    // A window that names no element at the point answers for itself.
    return element != nullptr ? element : window;
}

// Capture counts only together with a focus element, which then gets the mouse even outside its
// own area. Focus without capture has no effect on the mouse.
CUIElement* CToolkit::MouseTarget(int32_t x, int32_t y)
{
    if (m_focus != nullptr && m_capture != 0)
        return m_focus;
    return FindTopWindowUnder(x, y);
}

int CToolkit::RouteMouse(int (CUIElement::*operation)(int32_t, int32_t, uint32_t), int32_t x, int32_t y,
                         uint32_t buttons)
{
    // The reference keeps the target alive if its handler removes it from the list.
    TRefPtr<CUIElement> target(MouseTarget(x, y));
    return target ? ((*target).*operation)(x, y, buttons) : 0;
}

int CToolkit::RouteMouseMove(int32_t x, int32_t y, uint32_t buttons)
{
    TRefPtr<CUIElement> target(MouseTarget(x, y));
    if (!target)
        return kCursorNoWindow;
    // Turns the answer into a cursor code: -1 becomes 0, 271 becomes 29 when the host has a
    // controller and 0 otherwise, and other values pass unchanged. No target at all gives 28.
    const int answer = target->OnMouseMove(x, y, buttons);
    if (answer == -1)
        return 0;
    if (answer == kMoveAnswerController)
        return m_host->HasInterfaceController() ? kCursorController : 0;
    return answer;
}

int CToolkit::RouteMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t buttons)
{
    TRefPtr<CUIElement> target(MouseTarget(x, y));
    return target ? target->OnMouseWheel(x, y, delta, buttons) : 0;
}

int CToolkit::RouteLeftDown(int32_t x, int32_t y, uint32_t b) { return RouteMouse(&CUIElement::OnLeftDown, x, y, b); }
int CToolkit::RouteLeftUp(int32_t x, int32_t y, uint32_t b) { return RouteMouse(&CUIElement::OnLeftUp, x, y, b); }
int CToolkit::RouteRightDown(int32_t x, int32_t y, uint32_t b) { return RouteMouse(&CUIElement::OnRightDown, x, y, b); }
int CToolkit::RouteRightUp(int32_t x, int32_t y, uint32_t b) { return RouteMouse(&CUIElement::OnRightUp, x, y, b); }
int CToolkit::RouteMiddleDown(int32_t x, int32_t y, uint32_t b)
{
    return RouteMouse(&CUIElement::OnMiddleDown, x, y, b);
}
int CToolkit::RouteMiddleUp(int32_t x, int32_t y, uint32_t b) { return RouteMouse(&CUIElement::OnMiddleUp, x, y, b); }
int CToolkit::RouteLeftClick(int32_t x, int32_t y, uint32_t b) { return RouteMouse(&CUIElement::OnLeftClick, x, y, b); }
int CToolkit::RouteLeftDoubleClick(int32_t x, int32_t y, uint32_t b)
{
    return RouteMouse(&CUIElement::OnLeftDoubleClick, x, y, b);
}
int CToolkit::RouteRightClick(int32_t x, int32_t y, uint32_t b)
{
    return RouteMouse(&CUIElement::OnRightClick, x, y, b);
}
int CToolkit::RouteRightDoubleClick(int32_t x, int32_t y, uint32_t b)
{
    return RouteMouse(&CUIElement::OnRightDoubleClick, x, y, b);
}
int CToolkit::RouteMiddleClick(int32_t x, int32_t y, uint32_t b)
{
    return RouteMouse(&CUIElement::OnMiddleClick, x, y, b);
}
int CToolkit::RouteMiddleDoubleClick(int32_t x, int32_t y, uint32_t b)
{
    return RouteMouse(&CUIElement::OnMiddleDoubleClick, x, y, b);
}

// A key goes to the focus element; without one, to the top-level windows from the top down
// until one handles it.
int CToolkit::RouteKey(int (CUIElement::*operation)(uint32_t, uint32_t), uint32_t key, uint32_t flags)
{
    // The focus element's answer is final: even if it returns 0, the key is not offered to the
    // windows.
    if (m_focus != nullptr) {
        TRefPtr<CUIElement> focus(m_focus);
        return ((*focus).*operation)(key, flags);
    }
    for (int32_t i = m_windows.GetCount() - 1; i >= 0; --i) {
        // An earlier handler may have shortened the list. If five windows drop to two while index
        // 4 is handled, indices 3 and 2 are skipped and the walk resumes at 1.
        if (i >= m_windows.GetCount())
            continue;
        TRefPtr<CUIElement> window(m_windows[i]);
        // Windows with a negative state get no keys.
        if (window->GetState() < 0)
            continue;
        if (((*window).*operation)(key, flags) != 0)
            return 1;
    }
    return 0;
}

int CToolkit::RouteKeyDown(uint32_t key, uint32_t flags) { return RouteKey(&CUIElement::OnKeyDown, key, flags); }
int CToolkit::RouteKeyUp(uint32_t key, uint32_t flags) { return RouteKey(&CUIElement::OnKeyUp, key, flags); }

int CToolkit::RouteMessage(uint32_t message, int32_t x, int32_t y, int32_t data, uint32_t buttons)
{
    // For the two key messages, x and y are dropped and the flag word is passed as the key flags.
    // An unlisted number answers 0, the same as an event nobody handled.
    switch (message) {
    case 256:
        return RouteKeyDown(static_cast<uint32_t>(data), buttons);
    case 257:
        return RouteKeyUp(static_cast<uint32_t>(data), buttons);
    case 512:
        return RouteMouseMove(x, y, buttons);
    case 513:
        return RouteLeftDown(x, y, buttons);
    case 514:
        return RouteLeftUp(x, y, buttons);
    case 515:
        return RouteLeftDoubleClick(x, y, buttons);
    case 516:
        return RouteRightDown(x, y, buttons);
    case 517:
        return RouteRightUp(x, y, buttons);
    case 518:
        return RouteRightDoubleClick(x, y, buttons);
    case 519:
        return RouteMiddleDown(x, y, buttons);
    case 520:
        return RouteMiddleUp(x, y, buttons);
    case 521:
        return RouteMiddleDoubleClick(x, y, buttons);
    case 522:
        return RouteMouseWheel(x, y, data, buttons);
    case 528:
        return RouteLeftClick(x, y, buttons);
    case 529:
        return RouteRightClick(x, y, buttons);
    case 530:
        return RouteMiddleClick(x, y, buttons);
    default:
        return 0;
    }
}

void CToolkit::AdvanceInterfacePhase()
{
    // The cast wraps at 256: from 0, eleven steps reach 242 and the twelfth gives 8.
    m_interfacePhase = static_cast<uint8_t>(m_interfacePhase + 22);
    ModelPreview().SetInterfacePhase(m_interfacePhase);
}

void CToolkit::DrawTopWindows()
{
    AdvanceInterfacePhase();
    // Start at the last window that covers the views, searching the layers upward; windows below
    // it and in lower layers are hidden by it.
    int32_t start = 0;
    uint32_t startLayer = 0;
    const int32_t count = m_windows.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        CUIElement* window = m_windows[i];
        if (window->CoversViews() == 0)
            continue;
        // Layers compare as unsigned, so a negative layer would count as the highest.
        const uint32_t layer = static_cast<uint32_t>(window->GetLayer());
        // On equal layers the later window wins. With layers 0, 2, 0, 2 and only index 1 covering,
        // start is 1 and startLayer 2, so just indices 1 and 3 are drawn.
        if (layer >= startLayer) {
            start = i;
            startLayer = layer;
        }
    }
    // Draw layer by layer upward; in the start layer only from the start index.
    uint32_t layer = startLayer;
    for (;;) {
        bool higher = false;
        // Collects the lowest layer above the current one during the pass, so layers 0, 5 and 9
        // take three passes, with nothing spent on the gaps.
        uint32_t next = UINT32_MAX;
        for (int32_t i = 0; i < m_windows.GetCount(); ++i) {
            TRefPtr<CUIElement> window(m_windows[i]);
            const uint32_t windowLayer = static_cast<uint32_t>(window->GetLayer());
            if (windowLayer == layer && (layer != startLayer || i >= start))
                window->Draw(0);
            else if (windowLayer > layer) {
                higher = true;
                next = std::min(next, windowLayer);
            }
        }
        if (!higher)
            break;
        layer = next;
    }
    m_renderer->SetTextureFilter(true, false);
}

int CToolkit::SendTimerToTopWindows()
{
    // Walks down from the top without the state check RouteKey makes. A window appended by a
    // handler lies above the index and waits for the next call.
    for (int32_t i = m_windows.GetCount() - 1; i >= 0; --i) {
        if (i >= m_windows.GetCount())
            continue;
        TRefPtr<CUIElement> window(m_windows[i]);
        window->OnTimer(m_frame);
    }
    return 0;
}

void CToolkit::RemoveTopWindow(CUIElement* window)
{
    const int32_t index = FindWindow(window);
    if (index < 0)
        return;
    // Keeps the window valid through Close and RemoveAt, either of which may drop the last other
    // reference. A window not in the list returns earlier and is not closed.
    TRefPtr<CUIElement> held(window);
    window->Close();
    const int32_t now = FindWindow(window); // Close may have changed the list
    if (now >= 0)
        RemoveAt(now);
    if (m_focus == window)
        ReleaseFocusElement();
}

void CToolkit::InsertWindowAtBottom(CUIElement* window)
{
    if (window == nullptr)
        return;
    // Inserting before removing the old entry means the list always holds a reference. Moving C
    // down in A, B, C gives C, A, B, C, and the loop then removes index 3. Going downward, a
    // removal shifts only entries already checked.
    InsertAt(0, window);
    for (int32_t i = m_windows.GetCount() - 1; i > 0; --i)
        if (m_windows[i] == window)
            RemoveAt(i);
}

void CToolkit::ReorderWindow(CUIElement* window, CUIElement* other)
{
    if (window == nullptr || other == nullptr)
        return;
    // RemoveAt may release the last reference, so the window is held until InsertAt counts it
    // again.
    TRefPtr<CUIElement> held(window);
    const int32_t index = FindWindow(window);
    if (index >= 0)
        RemoveAt(index);
    // Looked up after the removal, which may have shifted it. To put A above C in A, B, C, the
    // list becomes B, C, then C is found at 1 and A goes in at 2. If the other window is not
    // listed, the window goes to the bottom.
    const int32_t at = FindWindow(other);
    InsertAt(at >= 0 ? at + 1 : 0, window);
}

void CToolkit::PlaceWindowBelow(CUIElement* window, CUIElement* other)
{
    if (window == nullptr || other == nullptr)
        return;
    TRefPtr<CUIElement> held(window);
    const int32_t index = FindWindow(window);
    if (index >= 0)
        RemoveAt(index);
    const int32_t at = FindWindow(other);
    // Taking the other window's index pushes that one up by one, so the two end up adjacent.
    InsertAt(at >= 0 ? at : 0, window);
}

int CToolkit::ReloadInterfaceSkins(const char* path)
{
    SFileInfo info;
    if (path == nullptr || Files().FindFile(path, &info) == nullptr)
        return 0;
    if (info.value != kInterfaceStyleType)
        return 0;
    // Takes the current last window each time, because Close may change the list. The style tables
    // are emptied only after the windows and the focus are gone.
    while (m_windows.GetCount() > 0)
        RemoveTopWindow(m_windows[m_windows.GetCount() - 1]);
    ReleaseFocusElement();
    FreeInterfaceStyle();
    return LoadInterfaceStyle(*this, path);
}

CSkin* CToolkit::GetSkin(int32_t number) const
{
    return number >= 0 && number < m_skins.GetCount() ? m_skins[number] : nullptr;
}

void CToolkit::SetSkin(int32_t number, CSkin* skin)
{
    if (number < 0)
        return;
    if (number >= m_skins.GetCount())
        m_skins.SetSize(number + 1);
    // Counted before the old entry is released, so setting the same skin again cannot destroy it.
    // A null skin empties the slot.
    if (skin != nullptr)
        skin->AddRef();
    ReleaseRef(&m_skins[number]);
    m_skins[number] = skin;
}

CGameFont* CToolkit::GetFont(int32_t index) const
{
    return index >= 0 && index < GetFontCount() ? m_fonts[static_cast<size_t>(index)].get() : nullptr;
}

void CToolkit::AddFont(std::unique_ptr<CGameFont> font) { m_fonts.push_back(std::move(font)); }

CToolkitTexture* CToolkit::GetTexture(int32_t index) const
{
    return index >= 0 && index < m_textures.GetCount() ? m_textures[index] : nullptr;
}

void CToolkit::AddTexture(CToolkitTexture* texture)
{
    if (texture != nullptr)
        texture->AddRef();
    // A null texture still takes an entry, so later indices keep their places.
    m_textures.SetSize(m_textures.GetCount() + 1);
    m_textures[m_textures.GetCount() - 1] = texture;
}

void CToolkit::FreeInterfaceStyle()
{
    m_skins.SetSize(0);
    // The table is the sole owner of the fonts, so pointers obtained from GetFont end here. Skins
    // and textures are counted and can outlive their tables.
    m_fonts.clear();
    m_textures.SetSize(0);
    m_sounds.clear();
    m_scratch.clear();
    // clear alone would keep the memory. Pointers from GetWideScratchBuffer are invalid from here
    // on.
    m_scratch.shrink_to_fit();
}

char16_t* CToolkit::GetWideScratchBuffer(int32_t characters)
{
    if (characters > 0 && static_cast<size_t>(characters) > m_scratch.size()) {
        // Clearing first saves copying the old characters when the buffer grows. It never shrinks
        // here: a request for 100 and then 20 answers the same buffer, and a pointer stays good
        // until a larger request or FreeInterfaceStyle.
        m_scratch.clear();
        m_scratch.resize(static_cast<size_t>(characters));
    }
    return m_scratch.empty() ? nullptr : m_scratch.data();
}

namespace {
CToolkit* g_current = nullptr;
}

CToolkit& Toolkit()
{
    if (g_current != nullptr)
        return *g_current;
    // Built on the first call made with no scope in place, so static initialisers elsewhere can
    // call this too.
    static CToolkit toolkit;
    return toolkit;
}

// Remembers the previous toolkit so scopes can nest; they must end in reverse order, and the given
// toolkit must outlive its scope.
CToolkitScope::CToolkitScope(CToolkit& toolkit) : m_previous(g_current) { g_current = &toolkit; }

CToolkitScope::~CToolkitScope() { g_current = m_previous; }

namespace {
// The seams of the bindings above (core/app/service_seam.h).
const CServiceSeam g_toolkitHostSeam{"IToolkitHost", [] { return IsRealService(&Toolkit().Host()); }};
// The lambda looks up the toolkit and its binding at each call, so it reflects the renderer set at
// that moment.
const CServiceSeam g_toolkitRendererSeam{"IToolkitRenderer", [] { return IsRealService(&Toolkit().Renderer()); }};
const CServiceSeam g_toolkitSystemSeam{"IToolkitSystem", [] { return IsRealService(&Toolkit().System()); }};
} // namespace
