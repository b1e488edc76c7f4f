/*
 * Keeps two list boxes in step, one naming actions and one showing their keys, and edits a binding
 * table passed in by the caller. Fill builds m_rowMap, which turns a row number into an action
 * number, and the other methods rely on both lists having exactly those rows. OnKey is the centre:
 * without an edit it starts one or searches for a key, and during one it cancels, unbinds or
 * assigns through TakeKey. A finished edit redraws its row from the table, so the text shows what
 * was really stored, whether or not the key was accepted.
 */
#include "screens/options/keyboard_page.h"

#include "core/text/translation.h"
#include "ui/controls/list_box.h"
#include "ui/dialog.h"

// A row number at or past the end counts as no selection, so callers can test for -1 alone.
int32_t SelectedRow(const CListBox& list)
{
    const int32_t row = list.GetCurSel();
    return row >= 0 && row < list.GetCount() ? row : -1;
}

void InsertRow(CListBox& list, int32_t row, const CRefWString& text)
{
    // Any row outside 0..count becomes the count, which appends. With 3 rows, both -1 and 7 insert
    // at 3.
    list.InsertString(row < 0 || row > list.GetCount() ? list.GetCount() : row, text);
}

// The cast also gives null when the control exists but is not a list box.
CListBox* CKeyboardPage::ActionsList(CDialog& page) { return dynamic_cast<CListBox*>(page.GetItem(kKeyboardActionsList)); }

CListBox* CKeyboardPage::KeysList(CDialog& page) { return dynamic_cast<CListBox*>(page.GetItem(kKeyboardKeysList)); }

// Unlike EndEdit, this also forgets the row map and the changed mark. The lists keep their text,
// so Fill has to run before rows can be used again.
void CKeyboardPage::Reset()
{
    m_rowMap.clear();
    m_editedAction = -1;
    m_editedRow = -1;
    m_editing = false;
    m_bindingsChanged = false;
}

void CKeyboardPage::EndEdit()
{
    m_editing = false;
    m_editedAction = -1;
    m_editedRow = -1;
}

void CKeyboardPage::Fill(const CKeyBindingTable& bindings, uint32_t context)
{
    m_rowMap.clear();
    m_actions.ResetContent();
    m_keys.ResetContent();
    // Rows are added in rising action order, and both lists get theirs in the same pass. If
    // actions 0, 3 and 7 fit the context, m_rowMap is {0, 3, 7} and row 1 of either list is action
    // 3.
    for (int action = 0; action < kShortcutActionCount; ++action) {
        const SShortcutAction& entry = GetShortcutAction(action);
        if ((entry.flags & context) == 0)
            continue;
        m_rowMap.push_back(action);
        const SKeyBinding& binding = bindings[size_t(action)];
        InsertRow(m_actions, -1, CRefWString(Translate(entry.nameKey)));
        InsertRow(m_keys, -1, FormatShortcutKeyText(action, binding.key, binding.modifier, false));
    }
    // The row of a running edit may now stand for another action, so the edit is dropped without a
    // redraw.
    EndEdit();
}

void CKeyboardPage::ResetBindings(CKeyBindingTable& bindings, uint32_t context)
{
    bindings = DefaultKeyBindings();
    m_bindingsChanged = true;
    // Read before Fill, which empties the lists. The numbers still fit afterwards because the same
    // context yields the same rows.
    const int32_t top = m_keys.GetTopIndex();
    const int32_t selected = SelectedRow(m_keys);
    Fill(bindings, context);
    for (CListBox* list : {&m_actions, &m_keys}) {
        list->SetTopIndex(top);
        list->SetCurSel(selected);
    }
}

void CKeyboardPage::BeginEdit(int32_t row)
{
    // Enter without a selection arrives here as -1 and starts nothing.
    if (row < 0 || size_t(row) >= m_rowMap.size())
        return;
    m_editedRow = row;
    m_editedAction = m_rowMap[size_t(row)];
    m_editing = true;
    // The text is changed by deleting the row and inserting it again, so the selection and the top
    // row are set anew afterwards.
    m_keys.DeleteString(row);
    InsertRow(m_keys, row, CRefWString(Translate("translateKeyNone")));
    m_keys.SetCurSel(row);
    m_keys.SetTopIndex(m_actions.GetTopIndex());
}

void CKeyboardPage::RefreshRow(const CKeyBindingTable& bindings, int action, int32_t row)
{
    if (action < 0 || action >= kShortcutActionCount || row < 0 || row >= m_keys.GetCount())
        return;
    const SKeyBinding& binding = bindings[size_t(action)];
    // Asked before the row is deleted; afterwards the list could no longer tell whether this row
    // was the selected one.
    const bool selected = SelectedRow(m_keys) == row;
    m_keys.DeleteString(row);
    InsertRow(m_keys, row, FormatShortcutKeyText(action, binding.key, binding.modifier, false));
    if (selected)
        m_keys.SetCurSel(row);
    m_keys.SetTopIndex(m_actions.GetTopIndex());
}

void CKeyboardPage::SelectActionByKey(const CKeyBindingTable& bindings, uint32_t scanCode, uint32_t modifier)
{
    const int32_t rows = int32_t(m_rowMap.size());
    const int32_t selected = SelectedRow(m_actions);
    // An action with AnyModifier matches on the key alone; others need the same modifier too.
    const auto matches = [&](int32_t row) {
        const int action = m_rowMap[size_t(row)];
        const SKeyBinding& binding = bindings[size_t(action)];
        return binding.key == scanCode &&
               ((GetShortcutAction(action).flags & ShortcutFlag::AnyModifier) != 0 || binding.modifier == modifier);
    };
    // The rows below the selection first, then those above it: the last match wins, so repeated
    // presses walk upwards through the rows bound to the key.
    int32_t found = -1;
    // With rows 1, 4 and 6 bound to the key and row 4 selected, this loop finds 6 and the next
    // replaces it with 1. Further presses go from 1 to 6 and from 6 to 4. Without a selection this
    // loop covers the whole list and the lowest match wins.
    for (int32_t row = selected + 1; row < rows; ++row)
        if (matches(row))
            found = row;
    for (int32_t row = 0; row < selected; ++row)
        if (matches(row))
            found = row;
    if (found < 0)
        return;
    m_actions.SetCurSel(found);
    m_keys.SetCurSel(found);
    m_keys.SetTopIndex(m_actions.GetTopIndex());
}

// Walks the listed rows, so an action outside the current context keeps its key. The search goes
// on after a match, because several rows may hold the same key.
void CKeyboardPage::ReleaseConflictingKey(CKeyBindingTable& bindings, uint32_t scanCode, uint32_t modifier,
                                          int editedAction)
{
    for (size_t row = 0; row < m_rowMap.size(); ++row) {
        const int action = m_rowMap[row];
        SKeyBinding& binding = bindings[size_t(action)];
        if (action == editedAction || binding.key != scanCode)
            continue;
        if ((GetShortcutAction(action).flags & ShortcutFlag::AnyModifier) == 0 && binding.modifier != modifier)
            continue;
        binding = SKeyBinding{};
        // The binding is cleared first, since RefreshRow builds the text from the table.
        RefreshRow(bindings, action, int32_t(row));
    }
}

bool CKeyboardPage::TakeKey(CKeyBindingTable& bindings, uint32_t context, uint32_t scanCode, uint32_t heldModifier)
{
    // Needs a running edit: m_editedAction is -1 otherwise and would be used as an index.
    const SShortcutAction& edited = GetShortcutAction(m_editedAction);
    // An action that ignores modifiers is stored with modifier 0, whatever was held.
    const uint32_t modifier = (edited.flags & ShortcutFlag::AnyModifier) != 0 ? 0 : heldModifier;
    if ((edited.flags & ShortcutFlag::Exclusive) != 0) {
        ReleaseConflictingKey(bindings, scanCode, modifier, m_editedAction);
        bindings[size_t(m_editedAction)] = SKeyBinding{scanCode, modifier};
        return true;
    }
    // An exclusive action of the whole table that holds the key keeps it, unless it is not
    // available here and the edited one is.
    const uint32_t game = context & (ShortcutFlag::TaggedCampaign | ShortcutFlag::OtherGames | ShortcutFlag::Editor);
    // Goes through the whole table, not just the listed rows, so a holder the player cannot see
    // may refuse the key.
    for (int action = 0; action < kShortcutActionCount; ++action) {
        const SShortcutAction& entry = GetShortcutAction(action);
        const SKeyBinding& binding = bindings[size_t(action)];
        if ((entry.flags & ShortcutFlag::Exclusive) == 0 || binding.key != scanCode)
            continue;
        if ((entry.flags & ShortcutFlag::AnyModifier) == 0 && binding.modifier != modifier)
            continue;
        // In the editor, an edited action with the Editor flag gets past a holder that has only
        // TaggedCampaign, and both then keep the key. A holder that also has Editor refuses it.
        if ((edited.flags & game) == 0 || (entry.flags & game) != 0)
            return false;
        break;
    }
    bindings[size_t(m_editedAction)] = SKeyBinding{scanCode, modifier};
    return true;
}

void CKeyboardPage::OnKey(CKeyBindingTable& bindings, uint32_t context, uint32_t virtualKey, uint32_t scanCode,
                          uint32_t heldModifier)
{
    if (!m_editing) {
        if (virtualKey == kVkReturn) {
            BeginEdit(SelectedRow(m_actions));
            return;
        }
        SelectActionByKey(bindings, scanCode, heldModifier);
        return;
    }
    const int action = m_editedAction;
    const int32_t row = m_editedRow;
    if (virtualKey == kVkEscape) {
        // The table was not touched during the edit, so drawing the row from it brings the old key
        // text back.
        RefreshRow(bindings, action, row);
        EndEdit();
        return;
    }
    if (virtualKey == kVkBack) {
        bindings[size_t(action)] = SKeyBinding{};
        RefreshRow(bindings, action, row);
        EndEdit();
        m_bindingsChanged = true;
        return;
    }
    // Returns without EndEdit, so the edit stays open and waits for another key.
    if (IsReservedKey(scanCode) || scanCode == 0 || scanCode > 255)
        return;
    // A refused key does not mark a change, but the edit still ends below and the old text
    // returns.
    if (TakeKey(bindings, context, scanCode, heldModifier))
        m_bindingsChanged = true;
    RefreshRow(bindings, action, row);
    EndEdit();
}

void CKeyboardPage::CancelEdit(const CKeyBindingTable& bindings)
{
    if (!m_editing)
        return;
    // Must come before EndEdit, which sets both members to -1; RefreshRow would then return and
    // leave the placeholder text in the list.
    RefreshRow(bindings, m_editedAction, m_editedRow);
    EndEdit();
}

void CKeyboardPage::OnSelectionChanged(const CKeyBindingTable& bindings, bool fromKeys)
{
    // Ends the edit first, so its placeholder is gone before the other list is brought into line.
    CancelEdit(bindings);
    (fromKeys ? m_actions : m_keys).SetCurSel(SelectedRow(fromKeys ? m_keys : m_actions));
}

void CKeyboardPage::OnScrolled(const CKeyBindingTable& bindings, bool fromKeys)
{
    CancelEdit(bindings);
    (fromKeys ? m_actions : m_keys).SetTopIndex((fromKeys ? m_keys : m_actions).GetTopIndex());
}

void CKeyboardPage::OnDoubleClick(int32_t row)
{
    // The row is not checked here; BeginEdit ignores one outside the map.
    if (!m_editing)
        BeginEdit(row);
}
