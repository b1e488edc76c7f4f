/*
 * Drives a real controller in a small prepared world and turns what it does into text that a test
 * can compare. The cursor and panel fakes append to one shared log, which Log() hands over and
 * empties, while commands queued on the local world player are read and emptied by Orders(). SetUp
 * binds the fakes before the controller gets its world player and cursor, and TearDown releases
 * the controller before it unbinds them. A test usually picks a tile, selects objects made with
 * Make(), calls the controller and then reads both records. Derived fixtures must run this SetUp
 * before their own and this TearDown after it.
 */
#pragma once
// The controller over a world of 64 x 64 tiles with fakes of the cursor, the object queries, the
// panels and the quick-record key, for the tests of the order state and the interface actions.
#include "interface/controller/game_interface.h"
#include "tests/interface/game_interface_access.h"
#include "interface/controller/controller_services.h"
#include "interface/controller/options/shortcut_keys.h"
#include "interface/cursor/cursor_object_queries.h"
#include "interface/actions/shortcut_dispatch.h"
#include "interface/interface_host.h"
#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "objects/commands/command_list.h"
#include "objects/commands/command_info.h"
#include "objects/map_object.h"
#include "objects/sight/fog_planes.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "render/camera/views.h"
#include "scene/terrain/terrain_scene.h"
#include "ui/input.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_services.h"
#include "world/game/world_slots.h"
#include "world/game/game_record.h"
#include <gtest/gtest.h>
#include <array>
#include <map>
#include <string>
#include <vector>

namespace order_state_test {


constexpr uint8_t kScanLeftCtrl = 0x1D, kScanLeftAlt = 0x38;

// A map object whose class and owner the test sets.
class COrderObject : public CMapObject {
public:
    CTypeMask classId = ClassId::Unit;
    CWorldPlayer* owner = nullptr;
    // Returned by COrderQueries::BuildingKind; -1 unless the test sets a kind.
    int32_t buildingKind = -1;

    COrderObject()
    {
        // The flags are set by hand because no world places these objects; PlaceAt writes only the
        // position.
        SetInitialised();
        SetFlagBits(ObjectFlag::Placed | 2);
    }
    uint32_t GetClassId() const override { return classId; }
    CWorldPlayer* GetOwner() override { return owner; }
    int GetHitPoints() override { return 10; }
    int GetMaxHitPoints() override { return 10; }
    void PlaceAt(int tileX, int tileY, int layer = 0)
    {
        // A tile is 256 units wide and 128 reaches its centre, so tile 10 becomes 2688. The 16-bit
        // position holds tiles up to 127 and, with 8192 units to a layer, layers up to 3.
        m_position.x = int16_t(tileX * 256 + 128);
        m_position.y = int16_t(tileY * 256 + 128);
        m_position.z = int16_t(layer << 13);
    }
};

// Own units move on free ground (kind 4) and attack enemy units (kind 12); a building's kind is
// the test's.
class COrderQueries : public ICursorObjectQueries {
public:
    int32_t superRange = 100;
    int32_t RecordFlags(CGameObject&) override { return 0; }
    int32_t SuperWeaponRange(CGameObject&) override { return superRange; }
    // The cast holds only because the objects in these tests come from Make(), so another object
    // type must not reach this fake.
    int32_t BuildingKind(CGameObject& o) override { return static_cast<COrderObject&>(o).buildingKind; }
    void FillCursorTable(CGameObject&, CCommandStateSet& table) override
    {
        // Three entries are written and the others keep what the caller's table held.
        table[0] = CommandState::Move;
        table[25] = 12;
        table[52] = CommandState::Move; // passives are entered
    }

    bool canAttach = true;
    bool superReady = true;
    // The same number COrderCursor::GetResult reports when no template was started, so both paths
    // lead to template 77 by default.
    int32_t builderTemplate = 77;
    // The commands every live object offers.
    std::vector<int32_t> offered;
    std::map<int32_t, std::array<int32_t, 3>> templates; // kind, sub-kind, flags

    void BuildCommandList(CCommandList& list, CObjectRefArray& objects) override
    {
        // Cleared before the early return, so a selection without a live first object ends with an
        // empty list and not with the commands of the one before.
        list.Clear();
        if (objects.LiveAt(0) == nullptr)
            return;
        for (int32_t command : offered) {
            CCommandListEntry entry;
            entry.command = command;
            // A test disables a button by setting this field to 0 in the controller's list after
            // it is built.
            entry.stateB = 1; // enabled
            list.Update(entry);
        }
    }
    bool TemplateKinds(int32_t t, int32_t* kind, int32_t* subKind) override
    {
        // An unknown template returns false and leaves both outputs as they were.
        auto it = templates.find(t);
        if (it == templates.end())
            return false;
        *kind = it->second[0];
        *subKind = it->second[1];
        return true;
    }
    // The count is checked first because indexing the map would insert an empty entry, and
    // TemplateKinds would then report that template as known.
    int32_t TemplateFlags(int32_t t) override { return templates.count(t) ? templates[t][2] : 0; }
    int32_t BuilderTemplate(CGameObject&) override { return builderTemplate; }
    bool CanAttachMore(CGameObject&) override { return canAttach; }
    // Only kind 5 can be ready; superReady turns that one off as well.
    bool IsSuperWeaponReady(CGameObject&, int32_t kind) override { return superReady && kind == 5; }
};

// The placement cursor: every call is logged; a click finishes the placement when `finishes`.
class COrderCursor : public IPlacementCursor {
public:
    // Refers to the fixture's m_log, which must outlive the cursor; the controller owns the cursor
    // and is released first.
    std::vector<std::string>& log;
    int finishes = 1;
    // The answer Check gives for every position, whatever its arguments.
    int32_t check = 1;
    // Set by StartTemplatePlacement alone and not reset by Clear, so it names the last template
    // started that way, or -1.
    int32_t templateRef = -1;
    explicit COrderCursor(std::vector<std::string>& l) : log(l) {}

    void Log(std::string text) { log.push_back(std::move(text)); }
    static std::string N(int32_t v) { return std::to_string(v); }
    void StartPointPlacement(int32_t level, int32_t parameter, int32_t command) override
    {
        Log("point " + N(level) + " " + N(parameter) + " " + N(command));
    }
    // The last argument is not logged, so a test cannot see it here; several of the starts below
    // leave out arguments too.
    void StartLinePlacement(int32_t mode, int32_t level, int32_t) override { Log("line " + N(mode) + " " + N(level)); }
    void StartAnchoredPlacement(CGameObject*, int32_t) override { Log("anchored"); }
    void StartMode7Placement(int32_t level, int32_t) override { Log("mode7 " + N(level)); }
    void StartLinkedPlacement(int32_t t, int32_t level) override { Log("linked " + N(t) + " " + N(level)); }
    void StartAdjacentPlacement(int32_t t, int32_t level) override { Log("adjacent " + N(t) + " " + N(level)); }
    void StartTemplatePlacement(int32_t t, int32_t level) override
    {
        // Remembered for GetTemplate and GetResult. The linked and adjacent starts only log their
        // template.
        templateRef = t;
        Log("template " + N(t) + " " + N(level));
    }
    int TakeClick(int32_t x, int32_t y, int32_t level) override
    {
        Log("click " + N(x) + "," + N(y) + "," + N(level));
        return finishes;
    }
    int32_t Check(int32_t, int32_t, int32_t, uint32_t) override { return check; }
    int32_t GetTemplate() const override { return templateRef; }
    SMapPosition GetPoint(int end) const override
    {
        // Fixed ends, independent of the clicks taken: end 0 is the tile SetUp picks, and any
        // other value gives 24, 22.
        return end == 0 ? SMapPosition{20, 21, 0} : SMapPosition{24, 22, 0};
    }
    SPlacementResult GetResult() const override { return {20, 21, 0, 1, templateRef == -1 ? 77 : templateRef}; }
    void HideMarks() override { Log("hide"); }
    void Clear() override { Log("clear"); }
    void EraseBox(const SMapPosition&, const SMapPosition&, int32_t, int) override { Log("erase box"); }
    void OnSelectionChanged() override { Log("selection changed"); }
    // Returns 1 and logs only while a preview is being placed. The 0 otherwise tells the
    // controller that nothing turned, and the same action then goes to the formation.
    int RotatePreview() override { return rotates ? (Log("rotate"), 1) : 0; }
    int RotatePreviewBack() override { return rotates ? (Log("rotate back"), 1) : 0; }
    void TogglePowerNetwork() override { Log("power network"); }
    void ToggleCommandSelection() override { Log("command selection"); }
    void ToggleExtendedCommandSelection() override { Log("extended command selection"); }
    void ToggleTunnelOverlay() override { Log("tunnel overlay"); }
    bool rotates = false; // a building preview is being placed
};

// The panels the order state asks for their pages and opens dialogs through, answered by the
// test; the dialogs it opens are logged.
class CFakePanels : public IControllerServices {
public:
    std::vector<std::string>& log;
    explicit CFakePanels(std::vector<std::string>& l) : log(l) {}

    std::vector<int32_t> buildingPage, builderPage;
    // Both page lists are returned by value, so a test may change its list at any time without
    // touching what the controller already received.
    std::vector<int32_t> BuildingPageTemplates() override { return buildingPage; }
    std::vector<int32_t> BuilderPageTemplates() override { return builderPage; }
    IScreenDialog* CreateScreenDialog(int kind, int mode, CGameObject*) override
    {
        log.push_back("dialog " + std::to_string(kind) + " " + std::to_string(mode));
        // No dialog is built; callers get null and the log line is the only trace of the request.
        return nullptr;
    }
    // The construction panel's five tabs, tab 2 current.
    int32_t BuildTabCount() override { return 5; }
    int32_t CurrentBuildTab() override { return 2; }
    // The choice is logged but CurrentBuildTab stays 2, so a step back always asks for tab 1 and a
    // step forward for tab 3.
    void SelectBuildTab(int32_t tab) override { log.push_back("tab " + std::to_string(tab)); }
    void ScrollBuildTab(bool forward) override { log.push_back(forward ? "scroll forward" : "scroll back"); }
    void RefreshGroupList() override { log.push_back("group list"); }
    int SelectionPanelKind() override { return DialogKind::SelectionPanel; }
    bool PressCommandButton(int32_t row) override
    {
        log.push_back("button " + std::to_string(row));
        // A press always counts as taken; whether the button is enabled has to be decided before
        // this call.
        return true;
    }
    void SetFirstModeButton(bool pressed) override { log.push_back(pressed ? "record on" : "record off"); }
    void SetSecondModeButton(bool pressed) override { log.push_back(pressed ? "quick on" : "quick off"); }
};

// The quick-record action (172) on the key Q, the only binding.
class CQuickRecordKey : public IShortcutKeys {
public:
    static constexpr uint8_t kKey = 0x10;
    // Action 0 is the single row of this table and -1 means the command has none. The quick record
    // thus leads to action 0, and BoundKey turns 0 into the key; for other actions it returns 0,
    // no key.
    int32_t CommandAction(int32_t command) override { return command == InterfaceAction::QuickRecord ? 0 : -1; }
    uint32_t BoundKey(int32_t action) override { return action == 0 ? kKey : 0; }
};

// A world of 64 x 64 tiles with a border of 2 (playable tiles 3..60), nothing hidden, a
// controller of player 1 (whose enemy is player 2) with the fake cursor, queries and services,
// and an input whose keys and buttons the test holds.
class OrderStateTest : public ::testing::Test {
protected:
    // Index of the local player in both m_players and m_worldPlayers.
    static constexpr int kLocal = 1;

    void SetUp() override
    {
        // The command table is shared by the whole test program, so only the first test to get
        // here builds it.
        if (GetCommandInfoTable().GetCount() == 0)
            BuildCommandInfoTable();
        ProgramContext().Bind<ICursorObjectQueries>(&m_queries);
        ProgramContext().Bind<IControllerServices>(&m_panels);
        ProgramContext().Bind<IShortcutKeys>(&m_keys);
        // The fog plane is shared by the program too: its contents are saved here, cleared so that
        // nothing is hidden, and copied back in TearDown.
        std::copy(FogPlane(0), FogPlane(0) + kFogCellCount, m_savedFog.begin());
        std::fill(FogPlane(0), FogPlane(0) + kFogCellCount, uint16_t(0));
        std::fill(Planes().tileWord, Planes().tileWord + kPlaneTiles, 0u);
        std::fill(Planes().effectMarks, Planes().effectMarks + kPlaneTiles, uint8_t(0));
        // The far edges are exclusive. With the margin of 2 the first playable tile is 0 + 2 + 1 =
        // 3 and the last is 63 - 2 - 1 = 60.
        m_world.rect = STileRect{0, 0, 64, 64};
        m_world.margin = 2;
        SetWorldSlot(0, &m_world);
        for (int i = 0; i < 3; ++i) {
            m_players[i].playerIndex = i;
            // One bit per player, so player 2 has bit 4, the value player 1's enemy mask gets
            // below.
            m_players[i].playerBit = uint16_t(1u << i);
            m_worldPlayers[i].owner = &m_players[i];
            m_worldPlayers[i].playerIndex = i;
        }
        m_worldPlayers[kLocal].world = &m_world;
        // Set on the local side only; player 2's own mask is left alone.
        m_players[kLocal].enemyMask = 1u << 2;
        m_input.InitInput();
        m_input.SetInputActive(true);
        ProgramContext().Bind<CInput>(&m_input);
        Pick(20, 21);
        CGameInterface& c = Controller();
        c.SetWorldPlayer(&m_worldPlayers[kLocal]);
        // Written after SetWorldPlayer, so these values stand whatever that call stored.
        TestAccess::Player(c).playerIndex = kLocal;
        TestAccess::Player(c).currentWorld = 0;
        // The controller takes ownership and m_cursor stays as a borrowed pointer for setting
        // answers. It must not be used once the controller is released.
        m_cursor = new COrderCursor(m_log);
        c.SetPlacementCursor(std::unique_ptr<IPlacementCursor>(m_cursor));
        m_unit = Make(ClassId::Unit, kLocal);
    }
    void TearDown() override
    {
        // First, while the world, the players and the bound fakes that the controller may still
        // use are in place.
        m_controller = TRefPtr<CGameInterface>();
        // The cameras and the terrain frame outlast the test, so the object reference and the pick
        // are dropped here.
        Cameras().objectUnderCursor = TRefPtr<CGameObject>();
        TerrainScene().Frame().pick = STerrainPick{};
        ProgramContext().Bind<CInput>(nullptr);
        // The slot points at a member of this fixture and must be emptied before that member is
        // destroyed.
        SetWorldSlot(0, nullptr);
        std::copy(m_savedFog.begin(), m_savedFog.end(), FogPlane(0));
        ProgramContext().Bind<IShortcutKeys>(nullptr);
        ProgramContext().Bind<IControllerServices>(nullptr);
        ProgramContext().Bind<ICursorObjectQueries>(nullptr);
    }

    CGameInterface& Controller() { return *m_controller; }
    // Overwrites the terrain pick in the frame, as if the mouse were over tile x, y. It stays
    // until the next Pick or TearDown.
    static void Pick(int x, int y) { TerrainScene().Frame().pick = STerrainPick{1, 0, 0, 1.0f, x, y, 0}; }
    // Holds (or lets go of) a key.
    bool Recording() { return Controller().IsRecording(); }
    // Sets the state directly, so neither the button's log line nor an order appears as with the
    // record action.
    void SetRecording(bool on) { TestAccess::Panels(Controller()).recordingState = on ? 1 : 0; }
    void Key(uint8_t scanCode, bool down)
    {
        // The event is polled at once, so the new key state is visible when the call returns; a
        // key stays down until it is pushed again with down false.
        m_devices.PushKey(scanCode, down, 0);
        m_input.PollInput();
    }

    COrderObject* Make(CTypeMask id, int player, int tileX = 10, int tileY = 10)
    {
        // m_objects keeps a reference for the whole test, so the returned pointer is borrowed and
        // stays valid until the fixture is destroyed.
        m_objects.push_back(TRefPtr<COrderObject>::Adopt(new COrderObject));
        COrderObject* o = m_objects.back().Get();
        o->classId = id;
        // A negative player makes an object without an owner; otherwise the index must be 0 to 2.
        o->owner = player >= 0 ? &m_worldPlayers[player] : nullptr;
        o->PlaceAt(tileX, tileY);
        return o;
    }
    void Select(std::initializer_list<CGameObject*> objects)
    {
        CGameInterface& c = Controller();
        // The array is swapped directly in slot 0, so the old one is deleted by hand. The
        // controller's own selection step does not run: a test that needs the command list rebuilt
        // calls AfterSelectionChange itself.
        delete TestAccess::Selection(c).selections[0];
        TestAccess::Selection(c).selections[0] = new CObjectRefArray;
        for (CGameObject* o : objects)
            TestAccess::Selection(c).selections[0]->Add(o);
        // Brings the cursor in line with the new selection, which the direct write above does not
        // do.
        c.RefreshCursor();
    }
    int32_t SelectionCount()
    {
        CObjectRefArray* s = TestAccess::Selection(Controller()).selections[0];
        int32_t n = 0;
        // Counts live objects from the front and stops at the first empty answer; a missing array
        // counts as 0.
        while (s != nullptr && s->LiveAt(n) != nullptr)
            ++n;
        return n;
    }
    // The state as "state/placement kind (while placing)/pending command/commanding object set".
    std::string State()
    {
        CGameInterface& c = Controller();
        // The placement kind is printed in state 4 only and is 0 otherwise, so a kind left from an
        // earlier placement does not disturb a comparison. State 4 with kind 2, pending command 7
        // and a commanding object gives "4/2/7/B".
        return std::to_string(TestAccess::Order(c).state) + "/" +
               std::to_string(TestAccess::Order(c).state == 4 ? TestAccess::Order(c).placementKind : 0) + "/" +
               std::to_string(TestAccess::Order(c).pendingCommand) +
               (TestAccess::Order(c).commandingObject ? "/B" : "/-");
    }
    // The orders the local world player queued, as "number b0,..,b5 p<parameter> t<template>
    // <target or -> n<units>", emptied afterwards.
    std::vector<std::string> Orders()
    {
        std::vector<std::string> out;
        for (SPendingOrder& entry : m_worldPlayers[kLocal].pendingOrders) {
            const CCommand& k = *entry.command;
            std::string text = std::to_string(k.GetNumber()) + " ";
            for (int i = 0; i < 6; ++i)
                text += std::to_string(k.m_bytes[i]) + (i < 5 ? "," : "");
            // The spaces around each part let a test search for " p2 " without also matching p20.
            // Order 129 with zero bytes, parameter 2, template 0, no target and two units reads
            // "129 0,0,0,0,0,0 p2 t0 - n2".
            text += " p" + std::to_string(k.m_parameter) + " t" + std::to_string(k.m_templateA) +
                    (k.GetTarget() != nullptr ? " T" : " -") + " n" + std::to_string(entry.objects.GetCount());
            out.push_back(text);
        }
        m_worldPlayers[kLocal].pendingOrders.clear();
        return out;
    }
    std::vector<std::string> Log()
    {
        std::vector<std::string> out;
        // Swapping leaves m_log empty, so a call whose result is ignored discards what was logged
        // during preparation.
        out.swap(m_log);
        return out;
    }
    CCommandListEntry Entry(int32_t command, int32_t state = 0, int32_t value = 0)
    {
        CCommandListEntry e;
        e.command = command;
        // Fills stateA, while the entries COrderQueries builds set stateB, the field that enables
        // a button.
        e.stateA = state;
        e.value = value;
        return e;
    }

    // Declared before m_panels, which keeps a reference to it, and so also destroyed after it.
    std::vector<std::string> m_log;
    COrderQueries m_queries;
    CFakePanels m_panels{m_log};
    CQuickRecordKey m_keys;
    std::array<uint16_t, kFogCellCount> m_savedFog{};
    CWorld m_world;
    CPlayer m_players[3];
    CWorldPlayer m_worldPlayers[3];
    CInputDevices m_devices{[] { return 0u; }};
    // Built on m_devices, so it has to be declared after them; its messages are discarded.
    CInput m_input{m_devices, [](const SInputMessage&) {}};
    std::vector<TRefPtr<COrderObject>> m_objects;
    // Declared after the world and the players, so even without TearDown it would be destroyed
    // before them.
    TRefPtr<CGameInterface> m_controller = TRefPtr<CGameInterface>::Adopt(new CGameInterface);
    COrderCursor* m_cursor = nullptr;
    COrderObject* m_unit = nullptr;
};

} // namespace order_state_test
