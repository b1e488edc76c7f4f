#pragma once
// CDialog: the toolkit's window. It owns an ordered list of child controls (later ones lie above
// earlier ones), a focused child, a title and a dialog procedure that receives what no child
// takes as window-numbered messages. A dialog can slide in from and out to a screen edge (by the
// slide record of its skin's frame part, or a tenth of the rest each frame), hold the input
// capture (modal) and hide the game views while shown. Opening never waits: a modal dialog is
// modal because it holds the toolkit focus with capture, and the frame loop keeps drawing it.
//
// Messages to the procedure: 0 control action, 1 opening (0 refuses), 2 ended (lparam the
// result), 20 transition finished (wparam the user word), 256/257 keys, 275 every frame, 512
// move, 513-521 buttons, 522 wheel, 528-530 clicks; positions as y << 16 | x.

#include "core/text/ref_string.h"
#include "ui/element.h"

#include <cstdint>

class CDialog;
class CImeView;
namespace platform {
struct SDialogTemplate;
}
using DialogProc = int32_t (*)(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);

// Style bits the dialog honours.
constexpr uint32_t kDialogVisible = 0x10000000;
constexpr uint32_t kDialogPixels = 0x1;
constexpr uint32_t kDialogOpened = 0x20;
constexpr uint32_t kDialogSlideStyle = 0x100;
constexpr uint32_t kDialogCentre = 0xC00;
constexpr uint32_t kDialogFullScreen = 0x10000;
constexpr uint32_t kDialogSystemFrame = 0x40000;
constexpr uint32_t kDialogFrame = 0x400000;
constexpr uint32_t kDialogBorder = 0x800000;

// State bits.
constexpr uint32_t kDialogLowState = 0x1FFF;
constexpr uint32_t kDialogDockMarker = 0x2000;
constexpr uint32_t kDialogHidden = 0x4000;
constexpr uint32_t kDialogAlive = 0x8000;
constexpr uint32_t kDialogModal = 0x10000;
constexpr uint32_t kDialogQuestion = 0x20000;
constexpr uint32_t kDialogSlides = 0x40000;
constexpr uint32_t kDialogVertical = 0x80000;
constexpr uint32_t kDialogCoversViews = 0x200000;
constexpr uint32_t kDialogChildCapture = 0x400000;
constexpr uint32_t kDialogPhaseShift = 24;

// Widths of the window frames the resource styles ask for, in pixels.
constexpr int32_t kSystemFrameWidth = 4;
constexpr int32_t kSystemBorderWidth = 1;

// Item id of the chat line, closed when a modal dialog opens over it.
constexpr int32_t kChatLineItem = 8484;
// Longest item text the 8-bit readers return.
constexpr int32_t kMaxItemText = 260;

class CDialog : public CUIElement {
public:
    CDialog();
    CDialog(uint32_t style, const SUiRect& rect, CSkin* skin);
    ~CDialog() override;

    int Close() override;
    int IsAlive() override { return (m_state & kDialogAlive) != 0 ? 1 : 0; }
    CUIElement* GetChild(int32_t index) override;
    int CoversViews() override { return (m_state & kDialogCoversViews) != 0 ? 1 : 0; }
    int GetState() override;
    CUIElement* ElementFromPoint(int32_t x, int32_t y) override;
    int OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
    int OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t buttons) override;
    int OnLeftDown(int32_t x, int32_t y, uint32_t buttons) override;
    int OnLeftUp(int32_t x, int32_t y, uint32_t buttons) override;
    int OnRightDown(int32_t x, int32_t y, uint32_t buttons) override;
    int OnRightUp(int32_t x, int32_t y, uint32_t buttons) override;
    int OnMiddleDown(int32_t x, int32_t y, uint32_t buttons) override;
    int OnMiddleUp(int32_t x, int32_t y, uint32_t buttons) override;
    int OnLeftClick(int32_t x, int32_t y, uint32_t buttons) override;
    int OnLeftDoubleClick(int32_t x, int32_t y, uint32_t buttons) override;
    int OnRightClick(int32_t x, int32_t y, uint32_t buttons) override;
    int OnRightDoubleClick(int32_t x, int32_t y, uint32_t buttons) override;
    int OnMiddleClick(int32_t x, int32_t y, uint32_t buttons) override;
    int OnMiddleDoubleClick(int32_t x, int32_t y, uint32_t buttons) override;
    int OnKeyDown(uint32_t key, uint32_t flags) override;
    int OnKeyUp(uint32_t key, uint32_t flags) override;
    int OnFocus(int gained) override;
    int OnTimer(uint32_t frame) override;
    CUIElement* GetFocusedChild(int* capture) override;
    void SetFocusedChild(CUIElement* child, int capture) override;
    int IsDialog() override { return 1; }

    virtual int HandleMnemonic(char16_t character);
    CUIElement* FindItem(int32_t /*id*/) override { return nullptr; }
    // 0 hides, anything else shows; answers the previous visibility.
    virtual int ShowWindow(int command);
    // The first child, in list order, that has the item id.
    virtual CUIElement* GetItem(int32_t id);
    virtual int32_t SendMessage(uint32_t message, int32_t wparam, int32_t lparam);
    // One step of the running transition: toward the anchor's bottom or right edge when given,
    // else by the slide record or a tenth of the rest (jump).
    virtual void OnTimerTick(CUIElement* anchor, int jump, int32_t extraX, int32_t extraY);

    int Create(uint32_t style, const SUiRect& rect, CSkin* skin);
    // Builds the dialog and its controls from a dialog resource of the program (dialog_resource.h):
    // the alive bit, or 0 for a missing or malformed resource, a template with a menu or a class
    // of its own, a dialog that was made already, a failing placement or an unknown control
    // class. A null skin means skin table entry 0.
    int CreateFromResource(const char* name, CSkin* skin);
    int CreateFromTemplate(const platform::SDialogTemplate& layout, CSkin* skin);
    static SUiRect ComputeWindowRect(const SUiRect& rect, CSkin* skin, uint32_t style);
    // 1 opened, 2 refused (never created, or the procedure answered 0 to message 1).
    int Open(DialogProc procedure, int32_t parameter, int modal, int coversViews);
    // 1 ended; 0 for a dialog that is not alive or that only starts sliding out.
    int EndDialog(int32_t result);
    // The nearest child at or before `child` that starts a group (state bit 31 of controls); the
    // first child (index 0) when none does. Null when the child is not in the list.
    CUIElement* FindGroupStart(CUIElement* child, int32_t* index);
    int AddChild(CUIElement* element);
    int RemoveChild(CUIElement* element);
    // Moves a child to the end of the list, so that it is drawn over its siblings and takes the
    // clicks where it covers them (an opened drop-down list); focus and position stay.
    void RaiseChild(CUIElement* element);
    int32_t GetChildCount() const { return m_children.GetCount(); }

    void SetSlide(int vertical, int32_t shown, int32_t hidden);
    void MoveTo(int32_t x, int32_t y, int side);
    SUiRect GetVisibleRect() const;

    // Item texts; a missing item reads as empty and ignores writes.
    int32_t GetItemText(int32_t id, CRefWString* out);
    int32_t GetItemTextA(int32_t id, CRefString* out);
    // Writes at most size - 1 characters and the terminator (nothing when size is 0); answers
    // the characters written.
    int32_t GetItemTextToBuffer(int32_t id, char* buffer, int32_t size);
    void SetItemText(int32_t id, const char16_t* text);
    void SetItemTextString(int32_t id, const CRefWString& text);
    void SetItemTextA(int32_t id, const char* text);
    void SetItemTextFromString(int32_t id, const CRefString& text);

    // The dialog's IME view (ime_view.h), or null; counted.
    CImeView* GetImeView() const { return m_imeView; }
    void SetImeView(CImeView* view);

    uint32_t GetStyle() const { return m_style; }
    uint32_t GetStateWord() const { return m_state; }
    void SetStateWord(uint32_t state) { m_state = state; }
    int32_t GetPhase() const { return static_cast<int32_t>(m_state >> kDialogPhaseShift); }
    int32_t GetUserWord() const { return m_userWord; }
    void SetUserWord(int32_t word) { m_userWord = word; }
    int32_t GetShownPosition() const { return m_shown; }
    int32_t GetHiddenPosition() const { return m_hidden; }
    CRefWString m_title;

protected:
    // Keeps the child as the focused one (the old one gets OnFocus (0), the new one OnFocus (1))
    // with the capture bit, without moving the toolkit's focus.
    void KeepFocusedChild(CUIElement* child, int capture);

private:
    bool IsVisible() const { return (m_style & kDialogVisible) != 0; }
    void SetPhase(int32_t phase);
    // The slide record (entry 0 the count, then percentages) and its entry count, or null.
    const int32_t* SlideRecord(int32_t* entries) const;
    int32_t SlideCount() const;
    int32_t SlideCoordinate() const;
    void MoveBySlideEntry(int32_t entry, int32_t extraX, int32_t extraY);
    void FinishHiding();
    void FinishTransition();
    void UpdateViewSuspension();
    // The side a slide goes to and its hidden position; the side becomes 1 (vertical) or 0.
    int32_t ChooseSlideSide(const SUiRect& rect, int* side) const;
    CUIElement* EventTarget(int32_t x, int32_t y);
    int MouseButton(int (CUIElement::*operation)(int32_t, int32_t, uint32_t), uint32_t message, int kind, int32_t x,
                    int32_t y, uint32_t buttons);

    uint32_t m_style = 0;
    DialogProc m_procedure = nullptr;
    int32_t m_shown = 0;
    int32_t m_hidden = 0;
    uint32_t m_state = 0;
    int32_t m_userWord = 0;
    CUIElement* m_focusedChild = nullptr; // counted
    TRefPtrArray<CUIElement> m_children;
    CImeView* m_imeView = nullptr; // counted
};

// Steps the transition on message 275; always 1.
int32_t DefaultDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
// A rectangle of that size centred on the screen.
SUiRect CenterRectOnScreen(int32_t width, int32_t height);
// y << 16 | x, 16 bits each.
inline int32_t PackPoint(int32_t x, int32_t y)
{
    return static_cast<int32_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
}
