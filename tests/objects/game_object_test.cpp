/*
 * Checks the behaviour that game objects share: template set-up, random draws, questions passed up
 * to a carrier, animation, state flags, stages and the count of live objects. The fixture supplies
 * fake services and a fake world, whose tick the tests set by hand. Objects created with new are
 * released through their reference count, while those on the stack simply end with their scope.
 * The random tests need the streams at their starting state, because they expect exact first
 * draws.
 */
#include "objects/game_object.h"

#include <gtest/gtest.h>

#include "core/containers/tables.h"
#include "tests/objects/object_fakes.h"
#include "objects/map_object.h"
#include "objects/system/random_streams.h"

using namespace objtest;

namespace {

// A carrier that answers the questions its mounted objects pass up.
class CarrierDouble : public CGameObject {
public:
    CWorldPlayer* owner = nullptr;
    CGameObject* host = nullptr;
    SMapOffset mountOffset;
    // Keeps the player passed to SetOwner, which lets a test see that a mounted object's call
    // arrived here.
    CWorldPlayer* ownerSet = nullptr;

    CWorldPlayer* GetOwner() override { return owner; }
    int SetOwner(CWorldPlayer* player) override
    {
        ownerSet = player;
        return 1;
    }
    CGameObject* GetHostObject() override { return host; }
    void GetMountPoint(CGameObject*, SMapOffset* out) override { *out = mountOffset; }
};

CWorldPlayer* const kPlayer = reinterpret_cast<CWorldPlayer*>(uintptr_t(0x7000));

class GameObjectTest : public ::testing::Test {
protected:
    FakeServices services;
    FakeWorld world;
};

} // namespace

TEST_F(GameObjectTest, RandomStreamsDrawFromSeedOne)
{
    EXPECT_EQ(NextRandom(), 41);
    // The game stream has now advanced by two draws. The variant stream still begins with 41, so
    // neither moves the other.
    EXPECT_EQ(NextRandom(), 18467);
    // Each stream has its own seed.
    EXPECT_EQ(DrawFromStream(RandomStream::Variant), 41);
    RandomStates() = SRandomStates();
    EXPECT_EQ(DrawFromStream(RandomStream::Effects), 41);
    EXPECT_EQ(NextRandom(), 41);
}

TEST_F(GameObjectTest, InitFromTemplateNeedsRecordMeshAndSoundSet)
{
    FakeMesh& body = services.AddMesh("body");
    FakeMesh& turret = services.AddMesh("turret");
    FakeSoundSet& sounds = services.AddSoundSet(7);
    services.AddRecord(0x10000, "plain", "body");
    services.AddRecord(0x10001, "two meshes", "body").texts[2] = "turret";
    services.AddRecord(0x10002, "missing second", "body").texts[2] = "nothing";
    services.AddRecord(0x10003, "sounding", "body").numbers[9] = 7;
    services.AddRecord(0x10004, "no mesh", "nothing");
    services.AddRecord(0x10005, "bad sound", "body").numbers[9] = 8;

    struct Case {
        int32_t ref;
        int result;
        FakeMesh* second;
        bool sound;
    };
    // Template -1 needs no record and succeeds without a mesh. A second mesh that is not named or
    // not found falls back to the first one. An unknown first mesh or sound set makes set-up fail,
    // and in the sound case the meshes have already been taken by then.
    const Case cases[] = {
        {-1, 1, nullptr, false},    {0x10000, 1, &body, false},   {0x10001, 1, &turret, false},
        {0x10002, 1, &body, false}, {0x10003, 1, &body, true},    {0x10004, 0, nullptr, false},
        {0x10005, 0, &body, false}, {0x20000, 0, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        auto* object = new CGameObject;
        EXPECT_EQ(object->InitFromTemplate(c.ref), c.result);
        EXPECT_EQ(object->HasFlags(ObjectFlag::Initialised | ObjectFlag::Alive), c.result == 1);
        // The reference is kept even when set-up fails, so a failed object can still tell which
        // template it was given.
        EXPECT_EQ(object->GetTemplateRef(), c.ref);
        EXPECT_EQ(object->GetSecondMesh(), c.second);
        EXPECT_EQ(object->GetSoundSet() != nullptr, c.sound);
        object->Release();
        // Everything taken is given back.
        EXPECT_EQ(body.refs, 1);
        EXPECT_EQ(turret.refs, 1);
        EXPECT_EQ(sounds.refs, 1);
    }
}

TEST_F(GameObjectTest, VariantIsDrawnOnceFromTheVariantStream)
{
    CGameObject object;
    EXPECT_EQ(object.GetVariant(), CGameObject::kVariantNotChosen);
    object.PickVariant();
    EXPECT_EQ(object.GetVariant(), 41 % 4);
    object.PickVariant(); // already chosen: no second draw
    EXPECT_EQ(object.GetVariant(), 41 % 4);
    // The second value of the stream comes next, so exactly one draw was made by the two
    // PickVariant calls.
    EXPECT_EQ(DrawFromStream(RandomStream::Variant), 18467);
    EXPECT_EQ(NextRandom(), 41); // the game stream was never touched
}

TEST_F(GameObjectTest, MountedObjectAsksItsCarrier)
{
    CarrierDouble carrier;
    CGameObject host;
    carrier.owner = kPlayer;
    carrier.host = &host;
    // Declared after its carrier and therefore destroyed before it, so the carrier link stays
    // valid to the end.
    CGameObject object;
    EXPECT_EQ(object.GetOwner(), nullptr);
    EXPECT_EQ(object.GetHostObject(), nullptr);
    // Without a carrier there is nobody to ask, and the object counts as seen with all 16 bits
    // set.
    EXPECT_EQ(object.GetSeenMask(), 0xFFFF);

    object.SetCarrier(&carrier);
    EXPECT_EQ(object.GetOwner(), kPlayer);
    EXPECT_EQ(object.GetHostObject(), &host);
    EXPECT_EQ(object.SetOwner(kPlayer), 1);
    EXPECT_EQ(carrier.ownerSet, kPlayer);
}

TEST_F(GameObjectTest, WorldPositionAndHeadingAddUpTheCarrierChain)
{
    CarrierDouble carrier;
    carrier.SetPosition({1000, 2000, 300}, {200, 0, 0}, 0);
    carrier.mountOffset = {10, -20, 5};
    CGameObject object;
    object.SetPosition({1, 2, 3}, {100, 0, 0}, 0);
    object.SetCarrier(&carrier);

    uint8_t heading = 0;
    object.GetWorldHeading(&heading);
    // Headings wrap at 256: 200 + 100 = 300, which leaves 44.
    EXPECT_EQ(heading, 44);
    SMapPosition position;
    object.GetWorldPosition(&position);
    // Only the carrier's position and its mount offset count. The object's own {1, 2, 3} is left
    // out while it is mounted.
    EXPECT_EQ(position, (SMapPosition{1010, 1980, 305}));
}

TEST_F(GameObjectTest, TickWrapsAnimationAtTheMeshFrameCount)
{
    // With 0 or 1 frames the counter must stay at 0, and 0 must not end up as a divisor. With 3
    // frames it runs 1, 2, 0, 1.
    for (int frames : {0, 1, 3}) {
        FakeMesh& mesh = services.AddMesh("anim");
        mesh.frames = frames;
        services.AddRecord(0x10000, "anim", "anim");
        CGameObject object;
        ASSERT_EQ(object.InitFromTemplate(0x10000), 1);
        std::vector<int> seen;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(object.Tick(0), 1);
            seen.push_back(object.GetAnimationCounter());
        }
        const std::vector<int> expected = frames == 3 ? std::vector<int>{1, 2, 0, 1} : std::vector<int>{0, 0, 0, 0};
        EXPECT_EQ(seen, expected) << frames << " frames";
        // Gives the mesh back before the next round registers another one under the same name.
        object.Uninitialise();
    }
}

TEST_F(GameObjectTest, StateEventsStayFreshForTwentyTicks)
{
    struct Case {
        uint32_t markedAt;
        uint32_t takenAt;
        uint8_t expected;
    };
    // The marks 0x05 join the lasting flags 0x30 to give 0x35. At an age of exactly 20 ticks they
    // still count, and at 21 only 0x30 is returned.
    const Case cases[] = {{100, 100, 0x35}, {100, 120, 0x35}, {100, 121, 0x30}};
    for (const Case& c : cases) {
        CGameObject object;
        object.SetStateFlags(0x30);
        world.tick = c.markedAt;
        object.MarkStateFlags(0x05);
        EXPECT_EQ(object.GetStateTick(), c.markedAt);
        world.tick = c.takenAt;
        EXPECT_EQ(object.TakeSoundFlags(), c.expected) << c.takenAt;
        EXPECT_EQ(object.GetStateByte(), 0x30); // the events are taken out either way
    }
}

TEST_F(GameObjectTest, StagesReleaseLinksAndStageZeroEndsLife)
{
    struct Recorder : CGameObject {
        std::vector<int> released;
        void ReleaseLinks(int stage) override { released.push_back(stage); }
    };
    for (int stage : {0, 1, 2}) {
        Recorder object;
        // Set by hand because the recorder never goes through template set-up, which is what
        // normally marks an object alive.
        object.SetFlagBits(ObjectFlag::Alive);
        object.OnStage(stage);
        // Stages 0 and 2 release links and pass their own number on, while stage 1 releases
        // nothing. Only stage 0 also clears the alive flag.
        EXPECT_EQ(object.released, stage == 1 ? std::vector<int>{} : std::vector<int>{stage});
        EXPECT_EQ(object.HasFlags(ObjectFlag::Alive), stage != 0);
    }
}

TEST_F(GameObjectTest, LiveObjectCountFollowsConstruction)
{
    // The count is shared by the whole program, so the test compares against a starting value and
    // not against zero.
    const int before = CGameObject::GetLiveObjectCount();
    auto* a = new CGameObject;
    auto* b = new CMapEffect;
    EXPECT_EQ(CGameObject::GetLiveObjectCount(), before + 2);
    a->Release();
    b->Release();
    EXPECT_EQ(CGameObject::GetLiveObjectCount(), before);
}
