// Collapsible passives (attached effects, the collapse with its sinking and remains), animated
// timed passives and artefacts (effects given to occupants, owners and sight, respawns, mission
// decisions, creation by scripts), with their saved forms.
#include "objects_special/animated_effect.h"
#include "objects_special/artefact.h"
#include "players/player.h"
#include "objects_special/collapsible_passive.h"
#include "objects_special/targeted_effect.h"

#include "objects/active/active.h"
#include "tests/objects_special/effect_fixture.h"

namespace {

// kCollapse and kBlast both serve as the tower's destruction effect. They differ in class, and
// that decides whether the tower collapses over time or goes at once.
constexpr int32_t kTower = 0x10000;
constexpr int32_t kCollapse = 0x20000;
constexpr int32_t kBlast = 0x20001;
constexpr int32_t kRuin = 0x30000;
constexpr int32_t kSmoke = 0x40000;
constexpr int32_t kCrate = 0x50000;
constexpr int32_t kTank = 0x60000;
constexpr int32_t kLantern = 0x70000;

// The fixture registers one template for each kind under test. Tests change these records before
// making an object, and in places afterwards, to vary a single value.
class PassiveKindsTest : public effecttest::EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        objtest::FakeRecord& tower = Record(kTower, "tower", CCollapsiblePassive::kClassId);
        // With 10 hit points a single hit of 50 in the tests destroys the tower.
        tower.numbers[TemplateValue::MaxHitPoints] = 10;
        tower.numbers[TemplateValue::DestructionEffect] = kCollapse;
        tower.numbers[TemplateValue::Remains] = kRuin;
        tower.numbers[CollapseValue::AttachedEffects] = kSmoke;
        objtest::FakeRecord& collapse = Record(kCollapse, "collapse", ClassId::SpawnSequence);
        collapse.numbers[CollapseValue::Enabled] = 1;
        // Standing and sinking times add up to the collapse countdown, 5 + 3 = 8 ticks.
        collapse.numbers[CollapseValue::StandTime] = 5;
        collapse.numbers[CollapseValue::SinkTime] = 3;
        Record(kBlast, "blast", ClassId::AnimatedEffect).numbers[EffectValue::Life] = 5;
        Record(kRuin, "ruin", ClassId::Passive).numbers[TemplateValue::MaxHitPoints] = 1000; // takes the overkill
        Record(kSmoke, "smoke", ClassId::TargetedEffect);
        // The mesh height becomes the depth to sink: 300 over 3 ticks makes 100 a tick.
        Blob().height = 300;
        // Two filled slots give the tower two attached effects, 64 units to either side of its
        // centre in x.
        Blob().slots[36] = {64, 0, 200};
        Blob().slots[37] = {-64, 0, 200};
        objtest::FakeRecord& crate = Record(kCrate, "crate", CArtefact::kClassId);
        crate.numbers[ArtefactValue::Flags] = int32_t(ArtefactFlag::Heal);
        crate.numbers[ArtefactValue::RespawnDelay] = -1;
        objtest::FakeRecord& tank = Record(kTank, "tank", ClassId::Active);
        tank.numbers[TemplateValue::MaxHitPoints] = 100;
        tank.numbers[ActiveValue::ShieldType] = -1;
        Record(kLantern, "lantern", CAnimatedTimedPassive::kClassId);
        // Respawn delays are divided by this rate, so a delay of 40 becomes 10 world ticks.
        ArtefactRespawnRate() = 4;
    }
    void TearDown() override
    {
        // The loop variable is a reference to the pointer, so the slot in the game record is
        // cleared and no later test finds a deleted player.
        for (CPlayer*& player : GameRecord().players) {
            delete player;
            player = nullptr;
        }
        EffectTest::TearDown();
    }
    // The caller gets the reference made by new and has to release it, even after the tower has
    // left the map.
    CCollapsiblePassive* Tower()
    {
        auto* tower = new CCollapsiblePassive;
        EXPECT_EQ(tower->InitFromTemplate(kTower), 1);
        tower->SetCellPosition(10, 10, 0, 0, 1);
        return tower;
    }
    CActive* Tank(int tileX, int tileY, int hitPoints)
    {
        auto* tank = new CActive;
        EXPECT_EQ(tank->InitFromTemplate(kTank), 1);
        tank->SetCellPosition(tileX, tileY, 0, 0, 1);
        // The hit points are set after the template has filled them in, so a tank can start
        // damaged below its maximum of 100.
        tank->SetHitPoints(hitPoints);
        return tank;
    }
    // Player `index` with a world player in the test's world.
    CWorldPlayer* AddPlayer(int index)
    {
        auto* player = new CPlayer;
        player->playerIndex = index;
        // One bit for each player in a 16-bit mask: player 2 has 1 << 2 = 0x0004, the value the
        // sight test passes to MarkSeen.
        player->playerBit = uint16_t(1 << index);
        GameRecord().players[index] = player;
        player->CreateWorldPlayer(world, 0);
        return player->GetWorldPlayer(0);
    }
    // Reads the occupant field of layer 0 from the tile word, to see whether something holds the
    // tile.
    static uint32_t LayerField(int x, int y) { return TileWord::Occupant(Planes().tileWord[TileIndex(x, y)], 0); }
};

TEST_F(PassiveKindsTest, CollapseStandsSinksShakesAndLeavesItsRemains)
{
    CCollapsiblePassive* tower = Tower();
    EXPECT_EQ(tower->GetLights(), 0);
    ASSERT_NE(tower->GetEffect(0), nullptr);
    ASSERT_NE(tower->GetEffect(1), nullptr);
    EXPECT_EQ(tower->GetEffect(0)->GetPosition().x, tower->GetPosition().x + 64);
    CTargetedEffect* smoke = tower->GetEffect(0);
    // The tower lets go of its effects when the collapse begins. The extra reference keeps this
    // one alive so that its state can still be read.
    smoke->AddRef();
    // A copy of the position, because the tower itself sinks and shakes during the test.
    const SMapPosition start = tower->GetPosition();

    tower->HitNoSource(start, -1, 50, 0, 1);
    EXPECT_TRUE(tower->IsCollapsing());
    EXPECT_EQ(smoke->GetState(), 3) << "its effects went idle";
    EXPECT_EQ(tower->GetEffect(0), nullptr);
    EXPECT_EQ(tower->GetCountdown(), 8);
    EXPECT_EQ(tower->GetSinkDepth(), 300);
    EXPECT_TRUE(tower->HasFlags(ObjectFlag::Placed)) << "it stays until it has sunk";
    // A hit during the collapse must not restart the countdown, or a tower under fire would never
    // finish falling.
    tower->HitNoSource(start, -1, 50, 0, 1);
    EXPECT_EQ(tower->GetCountdown(), 8) << "a second destruction changes nothing";

    // Saved while collapsing.
    const std::vector<uint8_t> saved = objecttest::SaveObject(tower);
    CRefPersistent* loaded = objecttest::LoadObject(saved);
    ASSERT_NE(loaded, nullptr);
    // The loaded copy is compared by saving it again. The original stays on the map and goes on
    // collapsing below.
    EXPECT_TRUE(effecttest::SameSavedForm(objecttest::SaveObject(loaded), saved));
    loaded->Release();

    std::vector<int> heights;
    int shakes = 0;
    // The limit of 20 ticks ends the loop even if the tower never leaves the map; nine are
    // expected.
    for (int tick = 0; tick < 20 && tower->HasFlags(ObjectFlag::Placed); ++tick) {
        const int result = tower->Tick(0);
        EXPECT_EQ(result, tower->HasFlags(ObjectFlag::Placed) ? 1 : 0);
        heights.push_back(tower->GetPosition().z);
        shakes += (tower->GetPosition().x != start.x || tower->GetPosition().y != start.y) ? 1 : 0;
    }
    const int z = start.z;
    // Five standing ticks leave the height alone, three sinking ticks take 100 each, and the ninth
    // tick removes the tower at the depth it has reached.
    EXPECT_EQ(heights, (std::vector<int>{z, z, z, z, z, z - 100, z - 200, z - 300, z - 300}));
    EXPECT_GE(shakes, 1);
    // Of three sinking ticks, every second one is one or two, depending on where the alternation
    // starts.
    EXPECT_LE(shakes, 2) << "it shakes every second tick of the sinking";
    ASSERT_EQ(Listed(ClassId::Passive).size(), 1u) << "only the remains stay";
    EXPECT_EQ(Listed(ClassId::Passive)[0]->GetTemplateRef(), kRuin);
    EXPECT_EQ(LayerField(10, 10), 4u) << "the remains hold the tile again";
    smoke->Release();
    tower->Release();
}

TEST_F(PassiveKindsTest, CollapseWithoutSinkingTimeJustWaitsAndGoes)
{
    services.records[kCollapse].numbers[CollapseValue::SinkTime] = 0;
    CCollapsiblePassive* tower = Tower();
    const SMapPosition start = tower->GetPosition();
    tower->HitNoSource(start, -1, 50, 0, 1);
    int ticks = 0;
    // Tick gives 0 on the call that takes the tower off the map, and that call is not counted:
    // five waiting ticks, then a sixth that ends it.
    while (tower->Tick(0) != 0 && ticks < 50) {
        ++ticks;
        // Without a sinking time there is neither sinking nor shaking, so the whole position must
        // stay equal.
        EXPECT_EQ(tower->GetPosition(), start);
    }
    EXPECT_EQ(ticks, 5);
    EXPECT_FALSE(tower->HasFlags(ObjectFlag::Placed));
    tower->Release();
}

TEST_F(PassiveKindsTest, DestructionEffectThatIsNoCollapseDestroysAtOnce)
{
    // The blast is an animated effect and no spawn sequence, so the hit itself finishes the
    // destruction: no Tick is called here, yet the blast and the remains already exist.
    services.records[kTower].numbers[TemplateValue::DestructionEffect] = kBlast;
    CCollapsiblePassive* tower = Tower();
    tower->HitNoSource(tower->GetPosition(), -1, 50, 0, 1);
    EXPECT_FALSE(tower->IsCollapsing());
    EXPECT_FALSE(tower->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(Listed(ClassId::AnimatedEffect).size(), 1u);
    ASSERT_EQ(Listed(ClassId::Passive).size(), 1u);
    EXPECT_EQ(Listed(ClassId::Passive)[0]->GetTemplateRef(), kRuin);
    tower->Release();
}

TEST_F(PassiveKindsTest, AnimatedTimedPassiveAnimatesAndStillLooksAtItsTile)
{
    Blob().frames = 3;
    auto* lantern = new CAnimatedTimedPassive;
    ASSERT_EQ(lantern->InitFromTemplate(kLantern), 1);
    lantern->SetCellPosition(12, 12, 0, 0, 1);
    EXPECT_EQ(lantern->GetLights(), 0);
    std::vector<int> frames;
    for (int i = 0; i < 4; ++i) {
        lantern->Tick(0);
        frames.push_back(lantern->GetAnimationCounter());
    }
    // With 3 frames the counter runs 1, 2 and wraps to 0.
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 0, 1}));
    // The four animation ticks also counted down to the next look at the tile, so animating does
    // not replace the timed behaviour.
    EXPECT_EQ(lantern->GetCountdown(), CPassiveTimed::kLookInterval - 4);
    lantern->OnStage(0);
    lantern->Release();
}

TEST_F(PassiveKindsTest, ArtefactGivesItsEffectsToTheFirstActiveObjectOnItsTile)
{
    struct Case {
        uint32_t flags;
        int32_t amount;
        int hitPoints; // of the tank
        bool taken;
        int32_t money;
    };
    // An artefact is taken if at least one of its effects does something. In the last case the
    // tank is at full health, but the money still counts.
    const Case cases[] = {
        {ArtefactFlag::Heal, 0, 20, true, 0},
        {ArtefactFlag::Heal, 0, 100, false, 0},     // nothing to heal: stays
        {ArtefactFlag::Money, 500, 100, true, 500}, // money always counts
        {ArtefactFlag::Heal | ArtefactFlag::Money, 7, 100, true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Money is reset for each case, as the expected amounts are not running totals.
        players.money = 0;
        services.records[kCrate].numbers[ArtefactValue::Flags] = int32_t(c.flags);
        services.records[kCrate].numbers[ArtefactValue::Amount] = c.amount;
        CArtefact* crate = CreateArtefactFromTemplate(kCrate, 20, 20, 0, 77, -1);
        ASSERT_NE(crate, nullptr);
        // The world holds the only reference to a created artefact. Without this one, the crate
        // could be gone by the time its flags are checked after being taken.
        crate->AddRef();
        CActive* tank = Tank(20, 20, c.hitPoints);
        // An artefact looks at its tile on every ninth tick, so nine ticks are exactly one look.
        for (int i = 0; i < 9; ++i)
            crate->Tick(0);
        // This holds in every case: the tank was either healed from 20 or already had its 100.
        EXPECT_EQ(tank->GetHitPoints(), 100);
        EXPECT_EQ(crate->HasFlags(ObjectFlag::Placed), !c.taken);
        EXPECT_EQ(players.money, c.money);
        crate->OnStage(0);
        crate->Release();
        tank->OnStage(0);
        tank->Release();
    }
}

TEST_F(PassiveKindsTest, TakenArtefactComesBackAfterItsDelayOrStays)
{
    // Delay 0: it stays and heals at every look.
    services.records[kCrate].numbers[ArtefactValue::RespawnDelay] = 0;
    CArtefact* crate = CreateArtefactFromTemplate(kCrate, 20, 20, 0, 5, -1);
    ASSERT_NE(crate, nullptr);
    crate->AddRef();
    CActive* tank = Tank(20, 20, 10);
    int heals = 0;
    for (int i = 0; i < 40; ++i) {
        crate->Tick(0);
        heals += tank->GetHitPoints() == 100 ? 1 : 0;
        // Setting the tank back after each tick means that 100 is seen only on a tick that healed
        // it: 9, 18, 27 and 36 of the 40.
        tank->SetHitPoints(10);
    }
    EXPECT_EQ(heals, 4) << "every 9th tick";
    EXPECT_TRUE(crate->HasFlags(ObjectFlag::Placed));
    crate->OnStage(0);
    crate->Release();

    // Delay 40 at rate 4: noted for 10 ticks, then made again with its value.
    services.records[kCrate].numbers[ArtefactValue::RespawnDelay] = 40;
    // The tank still stands on the tile with 10 hit points, so the first look of the new crate
    // takes it.
    crate = CreateArtefactFromTemplate(kCrate, 20, 20, 0, 5, -1);
    crate->AddRef();
    for (int i = 0; i < 9; ++i)
        crate->Tick(0);
    EXPECT_FALSE(crate->HasFlags(ObjectFlag::Placed));
    ASSERT_EQ(world->scheduledActions.GetCount(), 1);
    // The template's delay of 40 divided by the respawn rate of 4.
    EXPECT_EQ(world->scheduledActions[0].delay, 10);
    for (int i = 0; i < 11; ++i)
        world->Tick(0);
    std::vector<CGameObject*> crates = Listed(ClassId::Artefact);
    ASSERT_EQ(crates.size(), 1u);
    // The number given at creation has to survive the wait, because the artefact is made anew from
    // the scheduled action.
    EXPECT_EQ(static_cast<CArtefact*>(crates[0])->GetValue(), 5);
    EXPECT_EQ(crates[0]->GetPosition().TileX(), 20);
    crate->Release();
    tank->OnStage(0);
    tank->Release();
}

TEST_F(PassiveKindsTest, MissionScriptDecidesAboutItsArtefacts)
{
    class CMission : public IMissionScript {
    public:
        int ArtefactEvent(int32_t value, CWorldPlayer*) override
        {
            values.push_back(value);
            return answer;
        }
        int answer = 0;
        std::vector<int32_t> values;
    };
    auto mission = std::make_unique<CMission>();
    // The reference is taken before the pointer is moved into the world, which owns the script
    // from then on; the test goes on using it to read the numbers and change the answer.
    CMission& script = *mission;
    world->missionScript = std::move(mission);
    services.records[kCrate].numbers[ArtefactValue::Flags] = int32_t(ArtefactFlag::MissionEvent);
    CArtefact* crate = CreateArtefactFromTemplate(kCrate, 20, 20, 0, 31, -1);
    crate->AddRef();
    CActive* tank = Tank(20, 20, 10);
    for (int i = 0; i < 9; ++i)
        crate->Tick(0);
    // One look asks the script once, with the number the crate was created with.
    EXPECT_EQ(script.values, (std::vector<int32_t>{31}));
    EXPECT_TRUE(crate->HasFlags(ObjectFlag::Placed)) << "not taken";
    EXPECT_EQ(tank->GetHitPoints(), 10) << "the flag word's effects do not apply";
    script.answer = 1;
    for (int i = 0; i < 9; ++i)
        crate->Tick(0);
    EXPECT_FALSE(crate->HasFlags(ObjectFlag::Placed));
    crate->Release();
    tank->OnStage(0);
    tank->Release();
}

TEST_F(PassiveKindsTest, OwnedArtefactIsSeenByItsOwnersSide)
{
    CWorldPlayer* owner = AddPlayer(2);
    CArtefact* owned = CreateArtefactFromTemplate(kCrate, 20, 20, 0, 1, 2);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->GetOwnerIndex(), 2);
    // 0x0005 holds bit 2 for the owner itself and bit 0 for another player in its sight mask.
    EXPECT_EQ(owned->GetSeenMask(), 0x0005) << "the union of the world player's sight masks";
    // A second artefact on the tile is seen by whoever sees the first.
    CArtefact* second = CreateArtefactFromTemplate(kCrate, 20, 20, 0, 1, 16);
    ASSERT_NE(second, nullptr);
    // 16 is the first index without a bit in a 16-bit player mask. Index 3 below is in range, but
    // no such player was added.
    EXPECT_EQ(second->GetOwnerIndex(), CArtefact::kNoOwner) << "index 16 is no player";
    EXPECT_EQ(second->GetSeenMask(), 0x0005);
    EXPECT_EQ(CreateArtefactFromTemplate(kCrate, 20, 20, 0, 1, 3)->GetOwnerIndex(), CArtefact::kNoOwner)
        << "no such player";

    // Seen by player 2 (its bit): its world player hears talk event 9.
    owned->MarkSeen(0x0004);
    // A single event also shows that creating the artefacts raised none.
    ASSERT_EQ(players.events.size(), 1u);
    EXPECT_EQ(players.events[0], std::make_pair(owner, CArtefact::kTalkSeen));
    // The flags are read from the template at the time of the sighting, so the change reaches an
    // artefact that already exists.
    services.records[kCrate].numbers[ArtefactValue::Flags] = int32_t(ArtefactFlag::Silent);
    owned->MarkSeen(0x0004);
    EXPECT_EQ(players.events.size(), 1u) << "silent artefacts tell nobody";

    // The refresh rolls the masks over every 30 passes, or at once when forced.
    owned->MarkSeen(0x0100);
    // A sighting adds its bit to the mask: 0x0005 with 0x0100 gives 0x0105.
    EXPECT_EQ(owned->GetSeenMask(), 0x0105);
    owned->BeginSightPass(0);
    // An unforced pass only counts down, here from 30 to 29, and leaves the masks alone.
    EXPECT_EQ(owned->GetRefreshCountdown(), 29);
    owned->BeginSightPass(1);
    EXPECT_EQ(owned->GetPreviousSeenMask(), 0x0105);
    EXPECT_EQ(owned->GetSeenMask(), 0x0105) << "seen now or before the refresh";
    owned->BeginSightPass(1);
    // The first forced refresh moved 0x0100 into the previous mask, where it still counted. The
    // second pushes it out, so a single sighting outlasts one refresh but not two.
    EXPECT_EQ(owned->GetSeenMask(), 0x0005);

    const std::vector<uint8_t> saved = objecttest::SaveObject(owned);
    CRefPersistent* loaded = objecttest::LoadObject(saved);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(effecttest::SameSavedForm(objecttest::SaveObject(loaded), saved));
    loaded->Release();
}

TEST_F(PassiveKindsTest, ScriptsCannotPlaceArtefactsOutsideTheWorldOrFromOtherTemplates)
{
    // The tiles lie left of the world, on the first column past its width of 64 and far below it;
    // the last two are valid tiles with layers outside 0 and 1.
    const int tiles[][3] = {{-1, 5, 0}, {64, 5, 0}, {5, 300, 0}, {5, 5, 2}, {5, 5, -1}};
    for (const auto& t : tiles)
        EXPECT_EQ(CreateArtefactFromTemplate(kCrate, t[0], t[1], t[2], 0, -1), nullptr) << t[0] << "," << t[1];
    EXPECT_EQ(CreateArtefactFromTemplate(kTower, 5, 5, 0, 0, -1), nullptr) << "not an artefact";
    EXPECT_EQ(CreateArtefactByName("no such thing", 5, 5, 0, 0, -1), nullptr);
    CArtefact* byName = CreateArtefactByName("crate", 5, 5, 0, 9, -1);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->GetValue(), 9);
    // Only the crate made by name is listed, so the refused calls left nothing on the map.
    EXPECT_TRUE(Listed(ClassId::Artefact).size() == 1u);
}

} // namespace
