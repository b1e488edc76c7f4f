#pragma once
// IME support: text from the system's input method (composed phonetically, for example) typed
// into the toolkit's edit boxes. While an edit box has the focus, text input is on and the
// composition the method reports is shown in the edit box's dialog: a line of marked-up text that
// follows the caret (the clause being converted in yellow, the rest in white) and, for methods
// that report candidates, a list under it. A finished result goes straight into the edit box; the
// Enter that confirms a composition does not also reach the box. Keys that arrive while a
// composition is open belong to the method.
//
// Every dialog made from a resource has its view (CreateImeView); the program-wide state (which
// view is active, whether a composition is open) lives in the toolkit. Main thread only.

#include "core/containers/ref_object.h"

#include <cstdint>
#include <string>

class CDialog;
class CEditBox;
class CListBox;
class CStaticText;

// Item ids of the two elements in every dialog.
constexpr int32_t kImeCompositionItem = 0x1231231;
constexpr int32_t kImeCandidateItem = 0x231231;
// Skins of the composition line: entry 222 when the table has it, else entry 6.
constexpr int32_t kImeSkin = 222;
constexpr int32_t kImeFallbackSkin = 6;

// The IME state of the program.
struct SImeState {
    bool open = false;         // text input is on: an edit box has the focus
    bool composing = false;    // a composition is open
    bool swallowEnter = false; // the Enter that confirmed a composition is still to come
    bool candidatesOpen = false;
    class CImeView* activeView = nullptr; // not counted: a view detaches before it goes
    std::u16string composition;
    int32_t cursor = 0;
    int32_t clauseLength = 0;
};

class CImeView : public CRefObject {
public:
    // Builds the composition line and the candidate list in the dialog (both hidden).
    explicit CImeView(CDialog* dialog);
    ~CImeView() override;

    // The edit box gained the focus: text input on, this view active. 0.
    int Attach(CEditBox* edit);
    // The edit box lost the focus: the composition is hidden, text input off. The previous target.
    CEditBox* Detach();
    // Called by the edit box before it handles a key down: true when the key was taken (it
    // belongs to an open composition, or is the Enter that confirmed one).
    bool FilterKey(uint32_t key, uint32_t flags);
    // A candidate of the list was chosen: the focus goes back to the edit box. False for another
    // list.
    bool OnCandidateClicked(CListBox* list, int32_t index);
    // Keeps the composition line at the caret, inside the edit box's client area.
    void FollowCaret();
    // Shows (or hides) the composition line and the candidate list; false when hidden.
    bool UpdateComposition(bool show);
    bool UpdateCandidates(bool show);

    // The input method's reports: the composition changed (empty text: it ended), and a result.
    void OnComposition(const std::u16string& text, int32_t cursor, int32_t clauseLength);
    void OnResult(const std::u16string& text);

    CStaticText* GetCompositionLine() const { return m_line; }
    CListBox* GetCandidateList() const { return m_candidates; }
    CEditBox* GetTarget() const { return m_target; }

    // The composition as the line shows it (markup tags included).
    static std::u16string CompositionLine(const std::u16string& text, int32_t cursor, int32_t clauseLength);

private:
    CListBox* m_candidates = nullptr; // counted
    CStaticText* m_line = nullptr;    // counted
    CDialog* m_dialog;                // not counted: the dialog owns the view
    CEditBox* m_target = nullptr;     // not counted: the box detaches when it loses the focus
    CEditBox* m_previous = nullptr;
};

// Gives a dialog its IME view (once).
void CreateImeView(CDialog* dialog);
// The input method's reports of one frame, handed to the active view.
void DispatchImeComposition(const std::u16string& text, int32_t cursor, int32_t clauseLength);
void DispatchImeResult(const std::u16string& text);
