// Two small pieces of the controller's order state: the formation kind sent with every move order
// (cycled by a key or the command button, which shows the kind), and macro recording: the
// controller sends the start, stop, repeat and execute commands (289-294) for the selection and
// keeps the command panel's two recording mode buttons in step; the world player and the units
// record and replay.

#include "core/text/translation.h"
#include "interface/actions/shortcut_dispatch.h"
#include "interface/controller/controller_services.h"
#include "interface/controller/game_interface.h"
#include "interface/layout/input_dispatch.h"
#include "objects/commands/command.h"

namespace {

namespace RecordCommand {
// StopRecording ends a plain recording with End and a quick one with EndQuick, while Repeat and
// Execute have no separate quick form.
constexpr uint16_t Begin = 289;
constexpr uint16_t End = 290;
constexpr uint16_t Execute = 291;
constexpr uint16_t BeginQuick = 292;
constexpr uint16_t EndQuick = 293;
constexpr uint16_t Repeat = 294;
} // namespace RecordCommand

// Held in m_panels.recordingState. One value covers both modes, so the controller tracks at most
// one recording at a time, and zero is what IsRecording tests against.
enum ERecording : uint8_t { eNotRecording = 0, eRecording = 1, eQuickRecording = 2 };

struct SFormationLook {
    const char* name;
    const char* description;
    int32_t picture;
};

// Picks the texts and picture for a formation kind. Kinds 0 to 3 index the table directly, and a
// larger value falls back to row 0 instead of reading past the end. The reference stays valid
// because the table is static.
const SFormationLook& FormationLook(uint8_t kind)
{
    static const SFormationLook kLooks[4] = {
        {"translateCommandFormationNone", "translateCommandFormationNoneDescription", 120},
        {"translateCommandFormationKeepFormation", "translateCommandFormationKeepFormationDescription", 120},
        {"translateCommandFormationSquare", "translateCommandFormationSquareDescription", 122},
        {"translateCommandFormationLine", "translateCommandFormationLineDescription", 121},
    };
    return kLooks[kind <= 3 ? kind : 0];
}

// Builds a command that carries just its number and passes it to IssueCommand. The reference held
// here is dropped afterwards, so the pointer must not be used once Release has run.
void Send(CGameInterface& gi, uint16_t number)
{
    CCommand* command = new CCommand(number);
    if (command == nullptr)
        return;
    gi.IssueCommand(command, nullptr, nullptr);
    command->Release();
}

} // namespace

// --- formations ----------------------------------------------------------------------------

void CGameInterface::CycleFormation()
{
    uint8_t& kind = m_order.formationKind;
    // Steps 0, 1, 2, 3 and then back to 1, so cycling never returns to 0. The reference writes
    // straight into the order state, before the panel lookup, so the kind changes even when the
    // panel has no row for this command.
    kind = kind > 2 ? 1 : uint8_t(kind + 1);
    const int32_t row = m_commandList.Find(InterfaceAction::CycleFormation);
    if (row < 0)
        return;
    const SFormationLook& look = FormationLook(kind);
    // The existing row is rewritten in place and then redrawn by its index; the refresh has to
    // come last to show the new kind.
    CCommandListEntry& entry = m_commandList[row];
    entry.command = InterfaceAction::CycleFormation;
    entry.stateA = 1;
    entry.stateB = 1;
    entry.value = kind;
    entry.caption = CRefWString(Translate(look.name));
    entry.optionCaption = CRefWString(Translate(look.name));
    entry.valueHint = CRefWString(Translate(look.description));
    entry.titleHint = CRefWString(Translate(look.description));
    entry.valueData = look.picture;
    entry.titleData = look.picture;
    ControllerServices().RefreshCommandButton(row);
}

// --- recording -----------------------------------------------------------------------------

bool CGameInterface::IsRecording() const { return m_panels.recordingState != eNotRecording; }

bool CGameInterface::IsQuickRecordKeyHeld() const { return IsActionKeyHeld(InterfaceAction::QuickRecord) != 0; }

// Ends whichever mode is running with its own end command and raises that mode's button. With
// nothing running it sends no command. The state is cleared last because both branches read it.
void CGameInterface::StopRecording()
{
    if (m_panels.recordingState == eRecording) {
        Send(*this, RecordCommand::End);
        ControllerServices().SetFirstModeButton(false);
    } else if (m_panels.recordingState == eQuickRecording) {
        Send(*this, RecordCommand::EndQuick);
        ControllerServices().SetSecondModeButton(false);
    }
    m_panels.recordingState = eNotRecording;
}

// Works as a toggle: the first press starts, the next one stops. Stopping comes before the
// selection test, so a recording can be ended even after the selection is no longer commandable.
void CGameInterface::RecordKey()
{
    IControllerServices& panel = ControllerServices();
    if (IsRecording()) {
        Send(*this, RecordCommand::End);
        m_panels.recordingState = eNotRecording;
        panel.SetFirstModeButton(false);
        return;
    }
    if (!IsSelectionCommandable())
        return;
    Send(*this, RecordCommand::Begin);
    m_panels.recordingState = eRecording;
    panel.SetFirstModeButton(true);
}

// Records for as long as the key is held: the press begins and the release ends. A press refused
// for lack of a commandable selection leaves the state alone, so with no recording running its
// release sends nothing.
void CGameInterface::QuickRecordKey(int pressed)
{
    IControllerServices& panel = ControllerServices();
    if (pressed != 0) {
        if (!IsSelectionCommandable())
            return;
        Send(*this, RecordCommand::BeginQuick);
        m_panels.recordingState = eQuickRecording;
        panel.SetSecondModeButton(true);
        return;
    }
    if (!IsRecording())
        return;
    Send(*this, RecordCommand::EndQuick);
    m_panels.recordingState = eNotRecording;
    panel.SetSecondModeButton(false);
}

// Acts only during a recording, in either mode. Both buttons are raised because the handler
// doesn't check which mode was running.
void CGameInterface::RepeatKey()
{
    if (!IsRecording())
        return;
    Send(*this, RecordCommand::Repeat);
    ControllerServices().SetFirstModeButton(false);
    ControllerServices().SetSecondModeButton(false);
    m_panels.recordingState = eNotRecording;
}

// Unlike RepeatKey, this needs no running recording. If one is running, the controller's state is
// cleared here without sending End or EndQuick.
void CGameInterface::ExecuteKey()
{
    Send(*this, RecordCommand::Execute);
    ControllerServices().SetFirstModeButton(false);
    ControllerServices().SetSecondModeButton(false);
    m_panels.recordingState = eNotRecording;
}

// Driven by the button's new position, where zero means released. A successful start doesn't set
// the button again; only a refused start calls back to the panel, so that the button doesn't stay
// down with nothing recording.
void CGameInterface::ToggleRecordButton(int pressed)
{
    if (pressed == 0) {
        Send(*this, RecordCommand::End);
        m_panels.recordingState = eNotRecording;
        return;
    }
    if (IsSelectionCommandable()) {
        Send(*this, RecordCommand::Begin);
        m_panels.recordingState = eRecording;
    } else {
        ControllerServices().SetFirstModeButton(false);
    }
}

// The same flow as ToggleRecordButton, with the quick commands and the second mode button.
void CGameInterface::ToggleQuickRecordButton(int pressed)
{
    if (pressed == 0) {
        Send(*this, RecordCommand::EndQuick);
        m_panels.recordingState = eNotRecording;
        return;
    }
    if (IsSelectionCommandable()) {
        Send(*this, RecordCommand::BeginQuick);
        m_panels.recordingState = eQuickRecording;
    } else {
        ControllerServices().SetSecondModeButton(false);
    }
}

// The panel's counterpart of RepeatKey: ignored unless a recording runs, and it leaves the mode
// buttons untouched.
void CGameInterface::RepeatRecordButton()
{
    if (!IsRecording())
        return;
    Send(*this, RecordCommand::Repeat);
    m_panels.recordingState = eNotRecording;
}

void CGameInterface::ExecuteRecordButton()
{
    Send(*this, RecordCommand::Execute);
    m_panels.recordingState = eNotRecording;
}
