// The saved layout of the controller: one walk over the members in their saved order, run by a
// writer or a reader, so that the two directions cannot drift apart.
#include "interface/controller/game_interface.h"
#include "interface/placement/placement_cursor.h"

#include "core/containers/array_stream.h"
#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream_values.h"
#include "core/text/string_stream.h"
#include "objects/game_object.h"
#include "objects/parameters/record_names.h"
#include "players/player.h"
#include "players/world/world_player.h"

namespace {

// A member that failed marks the stream and the walk goes on, so the stream stays in step.
void Fail(CStream& s) { s.SetError(kStreamRefused); }

// The group keys number the unit groups below this.
constexpr int32_t kProductionGroupLimit = 127;

class CSaveWalk {
public:
    explicit CSaveWalk(CStream& stream) : s(stream) {}

    void Word(int32_t& v) { WriteValue(s, v); }
    void Word(uint32_t& v) { WriteValue(s, v); }
    void Byte(uint8_t& v) { WriteValue(s, v); }
    void Position(SMapPosition& p)
    {
        for (uint16_t v : {p.x, p.y, p.z})
            WriteValue(s, v);
    }
    void Text(CRefWString& text) { WriteWString(s, text); }
    template <class T>
    void Object(TRefPtr<T>& ref)
    {
        WriteObjectReference(&s, ref.Get());
    }
    // A world player is written as an object of the stream when its class is one; otherwise as
    // no object.
    void WorldPlayer(CWorldPlayer*& player) { WriteObjectReference(&s, dynamic_cast<CRefPersistent*>(player)); }
    void Template(int32_t& ref) { WriteRecordRef(&s, ref); }
    void Selection(CObjectRefArray*& selection)
    {
        const uint8_t present = selection != nullptr ? 1 : 0;
        WriteValue(s, present);
        if (selection != nullptr && !SaveObjectList(s, *selection))
            Fail(s);
    }
    void Groups(CDynArray<SSelectionGroup>& groups)
    {
        WriteValue(s, groups.GetCount());
        WriteValue(s, groups.GetGrowStep());
        for (SSelectionGroup& group : groups) {
            WriteValue(s, group.world);
            if (!SaveObjectList(s, group.members))
                Fail(s);
        }
    }
    void Markers(CDynArray<SCameraMarker>& markers)
    {
        if (!SaveArray(s, markers))
            Fail(s);
    }
    void Commands(CCommandList& list)
    {
        if (!list.Save(s))
            Fail(s);
    }
    void Serializable(CSerializable& member)
    {
        if (s.IsGood() && member.Save(&s) == 0)
            Fail(s);
    }
    void ConsoleTexts(CConsoleTextDisplays& texts)
    {
        if (!texts.Save(s))
            Fail(s);
    }
    // The production group table: per world, the designs whose new units join a group.
    template <class Table>
    void ProductionGroups(Table& table)
    {
        WriteValue(s, static_cast<int32_t>(table.size()));
        WriteValue(s, int32_t{0});
        for (auto& record : table) {
            WriteValue(s, record.world);
            WriteValue(s, static_cast<int32_t>(record.assignments.size()));
            WriteValue(s, int32_t{0});
            for (auto& [design, group] : record.assignments) {
                WriteValue(s, design);
                WriteValue(s, group);
            }
        }
    }
    // A member array whose records no code makes yet: always empty.
    void EmptyArray()
    {
        WriteValue(s, int32_t{0});
        WriteValue(s, int32_t{0});
    }
    // The placement cursor's block; a cursor that keeps none writes an idle cursor's.
    void Cursor(IPlacementCursor* cursor)
    {
        if (cursor != nullptr && cursor->SaveState(&s) >= 0)
            return;
        CPlacementCursor idle;
        if (idle.Save(s) == 0)
            Fail(s);
    }

    CStream& s;
};

class CLoadWalk {
public:
    explicit CLoadWalk(CStream& stream) : s(stream) {}

    void Word(int32_t& v) { ReadValue(s, v); }
    void Word(uint32_t& v) { ReadValue(s, v); }
    void Byte(uint8_t& v) { ReadValue(s, v); }
    void Position(SMapPosition& p)
    {
        for (uint16_t* v : {&p.x, &p.y, &p.z})
            ReadValue(s, *v);
    }
    void Text(CRefWString& text) { ReadWString(s, text); }
    template <class T>
    void Object(TRefPtr<T>& ref)
    {
        ref = TRefPtr<T>();
        T* object = ReadHeldObject<T>(&s);
        // A controller never holds a controller, itself included: such a reference would be a
        // cycle that no release breaks.
        if (object != nullptr && dynamic_cast<CGameInterface*>(object) != nullptr) {
            object->Release();
            Fail(s);
            return;
        }
        ref = TRefPtr<T>::Adopt(object);
    }
    void WorldPlayer(CWorldPlayer*& player)
    {
        CRefPersistent* object = nullptr;
        ReadObjectLink(&s, &object);
        player = dynamic_cast<CWorldPlayer*>(object);
        if (object != nullptr && player == nullptr)
            Fail(s);
    }
    void Template(int32_t& ref) { ref = ReadRecordRef(&s); }
    // The count and grow step that open a saved array; false, with the stream refused, when they
    // cannot be read or the grow step is out of range.
    bool ArrayHeader(uint32_t* count, int32_t* growStep)
    {
        ReadValue(s, *count);
        ReadValue(s, *growStep);
        if (s.IsGood() && IsStoredGrowStep(*growStep))
            return true;
        Fail(s);
        return false;
    }
    void Selection(CObjectRefArray*& selection)
    {
        delete selection;
        selection = nullptr;
        uint8_t present = 0;
        ReadValue(s, present);
        if (present == 0 || !s.IsGood())
            return;
        selection = new CObjectRefArray;
        if (!LoadObjectList(s, *selection))
            Fail(s);
    }
    void Groups(CDynArray<SSelectionGroup>& groups)
    {
        groups.RemoveAll();
        uint32_t count = 0;
        int32_t growStep = 0;
        if (!ArrayHeader(&count, &growStep))
            return;
        if (growStep != -1)
            groups.SetSize(0, growStep, 1);
        // One group at a time: a damaged count ends with the stream, not with a huge allocation.
        for (uint32_t i = 0; i < count && s.IsGood(); ++i) {
            groups.SetSize(static_cast<int32_t>(i) + 1);
            SSelectionGroup& group = groups[static_cast<int32_t>(i)];
            ReadValue(s, group.world);
            if (!LoadObjectList(s, group.members))
                Fail(s);
        }
    }
    void Markers(CDynArray<SCameraMarker>& markers)
    {
        if (!LoadArray(s, markers))
            Fail(s);
    }
    void Commands(CCommandList& list)
    {
        if (!list.Load(s))
            Fail(s);
    }
    void Serializable(CSerializable& member)
    {
        if (s.IsGood() && member.Load(&s) == 0)
            Fail(s);
    }
    void ConsoleTexts(CConsoleTextDisplays& texts)
    {
        if (s.IsGood() && !texts.Load(s))
            Fail(s);
    }
    // The production group table. A saved empty array (what earlier saves hold) reads as an
    // empty table. Records come one at a time, so a damaged count ends with the stream; a group
    // number no group key gives is refused, since a produced unit would make the group table
    // that long.
    template <class Table>
    void ProductionGroups(Table& table)
    {
        table.clear();
        uint32_t count = 0;
        int32_t growStep = 0;
        if (!ArrayHeader(&count, &growStep))
            return;
        for (uint32_t i = 0; i < count && s.IsGood(); ++i) {
            auto& record = table.emplace_back();
            uint32_t pairs = 0;
            ReadValue(s, record.world);
            if (!ArrayHeader(&pairs, &growStep))
                return;
            for (uint32_t k = 0; k < pairs && s.IsGood(); ++k) {
                int32_t design = 0, group = 0;
                ReadValue(s, design);
                ReadValue(s, group);
                if (group < -1 || group >= kProductionGroupLimit) {
                    Fail(s);
                    return;
                }
                record.assignments.emplace_back(design, group);
            }
        }
        if (!s.IsGood())
            table.clear();
    }
    void Cursor(IPlacementCursor* cursor)
    {
        if (!s.IsGood())
            return;
        if (cursor != nullptr && cursor->LoadState(&s) >= 0)
            return;
        CPlacementCursor idle;
        idle.Load(s);
    }
    // Records of a kind this program cannot read yet: only an empty array is accepted.
    void EmptyArray()
    {
        uint32_t count = 0;
        int32_t growStep = 0;
        ReadValue(s, count);
        ReadValue(s, growStep);
        if (count != 0 || growStep < -1 || growStep > kMaxStoredGrowStep)
            Fail(s);
    }

    CStream& s;
};

} // namespace

int SCameraMarker::Save(CStream& s) const
{
    WriteValue(s, valid);
    for (int16_t v : {x, y, level})
        WriteValue(s, v);
    for (int32_t v : camera)
        WriteValue(s, v);
    return s.IsGood() ? 1 : 0;
}

int SCameraMarker::Load(CStream& s)
{
    ReadValue(s, valid);
    for (int16_t* v : {&x, &y, &level})
        ReadValue(s, *v);
    for (int32_t& v : camera)
        ReadValue(s, v);
    return s.IsGood() ? 1 : 0;
}

template <class Walk>
void CGameInterface::WalkSavedLayout(Walk& w)
{
    w.WorldPlayer(m_player.worldPlayer);                       // 1
    w.Word(m_player.playerIndex);                              // 2
    for (CObjectRefArray*& selection : m_selection.selections) // 3
        w.Selection(selection);
    w.Word(m_player.currentWorld);                                    // 4
    for (TRefPtr<CGameObject>& builder : m_selection.currentBuilders) // 5
        w.Object(builder);
    w.Word(m_countdowns.firstFrame); // 6
    w.Groups(m_groupState.groups);   // 7
    w.Word(m_groupState.lastMark);   // 8
    w.Cursor(m_placementCursor.get()); // 9
    for (int32_t& state : m_commandStates) // 10
        w.Word(state);
    w.Word(m_player.lastActionTick); // 11
    w.Word(m_panels.feedbackImage);
    w.Byte(m_order.state); // 12
    w.Byte(m_box.mode);
    w.Word(m_order.pendingCursorKind); // 13
    w.Word(m_order.placementCheck);
    w.Byte(m_order.placementKind);      // 14
    w.Word(m_order.pendingCommand);     // 15
    w.Object(m_order.commandingObject); // 16
    w.Word(m_order.placementWords[0]);  // 17
    w.Word(m_order.placementWords[1]);
    w.Template(m_order.orderTemplate); // 18
    w.Byte(m_order.formationKind);     // 19
    w.Word(m_box.startTile[0]);        // 20
    w.Word(m_box.startTile[1]);
    w.Position(m_box.start); // 21
    w.Position(m_box.end);
    w.Word(m_box.angle); // 22
    w.Word(m_box.rightPress);
    w.Commands(m_commandList);                    // 23
    w.Markers(m_groupState.markers);              // 24
    for (int32_t& cursor : m_groupState.nextUnit) // 25
        w.Word(cursor);
    w.Word(m_selection.selectionCountdown); // 26
    w.Word(m_countdowns.dialogCountdown);
    w.Word(m_countdowns.descriptionCountdown);
    w.Word(m_panels.reservedWord);
    w.Byte(m_panels.recordingState);           // 27
    w.Position(m_groupState.lastTalkPosition); // 28
    w.Word(m_groupState.talkIndex);            // 29
    w.Serializable(m_waitingDesigns); // 30
    w.ConsoleTexts(m_consoleTexts);     // 31, 32
    for (auto& texts : m_toolbar.texts) // 33
        for (CRefWString& text : texts)
            w.Text(text);
    for (auto& tooltips : m_toolbar.tooltips) // 34
        for (CRefWString& text : tooltips)
            w.Text(text);
    w.Serializable(m_playlist); // 35
    for (TRefPtr<CRefPersistent>& object : m_panels.panelObjects) // 36
        w.Object(object);
    w.EmptyArray();                       // 37: designer list
    w.Object(m_panels.designerObject);    // 38
    w.EmptyArray();                       // 39: designer second list
    w.Object(m_hover.tooltipObject);      // 40
    w.ProductionGroups(m_productionGroups); // 41
    w.Word(m_selection.selectionRefresh); // 42
    w.Word(m_selection.refreshWorlds);
    w.Word(m_countdowns.placementCountdown);
    w.Word(m_countdowns.pendingPlacementKind);
    w.Word(m_countdowns.endMessageShown);
    w.Word(m_panels.advancedCommands);
    for (auto& pages : m_panels.panelPages) // 43
        for (int32_t& page : pages)
            w.Word(page);
    w.Word(m_panels.transportPanelDocked); // 44
    w.Word(m_panels.bottomPanelTab);
    w.Word(m_panels.mapTerrainMode);
    w.Object(m_hover.object); // 45
}

int CGameInterface::Save(CStream* stream)
{
    if (CPersistent::Save(stream) == 0)
        return 0;
    CSaveWalk walk(*stream);
    WalkSavedLayout(walk);
    return 1;
}

int CGameInterface::Load(CStream* stream)
{
    if (CPersistent::Load(stream) == 0)
        return 0;
    CLoadWalk walk(*stream);
    WalkSavedLayout(walk);
    return 1;
}
