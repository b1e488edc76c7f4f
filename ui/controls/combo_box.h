#pragma once
// CComboBox: an edit box, an optional drop-down button and a list (CDropList) in one control.
// The parts are made with the combo box's dialog as parent and then taken out of its child list:
// the combo box holds them, routes mouse and keys to the part that has its focus and turns their
// notifications into its own messages (wparam its id): 5 after a list selection (lparam the item,
// or its bitwise complement when it came from the keyboard) and after every message of the edit,
// which is first passed on with the same number and lparam 0.
//
// Kinds (resource style & 3): 1 simple (the list always shown below the edit), 2 drop-down
// (editable, the list opened by the button or a click in the edit), 3 drop-down list (read-only
// edit). A drop-down list that would end below its dialog opens above the edit row when it fits.

#include "ui/controls/button.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/list_box.h"

#include <cstdint>

// State bits of combo boxes.
constexpr uint32_t kComboKindMask = 0x30000;
constexpr uint32_t kComboSimple = 0x10000;
constexpr uint32_t kComboDropDown = 0x20000;
constexpr uint32_t kComboDropDownList = 0x30000;
constexpr uint32_t kComboInnerCapture = 0x40000;
constexpr uint32_t kComboMarkup = 0x80000;
constexpr int32_t kComboBoxSkin = 54;
constexpr int32_t kComboButtonSkin = 47;
constexpr uint32_t kMessageComboChange = 5;

class CComboBox;

// The edit of a combo box: it answers to the combo box.
class CComboEdit : public CEditBox {
public:
    explicit CComboEdit(CComboBox* combo) : m_combo(combo) {}
    CUIElement* GetParentDialog() override;
    int Notify(uint32_t message, int32_t lparam) override;
    void DropCombo() { m_combo = nullptr; }

private:
    CComboBox* m_combo; // not counted
};

// The drop-down button of a combo box.
class CComboButton : public CButton {
public:
    explicit CComboButton(CComboBox* combo) : m_combo(combo) {}
    CUIElement* GetParentDialog() override;
    int Notify(uint32_t message, int32_t lparam) override;
    void DropCombo() { m_combo = nullptr; }

private:
    CComboBox* m_combo; // not counted
};

class CComboBox : public CControl {
public:
    ~CComboBox() override;

    // A null skin means entry 54; record 2 of its part 0 names the list skin (word 4) and the
    // button skin (word 5, entry 47 when none). Answers whether the combo box was created.
    bool Create(uint32_t style, const SUiRect& rect, CDialog* parent, int32_t id, CSkin* skin);
    virtual int32_t SetCurSel(int32_t index);
    virtual int OnListNotify(uint32_t code, int32_t lparam);
    virtual int OnEditNotify(uint32_t message, int32_t lparam);
    virtual int OnButtonNotify(uint32_t message, int32_t lparam);

    CUIElement* GetChild(int32_t index) override;
    bool HitTest(int32_t x, int32_t y) override;
    CUIElement* ElementFromPoint(int32_t x, int32_t y) override;
    int OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
    int OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t buttons) override;
    int OnLeftDown(int32_t x, int32_t y, uint32_t buttons) override;
    int OnLeftUp(int32_t x, int32_t y, uint32_t buttons) override;
    int OnLeftClick(int32_t x, int32_t y, uint32_t buttons) override;
    int OnKeyDown(uint32_t key, uint32_t flags) override;
    int OnKeyUp(uint32_t key, uint32_t flags) override;
    int OnFocus(int gained) override;
    CUIElement* GetFocusedChild(int* capture) override;
    void SetFocusedChild(CUIElement* part, int capture) override;
    CRefWString GetText() override;
    int SetText(const CRefWString& text) override;
    int Enable(int enable) override;

    CComboEdit* GetEdit() const { return m_edit; }
    CDropList* GetList() const { return m_list; }
    CComboButton* GetButton() const { return m_button; }
    uint32_t GetKind() const { return m_state & kComboKindMask; }
    bool IsListShown() const { return m_list != nullptr && (m_list->GetStateBits() & kControlHidden) == 0; }

private:
    bool IsDropDown() const { return GetKind() == kComboDropDown || GetKind() == kComboDropDownList; }
    void HideList();
    void DropParts();

    CComboEdit* m_edit = nullptr;     // counted
    CDropList* m_list = nullptr;      // counted
    CComboButton* m_button = nullptr; // counted
    CUIElement* m_inner = nullptr;    // counted
};
