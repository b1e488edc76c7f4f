// The platoon: joining and leaving, the leader and the offsets, the group move with its shared
// route and formation, the member queries, the built-ins and the saved form.

#include <gtest/gtest.h>

#include "core/text/ref_string.h"
#include "objects/active/active_services.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "tests/units/route_fixture.h"
#include "script/builtins/native_table.h"
#include "support/fuzz.h"
#include "tests/objects/object_round_trip.h"
#include "units/builtins/unit_builtins.h"
#include "units/platoon/platoon.h"
#include "world/path/path_tiles.h"
#include "world/path/route_word.h"

namespace unittest {
namespace {

constexpr int32_t kPlatoonRef = 0x50000;
constexpr int32_t kBoat = 0x10003; // movement class 2

// The members' world: 64 x 64 tiles (16 x 16 cells), whoever owns them.
class WideWorld : public CSightWorld {
public:
    bool GetWorldCells(CWorldPlayer*, SCellRect* out) override
    {
        *out = {0, 0, 16, 16};
        return true;
    }
};

// Joining and leaving reach the platoon through the active objects' services, as in the program.
class PlatoonActiveWorld : public CActiveWorld {
public:
    int AddPlatoonMember(CActive* platoon, CActive* member) override { return PlatoonAddMember(platoon, member); }
    // The unnamed integer between force and markOnly is dropped, because PlatoonRemoveMember takes
    // no such value.
    int RemovePlatoonMember(CActive* platoon, CActive* member, int force, int, int markOnly) override
    {
        return PlatoonRemoveMember(platoon, member, force, markOnly);
    }
    int GetPlatoonMemberCount(CActive* platoon) override { return PlatoonMemberCount(platoon); }
    // One flag answers for whichever owner is asked about. It starts false, so a test hears no
    // platoon voice until it sets local itself.
    bool HasInterface(CWorldPlayer*) override { return local; }
    // Notes the call instead of playing a sound. The owner and the sound set are not kept, so a
    // test can check the speaker, the kind and the damaged flag but not whose voice was chosen.
    void PlayUnitTalk(CWorldPlayer*, CActive* speaker, CSoundSet*, int kind, bool damaged) override
    {
        talks.push_back({speaker, kind, damaged});
    }
    struct STalk {
        CActive* speaker;
        int kind;
        bool damaged;
    };
    bool local = false;
    std::vector<STalk> talks;
};

// Puts the two worlds above in place of the program's services and gives the members one common
// owner. Platoons are made with MakePlatoon and filled with Member; both check their own success,
// so a test that expects a refusal has to place its unit by hand and call SetPlatoon itself.
class PlatoonTest : public RouteTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, so that whatever it binds for these two services is replaced
        // by the bindings that follow.
        RouteTest::SetUp();
        ProgramContext().Bind<CActiveWorld>(&m_active);
        ProgramContext().Bind<CSightWorld>(&m_wide);
        m_services.AddRecord(kPlatoonRef, "Platoon", "m", int32_t(ClassId::Platoon));
        AddUnitTemplate(kBoat, 0x11);
        // With type 2 a platoon that loses its last member stays alive. Type 1 would end it, which
        // EmptiedPlatoonOfAHumanPlayerDiesOthersStay shows by switching this field.
        m_player.playerType = 2;
        m_worldPlayer.owner = &m_player;
        m_worldPlayer.world = m_world.get();
        // The margin is part of the bounds that move targets are clamped to: the border test
        // counts on 2 when it expects tiles from 3 to 61.
        m_world->margin = 2;
    }
    void TearDown() override
    {
        // A platoon and its members point at each other, so the links are cut before the fixture
        // gives up its reference. This is done while the active world is still bound.
        for (CPlatoon* p : m_platoons) {
            p->DropObjectLinks();
            p->Release();
        }
        // The binding holds the address of a fixture member and must not outlive it.
        ProgramContext().Bind<CActiveWorld>(nullptr);
        RouteTest::TearDown();
    }

    // The fixture keeps the reference and releases it in TearDown, so a test must not release the
    // result. The Alive flag is not set here; tests that tick the platoon set it first.
    CPlatoon* MakePlatoon(int32_t number = 0)
    {
        auto* platoon = new CPlatoon;
        EXPECT_TRUE(platoon->Setup(kPlatoonRef, number));
        platoon->SetOwner(&m_worldPlayer);
        m_platoons.push_back(platoon);
        return platoon;
    }
    // Joins through the unit's own SetPlatoon, so both sides of the link are made. The order of
    // calls matters: the first unit becomes the leader at offset (0, 0), and a later one gets its
    // tile minus the leader's. With the leader on (10, 10), a unit on (12, 11) gets (2, 1).
    CUnit* Member(CPlatoon* platoon, int x, int y, int32_t templateRef = kRover)
    {
        CUnit* unit = Own(Place(x, y, 0, templateRef));
        EXPECT_EQ(unit->SetPlatoon(platoon, 1), 1);
        return unit;
    }
    CUnit* Own(CUnit* unit)
    {
        unit->SetOwner(&m_worldPlayer);
        return unit;
    }
    // The entry is used without a check, so the index must be below the member count.
    static std::pair<int, int> Offset(CPlatoon* p, int i)
    {
        return {p->GetMemberEntry(i)->offsetX, p->GetMemberEntry(i)->offsetY};
    }
    // Where a unit was last sent: its pending move order, or the target tile of the move it
    // took up at once (a unit at rest has its own tile as target).
    static std::pair<int, int> Order(CUnit* unit)
    {
        const SUnitOrder& o = unit->GetOrder();
        // A pending move order goes before the motion target, which may still be that of an
        // earlier move or the tile the unit rests on.
        if (o.command == UnitOrder::MoveTo)
            return {o.value1, o.value2};
        return {unit->Motion().targetTileX, unit->Motion().targetTileY};
    }

    PlatoonActiveWorld m_active;
    WideWorld m_wide;
    CPlayer m_player;
    CWorldPlayer m_worldPlayer;
    std::vector<CPlatoon*> m_platoons;
};

// In each row the first unit fixes the class and the second is tested against it. A boat followed
// by a rover leaves the group on Water, and the rover's SetPlatoon answers 0. A refusal must leave
// nothing behind on the unit, neither the link nor the WithPlatoon flag.
TEST_F(PlatoonTest, FirstMemberDecidesTheMovementClassOfTheGroup)
{
    struct SCase {
        int32_t first;
        int32_t second;
        uint32_t groupFlag;
        bool secondJoins;
    };
    const SCase cases[] = {
        {kBoat, kRover, GroupFlag::Water, false},
        {kRover, kBoat, GroupFlag::Ground, false},
        {kRover, kRover, GroupFlag::Ground, true},
        {kFlyer, kFlyer, GroupFlag::Air, true},
        {kFlyer, kRover, GroupFlag::Air, false},
    };
    int x = 4;
    for (const SCase& c : cases) {
        CPlatoon* p = MakePlatoon();
        Member(p, x, 4, c.first);
        CUnit* second = Own(Place(x, 6, 0, c.second));
        EXPECT_EQ(second->SetPlatoon(p, 1), c.secondJoins ? 1 : 0);
        // Masked to the class bits, so other group flags cannot upset the comparison.
        EXPECT_EQ(p->GetGroupFlags() & GroupFlag::ClassMask, c.groupFlag);
        EXPECT_EQ(second->GetPlatoon(), c.secondJoins ? p : nullptr) << "a refused unit has no platoon link";
        EXPECT_EQ(second->HasFlags(UnitFlag::WithPlatoon), c.secondJoins);
        // Units of earlier rows stay on the map, so the next pair needs free tiles: x runs 4, 7,
        // 10, 13, 16, with the two units of a row at y 4 and 6.
        x += 3;
    }
}

TEST_F(PlatoonTest, UnitInMotionIsRefused)
{
    CPlatoon* p = MakePlatoon();
    // Not made with Member, which would report the expected refusal as a failure.
    CUnit* unit = Place(5, 5, 0);
    unit->SetFlagBits(UnitFlag::Moving);
    EXPECT_EQ(unit->SetPlatoon(p, 1), 0);
    EXPECT_EQ(p->GetMemberCount(), 0);
}

TEST_F(PlatoonTest, LeaderLeavingRebasesTheOffsetsOnTheNextMember)
{
    CPlatoon* p = MakePlatoon();
    CUnit* a = Member(p, 10, 10);
    CUnit* b = Member(p, 12, 11);
    Member(p, 9, 14);
    EXPECT_EQ(Offset(p, 1), std::make_pair(2, 1));
    EXPECT_EQ(Offset(p, 2), std::make_pair(-1, 4));

    // The next entry moves up to leader and its old offset is taken from those that remain: b's
    // (2, 1) becomes (0, 0), and the third unit's (-1, 4) becomes (-1 - 2, 4 - 1) = (-3, 3).
    EXPECT_TRUE(p->RemoveMember(a, false, false));
    ASSERT_EQ(p->GetMemberCount(), 2);
    EXPECT_EQ(p->GetLeader(), b);
    EXPECT_EQ(Offset(p, 0), std::make_pair(0, 0));
    EXPECT_EQ(Offset(p, 1), std::make_pair(-3, 3));
    EXPECT_FALSE(a->HasFlags(UnitFlag::WithPlatoon));
    EXPECT_EQ(a->GetPlatoon(), nullptr);

    // A leader without fellows has no successor to re-base on, and its removal must still succeed.
    CPlatoon* single = MakePlatoon();
    CUnit* only = Member(single, 20, 20);
    EXPECT_TRUE(single->RemoveMember(only, false, false));
    EXPECT_EQ(single->GetMemberCount(), 0);
}

TEST_F(PlatoonTest, MemberInMotionLeavesOnTheFirstTickItStands)
{
    CPlatoon* p = MakePlatoon();
    p->SetFlagBits(ObjectFlag::Alive);
    Member(p, 10, 10);
    CUnit* b = Member(p, 11, 10);
    b->SetFlagBits(UnitFlag::Moving);
    // False means that the unit is still a member. Its entry is merely marked, and Tick carries
    // out the removal once the Moving flag is gone, so a caller must not take the unit as free
    // yet.
    EXPECT_FALSE(p->RemoveMember(b, false, true));
    EXPECT_EQ(p->GetMemberEntry(1)->flags & MemberFlag::LeaveWhenStill, MemberFlag::LeaveWhenStill);
    p->Tick(0);
    EXPECT_EQ(p->GetMemberCount(), 2) << "still moving";
    b->ClearFlagBits(UnitFlag::Moving);
    p->Tick(0);
    EXPECT_EQ(p->GetMemberCount(), 1);
    EXPECT_EQ(b->GetPlatoon(), nullptr);
}

TEST_F(PlatoonTest, EmptiedPlatoonOfAHumanPlayerDiesOthersStay)
{
    for (const int type : {1, 2}) {
        m_player.playerType = type;
        CPlatoon* p = MakePlatoon();
        p->SetFlagBits(ObjectFlag::Alive);
        // The unit of the first round stays on its tile after leaving, so the second is placed one
        // tile lower, at y 10 instead of 9.
        CUnit* unit = Member(p, 8, 8 + type);
        p->RemoveMember(unit, false, false);
        EXPECT_EQ(p->HasFlags(ObjectFlag::Alive), type != 1) << "player type " << type;
    }
}

// The shown digit is the stored number plus one, so 1 reads as 2 and 9 as 10. Zero and negative
// numbers give the bare name with no digit.
TEST_F(PlatoonTest, DisplayNameShowsNumbersFromOneOnAsTheNextDigit)
{
    const struct {
        int32_t number;
        const char* name;
    } cases[] = {{-1, "translatePlatoon"}, {0, "translatePlatoon"}, {1, "translatePlatoon 2"}, {9, "translatePlatoon 10"}};
    for (const auto& c : cases) {
        CPlatoon* p = MakePlatoon(c.number);
        CRefWString name;
        p->GetDisplayName(&name);
        std::string text;
        // The characters are narrowed one by one for the comparison, which loses nothing because
        // the expected names are plain ASCII.
        for (int i = 0; i < name.GetLength(); ++i)
            text += char(name[i]);
        EXPECT_EQ(text, c.name);
    }
}

// Of the five requests just the last is heard. The first two fail because the owner is not local,
// the third because the platoon is empty, and kind -1 asks for no talk. The speaker handed on is
// the platoon itself, not its leader.
TEST_F(PlatoonTest, PlatoonSpeaksForItsLocalOwnerWithItsLeadersVoice)
{
    CPlatoon* p = MakePlatoon();
    p->PlayAcknowledge(1);
    Member(p, 10, 10);
    p->PlayAcknowledge(1);
    EXPECT_TRUE(m_active.talks.empty()) << "not the local player's";
    m_active.local = true;
    CPlatoon* empty = MakePlatoon();
    empty->PlayAcknowledge(1);
    EXPECT_TRUE(m_active.talks.empty()) << "no members, no voice";
    p->PlayAcknowledge(-1);
    p->PlayAcknowledge(3);
    ASSERT_EQ(m_active.talks.size(), 1u);
    EXPECT_EQ(m_active.talks[0].speaker, p);
    EXPECT_EQ(m_active.talks[0].kind, 3);
}

TEST_F(PlatoonTest, EmptyPlatoonStandsAtTheCentreOfItsTargetTile)
{
    CPlatoon* p = MakePlatoon();
    // With no members there is nobody to send, but the target is still stored, and position and
    // tile are then derived from it. A tile is 256 units wide, so tile 20 has its centre at 20 *
    // 256 + 128 = 5248.
    p->MoveTo(20, 30, 0);
    EXPECT_EQ(p->GetPositionX(), 20 * 256 + 128);
    EXPECT_EQ(p->GetPositionY(), 30 * 256 + 128);
    EXPECT_EQ(p->GetTileX(), 20) << "an empty platoon's tile is its last target";
    CUnit* a = Member(p, 10, 10);
    Member(p, 12, 14);
    // With members the position is their mean and no longer the target. For units on the centres
    // of tiles 10 and 12 that is (2688 + 3200) / 2 = 2944.
    EXPECT_EQ(p->GetPositionX(), (a->GetPosition().x + 12 * 256 + 128) / 2);
    // The distance is the longer axis plus half the shorter, counted from the leader's tile (10,
    // 10): 4 across and 1 down. The half is an integer division, so 1 / 2 adds nothing and the
    // result is 4.
    EXPECT_EQ(p->GetDistance(14, 11), 4 + 1 / 2);
}

TEST_F(PlatoonTest, SpeedsAreTheSlowestMembersAndMembersAskTheGroupsPace)
{
    // Makes the amphibian slower than the rover in this one entry, 7 against 10, so the group's
    // value there has to come from the second member.
    m_services.records[kAmphibian].numbers[UnitValue::Passability0 + 1] = 7;
    CPlatoon* p = MakePlatoon();
    Member(p, 10, 10);
    CUnit* b = Member(p, 11, 10, kAmphibian);
    EXPECT_EQ(p->GetSpeeds()[0], 10);
    EXPECT_EQ(p->GetSpeeds()[1], 7);
    EXPECT_EQ(p->GetSpeeds()[4], 0);
    // Changed after b has joined, so the 25 can come only from a fresh look at the member's
    // template. The group's own entry was 0 just before, and that zero is what makes
    // GetMemberSpeeds fall back on the member.
    m_services.records[kAmphibian].numbers[UnitValue::Passability0 + 4] = 25;
    EXPECT_EQ(p->GetMemberSpeeds(b)[4], 25) << "a speed the group lacks is the member's own";
    EXPECT_EQ(p->GetMemberSpeeds(b)[1], 7);
}

TEST_F(PlatoonTest, RotationsTurnTheFormationAndMirrorOnlyX)
{
    CPlatoon* p = MakePlatoon();
    Member(p, 10, 10);
    Member(p, 12, 11);
    Member(p, 9, 13);
    std::vector<std::pair<int, int>> start;
    for (int i = 0; i < 3; ++i)
        start.push_back(Offset(p, i));
    // A turn by 64 maps (x, y) to (y, -x), so (2, 1) becomes (1, -2).
    p->RotateFormation(64);
    EXPECT_EQ(Offset(p, 1), std::make_pair(1, -2));
    // Three more quarter turns close the circle: (1, -2), (-2, -1), (-1, 2), (2, 1). The added 5
    // shows that small deviations from the direction are ignored.
    for (int i = 0; i < 3; ++i)
        p->RotateFormation(64 | 5);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Offset(p, i), start[size_t(i)]);
    // 128 is not a half turn: x changes sign and y stays, so (2, 1) becomes (-2, 1) and (-1, 3)
    // becomes (1, 3).
    p->RotateFormation(128);
    EXPECT_EQ(Offset(p, 1), std::make_pair(-2, 1));
    EXPECT_EQ(Offset(p, 2), std::make_pair(1, 3));
    // 192 maps (x, y) to (-y, x), the opposite of 64, so (-2, 1) becomes (-1, -2).
    p->RotateFormation(192);
    EXPECT_EQ(Offset(p, 1), std::make_pair(-1, -2));
    p->RotateFormation(32);
    EXPECT_EQ(Offset(p, 1), std::make_pair(-1, -2)) << "other directions change nothing";
}

TEST_F(PlatoonTest, AirGroupMovesMemberByMemberWithoutRoute)
{
    CPlatoon* p = MakePlatoon();
    CUnit* a = Member(p, 10, 10, kFlyer);
    CUnit* b = Member(p, 12, 9, kFlyer);
    // An air group plans no shared route. Its position jumps straight to the target and the
    // members are sent to target plus offset: b's (2, -1) gives (32, 29).
    p->MoveTo(30, 30, 0);
    EXPECT_EQ(p->GetRoute(), 0u);
    EXPECT_EQ(p->GetGroupPosition()[0], 30);
    EXPECT_EQ(p->GetGroupPosition()[1], 30);
    EXPECT_EQ(Order(a), std::make_pair(30, 30));
    EXPECT_EQ(Order(b), std::make_pair(32, 29));
}

TEST_F(PlatoonTest, TargetsNearTheBorderAreClampedIntoTheMembersBounds)
{
    CPlatoon* p = MakePlatoon();
    // Added to the present flags, so that no bit already set is lost.
    p->SetGroupFlags(p->GetGroupFlags() | GroupFlag::DirectMoves);
    Member(p, 10, 10);
    CUnit* b = Member(p, 6, 13);
    // Bounds: 0 + 2 + 1 = 3 to 64 - 3 = 61.
    p->MoveTo(5, 60, 0);
    EXPECT_EQ(Order(b), std::make_pair(3, 61));
}

TEST_F(PlatoonTest, GroupMovePlansOneRouteThatMembersInPlaceMayFollow)
{
    CPlatoon* p = MakePlatoon();
    CUnit* a = Member(p, 10, 10);
    CUnit* b = Member(p, 11, 10);
    CUnit* c = Member(p, 10, 11);
    // The third member stands one tile off its place.
    p->GetMemberEntry(2)->offsetY = 2;
    p->MoveTo(20, 10, 0);
    ASSERT_NE(p->GetRoute(), 0u);
    // The route word packs the steps. They all lead east here, so the group's x grows by the
    // number of steps; the route may end short of the target, which is why the orders are checked
    // against the group position and not against 20.
    const SRouteWord route{p->GetRoute()};
    EXPECT_EQ(p->GetGroupPosition()[0], 10 + route.Count()) << "the route heads east";
    EXPECT_EQ(Order(a), std::make_pair(p->GetGroupPosition()[0], 10));
    EXPECT_EQ(Order(b), std::make_pair(p->GetGroupPosition()[0] + 1, 10));
    EXPECT_EQ(Order(c), std::make_pair(p->GetGroupPosition()[0], 12));
    EXPECT_NE(p->GetMemberEntry(0)->flags & MemberFlag::MayFollowRoute, 0u);
    EXPECT_NE(p->GetMemberEntry(1)->flags & MemberFlag::MayFollowRoute, 0u);
    EXPECT_EQ(p->GetMemberEntry(2)->flags & MemberFlag::MayFollowRoute, 0u) << "off its place: plans alone";
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(p->GetMemberEntry(i)->flags & MemberFlag::MovingWithGroup, 0u);

    // The member takes the group route once, marked, and then plans alone.
    CPathRegionArray regions;
    // The first request hands out the shared route with kPathChanged added and uses up the
    // permission, so the second gets 0, which tells the unit to plan for itself. c never had the
    // permission and gets 0 at once.
    const uint64_t shared = p->GetMemberRoute(b, &regions);
    EXPECT_EQ(shared, p->GetRoute() | SRouteWord::kPathChanged);
    EXPECT_EQ(p->GetMemberRoute(b, &regions), 0u);
    EXPECT_EQ(p->GetMemberRoute(c, &regions), 0u);
    EXPECT_EQ(Mark(10, 10), TileMark::Free) << "a member planning alone plans with its fellows' marks lifted";
    // The marks lifted for a member's own planning stay lifted until it reports its route as
    // built. Without this call the fellows' tiles would go on looking free.
    p->OnMemberRouteBuilt(c);
    EXPECT_EQ(Mark(10, 10), TileMark::Idle);
}

TEST_F(PlatoonTest, PlanningDropsMembersThatAreNoLongerAlive)
{
    CPlatoon* p = MakePlatoon();
    CUnit* a = Member(p, 10, 10);
    CUnit* b = Member(p, 11, 10);
    // The unit dies without leaving the platoon, so its entry is still there when the next move is
    // planned. MoveTo has to drop it and clear the unit's link.
    b->ClearFlagBits(ObjectFlag::Alive);
    p->MoveTo(20, 10, 0);
    EXPECT_EQ(p->GetMemberCount(), 1);
    EXPECT_EQ(b->GetPlatoon(), nullptr);
    a->ClearFlagBits(ObjectFlag::Alive);
    // Planning now drops the last member in the middle of a move, and the target must be stored
    // all the same.
    p->MoveTo(30, 12, 0);
    EXPECT_EQ(p->GetMemberCount(), 0);
    EXPECT_EQ(p->GetTarget()[0], 30);
    EXPECT_EQ(p->GetTarget()[1], 12);
}

TEST_F(PlatoonTest, RouteFollowingNeedsOpenMovesRegionsAndNoEntrances)
{
    CPlatoon* p = MakePlatoon();
    Member(p, 10, 10);
    SRouteWord east;
    // Three steps east from (10, 10) enter (11, 10), (12, 10) and (13, 10). The obstacles below
    // are put on the second and the third of these.
    for (int i = 0; i < 3; ++i)
        east.Push(Path::kEast);
    EXPECT_TRUE(p->CanMemberFollowRoute(0, 0, 10, 10, 0)) << "a route of no steps";
    EXPECT_TRUE(p->CanMemberFollowRoute(0, east.value, 10, 10, 0));
    SetMark(12, 10, TileMark::Guide);
    EXPECT_FALSE(p->CanMemberFollowRoute(0, east.value, 10, 10, 0));
    // The mark is taken away again, so that the next refusal can only come from the changed land.
    SetMark(12, 10, TileMark::Free);
    Open({13, 10, 14, 11}, 15);
    EXPECT_FALSE(p->CanMemberFollowRoute(0, east.value, 10, 10, 0)) << "blocked land has no region";
}

TEST_F(PlatoonTest, MarksOfFourAreNeverLiftedOthersComeBack)
{
    CPlatoon* p = MakePlatoon();
    Member(p, 10, 10);
    Member(p, 20, 20);
    // Overwrites the mark of the second member. Lifting must leave this one alone, and restoring
    // must not turn it into Idle, as it does with the leader's.
    SetMark(20, 20, TileMark::Guide);
    p->LiftMemberMarks(true);
    EXPECT_EQ(Mark(10, 10), TileMark::Free);
    EXPECT_EQ(Mark(20, 20), TileMark::Guide);
    p->RestoreMemberMarks();
    EXPECT_EQ(Mark(10, 10), TileMark::Idle);
    EXPECT_EQ(Mark(20, 20), TileMark::Guide);
}

TEST_F(PlatoonTest, KeepFormationSendsAPushedMemberBackOnceAllAreInPlace)
{
    CPlatoon* p = MakePlatoon();
    p->SetFlagBits(ObjectFlag::Alive);
    Member(p, 10, 10);
    CUnit* b = Member(p, 12, 10);
    p->SetGroupFlags(p->GetGroupFlags() | GroupFlag::KeepFormation);
    // Tick checks the formation once the members have reported in, so both arrivals are needed
    // before the first tick.
    p->OnMemberArrived(p->GetLeader());
    p->OnMemberArrived(b);
    p->Tick(0);
    EXPECT_EQ(Order(b), std::make_pair(12, 10)) << "in place: no order";
    p->GetMemberEntry(1)->offsetX = 3; // the member now stands one tile off its place
    // After this tick b is under orders again and loses InPlace, so it does not count as in place
    // until it next arrives.
    p->OnMemberArrived(b);
    p->Tick(0);
    EXPECT_EQ(Order(b), std::make_pair(13, 10));
    EXPECT_EQ(p->GetMemberEntry(1)->flags & MemberFlag::InPlace, 0u);
}

TEST_F(PlatoonTest, BlockedMemberIsReseatedByTheNextTick)
{
    CPlatoon* p = MakePlatoon();
    p->SetFlagBits(ObjectFlag::Alive);
    CUnit* a = Member(p, 10, 10);
    CUnit* b = Member(p, 11, 10);
    CUnit* stranger = Place(30, 30, 0);
    EXPECT_FALSE(p->OnMemberBlocked(a, stranger));
    // Waiting on a fellow member that is not yet in place is accepted as a reason to be reseated,
    // while a stranger is not. The request made here stays pending through the refused call that
    // follows, and the tick acts on it.
    EXPECT_TRUE(p->OnMemberBlocked(a, b));
    p->OnMemberArrived(b);
    EXPECT_FALSE(p->OnMemberBlocked(a, b)) << "a blocker in place is not a reason";
    p->Tick(0);
    // Order gives a resting unit's own tile too, which is the same (10, 10), so the two flags
    // checked next are the real proof that the tick dealt with the request.
    EXPECT_EQ(Order(a), std::make_pair(10, 10));
    EXPECT_NE(p->GetMemberEntry(0)->flags & MemberFlag::MovingWithGroup, 0u);
    EXPECT_EQ(p->GetMemberEntry(0)->flags & MemberFlag::Reseat, 0u);
}

TEST_F(PlatoonTest, MergingHandsOverTheStandingMembers)
{
    CPlatoon* from = MakePlatoon();
    CPlatoon* into = MakePlatoon(1);
    from->SetFlagBits(ObjectFlag::Alive);
    Member(from, 10, 10);
    CUnit* moving = Member(from, 11, 10);
    moving->SetFlagBits(UnitFlag::Moving);
    // Called on a platoon, SetPlatoon merges it into the other one. The source loses Alive even
    // though its moving member is still listed; the owner's type 2 rules out that it died of being
    // emptied.
    EXPECT_EQ(from->SetPlatoon(into, 1), 1);
    EXPECT_EQ(into->GetMemberCount(), 1);
    EXPECT_EQ(from->GetMemberCount(), 1) << "a member in motion stays";
    EXPECT_FALSE(from->HasFlags(ObjectFlag::Alive));
    EXPECT_EQ(from->SetPlatoon(from, 1), 0);
}

TEST_F(PlatoonTest, SavedPlatoonReloadsWithItsMembersAndState)
{
    CPlatoon* p = MakePlatoon(3);
    Member(p, 10, 10);
    Member(p, 12, 11);
    p->SetGroupFlags(p->GetGroupFlags() | GroupFlag::KeepFormation);
    p->MoveTo(20, 10, 0);
    // Set by hand after the move, so the saved entry flags hold a bit that a freshly joined member
    // would not be given by this test.
    p->GetMemberEntry(1)->flags |= MemberFlag::FormationLocked;
    const std::vector<uint8_t> bytes = objecttest::SaveObject(p);
    CRefPersistent* loaded = objecttest::LoadObject(bytes);
    auto* copy = dynamic_cast<CPlatoon*>(loaded);
    ASSERT_NE(copy, nullptr);
    // The saved form holds the objects' reference counts, which the fixture's own references
    // make differ; the layout is the same.
    EXPECT_EQ(objecttest::SaveObject(copy).size(), bytes.size());
    EXPECT_EQ(copy->GetMemberCount(), 2);
    EXPECT_EQ(copy->GetNumber(), 3);
    EXPECT_EQ(copy->GetRoute(), p->GetRoute());
    EXPECT_EQ(copy->GetTarget()[0], 20);
    EXPECT_EQ(copy->GetMemberEntry(1)->offsetX, 2);
    EXPECT_EQ(copy->GetMemberEntry(1)->flags, p->GetMemberEntry(1)->flags);
    EXPECT_EQ(copy->GetGroupFlags(), p->GetGroupFlags());
    // The copy is not in the fixture's list, so the test has to cut its links and release it.
    copy->DropObjectLinks();
    loaded->Release();
}

TEST_F(PlatoonTest, DamagedSavedLayoutsLoadWholeOrNotAtAll)
{
    CPlatoon* p = MakePlatoon(1);
    Member(p, 10, 10);
    Member(p, 12, 11);
    p->MoveTo(20, 10, 0);
    // The seeds cover both shapes of the layout, a platoon with members and a target and one
    // without either.
    const std::vector<testsupport::Bytes> seeds = {objecttest::SaveObject(p), objecttest::SaveObject(MakePlatoon())};
    int goodLoads = 0;
    testsupport::FuzzReader(seeds, 1500, [&](const uint8_t* data, size_t size) {
        const objecttest::SRecordedLoad load = objecttest::LoadRecorded(data, size, 1);
        goodLoads += load.good;
        objecttest::ReleaseRecordedLoad(load);
    });
    // Damaged input may be refused, so single loads are not judged. At least one must succeed, or
    // the run would have exercised nothing but refusals.
    EXPECT_GT(goodLoads, 0);
}

// --- built-ins ------------------------------------------------------------------------------------

class PlatoonBuiltinTest : public PlatoonTest {
protected:
    // The first word is the receiver's handle and the arguments follow. Results come back as raw
    // words, so signed values are passed as uint32_t(-4) and read back through int32_t.
    uint32_t Call(int index, std::initializer_list<uint32_t> words)
    {
        std::vector<uint32_t> w(words);
        SBuiltinCall call;
        call.index = index;
        call.words = w;
        return CallBuiltin(call);
    }
    uint32_t H(CRefPersistent* object) { return handles.HandleOf(object); }
};

TEST_F(PlatoonBuiltinTest, QueriesAnswerForEmptyPlatoonsAndStrangers)
{
    CPlatoon* p = MakePlatoon();
    p->MoveTo(33, 44, 1);
    // In these pairs x has the higher index: 351 gives x and 350 gives y, as 340 and 339 do for
    // the offsets in the next test.
    EXPECT_EQ(Call(351, {H(p)}), 33u) << "GetTileX of an empty platoon is the last target";
    EXPECT_EQ(Call(350, {H(p)}), 44u);
    EXPECT_EQ(Call(343, {H(p)}), 0u);
    EXPECT_EQ(Call(342, {H(p), 0}), 0u);
    EXPECT_EQ(Call(391, {H(p), 1, 1}), 0u);
    CUnit* stranger = Place(5, 5, 0);
    Call(355, {H(stranger), 20, 20, 0});
    EXPECT_EQ(Order(stranger), std::make_pair(5, 5)) << "MoveGroupTo on a unit does nothing";
    EXPECT_EQ(Call(343, {0}), 0u) << "no receiver";
}

TEST_F(PlatoonBuiltinTest, MembersOffsetsLeaderAndFlags)
{
    CPlatoon* p = MakePlatoon();
    CUnit* a = Member(p, 10, 10);
    CUnit* b = Member(p, 12, 13);
    EXPECT_EQ(Call(343, {H(p)}), 2u);
    EXPECT_EQ(Call(342, {H(p), 1}), H(b));
    EXPECT_EQ(Call(337, {H(p), H(b)}), 1u);
    EXPECT_EQ(int32_t(Call(340, {H(p), 1})), 2);
    EXPECT_EQ(int32_t(Call(339, {H(p), 1})), 3);
    Call(341, {H(p), 1, uint32_t(-4), 5});
    EXPECT_EQ(Offset(p, 1), std::make_pair(-4, 5));
    // Making member 1 the leader swaps it to the front and re-bases on its offset (-4, 5), so the
    // old leader's (0, 0) becomes (4, -5).
    Call(338, {H(p), 1});
    EXPECT_EQ(p->GetLeader(), b);
    EXPECT_EQ(Offset(p, 1), std::make_pair(4, -5));
    // A bare swap of two entries. The leader may therefore have an offset other than (0, 0)
    // afterwards, unlike after 338.
    Call(334, {H(p), 0, 1});
    EXPECT_EQ(p->GetLeader(), a);
    EXPECT_EQ(Offset(p, 0), std::make_pair(4, -5)) << "a swap does not re-base";
    // The last word chooses between setting and clearing. Of the bits asked for, the top and the
    // lowest are filtered out, leaving 0x70000000; clearing 0x20000000 next leaves 0x50000000.
    Call(336, {H(p), 0xF0000001u, 1});
    EXPECT_EQ(p->GetGroupFlags() & 0xF0000001u, 0x70000000u) << "only the script's mode bits";
    Call(336, {H(p), 0x20000000u, 0});
    EXPECT_EQ(p->GetGroupFlags() & 0x70000000u, 0x50000000u);
    // The answer holds the class alone; the mode bits set just before do not show in it.
    EXPECT_EQ(Call(333, {H(p)}), GroupFlag::Ground);
    Call(356, {H(p), H(b)});
    EXPECT_EQ(p->GetMemberCount(), 1);
    Call(357, {H(p), H(b)});
    EXPECT_EQ(p->GetMemberCount(), 2) << "a unit of the same owner joins";
    Call(376, {H(p)});
    EXPECT_FALSE(p->HasFlags(ObjectFlag::Alive));
}

// The third flag test takes a weapon selector like the other two: member index, then weapon,
// both handed to the member's own test (three words with the receiver).
std::vector<std::vector<uint32_t>> g_flagAsks;
// Takes the place of built-in 181 during the test. It is bound by address and has no state of its
// own, so the words go into the list above, and its fixed answer 1 shows up as the result of 362.
uint32_t NoteFlagAsk(SBuiltinCall& call)
{
    g_flagAsks.emplace_back(call.words.begin(), call.words.end());
    return 1;
}

TEST_F(PlatoonBuiltinTest, TheFlagTestsHandTheMemberItsWeaponSelector)
{
    EXPECT_EQ(GetBuiltinDescriptor(362).WordCount(), 3);
    CPlatoon* p = MakePlatoon();
    Member(p, 10, 10);
    CUnit* second = Member(p, 12, 10);
    // The list is global and would otherwise keep the entries of an earlier run.
    g_flagAsks.clear();
    BindBuiltin(181, &NoteFlagAsk);
    EXPECT_EQ(Call(362, {H(p), 1, 2}), 1u);
    // The selector -1 must arrive unchanged as a full word, without being cut or replaced on the
    // way.
    EXPECT_EQ(Call(362, {H(p), 0, uint32_t(-1)}), 1u);
    EXPECT_EQ(Call(362, {H(p), 5, 0}), 0u) << "no such member: nothing is asked";
    // The table of built-ins is shared, so the unit's own functions are bound again before another
    // test can meet the noting one.
    BindUnitBuiltins(true);
    // Two entries for three calls: member index 5 does not exist, so that call ended before it
    // reached the member's test.
    EXPECT_EQ(g_flagAsks, (std::vector<std::vector<uint32_t>>{{H(second), 2}, {H(p->GetMember(0)), uint32_t(-1)}}));
}

} // namespace
} // namespace unittest
