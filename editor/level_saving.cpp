// The editor menu's commands and saving: the checks before a level is written (start points,
// units that cannot stand where they are), the question about unsaved changes and how its
// answer carries on the command it interrupted, and Save As. The questions do not stop the
// editor: the flag word carries the waiting command from frame to frame until the answer (or
// the name of the Save As dialog) arrives.

#include "editor/level_editor.h"

#include "core/text/translate_format.h"
#include "core/text/translation.h"
#include "interface/front_end/interface_window_proc.h"
#include "interface/interface_state.h"
#include "objects/system/type_mask.h"
#include "players/player.h"
#include "units/unit.h"
#include "world/game/game_record.h"
#include "world/missions/missions.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

#include <cstdio>
#include <cstring>

namespace {

// Message box button sets.
constexpr uint32_t kBoxOk = 0, kBoxOkCancel = 1, kBoxYesNoCancel = 3;
constexpr int32_t kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7;
// Tile classes on which only hovering and floating units stand.
constexpr uint32_t kSteepClassA = 11, kSteepClassB = 12;

constexpr uint32_t kWaitingEnd = 0x2000, kWaitingOpen = 0x4000, kWaitingNew = 0x8000;
constexpr uint32_t kWrongObjectsQuestion = 0x1000;

// Whether a unit of that movement kind may stand on its tile.
bool UnitStandsRight(int movementKind, bool wet, int layer, uint32_t tileClass)
{
    if (wet)
        return movementKind == 1 || movementKind == 2;
    if (movementKind >= 3 && movementKind <= 5)
        return true;
    return !(layer == 0 && (tileClass == kSteepClassA || tileClass == kSteepClassB));
}

} // namespace

bool UnitStandsRightOnTile(int movementKind, bool wet, int layer, uint32_t tileClass)
{
    return UnitStandsRight(movementKind, wet, layer, tileClass);
}

int CLevelEditor::WriteLevel(const char* name)
{
    CWorld* world = ::CurrentWorld();
    if (world == nullptr || !IsValidLevelName(name))
        return 0;
    // Both files get fresh identifiers, and the land is written under the level's own name:
    // a level saved under a new name never writes over the land of the one it was opened from.
    uint8_t landKey[16];
    std::memcpy(landKey, world->levelInfo.landKey, sizeof landKey);
    std::memset(world->levelInfo.landKey, 0, sizeof world->levelInfo.landKey);
    const uint8_t fresh[16] = {};
    if (SaveLevel(name, fresh, 0) == 0) {
        std::memcpy(world->levelInfo.landKey, landKey, sizeof landKey);
        ReportEditorError("translateEditorLevelNotSaved", name);
        return 0;
    }
    EditorState().levelFileName = CRefString(name);
    modified = 0;
    return 1;
}

int CLevelEditor::SaveCommand()
{
    SEditorState& s = EditorState();
    FitAltitudeRange(0);
    if (CheckStartPoints(1) == 0 || CheckWrongObjects(0) == 0)
        return 0;
    const char* name = s.levelFileName.GetText();
    if (s.levelFileName.IsEmpty()) {
        s.flags |= EditorFlag::kPendingSave | EditorFlag::kQuestionOpen;
        m_host->OpenCommandDialog(m_panel, EditorMenu::kSaveAs, 0);
        return 0;
    }
    if (s.singlePlayerLevel == 0 && name[0] == '!') {
        m_host->ShowMessage(CRefWString(Translate("translateEditorInvalidName")), kBoxOk, nullptr);
        return 0;
    }
    return WriteLevel(name);
}

int CLevelEditor::OnMenuCommand(uint32_t /*message*/, int32_t command)
{
    SEditorState& s = EditorState();
    switch (command) {
    case EditorMenu::kSave:
        SaveCommand();
        return 1;
    case EditorMenu::kSaveAs:
        if (CheckStartPoints(1) != 0 && CheckWrongObjects(0) != 0)
            m_host->OpenCommandDialog(m_panel, EditorMenu::kSaveAs, 0);
        return 1;
    case EditorMenu::kProperties:
        // The dialog reads the level's file name and title from the editor when it opens.
        m_host->OpenCommandDialog(m_panel, EditorMenu::kProperties, 0);
        return 1;
    case EditorMenu::kEnd:
    case EditorMenu::kNew:
    case EditorMenu::kOpen:
        if (modified != 0 && !s.Has(EditorFlag::kQuestionOpen)) {
            pendingAnswer = -1;
            m_host->ShowMessage(CRefWString(Translate("translateEditorQuestionSaveChanges")), kBoxYesNoCancel,
                                &pendingAnswer);
            s.flags |= EditorFlag::kQuestionOpen |
                       (command == EditorMenu::kEnd ? kWaitingEnd : command == EditorMenu::kNew ? kWaitingNew : kWaitingOpen);
            return 0;
        }
        if (command != EditorMenu::kEnd)
            m_host->OpenCommandDialog(m_panel, command, 0);
        return 1;
    default:
        return 1;
    }
}

int CLevelEditor::OnQuestionAnswered(int32_t answer)
{
    SEditorState& s = EditorState();
    constexpr uint32_t kQuestionBits = EditorFlag::kQuestionOpen | kWrongObjectsQuestion | kWaitingEnd | kWaitingOpen |
                                       kWaitingNew;
    if (s.Has(kWrongObjectsQuestion)) {
        s.flags &= ~kQuestionBits;
        if (answer == kAnswerOk)
            CheckWrongObjects(1);
        return 1;
    }
    const int command = s.Has(kWaitingEnd)    ? EditorMenu::kEnd
                        : s.Has(kWaitingOpen) ? EditorMenu::kOpen
                        : s.Has(kWaitingNew)  ? EditorMenu::kNew
                                              : 0;
    if (command == 0)
        return 1;
    if (answer == kAnswerCancel) {
        s.flags &= ~kQuestionBits;
        return 1;
    }
    if (answer != kAnswerYes && answer != kAnswerNo)
        return 1;
    if (answer == kAnswerYes) {
        const int saved = SaveCommand();
        // The Save As message carries on once the name is given.
        if (s.Has(EditorFlag::kPendingSave))
            return 1;
        // A save that was tried and failed keeps the level and drops the waiting command: the
        // editor must not be left (or the level replaced) with the changes unsaved.
        if (saved == 0 && modified != 0) {
            s.flags &= ~kQuestionBits;
            return 1;
        }
    }
    if (command == EditorMenu::kEnd)
        // Leaving as after the interface's own end question answered OK.
        InterfaceState().endMissionAnswer = kAnswerOk;
    else
        OnMenuCommand(273, command);
    s.flags &= ~kQuestionBits;
    return 1;
}

void CLevelEditor::SaveAs(const char* name)
{
    SEditorState& s = EditorState();
    constexpr uint32_t kAll = EditorFlag::kQuestionOpen | EditorFlag::kPendingActions;
    if (name == nullptr || name[0] == '\0') {
        s.flags &= ~kAll;
        return;
    }
    if (!IsValidLevelName(name) || (s.singlePlayerLevel == 0 && name[0] == '!')) {
        m_host->ShowMessage(CRefWString(Translate("translateEditorInvalidName")), kBoxOk, nullptr);
        s.flags &= ~kAll;
        return;
    }
    if (WriteLevel(name) == 0) {
        // Not saved: a waiting End, New or Open does not go on.
        s.flags &= ~kAll;
        return;
    }
    s.flags &= ~EditorFlag::kPendingSave;
    OnQuestionAnswered(kAnswerNo);
    s.flags &= ~(EditorFlag::kPendingSave | EditorFlag::kQuestionOpen);
}

int CLevelEditor::CheckWrongObjects(int remove)
{
    SEditorState& s = EditorState();
    if (s.Has(kWrongObjectsQuestion))
        return 0;
    CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return 1;
    SettleObjects(world->rect);
    bool wrong = false;
    ForEachLiveInRect(world->rect, [&](CGameObject& entry) {
        CMapObject* object = HostMapObject(entry);
        if (object == nullptr || !IsKind(object->GetClassId(), ClassId::Unit))
            return;
        const int x = object->GetTileX(), y = object->GetTileY(), layer = object->GetLayer();
        if (!world->rect.Contains(x, y))
            return;
        const SWorldPlanes& p = Planes();
        const int i = TileIndex(x, y);
        const bool wet = (p.waterHeight[i] & kWaterLevelMask) >= p.groundHeight[i];
        const int kind = object->GetTemplateValue(TemplateValue::MovementKind) & 7;
        if (UnitStandsRight(kind, wet, layer, p.tileWord[i] & TileWord::kClassMask))
            return;
        wrong = true;
        if (remove == 0)
            return;
        if (wet)
            RemoveObject(object);
        else
            object->OnStage(0);
        modified = 1;
    });
    if (remove != 0 || !wrong)
        return 1;
    pendingAnswer = -1;
    m_host->ShowMessage(CRefWString(Translate("translateEditorWrongObjects")), kBoxOkCancel, &pendingAnswer);
    s.flags |= kWrongObjectsQuestion | EditorFlag::kQuestionOpen;
    return 0;
}

CRefWString CLevelEditor::MissingStartPoints(uint32_t players)
{
    CWorld* world = ::CurrentWorld();
    CRefWString list;
    for (int i = 0; i < kPlayerSlots; ++i) {
        if ((players & (1u << i)) == 0)
            continue;
        const bool used = world != nullptr && (world->levelInfo.slots[i].slotFlags & CLevelInfo::kSlotUsed) != 0;
        if (used && FindStartNear(i) != 0)
            continue;
        CRefWString number;
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d,", i);
        number = ToWideString(digits);
        list += number;
    }
    return list;
}

int CLevelEditor::CheckStartPoints(int report)
{
    RemovePlayersWithoutObjects();
    if (report == 0)
        return 1;
    uint32_t players = 0;
    for (int i = 0; i < kPlayerSlots; ++i)
        if (GetPlayerSlot(i) != nullptr)
            players |= 1u << i;
    const CRefWString list = MissingStartPoints(players);
    if (list.IsEmpty())
        return 1;
    CRefWString text;
    FormatTranslatedText(text, "translateEditorStartingPointRequired", {SFormatArg(list.GetText())});
    m_host->ShowMessage(text, kBoxOk, nullptr);
    return 0;
}
