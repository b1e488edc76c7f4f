/*
 * Fills a list with scripts for the current selection and turns the player's choice into one
 * order. The dialog procedure routes the init message to Init, which reads the selection through
 * the host, has ChangeScriptRowsFor build the rows and stores them in m_rows. OnOk later uses the
 * list's selected index to look up a key in m_rows, so the list and m_rows must keep the same
 * order. Game state is reached through IChangeScriptHost, whose default methods cope with a null
 * controller.
 */
#include "screens/diplomacy/change_script_dialog.h"

#include "core/text/translation.h"
#include "interface/controller/game_interface.h"
#include "interface/layout/input_dispatch.h"
#include "interface/session/pause_notice.h"
#include "objects/designs/unit_scripts.h"
#include "objects/system/type_mask.h"
#include "screens/diplomacy/alliance_dialogs.h"
#include "units/commandable/commandable.h"
#include "units/platoon/platoon.h"
#include "units/unit_state.h"
#include "ui/controls/list_box.h"
#include "world/tiles/cell_lists.h"

#include <cstring>

namespace {

constexpr uint32_t kMessageCommand = 0;
constexpr uint32_t kMessageInit = 1;
constexpr uint32_t kMessageKeyDown = 256;
constexpr uint32_t kMessageKeyUp = 257;
constexpr int32_t kEscape = 27;

// The default is the real host, which reaches the running game itself; tests bind fakes.
IChangeScriptHost g_defaultHost;
const TServiceSlot<IChangeScriptHost> g_hostSlot{"IChangeScriptHost", &g_defaultHost, TServiceSlot<IChangeScriptHost>::Default::IsTheService};

} // namespace

CObjectRefArray** IChangeScriptHost::SelectionSlot()
{
    CGameInterface* c = InterfaceController();
    return c != nullptr ? c->GetSelectionSlot() : nullptr;
}

CWorldPlayer* IChangeScriptHost::WorldPlayer()
{
    CGameInterface* c = InterfaceController();
    return c != nullptr ? c->GetWorldPlayer() : nullptr;
}

// Keys and kinds are filled directly, while names go through a temporary array and are appended.
// Clearing first keeps old names from shifting the shared index when out is reused.
void IChangeScriptHost::ListScripts(SUnitScriptChoices* out)
{
    CWStringArray names;
    ListUnitScripts(&out->keys, &names, &out->kinds);
    out->names.clear();
    for (int32_t i = 0; i < names.GetCount(); ++i)
        out->names.push_back(names[i]);
}

bool IChangeScriptHost::IsApplicable(CGameObject& object, int32_t kind) { return IsScriptForObject(&object, kind); }

// Platoons and commandables store their keys differently, hence the class test before each cast.
// On false, out is left untouched.
bool IChangeScriptHost::ScriptKey(CGameObject& object, SKey16* out)
{
    const uint32_t id = object.GetClassId();
    if (IsKind(id, ClassId::Platoon)) {
        static_cast<CPlatoon&>(object).GetScriptKey(out->bytes);
        return true;
    }
    if (IsKind(id, ClassId::Commandable)) {
        GetScriptKey(static_cast<CCommandable&>(object), out->bytes);
        return true;
    }
    return false;
}

bool IChangeScriptHost::InputBlocked() { return IsInputBlockedByPause() != 0; }

void IChangeScriptHost::ChangeScript(const SKey16& key)
{
    if (CGameInterface* c = InterfaceController())
        c->OrderChangeScript(key.bytes);
}

IChangeScriptHost& ChangeScriptHost() { return g_hostSlot.Get(); }

// Rows are numbered in the order scripts are first found applicable, not in script order: if the
// first unit accepts scripts 0 and 2 and the second accepts 1, rowOf ends as {0, 2, 1}. Once
// current is -2 no branch changes it again.
SChangeScriptRows ChangeScriptRowsFor(CObjectRefArray& selection, const SUnitScriptChoices& scripts,
                                      IChangeScriptHost& host)
{
    SChangeScriptRows rows;
    std::vector<int32_t> rowOf(scripts.keys.size(), -1);
    SKey16 remembered{};
    for (int32_t i = 0;; ++i) {
        CGameObject* object = selection.LiveAt(i);
        if (object == nullptr)
            break;
        SKey16 own{};
        if (!host.ScriptKey(*object, &own))
            continue;
        bool matched = false;
        for (size_t s = 0; s < scripts.keys.size(); ++s) {
            const bool isOwn = scripts.keys[s] == own;
            // Set before the applicability test, so an object running a listed script that does
            // not apply to it still counts as matched.
            matched = matched || isOwn;
            if (!host.IsApplicable(*object, s < scripts.kinds.size() ? scripts.kinds[s] : 0))
                continue;
            if (rowOf[s] < 0) {
                rowOf[s] = static_cast<int32_t>(rows.keys.size());
                rows.keys.push_back(scripts.keys[s]);
                rows.names.push_back(s < scripts.names.size() ? scripts.names[s] : CRefWString());
                if (isOwn) {
                    if (rows.current == -1) {
                        rows.current = rowOf[s];
                        remembered = own;
                    } else if (rows.current >= 0) {
                        // A row opened only now cannot be the one current already points to, so
                        // the objects disagree.
                        rows.current = -2;
                    }
                }
            } else if (isOwn && rows.current >= 0 && !(own == remembered)) {
                rows.current = -2;
            }
        }
        // An own script missing from the list has no row to preselect, whatever the other objects
        // run.
        if (!matched)
            rows.current = -2;
    }
    return rows;
}

int CChangeScriptDialog::Open() { return OpenCentredDialog(this, kResource, &ChangeScriptDialogProc); }

void CChangeScriptDialog::Init()
{
    IChangeScriptHost& host = ChangeScriptHost();
    CObjectRefArray** slot = host.SelectionSlot();
    CObjectRefArray* selection = slot != nullptr ? *slot : nullptr;
    int32_t count = 0;
    if (selection != nullptr) {
        selection->DropDead();
        count = selection->GetCount();
    }
    SetItemTextString(ChangeScriptItem::Caption,
                      CRefWString(Translate(count >= 2 ? "translateChangeScriptSelectScriptMultiple"
                                                       : "translateChangeScriptSelectScriptSingle")));
    // Reset before the early returns, so that OnOk finds no key to send when nothing is listed.
    m_rows = SChangeScriptRows{};
    CGameObject* first = selection != nullptr ? selection->LiveAt(0) : nullptr;
    // Only the first object's owner is compared. The separate null test matters because
    // WorldPlayer can also be null, and two nulls would otherwise compare equal.
    if (first == nullptr || first->GetOwner() == nullptr || first->GetOwner() != host.WorldPlayer())
        return;
    SUnitScriptChoices scripts;
    host.ListScripts(&scripts);
    m_rows = ChangeScriptRowsFor(*selection, scripts, host);
    auto* list = dynamic_cast<CListBox*>(GetItem(ChangeScriptItem::List));
    if (list == nullptr)
        return;
    for (size_t row = 0; row < m_rows.names.size(); ++row)
        list->InsertString(static_cast<int32_t>(row), m_rows.names[row]);
    if (m_rows.current >= 0) {
        list->SetCurSel(m_rows.current);
        list->ScrollToItem(m_rows.current);
    }
}

void CChangeScriptDialog::OnOk()
{
    IChangeScriptHost& host = ChangeScriptHost();
    // While input is blocked the press is ignored and the dialog stays open.
    if (host.InputBlocked())
        return;
    auto* list = dynamic_cast<CListBox*>(GetItem(ChangeScriptItem::List));
    const int32_t row = list != nullptr ? list->GetCurSel() : -1;
    // A negative current never equals a valid row, so with a mixed selection any chosen row is
    // sent.
    if (row >= 0 && row < static_cast<int32_t>(m_rows.keys.size()) && row != m_rows.current)
        host.ChangeScript(m_rows.keys[size_t(row)]);
    EndDialog(-1);
}

int32_t ChangeScriptDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    auto* d = dynamic_cast<CChangeScriptDialog*>(dialog);
    if (d == nullptr)
        return DefaultDialogProc(dialog, message, wparam, lparam);
    if ((message == kMessageKeyUp || message == kMessageKeyDown) && ((lparam & 0xFF) == kEscape || wparam == kEscape)) {
        d->EndDialog(-1);
        return 1;
    }
    switch (message) {
    case kMessageInit:
        d->Init();
        return 1;
    case kMessageCommand:
        if (wparam == ChangeScriptItem::Ok)
            d->OnOk();
        else if (wparam == ChangeScriptItem::Cancel)
            d->EndDialog(-1);
        return 1;
    default:
        return DefaultDialogProc(dialog, message, wparam, lparam);
    }
}

IScreenDialog* CreateChangeScriptDialog()
{
    // Adopt takes over the new object's first reference; the returned wrapper keeps its own
    // pointer to the dialog after this local one is gone.
    TRefPtr<CChangeScriptDialog> dialog = TRefPtr<CChangeScriptDialog>::Adopt(new CChangeScriptDialog);
    if (dialog->Open() == 0)
        return nullptr;
    return new CDiplomacyScreenDialog(TRefPtr<CDialog>(dialog.Get()), CChangeScriptDialog::kKind);
}
