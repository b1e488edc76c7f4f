#pragma once
// The change-script dialog: the unit scripts that can run on at least one of the selected units
// and platoons, the one they all run preselected when they run the same listed script; OK sends
// one change-script command for the whole selection (nothing when the choice did not change).
// A selection that is not the local player's lists nothing. The controller makes it through its
// services and keeps it as its open screen dialog (kind 18).

#include "core/app/program_context.h"
#include "core/containers/hash_map.h"
#include "core/text/ref_string.h"
#include "ui/dialog.h"

#include <cstdint>
#include <functional>
#include <vector>

class CGameObject;
class CObjectRefArray;
class CWorldPlayer;
class IScreenDialog;

namespace ChangeScriptItem {
constexpr int32_t Ok = 1;
constexpr int32_t Cancel = 2;
constexpr int32_t List = 1374;
constexpr int32_t Caption = 1375;
} // namespace ChangeScriptItem

// The available unit scripts: their keys, names and applicability values, index for index.
struct SUnitScriptChoices {
    std::vector<SKey16> keys;
    std::vector<CRefWString> names;
    std::vector<int32_t> kinds;
};

// What the dialog reads and sends; the default reaches the running controller, the script files
// and the objects; tests give fakes.
class IChangeScriptHost {
public:
    virtual ~IChangeScriptHost() = default;
    virtual CObjectRefArray** SelectionSlot();
    virtual CWorldPlayer* WorldPlayer();
    virtual void ListScripts(SUnitScriptChoices* out);
    virtual bool IsApplicable(CGameObject& object, int32_t kind);
    // The object's script key; false for objects that are neither commandable nor platoons.
    virtual bool ScriptKey(CGameObject& object, SKey16* out);
    virtual bool InputBlocked();
    virtual void ChangeScript(const SKey16& key);
};
// The host bound in the program's context, else the real one.
IChangeScriptHost& ChangeScriptHost();

// The rows of the list for the selection: the script keys and names in row order, and the row
// they all run (-1 none found yet, -2 when they do not all run one listed script).
struct SChangeScriptRows {
    std::vector<SKey16> keys;
    std::vector<CRefWString> names;
    int32_t current = -1;
};
SChangeScriptRows ChangeScriptRowsFor(CObjectRefArray& selection, const SUnitScriptChoices& scripts,
                                      IChangeScriptHost& host);

class CChangeScriptDialog : public CDialog {
public:
    static constexpr int32_t kKind = 18;
    static constexpr uint16_t kResource = 159;
    int32_t DialogKind() const { return kKind; }
    int Open();
    void Init();
    void OnOk();
    const SChangeScriptRows& Rows() const { return m_rows; }

private:
    SChangeScriptRows m_rows;
};

int32_t ChangeScriptDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
IScreenDialog* CreateChangeScriptDialog();
