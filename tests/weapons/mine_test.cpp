// Mines: one per tile and layer with its marker bit, the check of the tile every 7th tick and
// which objects set a mine off, the explosion with its damage and kill count, the hiding and
// revealing of mines, their height, and their saved form (round trip and damaged saves).
#include "weapons/mine.h"

#include <cstring>
#include <string>
#include <vector>

#include "objects/active/active.h"
#include "tests/objects/active/active_fakes.h"
#include "tests/objects/object_round_trip.h"
#include "tests/objects_special/effect_fixture.h"
#include "tests/support/fuzz.h"
#include "weapons/weapon_object_services.h"
#include "world/terrain/terrain_height.h"

namespace mine_test {
namespace {

using objtest::FakePlayer;

// Lays mines on one fixed tile, stands recording victims on or beside it and ticks the mine
// through its check, then looks at the hits, the tile's marker bits and the kill log. A check
// depends on two separate things: the tile word must report an occupant, and a suitable enemy must
// be found there. The fixture sets the tile word itself, so a test can change either one alone.
// References matter throughout: a mine that was looked up has to be released by the test even
// after it has exploded and left the map.
constexpr int32_t kMine = 0x00090000;
constexpr int32_t kTank = 0x00050000;
constexpr int32_t kHall = 0x00050001;
constexpr int kMineX = 20;
constexpr int kMineY = 21;

// An object standing on the map that records the hits it takes.
class Victim : public CActive {
public:
    struct SHit {
        SMapPosition at;
        int damage;
        int electric;
        uint32_t flags;
    };
    // Returned in place of the record's class, so one tank record can serve as a unit or as a
    // building.
    CTypeMask classId = ClassId::Unit;
    bool flying = false;
    bool landed = false;
    bool covers = false; // the footprint covers the mine's tile
    int hitPoints = 100;
    std::vector<SHit> hits;

    uint32_t GetClassId() const override { return classId; }
    int IsAircraft() override { return flying ? 1 : 0; }
    int IsLanded() override { return landed ? 1 : 0; }
    // Answers for the fixed mine tile on the surface only; a test that moves the mine elsewhere
    // gets no footprint hit.
    int CoversTile(int x, int y, int layer) override { return covers && x == kMineX && y == kMineY && layer == 0; }
    // Lifts the point by 100 plus the part's index, so the height of a recorded hit tells which
    // part was aimed at: part 0 gives exactly 100 above the victim.
    void GetMountPointPosition(int index, SMapPosition* out) override
    {
        *out = m_position;
        out->z = uint16_t(out->z + 100 + index);
    }
    int Hit(CGameObject*, const SMapPosition& at, int, int damage, int electric, uint32_t flags, int*, int) override
    {
        hits.push_back({at, damage, electric, flags});
        hitPoints -= damage;
        // Returns 1 once the hit points are used up. With 60 damage, 50 points end at -10 and
        // report destruction, while 500 end at 440 and do not.
        return hitPoints <= 0 ? 1 : 0;
    }
};

class MineTest : public effecttest::EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        BindWeaponClassServices();
        ProgramContext().Bind<CActiveWorld>(&fakes);
        me.number = 0;
        me.sight[0] = 0x0001;
        // Together with the bit above this makes 0x0009, the visibility that the sight test
        // expects for this player's mines.
        me.sight[1] = 0x0008; // spied on by player 3
        me.enemies = 0x0004;
        ally.number = 1;
        foe.number = 2;
        foe.sight[0] = 0x0004;
        foe.enemies = 0x0001;
        objtest::FakeRecord& mine = Record(kMine, "mine", ClassId::Mine);
        mine.numbers[MineValue::HitFlags] = 0x21;
        mine.numbers[MineValue::Damage] = 60;
        mine.numbers[MineValue::Electric] = 7;
        // Kind 1 is a movement that sets mines off. Tests that need another kind write it into
        // this record, which all tanks share.
        Record(kTank, "tank", ClassId::Unit).numbers[TemplateValue::MovementKind] = 1;
        Record(kHall, "hall", ClassId::Building);
        // Someone stands on the mine's tile as far as the tile words know.
        Occupy(kMineX, kMineY, 0, 1);
    }
    void TearDown() override
    {
        for (Victim* v : victims) {
            // Several tests take their victims off the map themselves, and such a victim only
            // needs its reference released.
            if (v->HasFlags(ObjectFlag::Placed))
                v->OnStage(0);
            v->Release();
        }
        ProgramContext().Bind<CActiveWorld>(nullptr);
        EffectTest::TearDown();
    }
    static void Occupy(int x, int y, int layer, int value)
    {
        uint32_t& word = Planes().tileWord[TileIndex(x, y)];
        // Replaces the occupant of one layer and keeps the rest of the tile word, the other layer
        // included.
        word = TileWord::WithOccupant(word, layer, uint32_t(value));
    }
    Victim* Stand(FakePlayer* owner, int32_t type = kTank, int x = kMineX, int y = kMineY)
    {
        auto* v = new Victim;
        EXPECT_EQ(v->InitFromTemplate(type), 1);
        if (owner != nullptr)
            v->SetOwner(owner->AsOwner());
        // Tiles are 256 units wide, so the offsets 100 and 140 put the victim inside the tile but
        // off its centre, where the mine lies.
        v->SetPosition({uint16_t(x * 256 + 100), uint16_t(y * 256 + 140), 2048}, {}, 1);
        victims.push_back(v);
        return v;
    }
    // Without an owner given, the mine belongs to player 0. The caller has to release the result,
    // and must first call OnStage(0) if the mine is still on the map.
    CMine* Lay(int layer = 0, FakePlayer* owner = nullptr)
    {
        EXPECT_EQ(CreateMine(kMine, (owner ? owner : &me)->AsOwner(), kMineX, kMineY, layer), 1);
        return FindMineOnTile(kMineX, kMineY, layer); // the test's reference
    }
    static uint8_t Marks() { return Planes().effectMarks[TileIndex(kMineX, kMineY)]; }
    // Ticks until the mine has checked its tile once (7 ticks from a fresh mine).
    static bool SurvivesCheck(CMine* mine)
    {
        // Tick returns 0 when the mine goes off, and the loop stops there so that an exploded mine
        // is not ticked again. Since the countdown starts over after a check, seven more calls
        // reach the next one.
        for (int i = 0; i < 7; ++i)
            if (!mine->Tick(0))
                return false;
        return true;
    }

    objtest::FakeActiveWorld fakes;
    FakePlayer me, ally, foe;
    std::vector<Victim*> victims;
};

TEST_F(MineTest, OneMinePerTileAndLayerWithItsMarkerBit)
{
    // CreateMine has three results: 1 for a mine laid, 0 for a tile already taken on that layer,
    // and -1 for a type or layer it does not accept.
    EXPECT_EQ(CreateMine(kMine, me.AsOwner(), kMineX, kMineY, 0), 1);
    EXPECT_EQ(CreateMine(kMine, foe.AsOwner(), kMineX, kMineY, 0), 0) << "the tile holds a mine";
    EXPECT_EQ(CreateMine(kMine, me.AsOwner(), kMineX, kMineY, 1), 1) << "the tunnel layer has a bit of its own";
    EXPECT_EQ(Marks(), MineMarkerBit(0) | MineMarkerBit(1));
    // Two, not three: the foe's refused attempt must leave nothing behind in the list of mines.
    EXPECT_EQ(Listed(ClassId::Mine).size(), 2u);
    EXPECT_EQ(CreateMine(kTank, me.AsOwner(), 5, 5, 0), -1) << "not a mine type";
    EXPECT_EQ(CreateMine(kMine, me.AsOwner(), 5, 5, 2), -1) << "no such layer";

    CMine* surface = FindMineOnTile(kMineX, kMineY, 0);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetOwner(), me.AsOwner());
    // The last argument is a player mask, not a player number; a mine whose owner is outside the
    // mask is not found.
    CMine* mine = FindMineOnTileOf(kMineX, kMineY, 1, me.Bit());
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(FindMineOnTileOf(kMineX, kMineY, 1, foe.Bit()), nullptr) << "not the foe's mine";
    EXPECT_EQ(FindMineOnTile(kMineX + 1, kMineY, 0), nullptr);

    // Leaving the map, by any stage, clears the bit: the tile is free again.
    surface->OnStage(1);
    // Only the surface bit goes, since the tunnel mine on the same tile is still there.
    EXPECT_EQ(Marks(), MineMarkerBit(1));
    EXPECT_EQ(FindMineOnTile(kMineX, kMineY, 0), nullptr);
    mine->OnStage(0);
    EXPECT_EQ(Marks(), 0);
    surface->Release();
    mine->Release();
}

TEST_F(MineTest, TheMarkerBitIsOnlyASearchHint)
{
    // A bit that nothing lies under finds nothing; other users' bits stay untouched.
    Planes().effectMarks[TileIndex(3, 3)] = MineMarkerBit(0) | 0x3;
    EXPECT_EQ(FindMineOnTile(3, 3, 0), nullptr);
    CMine* mine = Lay();
    mine->OnStage(0);
    // Laying and removing a mine on another tile must not tidy up this one, not even its stale
    // mine bit.
    EXPECT_EQ(Planes().effectMarks[TileIndex(3, 3)], MineMarkerBit(0) | 0x3);
    mine->Release();
}

struct SVictimCase {
    const char* name;
    char owner; // 'm' the mine's owner, 'a' a neutral player, 'f' an enemy, 0 none
    CTypeMask classId;
    // Counts for units only: kinds 1 and 3 set the mine off, 0 and 2 do not. The covering building
    // does so with kind 0.
    int32_t movementKind;
    bool flying;
    bool landed;
    bool onTile; // the position lies on the mine's tile
    bool covers; // multi-tile object whose footprint covers the tile
    bool explodes;
};

TEST_F(MineTest, WhatSetsAMineOff)
{
    // The enemy tank is the base case, and the unit rows after it mostly change one thing at a
    // time. The aircraft pair shows that an aircraft counts only once it has landed.
    const SVictimCase cases[] = {
        {"enemy tank", 'f', ClassId::Unit, 1, false, false, true, false, true},
        {"friendly tank", 'm', ClassId::Unit, 1, false, false, true, false, false},
        {"neutral tank", 'a', ClassId::Unit, 1, false, false, true, false, false},
        {"ownerless tank", 0, ClassId::Unit, 1, false, false, true, false, false},
        {"enemy aircraft in flight", 'f', ClassId::Unit, 1, true, false, true, false, false},
        {"enemy aircraft landed", 'f', ClassId::Unit, 1, true, true, true, false, true},
        {"enemy standing still (movement 0)", 'f', ClassId::Unit, 0, false, false, true, false, false},
        {"enemy hovering (movement 2)", 'f', ClassId::Unit, 2, false, false, true, false, false},
        {"enemy floating (movement 3)", 'f', ClassId::Unit, 3, false, false, true, false, true},
        {"enemy on the next tile", 'f', ClassId::Unit, 1, false, false, false, false, false},
        {"enemy building covering the tile", 'f', ClassId::Building, 0, false, false, false, true, true},
        {"enemy building beside it", 'f', ClassId::Building, 0, false, false, false, false, false},
    };
    for (const SVictimCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Written before the victim is made, and anew for each case, because the previous case's
        // kind is still in the shared record.
        services.records[kTank].numbers[TemplateValue::MovementKind] = c.movementKind;
        // A covering building is placed one tile to the side, at x = 21, so only its footprint can
        // connect it with the mine at x = 20.
        Victim* v = Stand(c.owner == 'm'   ? &me
                          : c.owner == 'a' ? &ally
                          : c.owner == 'f' ? &foe
                                           : nullptr,
                          kTank, c.onTile ? kMineX : kMineX + 1);
        v->classId = c.classId;
        v->flying = c.flying;
        v->landed = c.landed;
        v->covers = c.covers;
        // Marks the object as larger than one tile; otherwise its position alone would stand for
        // where it is.
        if (c.covers)
            v->SetSingleTile(0);
        CMine* mine = Lay();
        EXPECT_EQ(SurvivesCheck(mine), !c.explodes);
        EXPECT_EQ(v->hits.size(), c.explodes ? 1u : 0u);
        // An explosion has three effects that must agree: one hit, the mine off the map and its
        // marker bit cleared. A mine that stays shows none of them.
        EXPECT_EQ(mine->HasFlags(ObjectFlag::Placed), !c.explodes);
        EXPECT_EQ(Marks(), c.explodes ? 0 : MineMarkerBit(0));
        // A mine that went off has already left the map, so only the others are taken off here.
        // The reference is released in both cases.
        if (mine->HasFlags(ObjectFlag::Placed))
            mine->OnStage(0);
        mine->Release();
        // A victim left on the tile could be the first enemy found in the next case and decide it.
        v->OnStage(0);
    }
}

TEST_F(MineTest, ChecksEverySeventhTickAndTheFirstEnemyDecides)
{
    CMine* mine = Lay();
    // Two records are needed because the movement kind belongs to the record, and both victims
    // have to stand there at once with different kinds.
    services.records[kTank].numbers[TemplateValue::MovementKind] = 0;
    services.records[kHall].numbers[TemplateValue::MovementKind] = 1;
    // The order of these two calls is the point of the test: the one placed first is found first.
    Victim* still = Stand(&foe); // movement kind 0: it passes over mines
    Victim* mover = Stand(&foe, kHall);
    mover->classId = ClassId::Unit;
    // The still enemy is listed first and ends the check: the mine keeps lying.
    EXPECT_TRUE(SurvivesCheck(mine));
    EXPECT_TRUE(mover->hits.empty());
    // Once it has gone, the mover is the first: six ticks pass, the seventh checks.
    still->OnStage(0);
    // Six quiet ticks prove that the countdown began again after the first check, though that
    // check hit nobody.
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(mine->Tick(0), 1) << "tick " << i;
    EXPECT_EQ(mine->Tick(0), 0);
    EXPECT_EQ(mover->hits.size(), 1u);
    mine->Release();
}

TEST_F(MineTest, NothingIsLookedAtWhileTheTileWordSaysNobodyStandsThere)
{
    Victim* v = Stand(&foe);
    // Has to come after the victim is placed. The victim is a real enemy on the tile, so only the
    // cleared word can hold the mine back.
    Occupy(kMineX, kMineY, 0, 0);
    CMine* mine = Lay();
    EXPECT_TRUE(SurvivesCheck(mine));
    EXPECT_TRUE(v->hits.empty());
    Occupy(kMineX, kMineY, 0, 1);
    // The same mine and victim, with just the word changed: this shows that the victim would have
    // set it off before.
    EXPECT_FALSE(SurvivesCheck(mine));
    mine->Release();
}

TEST_F(MineTest, TheExplosionHitsTheVictimAndCountsItsDestruction)
{
    struct SCase {
        const char* name;
        CTypeMask classId;
        int32_t templateKind; // value 4 of the victim's record
        int hitPoints;
        const char* counted; // the fake's log line, or "" for none
    };
    // Two things decide whether a kill is logged: the victim must be destroyed, and a building
    // whose record holds 9 in value 4 is not counted.
    const SCase cases[] = {
        {"unit destroyed", ClassId::Unit, 0, 50, "kill 18"},
        {"unit survives", ClassId::Unit, 0, 500, ""},
        {"building destroyed", ClassId::Building, 3, 50, "kill 2"},
        {"extension building destroyed", ClassId::Building, 9, 50, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared by the cases, so an earlier kill line would make a later case that
        // expects none fail.
        fakes.log.clear();
        services.records[kTank].numbers[4] = c.templateKind;
        Victim* v = Stand(&foe);
        v->classId = c.classId;
        v->hitPoints = c.hitPoints;
        // Victim and mine start with different seen bits, 0x0004 and 0x0001, so finding both in
        // the mine afterwards (0x0005) shows that the victim's were added.
        v->SetSeenMask(0x0004);
        CMine* mine = Lay();
        mine->SetSeenMask(0x0001);
        ASSERT_FALSE(SurvivesCheck(mine));
        ASSERT_EQ(v->hits.size(), 1u);
        EXPECT_EQ(v->hits[0].damage, 60);
        EXPECT_EQ(v->hits[0].electric, 7);
        EXPECT_EQ(v->hits[0].flags, 0x21u);
        EXPECT_EQ(v->hits[0].at.z, v->GetPosition().z + 100) << "the victim's part-0 point";
        EXPECT_EQ(mine->GetSeenMask() & 0x0005, 0x0005) << "both sides see the blast";
        if (*c.counted)
            EXPECT_TRUE(fakes.Logged(c.counted));
        else
            EXPECT_TRUE(fakes.log.empty());
        mine->Release();
        v->OnStage(0);
    }
}

TEST_F(MineTest, HiddenAgainEachPeriodicPassUntilRevealed)
{
    CMine* mine = Lay();
    // Players 1 and 2 see the mine at the start, and neither is in the owner's own sight of
    // 0x0009, so old and new sight can be told apart.
    mine->SetSeenMask(0x0006);
    mine->BeginSightPass(0);
    EXPECT_EQ(mine->GetPreviousVisibility(), 0x0006);
    EXPECT_EQ(mine->GetVisibility(), 0x0009) << "the owner's friends and those who spy on it";
    // The old 0x0006 joined with the new 0x0009 gives 0x000F, so a player who loses sight of the
    // mine keeps it for one more pass.
    EXPECT_EQ(mine->GetSeenMask(), 0x000F) << "until the next pass the old sight still counts";
    EXPECT_EQ(mine->IsSeenBy(0x0002), 0x0002);
    mine->BeginSightPass(0);
    // The second pass replaces the remembered sight as well, and 0x0006 drops out because nobody
    // renewed it.
    EXPECT_EQ(mine->IsSeenBy(0x0006), 0) << "two passes later the foe has lost it";
    mine->MarkSeen(0x0004);
    // IsSeenBy returns the matching bits rather than just yes or no: asked about 0x0006, it gives
    // back only the 0x0004 that was marked.
    EXPECT_EQ(mine->IsSeenBy(0x0006), 0x0004);
    mine->OnStage(0);
    mine->Release();
}

TEST_F(MineTest, DetectionRevealsOtherPlayersMinesWithinItsRadiusOnItsLayer)
{
    struct SLaid {
        int x, y, layer;
        FakePlayer* owner;
        bool revealed;
    };
    // Cells are four tiles wide: tile 20 is in cell 5, tile 32 in cell 8 and tile 40 in cell 10.
    // With radius 3 the second is just inside and the third is outside.
    const SLaid laid[] = {
        {20, 21, 0, &foe, true},  // the centre's cell
        {32, 21, 0, &foe, true},  // three cells away
        {40, 21, 0, &foe, false}, // five cells away
        {21, 21, 1, &foe, false}, // the tunnel layer
        {22, 21, 0, &ally, true}, // any player outside the friends
        {23, 21, 0, &me, false},  // the friends' own
    };
    std::vector<CMine*> mines;
    for (const SLaid& l : laid) {
        ASSERT_EQ(CreateMine(kMine, l.owner->AsOwner(), l.x, l.y, l.layer), 1);
        mines.push_back(FindMineOnTile(l.x, l.y, l.layer));
        // Clears whatever sight the mine got when it was laid, so any bit found later comes from
        // the reveal.
        mines.back()->SetSeenMask(0);
    }
    // The mask 0x0001 has two uses here: it names who gains sight of the mines, and it exempts the
    // mines that those players own.
    RevealMinesAround({20 * 256 + 128, 21 * 256 + 128, 2048}, 3, 0x0001, world->rect);
    for (size_t i = 0; i < mines.size(); ++i) {
        EXPECT_EQ(mines[i]->IsSeenBy(0x0001) != 0, laid[i].revealed) << i;
        mines[i]->OnStage(0);
        mines[i]->Release();
    }
}

TEST_F(MineTest, LiesOnTheGroundOfItsLayer)
{
    // Both height planes are raised, so the tile's ground differs from the 2048 that the tunnel
    // mine must keep.
    Planes().topHeight[0][TileIndex(kMineX, kMineY)] = 2300;
    Planes().groundHeight[TileIndex(kMineX, kMineY)] = 2300;
    CMine* surface = Lay(0);
    EXPECT_EQ(surface->GetPosition().z, SurfaceHeightAtTile(kMineX, kMineY));
    CMine* tunnel = Lay(1);
    // Tunnels are flat: the height is 2048 plus the layer bit, whatever the ground above it is.
    EXPECT_EQ(tunnel->GetPosition().z, (1 << kLayerShift) + 2048);
    EXPECT_EQ(tunnel->GetPosition().x, kMineX * 256 + 128);
    for (CMine* m : {surface, tunnel}) {
        m->OnStage(0);
        m->Release();
    }
}

// The mine's own part: owner reference (4 bytes for null), countdown, previous visibility.
constexpr size_t kOwnPart = 10;

TEST_F(MineTest, SavedFormRoundTripsAndSetsTheMarkerAgain)
{
    CMine* mine = Lay(1);
    // Saving follows the owner reference, so it has to be null here; it then takes 4 bytes at the
    // start of the mine's own part.
    mine->SetOwner(nullptr); // the fake players are not saveable
    mine->SetSeenMask(0x0003);
    // Copies the seen mask 0x0003 into the previous visibility, which gives the last saved field a
    // value that can be recognised.
    mine->BeginSightPass(0);
    mine->Tick(0);
    mine->Tick(0);
    const std::vector<uint8_t> bytes = objecttest::SaveObject(mine);
    ASSERT_GT(bytes.size(), kOwnPart);
    int32_t countdown = 0;
    uint16_t previous = 0;
    // Counted from the end: the countdown fills the 4 bytes before the last 2, and the previous
    // visibility is those last 2.
    std::memcpy(&countdown, bytes.data() + bytes.size() - 6, 4);
    std::memcpy(&previous, bytes.data() + bytes.size() - 2, 2);
    // Two ticks leave 4. Four more bring it to 0, and the one after that, the seventh in all,
    // checks the tile.
    EXPECT_EQ(countdown, 4);
    EXPECT_EQ(previous, 0x0003);

    // The original has to leave first. Its marker bit is the one expected from the loaded mine, so
    // the tile must be clear for that to prove anything.
    mine->OnStage(0);
    mine->Release();
    ASSERT_EQ(Marks(), 0);
    auto* loaded = dynamic_cast<CMine*>(objecttest::LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(effecttest::SameSavedForm(objecttest::SaveObject(loaded), bytes));
    EXPECT_EQ(loaded->GetCountdown(), 4);
    loaded->RegisterId();
    EXPECT_EQ(Marks(), MineMarkerBit(1)) << "the loaded mine marks its tile when registered";
    loaded->OnStage(0);
    EXPECT_EQ(Marks(), 0);
    loaded->Release();

    // A stored countdown below 1, down to the least number, starts the check at the next tick.
    for (int32_t stored : {0, -5, INT32_MIN}) {
        std::vector<uint8_t> changed = bytes;
        std::memcpy(changed.data() + changed.size() - 6, &stored, 4);
        auto* odd = dynamic_cast<CMine*>(objecttest::LoadObject(changed));
        ASSERT_NE(odd, nullptr);
        // The flag comes from the saved bytes and says the mine is on the map. Left set,
        // OnStage(0) below would treat it as entered in the cells.
        odd->ClearFlagBits(ObjectFlag::Placed); // never entered into the cells
        odd->RegisterId();
        odd->Tick(0);
        // The reset countdown shows that the check ran. With INT32_MIN this also means it was not
        // simply decremented, which would overflow.
        EXPECT_EQ(odd->GetCountdown(), CMine::kCheckCountdown) << stored;
        odd->OnStage(0);
        odd->Release();
    }
}

TEST_F(MineTest, DamagedSavesAreRefusedWithoutLeaks)
{
    // Laid on the surface, where SetUp marks the tile as occupied, so a mine loaded from these
    // bytes goes on to search the tile.
    CMine* mine = Lay();
    mine->SetOwner(nullptr);
    const std::vector<uint8_t> seed = objecttest::SaveObject(mine);
    mine->OnStage(0);
    mine->Release();
    const int before = CGameObject::GetLiveObjectCount();
    int good = 0;
    testsupport::FuzzReader({seed}, 2000, [&](const uint8_t* data, size_t size) {
        const objecttest::SRecordedLoad load = objecttest::LoadRecorded(data, size, 2);
        good += load.good;
        // Paired with LetGoOfMade below: the objects made by the load stay alive while mines are
        // ticked and removed, and the count is compared only after both releases.
        objecttest::HoldMade(load); // a mine that leaves lets go of what it held
        if (load.good)
            for (CRefPersistent* object : load.read)
                if (auto* loaded = dynamic_cast<CMine*>(object)) {
                    // Registered as after a world's load, it checks its tile and leaves again
                    // (it was never entered into the cells, whatever its flags say).
                    loaded->ClearFlagBits(ObjectFlag::Placed);
                    loaded->RegisterId();
                    // Eight ticks go one past the seven that a fresh countdown needs, so a mine
                    // loaded with its countdown intact reaches its check.
                    for (int tick = 0; tick < 8; ++tick)
                        loaded->Tick(0);
                    loaded->OnStage(0);
                }
        objecttest::ReleaseRecordedLoad(load);
        objecttest::LetGoOfMade(load);
        ASSERT_EQ(CGameObject::GetLiveObjectCount(), before);
    });
    EXPECT_GT(good, 0);
    // Each registered mine must have taken its marker bit with it when it left, including those
    // loaded from damaged bytes.
    EXPECT_EQ(Marks(), 0);
}

} // namespace
} // namespace mine_test
