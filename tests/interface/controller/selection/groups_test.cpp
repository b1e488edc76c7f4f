// Numbered groups and their group bytes, platoons, camera markers and the view jumps, on a game
// of two worlds side by side (world 1 with a tunnel level) shown in the interface's real
// viewports, with the local player's controller.
#include "interface/controller/game_interface.h"
#include "interface/cursor/view_jump_queries.h"
#include "interface/layout/interface_mode.h"
#include "world/game/hidden_commands.h"
#include "interface/layout/viewport_placement.h"
#include "objects/commands/command_info.h"
#include "players/world/building_services.h"
#include "tests/players/players_fixture.h"
#include "tests/interface/viewport_fixture.h"
#include "tests/interface/game_interface_access.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using interfacetest::SViewportScope;

// Reports the class id given as the template argument, so the controller's checks on the class can
// be met by an otherwise plain active object.
template <uint32_t Id>
class ClassedActive : public CActive {
public:
    uint32_t GetClassId() const override { return Id; }
};
using Transporter = ClassedActive<ClassId::Transporter>;
using Building = ClassedActive<ClassId::Building>;
using Platoon = ClassedActive<ClassId::Platoon>;
using QueueUnit = ClassedActive<ClassId::Unit>;
using TargetPointUnit = ClassedActive<0x4300101>;

// Platoons led by the member the test names.
class FakePlatoonMembers : public IHiddenCommandTargets {
public:
    // A platoon that is not in the map has no current member and yields null; the tests erase an
    // entry to bring that about.
    CGameObject* PlatoonCurrentMember(CGameObject* platoon) override
    {
        auto it = members.find(platoon);
        return it != members.end() ? it->second : nullptr;
    }
    std::map<CGameObject*, CGameObject*> members;
};

// Every building gets the same assembly point, whereas a target point exists only for a unit and
// index entered in targets. On a miss the output is left unwritten and the caller has to go by the
// false result.
class FakeJumpQueries : public IViewJumpQueries {
public:
    bool AssemblyPoint(CGameObject& /*building*/, SViewPoint* out) override
    {
        *out = assembly;
        return true;
    }
    bool TargetPoint(CGameObject& unit, int index, SViewPoint* out) override
    {
        auto it = targets.find({&unit, index});
        if (it == targets.end())
            return false;
        *out = it->second;
        return true;
    }
    SViewPoint assembly{30, 31, 0};
    std::map<std::pair<CGameObject*, int>, SViewPoint> targets;
};

class FakeBuildingKinds : public CPlayerBuildingServices {
public:
    // One kind holds for all buildings at a time; a test changes it between calls.
    int GetBuildingKind(CGameObject* /*building*/) override { return kind; }
    int kind = 3;
};

class ProductionHost : public interfacetest::CRecordingHost {
public:
    // The answer decides what the group key does: true means a chosen production item took the
    // key, and CreateGroup then leaves the unit groups alone.
    bool ToggleProductionItemGroup(int32_t group) override
    {
        calls.push_back("production " + std::to_string(group));
        return itemChosen;
    }
    void RefreshGroupList() override { calls.push_back("group list"); }
    bool itemChosen = false;
};

class GroupsTest : public playertest::PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        ProgramContext().Bind<IInterfaceHost>(&host);
        // World 0 covers the tiles 0 to 63 in x and world 1 the tiles 64 to 127, so an x of 70 or
        // 80 lies in world 1 and 200 in neither. Only world 1 is given tunnels.
        EnterWorld(0, 0, 0, 64, 64);
        EnterWorld(1, 64, 0, 64, 64)->hasTunnels = 1;
        local = EnterPlayer(0);
        local->isLocal = 1;
        other = EnterPlayer(1);
        SetInterfaceMode(1, 0);
        controller = new CGameInterface();
        GameRecord().interface = controller;
        controller->SetWorldPlayer(local->GetWorldPlayer(0));
        ProgramContext().Bind<IViewJumpQueries>(&queries);
        ProgramContext().Bind<IHiddenCommandTargets>(&leaders);
        ProgramContext().Bind<CPlayerBuildingServices>(&buildings);
        // The flag lives outside the fixture and some tests change it, so it is set here and again
        // in TearDown.
        ControllerFlags().unitInOnlyOneGroup = 1;
        // The units stand at x 10, 11, 12 and 13, so the camera's x alone tells which of them the
        // view was centred on.
        for (int i = 0; i < 4; ++i)
            units[i] = Unit(local->GetWorldPlayer(0), 10 + i, 20);
    }
    void TearDown() override
    {
        ControllerFlags().unitInOnlyOneGroup = 1;
        // The fakes are members of the fixture, so these bindings have to go before the fixture is
        // destroyed and the pointers dangle.
        ProgramContext().Bind<CPlayerBuildingServices>(nullptr);
        ProgramContext().Bind<IViewJumpQueries>(nullptr);
        ProgramContext().Bind<IHiddenCommandTargets>(nullptr);
        // Cleared before the release, so the game record does not point at a controller that may
        // be gone.
        GameRecord().interface = nullptr;
        controller->Release();
        PlayersTest::TearDown();
    }

    template <class T = playertest::RecordingActive>
    T* Unit(CWorldPlayer* owner, int tileX, int tileY, int layer = 0)
    {
        T* unit = MakeObject<T>(owner);
        PlaceAt(unit, tileX, tileY, layer);
        return unit;
    }
    static void PlaceAt(CGameObject* object, int tileX, int tileY, int layer = 0)
    {
        // The high byte holds the tile and 0x80 puts the object in the middle of it: tile 10
        // becomes 0x0A80, which is 10.5 tiles. The camera is still expected at 10 after centring,
        // the whole tile.
        const SMapPosition p{uint16_t(tileX << 8 | 0x80), uint16_t(tileY << 8 | 0x80), uint16_t(layer << kLayerShift)};
        object->SetPosition(p, object->GetDirection(), 0);
    }
    // The selection becomes exactly these objects.
    void Select(std::initializer_list<CGameObject*> objects)
    {
        // A null object empties the selection. The objects are then added in the order given, so
        // the first one named leads the selection, and an empty list leaves nothing selected.
        controller->RemoveFromSelection(nullptr);
        for (CGameObject* object : objects)
            controller->AddToSelection(object, 1, controller->CurrentWorld());
    }
    std::vector<CGameObject*> Selection()
    {
        std::vector<CGameObject*> out;
        // The slot can hold a null list when nothing is selected, which is reported as an empty
        // vector.
        if (CObjectRefArray* s = *controller->GetSelectionSlot())
            for (CGameObject* object : *s)
                out.push_back(object);
        return out;
    }
    // The group must already exist in the array, because n is not checked against its count.
    std::vector<CGameObject*> Members(int n)
    {
        std::vector<CGameObject*> out;
        for (CGameObject* object : TestAccess::Groups(*controller).groups[n].members)
            out.push_back(object);
        return out;
    }
    // Holds the group number plus one, so group 1 gives 2, and 255 stands for no group. The cast
    // is unchecked and needs an object that really is a CActive.
    static int Byte(CGameObject* object) { return static_cast<CActive*>(object)->GetGroupByte(); }
    // Looked up anew at each call, so it stays right after a jump that gives the viewport another
    // current camera.
    static CCamera& Camera() { return Cameras().cameras[GetViewport(0)->CurrentCamera()->record]; }
    static int Level() { return GetViewport(0)->CurrentCamera()->GetLevel(); }
    static int ShownWorld() { return GetViewport(0)->CurrentWorldIndex(); }
    // Writes the coordinates directly. The tests park the view at a spot such as 50 or 1 where no
    // target lies, so that a view that did not move can be told apart.
    static void PutCamera(float x, float y) { Camera().x = x, Camera().y = y; }

    SViewportScope scope;
    ProductionHost host;
    FakeJumpQueries queries;
    FakePlatoonMembers leaders;
    FakeBuildingKinds buildings;
    CPlayer* local = nullptr;
    CPlayer* other = nullptr;
    CGameInterface* controller = nullptr;
    CActive* units[4] = {};
};

// --- groups ------------------------------------------------------------------------------------

TEST_F(GroupsTest, ARecallSelectsTheGroupAndTheSecondPressCentresWithoutSelecting)
{
    CActive *a = units[0], *b = units[1], *c = units[2];
    Select({a, b});
    controller->CreateGroup(1);
    EXPECT_EQ(Members(1), (std::vector<CGameObject*>{a, b}));
    // Making group 1 extends the array up to that number, so an empty group 0 comes into being as
    // well.
    EXPECT_EQ(TestAccess::Groups(*controller).groups.GetCount(), 2);
    EXPECT_EQ(Byte(a), 2);
    EXPECT_EQ(Byte(c), 255);
    // The low 16 bits name the group last used. Making a group sets the upper half to 0xFFFF.
    EXPECT_EQ(TestAccess::Groups(*controller).lastMark, static_cast<int32_t>(0xFFFF0001u));
    EXPECT_EQ(host.calls.back(), "group list");

    // Another selection made since: the key selects the group and leaves the view alone.
    Select({c});
    // Minus one means no last group, so the recall below counts as a first press and not as a
    // repeated one.
    TestAccess::Groups(*controller).lastMark = -1;
    PutCamera(50, 50);
    controller->RecallGroup(1, 0, 0);
    EXPECT_EQ(Selection(), (std::vector<CGameObject*>{a, b}));
    EXPECT_FLOAT_EQ(Camera().x, 50);
    EXPECT_EQ(TestAccess::Groups(*controller).lastMark & 0xFFFF, 1);

    // Pressed again: the view centres on the first member; a selection made meanwhile stays.
    Select({c});
    // The group is now the last one recalled, so the same call only moves the view, to the tile
    // 10, 20 of its first member.
    controller->RecallGroup(1, 0, 0);
    EXPECT_EQ(Selection(), (std::vector<CGameObject*>{c}));
    EXPECT_FLOAT_EQ(Camera().x, 10);
    EXPECT_FLOAT_EQ(Camera().y, 20);
    // A forced call selects again as well.
    controller->RecallGroup(1, 0, 1);
    EXPECT_EQ(Selection(), (std::vector<CGameObject*>{a, b}));

    // Adding the group to the selection forgets the last group and does not move the view.
    Select({c});
    PutCamera(50, 50);
    TestAccess::Groups(*controller).lastMark = -1;
    // The second argument asks for adding: c keeps its place at the front and the members follow
    // it.
    controller->RecallGroup(1, 1, 0);
    EXPECT_EQ(Selection(), (std::vector<CGameObject*>{c, a, b}));
    EXPECT_EQ(TestAccess::Groups(*controller).lastMark, -1);
    EXPECT_FLOAT_EQ(Camera().x, 50);

    // Groups that do not exist, empty ones and foreign members change nothing.
    controller->RecallGroup(7, 0, 0);
    // The numbers 7 and -1 lie outside the array of two, and group 0 exists without members. None
    // of the three may clear the selection on the way.
    controller->RecallGroup(-1, 0, 0);
    controller->RecallGroup(0, 0, 0);
    EXPECT_EQ(Selection(), (std::vector<CGameObject*>{c, a, b}));
}

TEST_F(GroupsTest, GroupBytesFollowMembershipWithAndWithoutOnlyOneGroup)
{
    for (int only : {1, 0}) {
        SCOPED_TRACE(only);
        ControllerFlags().unitInOnlyOneGroup = only;
        // Starts the second round with the same bytes as the first.
        for (CActive* unit : units)
            unit->SetGroupByte(255);
        CActive *a = units[0], *b = units[1], *c = units[2];
        Select({a, b});
        controller->CreateGroup(1);
        // Unit a is still in group 1 here. Whether it stays there once group 3 is made is what the
        // flag decides.
        Select({a, c});
        controller->CreateGroup(3);
        // a was put in group 3 last; with one group per object it left group 1.
        EXPECT_EQ(Members(1), only ? (std::vector<CGameObject*>{b}) : (std::vector<CGameObject*>{a, b}));
        EXPECT_EQ(Members(3), (std::vector<CGameObject*>{a, c}));
        // The byte has room for one group and names the one joined last, 3 + 1, even while a is a
        // member of both.
        EXPECT_EQ(Byte(a), 4);
        EXPECT_EQ(Byte(b), 2);

        // Dissolving group 1 leaves the bytes of group 3's members alone, also a's while it was
        // in both.
        TestAccess::Groups(*controller).lastMark = 1;
        // Only a member whose byte names the dissolved group is reset: b holds 2 and goes to 255,
        // while a holds 4 and keeps it. The last mark named group 1 and is forgotten with it.
        controller->DissolveGroup(1);
        EXPECT_TRUE(Members(1).empty());
        EXPECT_EQ(TestAccess::Groups(*controller).groups[1].world, 0);
        EXPECT_EQ(Byte(b), 255);
        EXPECT_EQ(Byte(a), 4);
        EXPECT_EQ(Byte(c), 4);
        EXPECT_EQ(TestAccess::Groups(*controller).lastMark, -1);

        // Making group 3 anew from b alone: a and c leave it.
        Select({b});
        // Making a group that already exists replaces its members, so those left out must lose
        // their byte too.
        controller->CreateGroup(3);
        EXPECT_EQ(Members(3), (std::vector<CGameObject*>{b}));
        EXPECT_EQ(Byte(a), 255);
        EXPECT_EQ(Byte(c), 255);
        EXPECT_EQ(Byte(b), 4);
        // Empties the group, so the second round does not find members from the first.
        controller->DissolveGroup(3);
    }
}

TEST_F(GroupsTest, RemovingTheSelectionFromAGroup)
{
    for (int only : {1, 0}) {
        SCOPED_TRACE(only);
        ControllerFlags().unitInOnlyOneGroup = only;
        CActive *a = units[0], *b = units[1];
        Select({a, b});
        controller->CreateGroup(1);
        // With one group per object, making group 3 takes a out of group 1, so in that round the
        // removal below finds only b there.
        Select({a});
        controller->CreateGroup(3);
        // a names group 3; without one group per object it is still a member of group 1 too.
        Select({a, b});
        controller->RemoveSelectionFromGroup(1);
        EXPECT_TRUE(Members(1).empty());
        EXPECT_EQ(Byte(b), 255);
        EXPECT_EQ(Byte(a), 4) << "leaving a group its byte does not name keeps the byte";
        // The selection still contains b, which is not in group 3; such an object is passed over.
        controller->RemoveSelectionFromGroup(3);
        EXPECT_TRUE(Members(3).empty());
        EXPECT_EQ(Byte(a), 255);
    }
}

TEST_F(GroupsTest, DeselectingAGroupKeepsTheRestOfTheSelection)
{
    CActive *a = units[0], *b = units[1], *c = units[2];
    Select({a, b});
    controller->CreateGroup(2);
    Select({c, a, b});
    controller->DeselectGroup(2);
    EXPECT_EQ(Selection(), (std::vector<CGameObject*>{c}));
    // The object's own flag has to go together with its place in the list, or the two would
    // disagree.
    EXPECT_FALSE(a->HasFlags(ObjectFlag::Selected));
    EXPECT_EQ(TestAccess::Groups(*controller).lastMark, -1);
    // A group of another world is left alone.
    TestAccess::Groups(*controller).groups[2].world = 1;
    Select({a});
    // The group's world was changed to 1 while the view shows world 0, so its members stay
    // selected.
    controller->DeselectGroup(2);
    EXPECT_EQ(Selection(), (std::vector<CGameObject*>{a}));
}

TEST_F(GroupsTest, CreatingAGroupNeedsAnOwnSelectionAndYieldsToAChosenProductionItem)
{
    CActive* foreign = Unit(other->GetWorldPlayer(0), 5, 5);
    Select({foreign});
    controller->CreateGroup(1);
    // A refused call does not even extend the array, which is why the count is still 0.
    EXPECT_EQ(TestAccess::Groups(*controller).groups.GetCount(), 0);

    Select({units[0]});
    host.itemChosen = true;
    controller->CreateGroup(4);
    // The host is asked first, and since it took the key no group is made and the unit's byte
    // stays 255.
    EXPECT_EQ(host.calls.back(), "production 4");
    EXPECT_EQ(TestAccess::Groups(*controller).groups.GetCount(), 0);
    EXPECT_EQ(Byte(units[0]), 255);

    host.itemChosen = false;
    // The highest group number is 126, whose byte is 127. The count staying 0 shows that a number
    // like 1 << 30 is turned away before the array is extended to reach it.
    for (int n : {-1, 127, 1 << 30})
        controller->CreateGroup(n);
    EXPECT_EQ(TestAccess::Groups(*controller).groups.GetCount(), 0);
    controller->CreateGroup(126);
    EXPECT_EQ(Byte(units[0]), 127);
}

TEST_F(GroupsTest, AGroupLedByATransporterWaitsForItAndFollowsItToItsWorld)
{
    Transporter* transporter = Unit<Transporter>(local->GetWorldPlayer(0), 10, 10);
    Select({transporter});
    controller->CreateGroup(5);
    TestAccess::Groups(*controller).lastMark = -1;
    // An empty selection makes it visible whether the recall selects anything.
    Select({});

    // In transit (off the map) the group cannot be had.
    transporter->ClearFlagBits(ObjectFlag::Placed);
    controller->RecallGroup(5, 0, 0);
    EXPECT_TRUE(Selection().empty());
    EXPECT_EQ(ShownWorld(), 0);

    // Landed in world 1 (and handed to the player's world player there): the view switches to
    // world 1, selects the transporter and centres on it.
    transporter->SetFlagBits(ObjectFlag::Placed);
    // The owner is changed along with the position, because a world player belongs to one world
    // and the unit must count as the player's own in world 1.
    transporter->SetOwner(local->GetWorldPlayer(1));
    PlaceAt(transporter, 70, 12);
    controller->RecallGroup(5, 0, 0);
    // The group was made in world 0; the recall takes the world anew from where the transporter
    // now stands.
    EXPECT_EQ(TestAccess::Groups(*controller).groups[5].world, 1);
    EXPECT_EQ(ShownWorld(), 1);
    EXPECT_EQ(controller->CurrentWorld(), 1);
    EXPECT_EQ(Selection(), (std::vector<CGameObject*>{transporter}));
    EXPECT_FLOAT_EQ(Camera().x, 70);
}

// --- centring and levels -----------------------------------------------------------------------

TEST_F(GroupsTest, CentringSwitchesTheLevelOnlyWhereTheWorldAndTheMissionAllowIt)
{
    struct SCase {
        const char* name;
        int world, viewLevel, pointLevel;
        uint32_t hideMask;
        int levelAfter;
    };
    // The last two rows differ in direction: mask 0x800 keeps the view from going down into the
    // tunnels, and 0x40 keeps it from coming back up.
    const SCase cases[] = {
        {"down into tunnels", 1, 0, 1, 0, 1},
        {"a world without tunnels keeps the surface", 0, 0, 1, 0, 0},
        {"back up to the surface", 1, 1, 0, 0, 0},
        {"same level", 1, 1, 1, 0, 1},
        {"tunnel toggle hidden (0x800)", 1, 0, 1, 0x800, 0},
        {"tunnel toggle hidden (0x40)", 1, 1, 0, 0x40, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShowWorldInViewport(c.world, 0, 0);
        // The camera mode runs opposite to the level: mode 1 shows the surface, level 0, and mode
        // 0 the tunnels, level 1.
        SetViewportCameraMode(c.viewLevel == 0 ? 1 : 0, 0);
        host.hideMask = c.hideMask;
        // The point lies 12 tiles into the world under test, so x is 12 in world 0 and 76 in world
        // 1.
        controller->CentreOnPoint(c.world * 64 + 12, 34, c.pointLevel);
        EXPECT_EQ(Level(), c.levelAfter);
        EXPECT_FLOAT_EQ(Camera().x, c.world * 64 + 12) << "the camera moves in every case";
        EXPECT_FLOAT_EQ(Camera().y, 34);
    }
}

TEST_F(GroupsTest, WorldAndLevelRequestsRefuseBadViewportsAndMissingWorlds)
{
    EXPECT_EQ(controller->ShowWorldInView(2, -1, 0), 0) << "no world in slot 2";
    EXPECT_EQ(controller->ShowWorldInView(9, -1, 0), 0);
    // World 1 exists, so here it is the viewport number 3 that is refused; below, -2 is refused in
    // the same way, while -1 is accepted.
    EXPECT_EQ(controller->ShowWorldInView(1, 3, 0), 0);
    EXPECT_EQ(controller->SetViewLevel(1, -2, 0), 0);
    EXPECT_EQ(ShownWorld(), 0);
    EXPECT_EQ(controller->ShowWorldInView(1, -1, 0), 1);
    EXPECT_EQ(ShownWorld(), 1);
    // Comes after the switch to world 1, since that is the world with a tunnel level to show.
    EXPECT_EQ(controller->SetViewLevel(1, -1, 0), 1);
    EXPECT_EQ(Level(), 1);
}

// --- markers -----------------------------------------------------------------------------------

TEST_F(GroupsTest, MarkersRestoreTheTruncatedTileTheCameraWordsTheLevelAndTheWorld)
{
    ShowWorldInViewport(1, 0, 0);
    SetViewportCameraMode(0, 0); // the tunnel level
    CCamera& camera = Camera();
    camera.Set(Cameras(), 70.9f, 20.6f, 12.5f, 1.25f, 0.5f, 1);
    // Read back from the camera and not taken from the arguments, so the comparison holds whatever
    // Set makes of them.
    const float distance = camera.distance, alpha = camera.alpha, viewAngle = camera.viewAngle;
    controller->CreateMarker(2);
    // Setting marker 2 extends the array to three. The two before it exist but are not valid, and
    // selecting one of them must do nothing.
    ASSERT_EQ(TestAccess::Groups(*controller).markers.GetCount(), 3);
    EXPECT_EQ(TestAccess::Groups(*controller).markers[0].valid, 0);
    // The fraction is cut off and not rounded: 70.9 is stored as 70, and the restored view stands
    // at 70, 20.
    EXPECT_EQ(TestAccess::Groups(*controller).markers[2].x, 70);
    EXPECT_EQ(TestAccess::Groups(*controller).markers[2].level, 1);

    // Back in world 0 on the surface, somewhere else.
    ShowWorldInViewport(0, 0, 0);
    Camera().Set(Cameras(), 5, 5, 20, 0, 0.8f, 1);
    controller->SelectMarker(0); // never set
    controller->SelectMarker(9); // outside the array
    EXPECT_EQ(ShownWorld(), 0);

    // One call has to bring back world, level and camera together, as all of them were changed
    // above.
    controller->SelectMarker(2);
    EXPECT_EQ(ShownWorld(), 1);
    EXPECT_EQ(controller->CurrentWorld(), 1);
    EXPECT_EQ(Level(), 1);
    EXPECT_FLOAT_EQ(Camera().x, 70);
    EXPECT_FLOAT_EQ(Camera().y, 20);
    EXPECT_FLOAT_EQ(Camera().distance, distance);
    EXPECT_FLOAT_EQ(Camera().alpha, alpha);
    EXPECT_FLOAT_EQ(Camera().viewAngle, viewAngle);

    // A marker whose tile lies in no world (a damaged save) does nothing.
    TestAccess::Groups(*controller).markers[2].x = 200;
    PutCamera(1, 1);
    controller->SelectMarker(2);
    EXPECT_FLOAT_EQ(Camera().x, 1);
}

// --- view jumps --------------------------------------------------------------------------------

TEST_F(GroupsTest, NextUnitWalksTheLiveUnitsAndStartsAgainAtTheEnd)
{
    CWorldPlayer* wp = local->GetWorldPlayer(0);
    for (int i = 0; i < 3; ++i)
        wp->AddUnit(units[i], 0, nullptr);
    units[1]->ClearFlagBits(ObjectFlag::Initialised); // dead: dropped from the list
    std::vector<float> visited;
    for (int press = 0; press < 3; ++press) {
        controller->GoToNextUnit();
        visited.push_back(Camera().x);
    }
    // The dead unit at x 11 is skipped, and the third press finds the end of the list and begins
    // again at x 10.
    EXPECT_EQ(visited, (std::vector<float>{10, 12, 10}));
    units[1]->SetFlagBits(ObjectFlag::Initialised);

    // A unit standing in another world moves the cursor but not the view.
    PlaceAt(units[2], 80, 5);
    PutCamera(50, 50);
    controller->GoToNextUnit();
    // The list now has two units, and index 1 is the one moved to tile 80. The cursor advances to
    // it although the view stays, so a further press would not get stuck there.
    EXPECT_EQ(TestAccess::Groups(*controller).nextUnit[0], 1);
    EXPECT_FLOAT_EQ(Camera().x, 50);
}

TEST_F(GroupsTest, LastTalkEventWalksBackThroughTheRingAndANewEventStartsAtTheNewest)
{
    controller->ShowLastTalkEvent();
    EXPECT_EQ(TestAccess::Groups(*controller).talkIndex, -1) << "an empty ring";
    // Packs a tile the way map positions do, with the tile number in the high byte; 70 << 8 is
    // 17920 and still fits the signed 16 bits.
    auto mark = [](int x, int y, int level) {
        return SMarkPosition{int16_t(x << 8), int16_t(y << 8), int16_t(level << kLayerShift)};
    };
    local->AddMapMark(mark(10, 11, 0));
    local->AddMapMark(mark(20, 21, 0));
    local->AddMapMark(mark(70, 22, 1)); // in world 1, in its tunnels
    std::vector<std::pair<int, int>> shown;
    // The marks were added from oldest to newest and are shown in reverse: x 70, 20, 10, and the
    // fourth press wraps round to 70.
    for (int press = 0; press < 4; ++press) {
        controller->ShowLastTalkEvent();
        shown.push_back({ShownWorld(), static_cast<int>(Camera().x)});
    }
    EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{1, 70}, {0, 20}, {0, 10}, {1, 70}}));
    EXPECT_EQ(Level(), 1);

    local->AddMapMark(mark(30, 31, 0));
    // Without a new event the next press would step back to x 20. The view at 30 shows that the
    // added mark restarted the walk at the newest one.
    controller->ShowLastTalkEvent();
    EXPECT_EQ(ShownWorld(), 0);
    EXPECT_FLOAT_EQ(Camera().x, 30);
    EXPECT_EQ(Level(), 0);
}

TEST_F(GroupsTest, FollowIsToggledForTheFirstSelectedObjectButNeverABuilding)
{
    Building* building = Unit<Building>(local->GetWorldPlayer(0), 3, 3);
    Select({building});
    controller->ToggleFollow();
    EXPECT_FALSE(Camera().IsFollowing());
    Select({units[1]});
    controller->ToggleFollow();
    EXPECT_EQ(Camera().follow.Get(), units[1]);
    // A second call with the same object selected ends the following.
    controller->ToggleFollow();
    EXPECT_FALSE(Camera().IsFollowing());
}

TEST_F(GroupsTest, JumpsToAssemblyPointsTargetPointsAndQueuedTargets)
{
    // Assembly points: own buildings of kinds 3, 13 and 15 only.
    Building* building = Unit<Building>(local->GetWorldPlayer(0), 3, 3);
    Select({building});
    for (int kind : {3, 13, 15, 4}) {
        // Parked again in every round, so a jump made for the previous kind cannot pass for one of
        // this kind.
        PutCamera(1, 1);
        buildings.kind = kind;
        controller->ShowAssemblyPoint();
        EXPECT_FLOAT_EQ(Camera().x, kind == 4 ? 1 : 30) << kind;
    }

    // Target points: the first selected unit of the class that has the point set.
    TargetPointUnit* first = Unit<TargetPointUnit>(local->GetWorldPlayer(0), 1, 1);
    TargetPointUnit* second = Unit<TargetPointUnit>(local->GetWorldPlayer(0), 2, 2);
    // Each unit has just one of the two points: second has index 0 and first has index 1.
    queries.targets[{second, 0}] = {40, 41, 0};
    queries.targets[{first, 1}] = {42, 43, 0};
    Select({units[0], first, second});
    // The leading object is of another class and first has no point 0, so the search must go on to
    // second, at x 40. For point 1 it already ends at first, at x 42.
    controller->ShowFirstTargetPoint();
    EXPECT_FLOAT_EQ(Camera().x, 40);
    controller->ShowSecondTargetPoint();
    EXPECT_FLOAT_EQ(Camera().x, 42);

    // Queued targets: an object target seen by the player, or the position bytes.
    BuildCommandInfoTable();
    QueueUnit* unit = Unit<QueueUnit>(local->GetWorldPlayer(0), 4, 4);
    CActive* enemy = Unit(other->GetWorldPlayer(0), 50, 51);
    CCommand* begin = MakeCommand(CommandNumber::BeginRecord);
    // The begin command goes first so that the following ones are queued. It takes no place in the
    // queue itself, as the count of 2 below shows.
    unit->ReceiveCommand(begin);
    begin->Release();
    CCommand* attack = MakeCommand(10);
    attack->SetTarget(enemy);
    CCommand* move = MakeCommand(7);
    // With no target object, the jump uses the tile in these bytes: x 44, then y 45.
    move->m_bytes[0] = 44, move->m_bytes[1] = 45, move->m_bytes[2] = 0;
    for (CCommand* command : {attack, move}) {
        unit->ReceiveCommand(command);
        // The test gives up its own reference after handing the command over; the queue is still
        // read afterwards, so it must hold its own.
        command->Release();
    }
    ASSERT_EQ(unit->GetQueue().GetCount(), 2);
    Select({unit});
    PutCamera(1, 1);
    controller->ShowQueuedTarget(0);
    EXPECT_FLOAT_EQ(Camera().x, 1) << "the enemy is not seen by the player";
    // The same call works once the player's bit is set on the enemy, so a jump does not give away
    // an object the player has not seen.
    enemy->MarkSeen(local->playerBit);
    controller->ShowQueuedTarget(0);
    EXPECT_FLOAT_EQ(Camera().x, 50);
    controller->ShowQueuedTarget(1);
    EXPECT_FLOAT_EQ(Camera().x, 44);
    controller->ShowQueuedTarget(2);
    // Indexes past the end or below 0 are ignored and the view stays at the target shown last.
    controller->ShowQueuedTarget(-1);
    EXPECT_FLOAT_EQ(Camera().x, 44);
}

TEST_F(GroupsTest, PlatoonsAreCountedByLiveEntriesAndSelectedThroughTheirCurrentMember)
{
    CWorldPlayer* wp = local->GetWorldPlayer(0);
    Platoon* platoons[3];
    for (int i = 0; i < 3; ++i) {
        // The platoons stand on tile 0, 0, away from their members, so the camera tells whether
        // the view went to the member or to the platoon itself.
        platoons[i] = Unit<Platoon>(wp, 0, 0);
        wp->AddPlatoon(platoons[i]);
        leaders.members[platoons[i]] = units[i];
    }
    platoons[0]->ClearFlagBits(ObjectFlag::Initialised);
    Select({units[3]});
    // The first platoon is dead and not counted, so number 0 is platoons[1] and number 1 is
    // platoons[2], led by units[2].
    controller->SelectPlatoon(1, 0, 0);
    EXPECT_EQ(Selection(), (std::vector<CGameObject*>{units[2]}));
    // With the last argument 1 the member is added behind the present selection; with 0 it
    // replaces it, as units[3] was replaced above.
    controller->SelectPlatoon(0, 0, 1);
    EXPECT_EQ(Selection(), (std::vector<CGameObject*>{units[2], units[1]}));
    controller->CentreOnPlatoon(0);
    EXPECT_FLOAT_EQ(Camera().x, 11);
    // Past the last platoon, or a platoon without a member: nothing.
    leaders.members.erase(platoons[1]);
    PutCamera(1, 1);
    controller->SelectPlatoon(0, 0, 0);
    controller->SelectPlatoon(2, 0, 0);
    controller->CentreOnPlatoon(0);
    // Calls that find no member must leave the earlier selection whole and not clear it first.
    EXPECT_EQ(Selection().size(), 2u);
    EXPECT_FLOAT_EQ(Camera().x, 1);
    platoons[0]->SetFlagBits(ObjectFlag::Initialised);
}

// Picking a platoon out of the selection (the selection panel) selects the member it is led by.
TEST_F(GroupsTest, PickingAPlatoonOutOfTheSelectionSelectsItsCurrentMember)
{
    CWorldPlayer* wp = local->GetWorldPlayer(0);
    Platoon* platoon = Unit<Platoon>(wp, 0, 0);
    leaders.members[platoon] = units[1];
    // Here the platoon itself is in the selection; only picking it by its position swaps it for
    // the member.
    Select({platoon});
    ASSERT_EQ(Selection(), (std::vector<CGameObject*>{platoon}));
    controller->SelectNthSelected(0);
    EXPECT_EQ(Selection(), (std::vector<CGameObject*>{units[1]}));
    leaders.members.erase(platoon);
    Select({platoon});
    controller->SelectNthSelected(0);
    EXPECT_TRUE(Selection().empty()) << "a platoon without a member leaves nothing selected";
}

TEST_F(GroupsTest, SecondaryAndThirdWorldsAreThePlayersOtherWorldsTheMissionShows)
{
    controller->GoToSecondaryWorld();
    EXPECT_EQ(ShownWorld(), 0) << "no world of the other kind";
    // Gives world 1 another role than world 0, which makes it a candidate for the secondary world.
    // A third world would need yet another one.
    local->GetWorldPlayer(1)->worldRole = 1;
    controller->GoToThirdWorld();
    EXPECT_EQ(ShownWorld(), 0) << "only one other world";
    // One bit per world: 0x1 shows world 0 alone, and 0xF the worlds 0 to 3.
    MissionManager().State().availableWorlds = 0x1;
    controller->GoToSecondaryWorld();
    EXPECT_EQ(ShownWorld(), 0) << "the mission does not show world 1";
    MissionManager().State().availableWorlds = 0xF;
    controller->GoToSecondaryWorld();
    EXPECT_EQ(ShownWorld(), 1);
}

// --- production groups -----------------------------------------------------------------------------

TEST_F(GroupsTest, AProductionGroupTakesTheUnitsOfItsDesignAndAPressAgainEndsIt)
{
    constexpr int32_t kDesign = 77, kOtherDesign = 78;
    // Returns the group now assigned to the design, or -1 when the call ended the assignment, as
    // the repeated call at the end does.
    EXPECT_EQ(controller->AssignProductionGroup(kDesign, 2), 2);
    EXPECT_EQ(controller->ProductionGroupOf(kDesign), 2);
    EXPECT_EQ(controller->ProductionGroupOf(kOtherDesign), -1);
    CActive* factory = Unit<Building>(local->GetWorldPlayer(0), 30, 30);
    CActive* first = units[0];
    CActive* second = units[1];
    first->SetDesignNumber(kDesign);
    second->SetDesignNumber(kDesign);
    units[2]->SetDesignNumber(kOtherDesign);
    controller->OnUnitProduced(first, factory);
    // This unit has a design with no group, so it joins nothing and the group holds only the first
    // unit.
    controller->OnUnitProduced(units[2], factory);
    EXPECT_EQ(Members(2), (std::vector<CGameObject*>{first}));
    EXPECT_EQ(Byte(first), 3);
    // The group held units of the other world: it starts afresh in the produced unit's world.
    TestAccess::Groups(*controller).groups[2].world = 1;
    // The stored world 1 does not match the unit's world 0, so the old members are dropped and
    // lose their byte before the new unit joins.
    controller->OnUnitProduced(second, factory);
    EXPECT_EQ(Members(2), (std::vector<CGameObject*>{second}));
    EXPECT_EQ(TestAccess::Groups(*controller).groups[2].world, 0);
    EXPECT_EQ(Byte(first), 255);
    // The key pressed again over the design ends the assignment (and the table's record).
    EXPECT_EQ(controller->AssignProductionGroup(kDesign, 2), -1);
    EXPECT_TRUE(controller->GetProductionGroups().empty());
    // With the assignment gone, a unit of the design is left without a group.
    controller->OnUnitProduced(first, factory);
    EXPECT_EQ(Byte(first), 255);
}

TEST_F(GroupsTest, AProducedUnitLeavesEveryGroupWhenUnitsMayBeInSeveral)
{
    ControllerFlags().unitInOnlyOneGroup = 0;
    CActive* a = units[0];
    Select({a});
    controller->CreateGroup(1);
    // The same unit is now in two groups, but its byte names only group 3.
    controller->CreateGroup(3);
    EXPECT_EQ(Members(1), (std::vector<CGameObject*>{a}));
    // Going by the byte alone would leave the unit in group 1, so the groups themselves have to be
    // searched. With -1 as the second argument it leaves both.
    controller->RemoveFromUnitGroups(a, -1);
    EXPECT_TRUE(Members(1).empty());
    EXPECT_TRUE(Members(3).empty());
    EXPECT_EQ(Byte(a), 255);
}

} // namespace
