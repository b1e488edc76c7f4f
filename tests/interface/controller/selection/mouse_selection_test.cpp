// The controller's mouse operations over a view: the selection box, the click, the double click
// that selects one type, the right click, and selection of the units the view shows.
#include "interface/controller/game_interface.h"
#include "tests/interface/game_interface_access.h"
#include "interface/layout/input_dispatch.h"
#include "interface/interface_host.h"
#include "interface/cursor/scripted_pointer.h"
#include "objects/active/active.h"
#include "objects/object_fakes.h"
#include "objects/sight/fog_planes.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "render/terrain_window.h"
#include "render/camera/views.h"
#include "scene/terrain/terrain_scene.h"
#include "ui/input.h"
#include "units/unit.h"
#include "world/tiles/cell_lists.h"
#include "world/game/hidden_commands.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/game/world_slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The controller acts for this player. The fixture makes player 0 its ally and player 2 its enemy,
// so a unit made for kLocal is its own and one made for 2 is hostile.
constexpr int kLocal = 1;
constexpr int32_t kTankType = 0x0005;
constexpr int32_t kJeepType = 0x0006;
constexpr int32_t kGunType = 0x0021;
// The value 3 in the bits from bit 3 up, which is 24. A unit with this movement word is expected
// under filter 2 of SelectVisibleUnits and not under filter 1.
constexpr int32_t kAirMovement = 3 << 3;

// A unit (or other active object) whose class, owner, type and answers the test sets.
class CTestUnit : public CActive {
public:
    CTypeMask classId = ClassId::Unit;
    CWorldPlayer* owner = nullptr;
    int military = 0;
    int32_t movement = 0, recordFlags = 0, buildingKind = -1;
    TRefPtr<CGameObject> mounted;

    // A unit counts as initialised and placed from the start. Tests that need one off the map
    // clear ObjectFlag::Placed afterwards.
    CTestUnit()
    {
        SetInitialised();
        SetFlagBits(ObjectFlag::Placed);
    }
    uint32_t GetClassId() const override { return classId; }
    CWorldPlayer* GetOwner() override { return owner; }
    int IsMilitary() override { return military; }
    // Only mount index 0 is answered, whatever the second argument. The pointer is borrowed, since
    // the reference stays in mounted.
    CGameObject* GetMountedObject(int index, int) override { return index == 0 ? mounted.Get() : nullptr; }
    // Every side sees it.
    void SetType(int32_t type)
    {
        // The template key holds the type in the upper half and 1 in the lower, so type 5 gives
        // 0x50001. SetUp registers its records under the same keys, so a new type has to be added
        // there too.
        InitFromTemplate(type << 16 | 1);
        SetFlagBits(ObjectFlag::Placed);
        SetSeenMask(0xFFFF);
    }
    // Puts the unit at the centre of a tile: tile 10 gives 10 * 256 + 128 = 2688. Tile 127 is the
    // last whose centre fits int16_t. Layer 1 gives a z of 8192, which the tests use for the
    // tunnel level. The cell lists are not touched, so a unit moved to another cell this way stays
    // listed in the cell where Make put it.
    void PlaceAt(int tileX, int tileY, int layer = 0)
    {
        m_position.x = int16_t(tileX * 256 + 128);
        m_position.y = int16_t(tileY * 256 + 128);
        m_position.z = int16_t(layer << 13);
    }
};

class CTestQueries : public ICursorObjectQueries {
public:
    // The cast is unchecked, so every object that reaches these queries must be a CTestUnit. That
    // is why the mounted gun in the double click test is one as well.
    static CTestUnit& Of(CGameObject& o) { return static_cast<CTestUnit&>(o); }
    int32_t MovementWord(CGameObject& o) override { return Of(o).movement; }
    // The answer is the same for every unit, so the plane in the filter test can only be told from
    // ground units by its movement word.
    bool IsAirborne(CGameObject&) override { return false; }
    int32_t RecordFlags(CGameObject& o) override { return Of(o).recordFlags; }
    int32_t BuildingKind(CGameObject& o) override { return Of(o).buildingKind; }
    void FillCursorTable(CGameObject&, CCommandStateSet&) override {}
};

class CPanelHost : public IInterfaceHost {
public:
    // Only notes the request, so a test can count how many panels one click would have opened.
    void OpenPropertiesPanel(CGameObject* object) override { opened.push_back(object); }
    std::vector<CGameObject*> opened;
};

// Records the box the controller draws and erases.
class CBoxCursor : public IPlacementCursor {
public:
    void DrawBox(const SMapPosition& a, const SMapPosition& b, int32_t angle, int mode) override
    {
        log.push_back("draw " + Box(a, b, angle, mode));
    }
    void EraseBox(const SMapPosition& a, const SMapPosition& b, int32_t angle, int mode) override
    {
        log.push_back("erase " + Box(a, b, angle, mode));
    }
    void HideMarks() override { log.push_back("hide"); }
    // Writes the corners as they arrive, without scaling. Mouse positions are in 256ths of a tile,
    // yet the expected entries read like "9,9-12,10", so the controller must hand the cursor whole
    // tile numbers.
    static std::string Box(const SMapPosition& a, const SMapPosition& b, int32_t angle, int mode)
    {
        return std::to_string(a.x) + "," + std::to_string(a.y) + "-" + std::to_string(b.x) + "," + std::to_string(b.y) +
               " a" + std::to_string(angle) + " m" + std::to_string(mode);
    }
    std::vector<std::string> log;
};

// The corner of a tile on the ground level, in 256ths: tile 9 gives 2304. Tile 255 is the last
// that fits, as 256 would wrap to 0.
SMapPosition Tile(int x, int y) { return SMapPosition{uint16_t(x * 256), uint16_t(y * 256), 0}; }
// Keeps x and y but marks z as having no tile, so two such positions can still differ and count as
// pointer movement.
SMapPosition OffMap(int x, int y) { return SMapPosition{uint16_t(x * 256), uint16_t(y * 256), kNoTileUnderCursor}; }

// A world of 64 x 64 tiles whose cells players 0 and 1 see, a controller of player 1, the
// view showing tiles 8..39 (the visibility map of the frame), the keyboard and mouse of the
// input and a placement cursor that records the box.
class MouseSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The controller and the units reach these helpers through the program context, so they
        // are bound before any unit is made, and TearDown unbinds them before the fixture's
        // members are destroyed.
        ProgramContext().Bind<ICursorObjectQueries>(&m_queries);
        ProgramContext().Bind<IInterfaceHost>(&m_host);
        m_services.AddMesh("m");
        // One record for each type the tests use, all sharing the mesh "m" added just before. The
        // key must match the one SetType builds.
        for (int32_t type : {kTankType, kJeepType, kGunType})
            m_services.AddRecord(type << 16 | 1, "T" + std::to_string(type), "m");
        // The fog plane is shared by the whole program, so its content is kept here and put back
        // in TearDown.
        std::copy(FogPlane(0), FogPlane(0) + kFogCellCount, m_savedFog.begin());
        // A clear bit means the player sees the cell. 0xFFFC leaves bits 0 and 1 clear, so players
        // 0 and 1 see every cell and player 2 sees none.
        std::fill(FogPlane(0), FogPlane(0) + kFogCellCount, uint16_t(0xFFFC));
        m_world.rect = STileRect{0, 0, 64, 64};
        SetWorldSlot(0, &m_world);
        // Index, bit and owner have to agree for each player: index 2 gets bit 4, which is the
        // value the enemy mask below is built from.
        for (int i = 0; i < 3; ++i) {
            m_players[i].playerIndex = i;
            m_players[i].playerBit = uint16_t(1u << i);
            m_worldPlayers[i].owner = &m_players[i];
            m_worldPlayers[i].playerIndex = i;
        }
        m_players[kLocal].enemyMask = 1u << 2;
        m_players[kLocal].allyMask = 1u << 0;
        m_controller->SetWorldPlayer(&m_worldPlayers[kLocal]);
        TestAccess::Player(*m_controller).playerIndex = kLocal;
        // Matches slot 0, where the test world was put above.
        TestAccess::Player(*m_controller).currentWorld = 0;
        auto cursor = std::make_unique<CBoxCursor>();
        // The plain pointer is taken before ownership moves to the controller. It is valid only
        // while the controller keeps this cursor, so it must not be used after TearDown releases
        // the controller.
        m_box = cursor.get();
        m_controller->SetPlacementCursor(std::move(cursor));
        ShowTiles(8, 8, 39, 39);
        m_devices.Acquire(true);
        m_input.SetInputActive(true);
        // Bound once the devices are acquired and input is active, so that the keys and buttons
        // pushed by Key and RightButton are seen by code that asks the program's input.
        ProgramContext().Bind<CInput>(&m_input);
    }
    void TearDown() override
    {
        // The members are destroyed after TearDown returns, so each global that points at one of
        // them has to be reset here.
        ProgramContext().Bind<CInput>(nullptr);
        // This global holds a counted reference. Left set, it would keep a unit of this test alive
        // after its world and players are gone.
        Cameras().objectUnderCursor = TRefPtr<CGameObject>();
        // The controller goes first, while the units, players and world it may refer to still
        // exist.
        m_controller = TRefPtr<CGameInterface>();
        m_units.clear();
        // Frees the lists that Make allocated in the global planes, so the next test starts with
        // empty cells.
        DeleteAllCellLists();
        std::memset(TerrainScene().Frame().visibility, 0, sizeof TerrainScene().Frame().visibility);
        TerrainScene().Frame().window.SetEmpty();
        SetWorldSlot(0, nullptr);
        std::copy(m_savedFog.begin(), m_savedFog.end(), FogPlane(0));
        ProgramContext().Bind<IInterfaceHost>(nullptr);
        ProgramContext().Bind<ICursorObjectQueries>(nullptr);
        // The right click test changes these flags, which are global, so they return to their
        // defaults.
        ControllerFlags() = SControllerFlags{};
        SelectionTypeOption() = 0;
    }

    static void ShowTiles(int x0, int y0, int x1, int y1)
    {
        // Both corners are inclusive: the default call with 8 and 39 shows 32 tiles each way.
        TerrainScene().Frame().window.Set(x0, y0, x1, y1);
        uint8_t* map = TerrainScene().Frame().visibility;
        // Clearing the map first lets a test call ShowTiles again to shrink the view, since tiles
        // shown before would otherwise stay marked.
        std::memset(map, 0, 256 * 256);
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                map[x * 256 + y] = kVertexProcessed | kVertexVisible;
    }

    // Creates a unit, keeps it alive in m_units and enters it in the object list of its cell,
    // which is how code that walks the cells can find it. A negative player gives a unit without
    // owner. The returned pointer is borrowed and lasts until TearDown.
    CTestUnit* Make(int player, int tileX, int tileY, int32_t type = kTankType)
    {
        m_units.push_back(TRefPtr<CTestUnit>::Adopt(new CTestUnit));
        CTestUnit* u = m_units.back().Get();
        u->owner = player >= 0 ? &m_worldPlayers[player] : nullptr;
        u->SetType(type);
        u->PlaceAt(tileX, tileY);
        // A cell is 4 x 4 tiles, so tile (10, 14) lies in cell (2, 3). The reference to the slot
        // matters: a list created below is stored in the plane itself, not in a local copy.
        CObjectRefArray*& list = Planes().cellObjects[CellIndex(tileX >> 2, tileY >> 2)];
        if (list == nullptr)
            list = new CObjectRefArray;
        list->Add(u);
        return u;
    }

    void Key(uint8_t scanCode, bool down)
    {
        // Pushing only queues the event. The poll straight after makes the new key state visible
        // to the next controller call.
        m_devices.PushKey(scanCode, down, 0);
        m_input.PollInput();
    }
    void RightButton(bool down)
    {
        m_devices.PushMouseButton(1, down, 0);
        m_input.PollInput();
    }

    // Copies the selection into a set, so comparisons ignore its order. No list gives an empty
    // set, and the walk ends at the first null from LiveAt.
    std::set<CGameObject*> Selected()
    {
        std::set<CGameObject*> out;
        if (CObjectRefArray* s = *m_controller->GetSelectionSlot())
            for (int32_t i = 0; CGameObject* o = s->LiveAt(i); ++i)
                out.insert(o);
        return out;
    }
    // Adds to what is already selected and does not replace it. PanelsSelectOneObjectOrToggleIt
    // relies on this to build a selection in a known order.
    void Select(std::initializer_list<CGameObject*> objects)
    {
        for (CGameObject* o : objects)
            m_controller->AddToSelection(o, 1, 0);
    }

    // A press at one tile, the pointer dragged over the tiles given, a release at the last.
    void Drag(std::initializer_list<SMapPosition> path)
    {
        CGameInterface& c = *m_controller;
        // The path must hold at least one position, since the first is the press and the last the
        // release. Points equal to the press send no drag, so a path that never leaves it is a
        // plain click.
        const SMapPosition press = *path.begin();
        c.OnLeftDown(press, kInputLeft);
        for (const SMapPosition& p : path)
            if (p.x != press.x || p.y != press.y)
                c.OnLeftDrag(press, p, kInputLeft);
        c.OnLeftUp(*(path.end() - 1), 0);
    }

    objtest::FakeServices m_services;
    CTestQueries m_queries;
    CPanelHost m_host;
    CBoxCursor* m_box = nullptr;
    std::array<uint16_t, kFogCellCount> m_savedFog{};
    CWorld m_world;
    CPlayer m_players[3];
    CWorldPlayer m_worldPlayers[3];
    std::vector<TRefPtr<CTestUnit>> m_units;
    // Declared before m_input because that is constructed from it, and members are initialised in
    // order of declaration.
    CInputDevices m_devices{[] { return 0u; }};
    CInput m_input{m_devices, [](const SInputMessage&) {}};
    TRefPtr<CGameInterface> m_controller = TRefPtr<CGameInterface>::Adopt(new CGameInterface);
};

// Checks the visibility map directly, without the fixture. A tile counts as visible when any tile
// of the 2 x 2 block starting at it is shown, and a cell when any of its tiles counts.
TEST(MouseVisibility, TilesAndCellsCountWhereTheViewShowsThem)
{
    TRefPtr<CGameInterface> c = TRefPtr<CGameInterface>::Adopt(new CGameInterface);
    uint8_t* map = TerrainScene().Frame().visibility;
    struct SCase {
        int markX, markY;
        uint8_t bits;
        int askX, askY;
        int tile;
        const char* what;
    };
    // Asking for (20, 30) looks at x 20 to 21 and y 30 to 31, so a mark at (21, 31) counts while
    // (19, 30) and (20, 29) do not. The last two rows guard the map's edge: x 256 cut to 8 bits
    // would be column 0, where the mark is.
    const SCase cases[] = {
        {20, 30, kVertexVisible, 20, 30, 1, "shown tile"},
        {20, 30, kVertexUnderWater, 20, 30, 1, "shown under water"},
        {20, 30, kVertexProcessed, 20, 30, 0, "looked at but not shown"},
        {20, 30, kVertexDeepWater | kVertexProjected, 20, 30, 0, "other bits"},
        {21, 31, kVertexVisible, 20, 30, 1, "the 2 x 2 block reaches right and down"},
        {19, 30, kVertexVisible, 20, 30, 0, "but not left"},
        {20, 29, kVertexVisible, 20, 30, 0, "nor up"},
        {255, 255, kVertexVisible, 255, 255, 1, "the last tile, nothing read beyond the map"},
        {0, 0, kVertexVisible, 255, 0, 0, "x 256 does not wrap to the next column"},
    };
    for (const SCase& k : cases) {
        std::memset(map, 0, 256 * 256);
        map[k.markX * 256 + k.markY] = k.bits;
        EXPECT_EQ(c->IsTileVisible(k.askX, k.askY) != 0, k.tile != 0) << k.what;
    }
    std::memset(map, 0, 256 * 256);
    // Cell (5, 10) covers tiles 20 to 23 by 40 to 43. The neighbours asked about start at x 24 and
    // y 44, and since blocks reach only right and down, neither sees this mark.
    map[23 * 256 + 43] = kVertexVisible; // cell (5, 10), its last tile
    EXPECT_EQ(c->IsCellVisible(5, 10), 1);
    EXPECT_EQ(c->IsCellVisible(6, 10), 0);
    EXPECT_EQ(c->IsCellVisible(5, 11), 0);
    map[24 * 256 + 43] = 0;
    map[24 * 256 + 40] = kVertexVisible; // first column of cell (6, 10): its left neighbour's block reaches it
    EXPECT_EQ(c->IsCellVisible(5, 10), 1);
    EXPECT_EQ(c->IsCellVisible(6, 10), 1);
    // The map is program state, so it is left blank for whichever test runs next.
    std::memset(map, 0, 256 * 256);
}

TEST_F(MouseSelection, AClickWithoutLeavingTheTileIsNoBox)
{
    CGameInterface& c = *m_controller;
    CTestUnit* tank = Make(kLocal, 12, 12);
    Select({tank});
    c.OnLeftDown(Tile(20, 20), kInputLeft);
    // The press is stored as a tile number: 20 * 256 = 5120 comes back as 20.
    EXPECT_EQ(TestAccess::Box(c).startTile[0], 20);
    EXPECT_EQ(TestAccess::Box(c).startTile[1], 20);
    c.OnLeftUp(Tile(20, 20), 0);
    // State 1 is the box state, which begins only once the pointer leaves the press tile.
    EXPECT_NE(TestAccess::Order(c).state, 1);
    EXPECT_TRUE(m_box->log.empty()) << "no box drawn";
    EXPECT_EQ(Selected(), std::set<CGameObject*>{tank}) << "a click on the ground keeps the selection";
}

TEST_F(MouseSelection, ABoxSelectsTheOwnUnitsInsideItAndModifiersAddOrRemove)
{
    CGameInterface& c = *m_controller;
    CTestUnit* a = Make(kLocal, 10, 10);
    CTestUnit* b = Make(kLocal, 14, 12);
    CTestUnit* outside = Make(kLocal, 20, 20);
    Make(2, 11, 11); // an enemy inside the box
    // Inside the box by x and y but on layer 1, so a box drawn on the ground must leave it out.
    CTestUnit* tunnel = Make(kLocal, 12, 11);
    tunnel->PlaceAt(12, 11, 1);

    // The final box spans x 9 to 15 and y 9 to 13. It holds a at (10, 10) and b at (14, 12), while
    // the unit at (20, 20) lies outside.
    Drag({Tile(9, 9), Tile(12, 10), Tile(15, 13)});
    EXPECT_EQ(Selected(), (std::set<CGameObject*>{a, b}));
    EXPECT_EQ(TestAccess::Order(c).state, 0);
    // The release resets the start tile to -1, which stands for no press in progress.
    EXPECT_EQ(TestAccess::Box(c).startTile[0], -1);
    // An assertion that stops the test, because the lines below index the first four entries and a
    // shorter log would be read past its end.
    ASSERT_GE(m_box->log.size(), 4u);
    EXPECT_EQ(m_box->log[0], "erase 9,9-9,9 a0 m0") << "the press tile was both corners";
    EXPECT_EQ(m_box->log[1], "draw 9,9-12,10 a0 m0");
    EXPECT_EQ(m_box->log[2], "erase 9,9-12,10 a0 m0");
    EXPECT_EQ(m_box->log[3], "draw 9,9-15,13 a0 m0");
    EXPECT_EQ(m_box->log.back(), "erase 9,9-15,13 a0 m0") << "the box is gone after the release";

    // Ctrl held when the box began adds, even when it is let go before the button.
    Key(0x1D, true);
    // The steps of Drag are written out because Ctrl has to go up between the last drag and the
    // release.
    c.OnLeftDown(Tile(19, 19), kInputLeft);
    c.OnLeftDrag(Tile(19, 19), Tile(21, 21), kInputLeft);
    Key(0x1D, false);
    c.OnLeftUp(Tile(21, 21), 0);
    EXPECT_EQ(Selected(), (std::set<CGameObject*>{a, b, outside}));

    // Alt (the right one) removes.
    Key(0xB8, true);
    // This box spans x 13 to 15 and y 11 to 13, so it holds only b. The others stay selected,
    // which shows that the box removes and does not replace.
    Drag({Tile(13, 11), Tile(15, 13)});
    Key(0xB8, false);
    EXPECT_EQ(Selected(), (std::set<CGameObject*>{a, outside}));
}

TEST_F(MouseSelection, WithTheRightButtonHeldNeitherBoxNorClickStarts)
{
    CGameInterface& c = *m_controller;
    // The button is pressed on the device as well as named in the flags passed below, so both
    // sources agree that it is held.
    RightButton(true);
    c.OnLeftDown(Tile(9, 9), kInputLeft | kInputRight);
    EXPECT_EQ(TestAccess::Box(c).startTile[0], -1);
    // The refused press left no start tile, so the drag must change nothing and not even erase a
    // box.
    c.OnLeftDrag(Tile(9, 9), Tile(12, 12), kInputLeft | kInputRight);
    EXPECT_EQ(TestAccess::Order(c).state, 0);
    EXPECT_TRUE(m_box->log.empty());
    RightButton(false);
}

TEST_F(MouseSelection, ADragOffTheMapWaitsForTheMapAndPlacingHidesItsMarks)
{
    CGameInterface& c = *m_controller;
    CTestUnit* a = Make(kLocal, 30, 30);
    // Begins from another order state, the one in which placement marks are shown, so that the
    // change to the box state has marks to hide.
    TestAccess::Order(c).state = 4;
    c.OnLeftDown(OffMap(3, 3), kInputLeft);
    c.OnLeftDrag(OffMap(3, 3), OffMap(4, 4), kInputLeft);
    EXPECT_EQ(TestAccess::Order(c).state, 1) << "the box state begins when the pointer leaves the press tile";
    // Only the marks were hidden. No box is drawn while the pointer has no tile.
    ASSERT_EQ(m_box->log, std::vector<std::string>{"hide"});
    // The pointer now reaches the map at (29, 29) and goes on to (31, 31), tiles that enclose the
    // unit at (30, 30).
    c.OnLeftDrag(OffMap(3, 3), Tile(29, 29), kInputLeft);
    c.OnLeftDrag(OffMap(3, 3), Tile(31, 31), kInputLeft);
    c.OnLeftUp(Tile(31, 31), 0);
    EXPECT_EQ(Selected(), std::set<CGameObject*>{a});
}

TEST_F(MouseSelection, VisibleUnitsByFilterAndMode)
{
    CGameInterface& c = *m_controller;
    CTestUnit* tank = Make(kLocal, 10, 10);
    tank->military = 1;
    CTestUnit* plane = Make(kLocal, 20, 12);
    plane->movement = kAirMovement;
    plane->military = 1;
    CTestUnit* truck = Make(kLocal, 30, 30, kJeepType);
    Make(kLocal, 50, 50);                     // off the view
    Make(kLocal, 12, 30)->recordFlags = 0x10; // never selected
    Make(2, 15, 15);                          // an enemy
    // Make places every unit on layer 0, so the layer has to be set afterwards, on the same tile
    // to keep the cell list right.
    Make(kLocal, 16, 16)->PlaceAt(16, 16, 1); // on the tunnel level
    // Owner, type and place would all fit filter 0. Only the class keeps it out.
    CTestUnit* building = Make(kLocal, 18, 18);
    building->classId = ClassId::Building;

    struct SCase {
        int filter;
        std::set<CGameObject*> taken;
    };
    // Filter 0 takes every eligible unit, 1 those not flying, 2 the flying ones, 3 the military
    // ones and 4 the rest. The plane is both flying and military, so it appears under 2 and 3.
    // Filter 9 matches nothing.
    const SCase cases[] = {
        {0, {tank, plane, truck}}, {1, {tank, truck}}, {2, {plane}}, {3, {tank, plane}}, {4, {truck}}, {9, {}},
    };
    for (const SCase& k : cases) {
        // A null object empties the whole selection, so no case can pass on what the one before
        // left selected.
        c.RemoveFromSelection(nullptr);
        EXPECT_EQ(c.SelectVisibleUnits(k.filter, 0, nullptr), k.taken.empty() ? 0 : 1) << "filter " << k.filter;
        EXPECT_EQ(Selected(), k.taken) << "filter " << k.filter;
    }
    // Mode 0 replaces only once something matched; 1 adds; 2 removes.
    c.RemoveFromSelection(nullptr);
    Select({truck});
    EXPECT_EQ(c.SelectVisibleUnits(9, 0, nullptr), 0);
    EXPECT_EQ(Selected(), std::set<CGameObject*>{truck});
    c.SelectVisibleUnits(2, 1, nullptr);
    EXPECT_EQ(Selected(), (std::set<CGameObject*>{truck, plane}));
    // Filter 3 matches the tank and the plane. The tank is not selected, so removing it has no
    // effect, and only the truck remains.
    c.SelectVisibleUnits(3, 2, nullptr);
    EXPECT_EQ(Selected(), std::set<CGameObject*>{truck});
    // A unit whose tiles the view no longer shows is left out.
    ShowTiles(8, 8, 25, 25);
    // With the view cut to tiles 8 to 25, the truck at (30, 30) falls outside, while the tank and
    // the plane at (20, 12) are still shown.
    c.SelectVisibleUnits(0, 0, nullptr);
    EXPECT_EQ(Selected(), (std::set<CGameObject*>{tank, plane}));
}

TEST_F(MouseSelection, ADoubleClickSelectsTheVisibleUnitsOfTheSameTypeAndMount)
{
    CGameInterface& c = *m_controller;
    TRefPtr<CTestUnit> gun = TRefPtr<CTestUnit>::Adopt(new CTestUnit);
    gun->classId = ClassId::Weapon;
    gun->SetType(kGunType);
    CTestUnit* other = Make(kLocal, 28, 20);
    // Shares one gun with armed but becomes a jeep below, so it has the right mount and the wrong
    // type. It must never be picked along with armed.
    other->mounted = TRefPtr<CGameObject>(gun.Get());
    other->SetType(kJeepType);
    other->PlaceAt(28, 20);
    CTestUnit* tank = Make(kLocal, 10, 10);
    CTestUnit* twin = Make(kLocal, 20, 20);
    CTestUnit* armed = Make(kLocal, 22, 20);
    armed->mounted = TRefPtr<CGameObject>(gun.Get());
    Make(kLocal, 24, 20, kJeepType);
    CTestUnit* enemy = Make(2, 26, 20);

    // The double click works on the object the camera reports under the pointer, so each step sets
    // that first. The tile passed along does not choose the unit.
    Cameras().objectUnderCursor = TRefPtr<CGameObject>(enemy);
    EXPECT_EQ(c.OnLeftDoubleClick(Tile(26, 20), 0), 0) << "an enemy's unit";
    EXPECT_TRUE(Selected().empty());
    Cameras().objectUnderCursor = TRefPtr<CGameObject>();
    EXPECT_EQ(c.OnLeftDoubleClick(Tile(26, 20), 0), 0) << "nothing under the pointer";

    Cameras().objectUnderCursor = TRefPtr<CGameObject>(tank);
    EXPECT_EQ(c.OnLeftDoubleClick(Tile(10, 10), 0), 1);
    // The twin shares both type and empty mount. The armed tank differs by its mount, the jeep by
    // its type and the enemy by its owner.
    EXPECT_EQ(Selected(), (std::set<CGameObject*>{tank, twin}));
    EXPECT_EQ(TestAccess::Panels(c).feedbackImage, 32);

    Cameras().objectUnderCursor = TRefPtr<CGameObject>(armed);
    Key(0x9D, true); // right Ctrl adds
    c.OnLeftDoubleClick(Tile(22, 20), 0);
    Key(0x9D, false);
    // Only armed joins the selection: the jeep carrying the same gun does not, and the two tanks
    // stay because Ctrl adds.
    EXPECT_EQ(Selected(), (std::set<CGameObject*>{tank, twin, armed}));
}

TEST_F(MouseSelection, ARightClickOpensPropertiesOnlyWithShiftAndCancelsOtherwise)
{
    CGameInterface& c = *m_controller;
    CTestUnit* tank = Make(kLocal, 10, 10);
    tank->classId = ClassId::Commandable | ClassId::Unit;
    CTestUnit* gate = Make(kLocal, 12, 12);
    gate->classId = ClassId::Building;
    // Kind 17 is what sets this building apart from the depot, which keeps the default -1 and does
    // open its panel.
    gate->buildingKind = 17;
    CTestUnit* depot = Make(kLocal, 14, 14);
    depot->classId = ClassId::Building;
    CTestUnit* enemy = Make(2, 16, 16);
    enemy->classId = ClassId::Commandable | ClassId::Unit;

    struct SCase {
        CGameObject* object;
        bool rightPress, shift, onShiftOnly;
        bool opens;
        const char* what;
    };
    // The order of the rows matters for the fourth one: it makes no right press of its own, so it
    // also fails if the press of the third row was not used up.
    const SCase cases[] = {
        {tank, true, true, true, true, "own unit with Shift"},
        {tank, true, false, true, false, "without Shift"},
        {tank, true, false, false, true, "Shift not asked for"},
        {tank, false, true, true, false, "no right press before"},
        {depot, true, true, true, true, "own building"},
        {gate, true, true, true, false, "a gate has no properties"},
        {enemy, true, true, true, false, "an enemy's unit"},
        {nullptr, true, true, true, false, "the ground"},
    };
    for (const SCase& k : cases) {
        m_host.opened.clear();
        ControllerFlags().useRightClickPropertiesOnShiftDown = k.onShiftOnly ? 1 : 0;
        Cameras().objectUnderCursor = TRefPtr<CGameObject>(k.object);
        if (k.shift)
            Key(0x2A, true);
        if (k.rightPress)
            c.OnRightDown(Tile(1, 1), 0);
        // The click reports 1 in every row, whether or not a panel opens, so the host's record is
        // what tells the cases apart.
        EXPECT_EQ(c.OnViewClick(Tile(1, 1), 0), 1);
        if (k.shift)
            Key(0x2A, false);
        EXPECT_EQ(m_host.opened.size(), k.opens ? 1u : 0u) << k.what;
        // A view click ends the right press even when it opens nothing, so one press can serve
        // only one click.
        EXPECT_EQ(TestAccess::Box(c).rightPress, 0) << k.what;
    }
}

TEST_F(MouseSelection, PanelsSelectOneObjectOrToggleIt)
{
    CGameInterface& c = *m_controller;
    CTestUnit* a = Make(kLocal, 10, 10);
    CTestUnit* b = Make(kLocal, 12, 10);
    CTestUnit* hidden = Make(kLocal, 14, 10);
    // Make leaves the unit placed, so the flag is taken away here while its entry in the cell list
    // stays.
    hidden->ClearFlagBits(ObjectFlag::Placed);

    // With the other arguments at 0 the object replaces the selection. The calls below show that 1
    // as the third argument adds and 1 as the fourth toggles.
    c.SelectFromPanel(a, 0, 0, 0, 0);
    EXPECT_EQ(Selected(), std::set<CGameObject*>{a});
    c.SelectFromPanel(b, 0, 1, 0, 0);
    EXPECT_EQ(Selected(), (std::set<CGameObject*>{a, b})) << "add";
    c.SelectFromPanel(a, 0, 0, 1, 0);
    EXPECT_EQ(Selected(), std::set<CGameObject*>{b}) << "toggle takes it out";
    c.SelectFromPanel(hidden, 0, 1, 0, 0);
    EXPECT_EQ(Selected(), std::set<CGameObject*>{b}) << "an object off the map is not picked";

    Select({a});
    // The index counts from 0. Select appended a after b, so index 1 is a, and picking it drops b.
    c.SelectNthSelected(1);
    EXPECT_EQ(Selected(), std::set<CGameObject*>{a}) << "the second of b, a";
    c.SelectNthSelected(5);
    EXPECT_EQ(Selected(), std::set<CGameObject*>{a}) << "beyond the selection nothing changes";
    c.SelectOnly(nullptr);
    EXPECT_TRUE(Selected().empty());
}

} // namespace

namespace {

// Runs script lines against an input of its own and checks only the result: 1 for an accepted
// line, 0 for a refused one.
TEST(ScriptedPointer, LinesAreCheckedBeforeAnythingIsPosted)
{
    CInputDevices devices{[] { return 0u; }};
    CInput input{devices, [](const SInputMessage&) {}};
    ProgramContext().Bind<CInput>(&input);
    // This same line is accepted in the table below, so the 0 here comes from the disabled state
    // and not from the text.
    EXPECT_EQ(RunScriptedPointerLine("press left"), 0) << "before Test.Enable";
    HiddenCommandState().enabled = 1;
    struct SCase {
        const char* line;
        int32_t result;
    };
    // Tile numbers must lie in 0 to 255, so 256 and -1 are refused. A command short of an
    // argument, an unknown button, an unknown word and an empty line are refused too.
    const SCase cases[] = {
        {"press left", 1}, {"release right", 1}, {"press middle", 1}, {"press thumb", 0}, {"press", 0},
        {"at 10 20", 1},   {"at 10", 0},         {"tile 256 3", 0},   {"tile -1 3", 0},   {"wiggle", 0},
        {"", 0},           {"focus", 1},         {"where 256 3", 0},  {"where 3", 0},
    };
    for (const SCase& k : cases)
        EXPECT_EQ(RunScriptedPointerLine(k.line), k.result) << k.line;
    EXPECT_EQ(RunScriptedPointerLine(nullptr), 0);
    // Both globals are reset by hand, as no fixture does it here. The input is a local object, so
    // the binding must not outlive this function.
    HiddenCommandState().enabled = 0;
    ProgramContext().Bind<CInput>(nullptr);
}

} // namespace
