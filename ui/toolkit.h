#pragma once
// The interface toolkit: the game's own retained-mode window system, drawn through the renderer
// every frame. This header is the one to open first. It holds the toolkit-wide state in one
// object (CToolkit; the program's instance through Toolkit()): the top-level windows from bottom
// to top, the focus element with its capture flag, the tables the interface style file fills
// (skins, fonts, interface textures and sounds, the scale factors from design units to pixels),
// the frame counter, and the routers that hand mouse and key events to the windows.
//
// Elements, dialogs, skins and draw parts have their own headers (element.h, dialog.h, skin.h,
// draw_part.h); fonts in game_font.h, the style file in interface_style.h, keyboard and mouse
// input in input.h. The toolkit reaches the renderer and the rest of the game through the narrow
// interfaces IToolkitRenderer and IToolkitHost, whose defaults draw and do nothing.

#include "audio/samples/sound_sample.h"
#include "core/containers/dyn_array.h"
#include "core/containers/ref_object.h"
#include "core/text/ref_string.h"
#include "ui/element.h"
#include "ui/ime_view.h"
#include "ui/skin.h"
#include "ui/toolkit_renderer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGameFont;
class CFileSystem;

// What the toolkit asks of the game around it.
class IToolkitHost {
public:
    virtual ~IToolkitHost() = default;
    // Whether a world is shown (the game state is below 4), so that covering dialogs suspend it.
    virtual bool IsWorldShown() { return false; }
    virtual void SetViewsSuspended(bool /*suspended*/) {}
    // Plays entry `index` of the interface sound list.
    virtual void PlayInterfaceSound(int32_t /*index*/) {}
    // Whether the local player's interface controller exists.
    virtual bool HasInterfaceController() { return false; }
    // The interface's mouse pointer in eighths of a pixel, and the interface screen's size.
    virtual void GetInterfaceCursor(int32_t* x8, int32_t* y8)
    {
        *x8 = 0;
        *y8 = 0;
    }
    virtual void GetInterfaceScreenSize(int32_t* width, int32_t* height)
    {
        *width = 0;
        *height = 0;
    }
    // The wave sample of a text reveal by name, with a reference for the caller; null when none.
    virtual CRefObject* FindRevealSound(const std::u16string& /*name*/) { return nullptr; }
};

// What the toolkit asks of the platform: the clipboard (UTF-16 text, line ends as the system
// keeps them) and the input layer's pointer. The defaults have no clipboard and move nothing.
class IToolkitSystem {
public:
    virtual ~IToolkitSystem() = default;
    // Replaces the clipboard's content by the text; false when the clipboard cannot be opened.
    virtual bool SetClipboardText(const std::u16string& /*text*/) { return false; }
    // The clipboard's text; false when it holds no text.
    virtual bool GetClipboardText(std::u16string* /*text*/) { return false; }
    // Puts the input layer's pointer at a place given in eighths of a pixel.
    virtual void SetInputCursor(int32_t /*x8*/, int32_t /*y8*/) {}
    // Text input through the system's input method on or off, with the rectangle (screen pixels)
    // its own windows keep clear of.
    virtual void SetTextInput(bool /*on*/, const SUiRect& /*caret*/) {}
};

// Cursor codes the mouse-move router answers.
constexpr int kCursorNoWindow = 28;
constexpr int kCursorController = 29;
constexpr int kMoveAnswerController = 271;

// Header type of the interface style file.
constexpr uint32_t kInterfaceStyleType = 0x1004449;

class CToolkit {
public:
    CToolkit();
    ~CToolkit();
    CToolkit(const CToolkit&) = delete;
    CToolkit& operator=(const CToolkit&) = delete;

    // Neighbours; null restores the defaults. Not owned.
    void SetRenderer(IToolkitRenderer* renderer);
    void SetHost(IToolkitHost* host);
    IToolkitRenderer& Renderer() { return *m_renderer; }
    IToolkitHost& Host() { return *m_host; }
    void SetSystem(IToolkitSystem* system);
    IToolkitSystem& System() { return *m_system; }

    uint32_t GetFrameCounter() const { return m_frame; }
    // How many times a placed element rebuilt its picture (every change of a control's text,
    // state, position or value does): what a frame cost the interface, and what a frame in
    // which nothing changed must leave as it was.
    uint64_t GetRefreshCount() const { return m_refreshes; }
    void CountRefresh() { ++m_refreshes; }
    void SetFrameCounter(uint32_t frame) { m_frame = frame; }
    // The interface phase: the animation step of interface meshes, advanced by 22 (of 256) once
    // a frame before any window is drawn.
    uint8_t GetInterfacePhase() const { return m_interfacePhase; }
    void AdvanceInterfacePhase();
    // The four 16-bit mesh animation counters handed to the meshes the animated buttons draw (the
    // frames of their animated pieces); a screen sets them all to one value.
    const uint16_t* GetMeshAnimationCounters() const { return m_meshAnimationCounters; }
    void SetMeshAnimationCounters(uint16_t value)
    {
        for (uint16_t& counter : m_meshAnimationCounters)
            counter = value;
    }
    // The low two bits of the interface flags: the screen side the interface is docked to, which
    // dialogs never slide to.
    int32_t GetLayoutVariant() const { return m_layoutVariant; }
    void SetLayoutVariant(int32_t variant) { m_layoutVariant = variant & 3; }

    // Top-level windows and focus.
    int32_t GetWindowCount() const { return m_windows.GetCount(); }
    CUIElement* GetWindow(int32_t index) const { return m_windows[index]; }
    int32_t FindWindow(const CUIElement* window) const;
    void AppendWindow(CUIElement* window);
    void SetFocusElement(CUIElement* element, int capture);
    int ReleaseFocusElement();
    CUIElement* GetFocusElement() const { return m_focus; }
    int GetCapture() const { return m_capture; }
    CUIElement* FindTopWindowUnder(int32_t x, int32_t y);
    CUIElement* FindTopWindowAt(int32_t x, int32_t y);

    int RouteMouseMove(int32_t x, int32_t y, uint32_t buttons);
    int RouteMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t buttons);
    int RouteLeftDown(int32_t x, int32_t y, uint32_t buttons);
    int RouteLeftUp(int32_t x, int32_t y, uint32_t buttons);
    int RouteRightDown(int32_t x, int32_t y, uint32_t buttons);
    int RouteRightUp(int32_t x, int32_t y, uint32_t buttons);
    int RouteMiddleDown(int32_t x, int32_t y, uint32_t buttons);
    int RouteMiddleUp(int32_t x, int32_t y, uint32_t buttons);
    int RouteLeftClick(int32_t x, int32_t y, uint32_t buttons);
    int RouteLeftDoubleClick(int32_t x, int32_t y, uint32_t buttons);
    int RouteRightClick(int32_t x, int32_t y, uint32_t buttons);
    int RouteRightDoubleClick(int32_t x, int32_t y, uint32_t buttons);
    int RouteMiddleClick(int32_t x, int32_t y, uint32_t buttons);
    int RouteMiddleDoubleClick(int32_t x, int32_t y, uint32_t buttons);
    int RouteKeyDown(uint32_t key, uint32_t flags);
    int RouteKeyUp(uint32_t key, uint32_t flags);
    // One input message by its window message number (256, 257, 512 move, 513-522, 528-530):
    // x, y in pixels, `data` the wheel delta or the key word, `buttons` the flag word.
    int RouteMessage(uint32_t message, int32_t x, int32_t y, int32_t data, uint32_t buttons);

    void DrawTopWindows();
    int SendTimerToTopWindows();
    void RemoveTopWindow(CUIElement* window);
    void InsertWindowAtBottom(CUIElement* window);
    void ReorderWindow(CUIElement* window, CUIElement* other);
    void PlaceWindowBelow(CUIElement* window, CUIElement* other);
    // Tears the windows and tables down and loads the style file; refuses a missing file or one
    // of another type before anything is torn down. The loader's result, 0 on failure.
    int ReloadInterfaceSkins(const char* path);

    // Tables of the interface style file.
    CSkin* GetSkin(int32_t number) const;
    int32_t GetSkinCount() const { return m_skins.GetCount(); }
    void SetSkin(int32_t number, CSkin* skin); // counted; the table grows
    CGameFont* GetFont(int32_t index) const;
    int32_t GetFontCount() const { return static_cast<int32_t>(m_fonts.size()); }
    void AddFont(std::unique_ptr<CGameFont> font);
    CToolkitTexture* GetTexture(int32_t index) const;
    int32_t GetTextureCount() const { return m_textures.GetCount(); }
    void AddTexture(CToolkitTexture* texture); // counted
    // The interface sounds, loaded through the sample cache; an empty entry where a sound could
    // not be loaded.
    std::vector<TRefPtr<CSoundSample>>& Sounds() { return m_sounds; }
    float GetHorizontalScale() const { return m_hScale; }
    float GetVerticalScale() const { return m_vScale; }
    void SetScale(float horizontal, float vertical)
    {
        m_hScale = horizontal;
        m_vScale = vertical;
    }
    // The program's IME state (ime_view.h).
    SImeState& Ime() { return m_ime; }
    // Empties the skin, font, texture and sound tables and frees the scratch buffer.
    void FreeInterfaceStyle();

    // One toolkit-wide UTF-16 buffer of at least `characters` (old contents dropped when it
    // grows); 0 answers the current buffer, null before any request.
    char16_t* GetWideScratchBuffer(int32_t characters);

    // The file system the style file and the font cache are read through (the program's one by
    // default).
    CFileSystem& Files();
    void SetFileSystem(CFileSystem* files) { m_files = files; }

private:
    int RouteMouse(int (CUIElement::*operation)(int32_t, int32_t, uint32_t), int32_t x, int32_t y, uint32_t buttons);
    int RouteKey(int (CUIElement::*operation)(uint32_t, uint32_t), uint32_t key, uint32_t flags);
    CUIElement* MouseTarget(int32_t x, int32_t y);
    void InsertAt(int32_t index, CUIElement* window);
    void RemoveAt(int32_t index);

    IToolkitRenderer* m_renderer;
    IToolkitHost* m_host;
    IToolkitSystem* m_system;
    CFileSystem* m_files = nullptr;
    uint32_t m_frame = 0;
    uint64_t m_refreshes = 0;
    uint8_t m_interfacePhase = 0;
    uint16_t m_meshAnimationCounters[4] = {};
    int32_t m_layoutVariant = 0;
    TRefPtrArray<CUIElement> m_windows;
    CUIElement* m_focus = nullptr; // counted
    int m_capture = 0;
    TRefPtrArray<CSkin> m_skins;
    std::vector<std::unique_ptr<CGameFont>> m_fonts;
    TRefPtrArray<CToolkitTexture> m_textures;
    std::vector<TRefPtr<CSoundSample>> m_sounds;
    float m_hScale = 1.0f;
    float m_vScale = 1.0f;
    std::vector<char16_t> m_scratch;
    SImeState m_ime;
};

// The toolkit in use: the program's own, or the one a CToolkitScope put in place.
CToolkit& Toolkit();

// Makes another toolkit the one in use while it lives (tests build their own).
class CToolkitScope {
public:
    explicit CToolkitScope(CToolkit& toolkit);
    ~CToolkitScope();
    CToolkitScope(const CToolkitScope&) = delete;
    CToolkitScope& operator=(const CToolkitScope&) = delete;

private:
    CToolkit* m_previous;
};
