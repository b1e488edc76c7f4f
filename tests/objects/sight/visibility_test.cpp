#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/objects/sight/sight_fakes.h"

using namespace sighttest;

TEST(VisibilityMaskTest, BeginSightPassRollsTheMasksOver)
{
    SightFixture f;
    f.players.localBit = 0x0002; // blue plays at this computer
    TestActive& object = f.Make(&f.red, 10, 10);
    object.SetSeenMask(0x0002);
    object.MarkMask(0x0008);

    object.BeginSightPass(0);
    EXPECT_EQ(object.GetPrevSeenMask(), 0x0002);
    EXPECT_EQ(object.GetVisibility(), 0x0005); // the owner's side
    EXPECT_EQ(object.GetSeenMask(), 0x0007);
    EXPECT_EQ(object.IsSeenBy(0x0002), 0x0002);
    EXPECT_EQ(object.IsSeenByAll(0x0007), 0);
    EXPECT_EQ(object.IsMarkedBy(0x0008), 0x0008); // marked in the previous pass
    EXPECT_TRUE(object.localVisibility.empty());

    // Not seen by blue in this pass: the next pass takes it out of the local player's sight.
    object.BeginSightPass(0);
    EXPECT_EQ(object.localVisibility, (std::vector<int>{0}));
    EXPECT_EQ(object.IsSeenBy(0x0002), 0);
    EXPECT_EQ(object.IsMarkedBy(0x0008), 0);
}

TEST(VisibilityMaskTest, MarkSeenShowsTheObjectToTheLocalPlayer)
{
    SightFixture f;
    f.players.localBit = 0x0002;
    TestActive& object = f.Make(&f.red, 10, 10);
    object.MarkSeen(0x0001);
    EXPECT_TRUE(object.localVisibility.empty());
    object.MarkSeen(0x0002);
    EXPECT_EQ(object.localVisibility, (std::vector<int>{1}));
    // The once form stays quiet while the local player already sees the object.
    object.MarkSeenOnce(0x0002);
    EXPECT_EQ(object.localVisibility.size(), 1u);
    object.BeginSightPass(0);
    object.MarkSeen(0x0002); // seen in the previous pass: nothing to show
    EXPECT_EQ(object.localVisibility.size(), 1u);
    EXPECT_EQ(object.GetVisibility(), 0x0007);
}

TEST(VisibilityMaskTest, CamouflageHidesUnlitObjectsFromEveryoneOutsideTheSide)
{
    struct Case {
        int32_t templateRef;
        int lights;
        uint16_t hiddenFromAll;
    };
    const Case cases[] = {
        {2, 0, 0xFFFA}, // camouflaged, lights off: hidden from all but red and its ally
        {2, 255, 0},    // lights on
        {1, 0, 0},      // no camouflage
    };
    for (const Case& c : cases) {
        SightFixture f;
        TestActive& object = f.Make(&f.red, 10, 10, 0, c.templateRef);
        object.SetLights(c.lights);
        object.BeginSightPass(0);
        SCOPED_TRACE(std::to_string(c.templateRef) + " lights " + std::to_string(c.lights));
        EXPECT_EQ(object.IsHiddenFrom(0xFFFF), c.hiddenFromAll);
        EXPECT_EQ(object.IsNotCamouflaged(), c.templateRef == 2 ? 0 : 1);
        EXPECT_EQ(object.IsUnseenByOthers(0x0001), c.hiddenFromAll ? 1 : 0);
        EXPECT_EQ(object.IsUnseenByOthers(0x0002), 0); // hidden from blue: blue is in the mask
    }
}

TEST(VisibilityMaskTest, HiddenObjectsAreNotSeenAndUnseenTestsAskForOutsiders)
{
    SightFixture f;
    TestActive& hidden = f.Put(&f.red, 12, 10, 0, 2);
    hidden.SetLights(0);
    hidden.BeginSightPass(0);
    TestActive& viewer = f.Make(&f.blue, 10, 10);
    viewer.sight = 3;
    viewer.UpdateSight();
    EXPECT_EQ(hidden.IsSeenBy(0x0002), 0);
    EXPECT_EQ(hidden.IsUnseenByOthers(0x0001), 1);
    hidden.MarkSeen(0x0002); // an outsider sees it after all
    EXPECT_EQ(hidden.IsUnseenByOthers(0x0001), 0);
}

TEST(VisibilityMaskTest, MarkHiddenNeedsLightsOffAndATemplateThatCanHide)
{
    SightFixture f;
    f.services.AddRecord(4, "never hides", "m").numbers[21] = 1 << 5;
    TestActive& plain = f.Make(&f.red, 10, 10, 0, 1);
    TestActive& lit = f.Make(&f.red, 10, 10, 0, 1);
    TestActive& exposed = f.Make(&f.red, 10, 10, 0, 4);
    plain.SetLights(0);
    lit.SetLights(255);
    exposed.SetLights(0);
    for (TestActive* o : {&plain, &lit, &exposed})
        o->MarkHidden(0x0002);
    EXPECT_EQ(plain.IsHiddenFrom(0x0002), 0x0002);
    EXPECT_EQ(lit.IsHiddenFrom(0x0002), 0);
    EXPECT_EQ(exposed.IsHiddenFrom(0x0002), 0);
}

namespace {

void SetResource(FakeSightWorld& world, int x, int y) { world.resources[size_t(y * 256 + x)] = 40; }

} // namespace

TEST(DiscoveryTest, AnnouncesANewFieldToTheOwnerAndItsAlliesOnce)
{
    SightFixture f;
    f.red.allies = 0x0005;        // its own bit among its allies must not make it hear twice
    SetResource(f.world, 37, 33); // inside cell (9, 8)
    SetResource(f.world, 38, 34);
    TestActive& viewer = f.Make(&f.red, 33, 33);
    viewer.sight = 1;
    viewer.UpdateSight();
    EXPECT_EQ(f.players.talk, (std::vector<std::string>{"event 11 to 0 at 9728,8704", "event 11 to 2 at 9728,8704"}));
    f.players.talk.clear();
    viewer.UpdateSight(); // explored already: nothing new
    EXPECT_TRUE(f.players.talk.empty());
}

TEST(DiscoveryTest, AFieldReachingIntoAnExploredCellWasFoundBefore)
{
    struct Case {
        const char* name;
        uint16_t exploredBy; // who explored cell (10, 8) before
        size_t events;
    };
    const Case cases[] = {
        {"explored by the owner", 0x0001, 0},
        {"explored only by an ally", 0x0004, 2},
        {"not explored", 0, 2},
    };
    for (const Case& c : cases) {
        SightFixture f;
        FogPlane(0)[8 * 64 + 10] = uint16_t(kFogUnexplored & ~c.exploredBy);
        SetResource(f.world, 39, 33); // right edge of cell (9, 8)
        SetResource(f.world, 40, 33); // left edge of cell (10, 8)
        TestActive& viewer = f.Make(&f.red, 33, 33);
        viewer.sight = 1; // explores cells 7..9
        viewer.UpdateSight();
        EXPECT_EQ(f.players.talk.size(), c.events) << c.name;
    }
}

TEST(DiscoveryTest, AFieldAcrossTheWorldEdgeIsReported)
{
    SightFixture f;
    f.world.cells = {9, 0, 16, 16}; // the world begins at cell column 9
    FogPlane(0)[8 * 64 + 8] = 0;    // a cell outside the world, "explored"
    SetResource(f.world, 36, 33);
    SetResource(f.world, 35, 33);
    TestActive& viewer = f.Make(&f.red, 37, 33);
    viewer.sight = 1;
    viewer.UpdateSight();
    EXPECT_EQ(f.players.talk.size(), 2u);
}

TEST(TunnelSightTest, ExploresTheNineTunnelCellsAndSeesAlongTunnels)
{
    SightFixture f;
    for (int x = 30; x <= 40; ++x)
        f.world.tileWords[size_t(33 * 256 + x)] = kTileWordTunnel;
    TestActive& viewer = f.Make(&f.red, 33, 33, 1);
    viewer.sight = 10; // tunnels see one cell whatever the range
    TestActive& inTunnel = f.Put(&f.blue, 37, 33, 1);
    TestActive& rockBetween = f.Put(&f.blue, 33, 37, 1);
    TestActive& onSurface = f.Put(&f.blue, 35, 33, 0);
    SetResource(f.world, 34, 34);
    viewer.UpdateSight();
    EXPECT_EQ(inTunnel.GetVisibility(), 0x0005);
    EXPECT_EQ(rockBetween.GetVisibility(), 0);
    EXPECT_EQ(onSurface.GetVisibility(), 0);
    size_t explored = 0;
    for (int cell = 0; cell < kFogCellCount; ++cell) {
        EXPECT_EQ(FogPlane(0)[cell], kFogUnexplored); // the surface stays covered
        explored += (FogPlane(1)[cell] & 0x0001) ? 0 : 1;
    }
    EXPECT_EQ(explored, 9u);
    // Tunnels announce the spotted enemy but never resources.
    EXPECT_EQ(f.players.talk, (std::vector<std::string>{"voice 4 at 9600,8576"}));
}

TEST(SightPassTest, ObjectsWithoutAnOwnerSeeNothing)
{
    SightFixture f;
    TestActive& viewer = f.Make(nullptr, 33, 33);
    viewer.sight = 5;
    TestActive& enemy = f.Put(&f.blue, 34, 33);
    viewer.UpdateSight();
    EXPECT_EQ(enemy.GetVisibility(), 0);
    for (int cell = 0; cell < kFogCellCount; ++cell)
        ASSERT_EQ(FogPlane(0)[cell], kFogUnexplored);
}
