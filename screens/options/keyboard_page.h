#pragma once
// The Keyboard page of the settings dialog: two aligned lists, the actions (control 1335) and
// their keys (control 1307), one row per action available in the current kind of game (the
// editor's actions in the editor, those of the tagged campaigns in such a campaign, the others
// otherwise), and the rules by which the player edits a binding:
// - Enter over a selected row, or a double click on a row, begins an edit: the key column shows
//   "translateKeyNone" until a key is released;
// - while editing, Escape puts the old binding back, Backspace unbinds the action, a reserved key
//   is ignored, and any other key (with the modifier held, unless the action ignores modifiers)
//   becomes the binding: an exclusive action takes the key away from the other listed actions
//   bound to it; another action may not take a key that an exclusive action of the table holds,
//   unless that one is not available here and the edited one is;
// - without an edit, a released key selects the nearest row above the current one whose action is
//   bound to it (else the lowest below), so that repeated presses cycle upwards;
// - a selection change or a scroll of either list moves the other one along and ends an edit.
// Edits change only the bindings the page is given (the dialog's copy of the options block); the
// dialog applies them on OK.

#include "screens/options/key_bindings.h"

#include <cstdint>
#include <vector>

class CDialog;
class CListBox;

constexpr int32_t kKeyboardActionsList = 1335;
constexpr int32_t kKeyboardKeysList = 1307;
constexpr int32_t kKeyboardResetButton = 1336;

class CKeyboardPage {
public:
    // Virtual keys of the editing rules.
    static constexpr uint32_t kVkBack = 8, kVkReturn = 13, kVkEscape = 27;

    CKeyboardPage(CListBox& actions, CListBox& keys) : m_actions(actions), m_keys(keys) {}
    // The two lists of a page dialog; null when it lacks one of them.
    static CListBox* ActionsList(CDialog& page);
    static CListBox* KeysList(CDialog& page);

    // No edit, no row, nothing changed.
    void Reset();
    // Fills both lists with the actions of the context (CurrentShortcutContext).
    void Fill(const CKeyBindingTable& bindings, uint32_t context);
    // Every action takes its default binding; both lists are filled again and keep their top row
    // and selection.
    void ResetBindings(CKeyBindingTable& bindings, uint32_t context);
    // A key released while the page is shown: the virtual key, the scan code and the modifier held
    // (GetModifierKeyHeld).
    void OnKey(CKeyBindingTable& bindings, uint32_t context, uint32_t virtualKey, uint32_t scanCode,
               uint32_t heldModifier);
    // The other list follows a selection change or a scroll of one (fromKeys: the keys list); an
    // edit in progress ends with the old text back.
    void OnSelectionChanged(const CKeyBindingTable& bindings, bool fromKeys);
    void OnScrolled(const CKeyBindingTable& bindings, bool fromKeys);
    // A double click on a row begins an edit there (not while one runs).
    void OnDoubleClick(int32_t row);

    // The steps of the rules.
    void BeginEdit(int32_t row);
    void RefreshRow(const CKeyBindingTable& bindings, int action, int32_t row);
    void SelectActionByKey(const CKeyBindingTable& bindings, uint32_t scanCode, uint32_t modifier);
    void ReleaseConflictingKey(CKeyBindingTable& bindings, uint32_t scanCode, uint32_t modifier, int editedAction);

    bool IsEditing() const { return m_editing; }
    int EditedAction() const { return m_editedAction; }
    bool BindingsChanged() const { return m_bindingsChanged; }
    const std::vector<int>& RowMap() const { return m_rowMap; }

private:
    void EndEdit();
    // An edit in progress ends with the old text back.
    void CancelEdit(const CKeyBindingTable& bindings);
    // The edited action takes the key when the rules let it; true when it did.
    bool TakeKey(CKeyBindingTable& bindings, uint32_t context, uint32_t scanCode, uint32_t heldModifier);

    CListBox& m_actions;
    CListBox& m_keys;
    std::vector<int> m_rowMap;
    int m_editedAction = -1;
    int32_t m_editedRow = -1;
    bool m_editing = false;
    bool m_bindingsChanged = false;
};

// A list's selected row, -1 without a valid selection.
int32_t SelectedRow(const CListBox& list);
// Inserts a row at `row` (-1 appends).
void InsertRow(CListBox& list, int32_t row, const CRefWString& text);
