// Teams, enemy choice and force estimates of the computer player: team membership and orders,
// the team's saved record (and damaged records), the ticks of teams without an enemy, the choice
// of the nearest enemy, money sharing, and the duel estimate on profiles.
#include "tests/ai/ai_fixture.h"

#include "ai/forces/ai_defence.h"
#include "ai/forces/ai_forces.h"
#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"
#include "objects/commands/command.h"
#include "support/fuzz.h"
#include "world/path/path_sectors.h"
#include "world/tiles/tile_planes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>

namespace {

using namespace aitest;

// A unit standing on a tile, without a template.
class CTileUnit : public CActive {
public:
    CTileUnit(int x, int y)
    {
        SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        Put(x, y);
    }
    uint32_t GetClassId() const override { return 0x300101; }
    void Put(int x, int y)
    {
        m_position.x = uint16_t(x * 256 + 128);
        m_position.y = uint16_t(y * 256 + 128);
    }
};

class AITeamTest : public AITest {
protected:
    void TearDown() override
    {
        for (CTileUnit* unit : units)
            unit->Release();
        AITest::TearDown();
    }
    CTileUnit* Unit(int x, int y)
    {
        units.push_back(new CTileUnit(x, y));
        return units.back();
    }
    std::vector<CTileUnit*> units;
};

TEST_F(AITeamTest, MembersJoinAndLeaveAndTheFirstOneSetsThePoint)
{
    auto* team = new CAITeam;
    CTileUnit* a = Unit(10, 12);
    CTileUnit* b = Unit(13, 11);
    CTileUnit* c = Unit(7, 20);
    team->AddMember(a);
    EXPECT_EQ(team->targetX, 10);
    EXPECT_EQ(team->targetY, 12);
    team->AddMember(b);
    team->AddMember(c);
    EXPECT_EQ(team->targetX, 10) << "only the first member sets the point";
    EXPECT_EQ(team->members[1].offset.x, 3);
    EXPECT_EQ(team->members[1].offset.y, -1);
    EXPECT_EQ(team->members[2].offset.x, -3);

    struct SCase {
        int x, y, r, within;
    } cases[] = {{10, 15, 5, 1}, {10, 15, 4, 0}, {7, 12, 8, 1}, {13, 16, 3, 0}, {10, 16, 6, 1}};
    for (const SCase& k : cases)
        EXPECT_EQ(team->AllMembersWithin(k.x, k.y, k.r), k.within) << k.x << "," << k.y << " r " << k.r;

    team->SetTarget(b);
    team->stateFlags = 5;
    EXPECT_EQ(team->RemoveMember(a), 1);
    EXPECT_EQ(team->members[0].unit, c) << "the last member moves into the gap";
    EXPECT_EQ(team->RemoveMember(a), 0);
    EXPECT_EQ(team->RemoveMember(c), 1);
    EXPECT_EQ(team->target, b) << "the target stays while a member is left";
    EXPECT_EQ(team->RemoveMember(b), 1);
    EXPECT_EQ(team->target, nullptr);
    EXPECT_EQ(team->stateFlags, 0u);
    EXPECT_EQ(team->AllMembersWithin(0, 0, 0), 1) << "an empty team is everywhere";
    team->Release();
}

TEST_F(AITeamTest, OrdersWithAnObjectSendTheTeamAndOthersAreRefused)
{
    auto* team = new CAITeam;
    CTileUnit* target = Unit(40, 41);
    auto move = TRefPtr<CCommand>::Adopt(new CCommand(7));
    move->m_bytes[0] = 30;
    move->m_bytes[1] = 31;
    move->SetTarget(target);
    EXPECT_EQ(team->SetTargetFromCommand(move.Get()), 0) << "an empty team goes nowhere";

    team->AddMember(Unit(5, 5));
    team->mode = 1; // an air team attacks at once; its members here have no weapons
    team->taskKind = CAITeam::kDefence; // it follows its target's orders, and the target has none
    team->stateFlags = AITeamState::Returning;
    EXPECT_EQ(team->SetTargetFromCommand(move.Get()), 1);
    EXPECT_EQ(team->target, target);
    EXPECT_EQ(team->targetX, 30) << "a move order's tile, not the object's";
    EXPECT_EQ(team->targetY, 31);
    EXPECT_EQ(team->stateFlags, AITeamState::Engaged);

    auto attack = TRefPtr<CCommand>::Adopt(new CCommand(10));
    attack->SetTarget(target);
    team->taskKind = CAITeam::kAttack;
    EXPECT_EQ(team->SetTargetFromCommand(attack.Get()), 1);
    EXPECT_EQ(team->targetX, 40) << "an attack order takes the object's tile";

    auto bare = TRefPtr<CCommand>::Adopt(new CCommand(7));
    EXPECT_EQ(team->SetTargetFromCommand(bare.Get()), 0);
    EXPECT_EQ(team->target, target);
    team->Release();
}

// A unit that keeps the tile of the last order it was given.
class COrderedUnit : public CTileUnit {
public:
    using CTileUnit::CTileUnit;
    int ExecuteCommand(CCommand* command) override
    {
        orderX = command->m_bytes[0];
        orderY = command->m_bytes[1];
        return 1;
    }
    int orderX = -1, orderY = -1;
};

// An advancing team goes region by region: its members go to the representative tile of the next
// region on the way from the first member to the target. A first member that stands a few tiles
// short of that tile stopped short of it (other units hold it); the team goes on to the region
// after it instead of being sent back to the same tile at every advance.
TEST_F(AITeamTest, AnAdvancingTeamGoesOnPastAWaypointItStoppedShortOf)
{
    // Open land, but the top-middle sector is open only in its first three columns, and the
    // sector below the top-left one and the top-left one's bottom right corner are closed: the way
    // from the top-left sector to the target goes down that strip.
    const STileRect rect{0, 0, 64, 64};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool closed = (y < 16 && x >= 19 && x < 32) || (x < 16 && y >= 16 && y < 32) || (x == 15 && y == 15);
            Planes().tileWord[TileIndex(x, y)] = closed ? 15u : 0xF0u;
        }
    RebuildPathSectors(*world, rect, 0);
    const CPathRegion* strip = PathRegionAt(17, 8, 0, 0);
    const CPathRegion* beyond = PathRegionAt(20, 20, 0, 0);
    ASSERT_NE(strip, nullptr);
    ASSERT_NE(beyond, nullptr);
    ASSERT_EQ(strip->x, 18) << "the strip's representative tile lies on its edge";

    struct SCase {
        int leadX, leadY;
        const CPathRegion* waypoint;
    } cases[] = {{4, 8, strip}, {12, 8, strip}, {15, 8, beyond}, {14, 11, beyond}};
    for (const SCase& k : cases) {
        auto* team = new CAITeam;
        auto* lead = new COrderedUnit(k.leadX, k.leadY);
        auto* other = new COrderedUnit(k.leadX - 1, k.leadY);
        team->AddMember(lead);
        team->AddMember(other);
        team->taskKind = CAITeam::kAttack;
        team->SetTarget(Unit(20, 20));
        team->Advance();
        EXPECT_EQ(lead->orderX, k.waypoint->x) << "first member at " << k.leadX << "," << k.leadY;
        EXPECT_EQ(lead->orderY, k.waypoint->y) << "first member at " << k.leadX << "," << k.leadY;
        EXPECT_EQ(other->orderX, lead->orderX) << "every member goes to the same waypoint";
        team->Release();
        lead->Release();
        other->Release();
    }
    ClearPathSectors(rect, 0);
    for (int i = 0; i < 64 * kPlaneSize; ++i)
        Planes().tileWord[i] = 0;
}

TEST_F(AITeamTest, TeamsWithoutAnEnemyWaitAndEmptyAirTeamsAreDissolved)
{
    CPlayer* player = MakePlayer(1);
    CAIPlayer* ai = AI(player);
    CAITeam* ground = ai->NewTeam(CAITeam::kAttack, 0, false);
    ground->AddMember(Unit(3, 3));
    ai->RegisterTeam(ground);
    EXPECT_EQ(ground->Tick(0), 1);
    EXPECT_EQ(ground->tickCounter, 0u) << "a ground team does nothing without an enemy";
    EXPECT_EQ(ai->teamLists[0].Count(), 1);

    CAITeam* air = ai->NewTeam(CAITeam::kAttack, 1, false);
    ai->RegisterTeam(air);
    EXPECT_EQ(air->TickAir(0), 0);
    EXPECT_EQ(ai->teamLists[3].Count(), 0) << "the empty air team was disbanded";
    EXPECT_EQ(air->m_refCount, 1);
    for (CAITeam* team : {ground, air})
        team->Release();

    auto* orphan = new CAITeam;
    EXPECT_EQ(orphan->Tick(0), 0) << "a team without an owner";
    orphan->Release();
}

// --- the saved record -------------------------------------------------------------------------------

testsupport::Bytes WriteTeamAndOwner(CAITeam* team)
{
    void* block = nullptr;
    int length = 0;
    {
        CObjectStream out(std::make_unique<CMemoryStream>(&block, &length, kStreamWrite));
        out.WriteReference(team);
        out.WriteReference(team->owner);
        EXPECT_EQ(out.Detach(), 1);
    }
    testsupport::Bytes bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length);
    std::free(block);
    return bytes;
}

// Reads a team and the object after it (its owner, held by the caller so that the link stays).
bool ReadTeamAndOwner(const uint8_t* data, size_t size, CRefPersistent** team, CRefPersistent** owner)
{
    void* block = const_cast<uint8_t*>(data);
    int length = int(size);
    CObjectStream in(std::make_unique<CMemoryStream>(&block, &length, kStreamRead));
    in.ReadReference(team);
    in.ReadReference(owner);
    return in.EndLoad() == 1;
}

CAITeam* FilledTeam(CAIPlayer* owner, int variant)
{
    CAITeam* team = owner->NewTeam(CAITeam::kDefence, variant % 2, true);
    team->targetX = 17 + variant;
    team->targetY = 9;
    team->reserved[6] = -5;
    team->tickCounter = 999;
    team->stateFlags = 0x80000007u;
    team->waitCounter = 100;
    team->stuckCounter = 141;
    return team;
}

TEST_F(AITeamTest, ASavedTeamReadsBackWithItsOwner)
{
    auto* owner = new CAIPlayer;
    CAITeam* team = FilledTeam(owner, 1);
    const testsupport::Bytes first = WriteTeamAndOwner(team);
    team->Release();
    owner->Release();

    CRefPersistent* readTeam = nullptr;
    CRefPersistent* readOwner = nullptr;
    ASSERT_TRUE(ReadTeamAndOwner(first.data(), first.size(), &readTeam, &readOwner));
    auto* loaded = dynamic_cast<CAITeam*>(readTeam);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->owner, readOwner);
    EXPECT_EQ(loaded->taskKind, CAITeam::kDefence);
    EXPECT_EQ(loaded->mode, 1);
    EXPECT_EQ(loaded->targetX, 18);
    EXPECT_EQ(loaded->reserved[6], -5);
    EXPECT_EQ(loaded->tickCounter, 999u);
    EXPECT_EQ(loaded->stateFlags, 0x80000007u);
    EXPECT_EQ(loaded->stuckCounter, 141u);
    EXPECT_EQ(loaded->target, nullptr);
    EXPECT_EQ(WriteTeamAndOwner(loaded), first);
    readTeam->Release();
    readOwner->Release();
}

TEST_F(AITeamTest, DamagedSavedTeamsLoadOrAreRefused)
{
    auto* owner = new CAIPlayer;
    std::vector<testsupport::Bytes> seeds;
    for (int variant : {0, 3}) {
        CAITeam* team = FilledTeam(owner, variant);
        seeds.push_back(WriteTeamAndOwner(team));
        team->Release();
    }
    owner->Release();
    int good = 0;
    testsupport::FuzzReader(seeds, 1500, [&](const uint8_t* data, size_t size) {
        CRefPersistent* team = nullptr;
        CRefPersistent* other = nullptr;
        const bool whole = ReadTeamAndOwner(data, size, &team, &other);
        if (auto* t = dynamic_cast<CAITeam*>(team); t != nullptr && whole) {
            ++good;
            EXPECT_GE(t->taskKind, 0);
            EXPECT_LE(t->taskKind, 2);
            EXPECT_LE(size_t(t->members.Count()) * 10, size);
        }
        if (team != nullptr)
            team->Release();
        if (other != nullptr)
            other->Release();
    });
    EXPECT_GT(good, 0);
}

// --- enemy choice and money ---------------------------------------------------------------------------

TEST_F(AITeamTest, TheNearestPlayerThatIsNoComputerPlayerBecomesTheEnemy)
{
    // Start points: the computer player at (10, 10); people at (30, 10) and (10, 30), equally far
    // (octagonal 20); another computer player nearer at (12, 12).
    CPlayer* self = MakePlayer(2);
    CPlayer* far1 = MakePlayer(5, 0);
    CPlayer* far2 = MakePlayer(4, 0);
    CPlayer* other = MakePlayer(3);
    world->levelInfo.slots[2].startX = 10, world->levelInfo.slots[2].startY = 10;
    world->levelInfo.slots[5].startX = 30, world->levelInfo.slots[5].startY = 10;
    world->levelInfo.slots[4].startX = 10, world->levelInfo.slots[4].startY = 30;
    world->levelInfo.slots[3].startX = 12, world->levelInfo.slots[3].startY = 12;
    for (CPlayer* p : {far1, far2, other})
        AI(p)->features |= AIFeature::InGame;
    CAIPlayer* ai = AI(self);
    ai->features2 = 0x10;
    ai->PickEnemy();
    EXPECT_EQ(ai->enemyPlayer, 4) << "of two at the same distance the lower index";
    EXPECT_EQ(AI(far1)->basePoint.x, 30) << "the candidate's base point is refreshed";
    SAIPoint base;
    EXPECT_EQ(ai->UpdateBasePoint(&base), nullptr);
    EXPECT_EQ(base.x, 10);
    EXPECT_EQ(base.y, 10);

    // The enemy leaves the game: it is dropped at the next choice, and the automatic choice
    // takes the other one.
    AI(far2)->features &= ~AIFeature::InGame;
    ai->PickEnemy();
    EXPECT_EQ(ai->enemyPlayer, 5);

    // Nobody left but computer players: no enemy, and the automatic choice switches itself off.
    AI(far1)->features &= ~AIFeature::InGame;
    ai->PickEnemy();
    EXPECT_EQ(ai->enemyPlayer, -1);
    EXPECT_EQ(ai->features2 & 0x10u, 0u);

    world->levelInfo.slots[2].slotFlags = 0;
    ai->UpdateBasePoint(&base);
    EXPECT_EQ(base.x, 0) << "no start point: (0, 0)";
    EXPECT_EQ(base.y, 0);
}

TEST_F(AITeamTest, ComputerPlayersInTheGameShareTheirMoneyEvenly)
{
    constexpr int32_t kMost = 2147483647;
    struct SCase {
        int32_t money[3];
        bool inGame[3];
        int32_t share;
        int32_t after[3];
    } cases[] = {
        {{100, 50, 0}, {true, true, true}, 50, {50, 50, 50}},
        // What does not divide stays with the player that shares (the first), none is lost.
        {{100, 0, 0}, {true, true, true}, 33, {34, 33, 33}},
        {{0, 0, 0}, {true, true, true}, 0, {0, 0, 0}},
        // A player out of the game keeps what it has and gets nothing.
        {{101, 0, 40}, {true, true, false}, 50, {51, 50, 40}},
        // The sharing player is out of the game: the first player that shares keeps the rest.
        {{0, 75, 0}, {false, true, true}, 37, {0, 38, 37}},
        // The sum passes the 32-bit range; the share never does, and the rest stops at the most.
        {{kMost, kMost, 1}, {true, true, true}, 1431655765, {1431655765, 1431655765, 1431655765}},
        {{kMost, kMost, kMost - 1}, {true, true, true}, kMost - 1, {kMost, kMost - 1, kMost - 1}},
    };
    CPlayer* players[3] = {MakePlayer(1), MakePlayer(2), MakePlayer(4)};
    MakePlayer(3, 0)->money = 500; // a person in between takes no part
    for (const SCase& c : cases) {
        for (int i = 0; i < 3; ++i) {
            players[i]->money = c.money[i];
            if (c.inGame[i])
                AI(players[i])->features |= AIFeature::InGame;
            else
                AI(players[i])->features &= ~AIFeature::InGame;
        }
        EXPECT_EQ(AI(players[1])->ShareMoney(), -1) << "only the lowest-numbered computer player shares";
        EXPECT_EQ(AI(players[0])->ShareMoney(), c.share);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(players[i]->money, c.after[i]) << "player " << i << " of " << c.money[0] << "/" << c.money[1]
                                                     << "/" << c.money[2];
        EXPECT_EQ(GetPlayerSlot(3)->money, 500);
    }
}

// --- clusters ------------------------------------------------------------------------------------------

TEST_F(AITeamTest, UnitsJoinTheFirstClusterWhoseWidenedBoxHoldsTheirPoint)
{
    struct SCase {
        std::vector<std::pair<int, int>> points;
        int widen;
        std::vector<int> sizes;
    } cases[] = {
        {{{5, 10}, {14, 10}, {30, 10}}, 10, {2, 1}}, // 14 is within 10 of 5; 30 is 16 beyond 14
        {{{5, 10}, {14, 10}, {24, 10}}, 10, {3}},    // the grown box reaches 24
        {{{5, 10}, {12, 10}}, 6, {1, 1}},
        {{{5, 10}, {5, 16}, {5, 22}}, 6, {3}},
        {{{5, 10}, {5, 16}, {5, 23}}, 6, {2, 1}},
        {{{40, 40}, {10, 10}, {45, 44}, {12, 8}}, 10, {2, 2}},
    };
    for (const SCase& c : cases) {
        std::deque<AIClusters::SCluster> clusters;
        for (auto [x, y] : c.points)
            AIClusters::Place(clusters, Unit(x, y), x, y, c.widen);
        std::vector<int> sizes;
        for (const AIClusters::SCluster& cluster : clusters)
            sizes.push_back(cluster.units.Count());
        EXPECT_EQ(sizes, c.sizes) << c.points.size() << " points, widen " << c.widen;
    }
}

// --- the duel ------------------------------------------------------------------------------------------

CAIPlayer::SDesignFigures Profile(int32_t hp, int32_t damage, int32_t armour = 0, int32_t range = 0)
{
    CAIPlayer::SDesignFigures f;
    f.hitPoints = hp;
    f.damage = damage;
    f.armour = armour;
    f.range = range;
    return f;
}

AIDuel::SResult Duel(int own, const CAIPlayer::SDesignFigures& ownProfile,
                     const std::vector<CAIPlayer::SDesignFigures>& enemies, AIDuel::ERule rule, int32_t f = 128)
{
    int left = own;
    return AIDuel::Run(
        [&](CAIPlayer::SDesignFigures* p) {
            if (left == 0)
                return false;
            --left;
            *p = ownProfile;
            return true;
        },
        enemies, f, rule);
}

TEST(AIDuel, TimesToKillAreSixtyFourBitAndAZeroDivisorCannotKill)
{
    struct SCase {
        CAIPlayer::SDesignFigures attacker, defender;
        int64_t time;
    } cases[] = {
        {Profile(100, 10), Profile(100, 10), 655360},
        {Profile(1, 10, 0, 8), Profile(100, 0), 100 * 65536 / 12},
        {Profile(1, 10), Profile(100, 0, 50), 100 * 65536 / 5},
        {Profile(1, 10), Profile(100, 0, 100), CAIPlayer::kCannotKill}, // armour swallows it all
        {Profile(1, 10), Profile(100, 0, 150), CAIPlayer::kCannotKill}, // a negative divisor
        {Profile(1, 0), Profile(100, 0), CAIPlayer::kCannotKill},
        {Profile(1, 1), Profile(2147483647, 0), int64_t(2147483647) * 65536},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAIPlayer::TimeToKill(c.attacker, c.defender), c.time) << c.defender.hitPoints;
}

TEST(AIDuel, ABalanceOfZeroTakesAnotherUnitOnlyForAnAttack)
{
    const auto same = Profile(100, 10);
    // Attack: a second unit is needed, and without one the attack fails.
    AIDuel::SResult r = Duel(1, same, {same}, AIDuel::ERule::MoreWhileNotNegative);
    EXPECT_FALSE(r.won);
    EXPECT_EQ(r.taken, 1);
    r = Duel(3, same, {same}, AIDuel::ERule::MoreWhileNotNegative);
    EXPECT_TRUE(r.won);
    EXPECT_EQ(r.taken, 2);
    // Defence: the first unit alone holds.
    r = Duel(3, same, {same}, AIDuel::ERule::MoreWhileAboveZero);
    EXPECT_TRUE(r.won);
    EXPECT_EQ(r.taken, 1);
    // Enemies without damage never count: the first unit is taken and nothing is fought.
    r = Duel(3, same, {Profile(500, 0), Profile(9, -4)}, AIDuel::ERule::MoreWhileAboveZero);
    EXPECT_TRUE(r.noEnemy);
    EXPECT_EQ(r.taken, 1);
    r = Duel(0, same, {same}, AIDuel::ERule::MoreWhileAboveZero);
    EXPECT_TRUE(r.noOwn);
    // A small factor weakens the enemy: one unit beats two halved enemies.
    r = Duel(5, same, {same, same}, AIDuel::ERule::MoreWhileAboveZero, 64);
    EXPECT_TRUE(r.won);
    EXPECT_EQ(r.taken, 1);
}

TEST(AIDuel, GeneratedDuelsEndAndNeedMoreUnitsAgainstMoreEnemies)
{
    std::mt19937 random(53);
    auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 400; ++round) {
        const auto own = Profile(draw(1, 5000), draw(-5, 300), draw(0, 120), draw(0, 40));
        std::vector<CAIPlayer::SDesignFigures> enemies;
        const int n = draw(0, 12);
        for (int i = 0; i < n; ++i)
            enemies.push_back(Profile(draw(0, 5000), draw(-5, 300), draw(0, 120), draw(0, 40)));
        const int32_t f = draw(0, 512);
        for (AIDuel::ERule rule : {AIDuel::ERule::MoreWhileAboveZero, AIDuel::ERule::MoreWhileNotNegative}) {
            const AIDuel::SResult r = Duel(20, own, enemies, rule, f);
            EXPECT_GE(r.taken, 1);
            EXPECT_LE(r.taken, 20);
            // Those units must be enough against a prefix of the same enemies.
            if (r.won && n > 1) {
                std::vector<CAIPlayer::SDesignFigures> fewer(enemies.begin(), enemies.end() - 1);
                const AIDuel::SResult less = Duel(20, own, fewer, rule, f);
                EXPECT_TRUE(less.won || less.noEnemy);
                EXPECT_LE(less.taken, r.taken);
            }
        }
    }
}

} // namespace
