/*
 * Drives the world's tick through a fixture and checks who gets ticked, in what order and with
 * which flags. Stand-alone objects and service fakes record the calls the world makes on them, and
 * the tests compare those logs with exact lists. The fixture installs its services before it
 * enters a world, and its Tick advances the game record's counter before the world runs, so logged
 * counts start at 1. Further tests cover scheduled creations, spawn and track lists, markers and
 * weather on the world, and the sign list by itself.
 */
#include "tests/world/game_fixture.h"

#include <functional>

namespace worldtest {
namespace {

// A map object whose tick runs a test's action; counts its live instances.
class CTickObject : public CMapObject {
public:
    CTickObject(int tileX, int tileY)
    {
        // A tile is 256 units wide, and 128 puts the object in its middle: tile 3 gives 3 * 256 +
        // 128 = 896. The result fits 16 bits up to tile 255, which gives 65408.
        m_position.x = static_cast<uint16_t>(tileX * 256 + 128);
        m_position.y = static_cast<uint16_t>(tileY * 256 + 128);
        m_position.z = 2048;
        // The world's walk looks at these flags: an object that loses Initialised gets no tick and
        // is dropped from its cell list.
        SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        ++s_live;
    }
    ~CTickObject() override { --s_live; }
    void BeginSightPass(int full) override { sightPasses.push_back(full); }
    int Tick(uint32_t flags) override
    {
        // Logged before the action runs, so the entry is there even when the action takes the
        // object out of its cell.
        tickFlags.push_back(flags);
        if (onTick)
            onTick(*this);
        return 0;
    }
    std::vector<int> sightPasses;
    std::vector<uint32_t> tickFlags;
    std::function<void(CTickObject&)> onTick;
    // Shared by all instances and not reset between tests, so a test compares it with a value read
    // at its own start.
    static int s_live;
};
int CTickObject::s_live = 0;

// Spawn sequences, track objects and artefact creations, logged.
class CListServices : public IMapObjectServices {
public:
    // The object is logged before keepTicking decides, so one that asks to be dropped still shows
    // up in the log once.
    int TickSpawnSequence(CGameObject& s, CWorld&) override
    {
        ticked.push_back(&s);
        return keepTicking(s);
    }
    int TickTrackObject(CGameObject& t, CWorld&) override
    {
        ticked.push_back(&t);
        return keepTicking(t);
    }
    void CreateArtefact(int32_t templateRef, int, int, int, int, int) override
    {
        // The tick counter stored with the template tells in which tick the world carried out the
        // creation.
        created.push_back({templateRef, GameRecord().tickCount});
    }
    // A nonzero word makes the world pass over the object's tick. At most one object can be
    // suspended at a time here.
    uint32_t SuspendedWord(CMapObject& object) override { return suspended == &object ? 1 : 0; }
    // The result goes back to the world: 1 keeps the object in its list, 0 has it removed. By
    // default everything stays.
    std::function<int(CGameObject&)> keepTicking = [](CGameObject&) { return 1; };
    std::vector<CGameObject*> ticked;
    std::vector<std::pair<int32_t, uint32_t>> created;
    CMapObject* suspended = nullptr;
};

class WorldTickTest : public GameTest {
protected:
    // The services are in place before the world is entered, and the world spans 64 by 64 tiles,
    // which is 16 by 16 cells of 4 tiles a side.
    void SetUp() override
    {
        GameTest::SetUp();
        WorldServices().objects = &lists;
        world = EnterWorld(0, 0, 0, 64, 64);
    }
    // The object ends up with two references, the caller's from new and the cell list's. The
    // caller has to give back its own with Release. With -1, -1 the cell follows from the object's
    // position: tile 9, 9 lands in cell 2, 2.
    CTickObject* Place(int x, int y)
    {
        auto* object = new CTickObject(x, y);
        CWorld::AddToCell(object, -1, -1);
        return object;
    }
    // Ticks the world the way the game step does, with the game record's tick counter.
    void Tick(uint32_t flags)
    {
        ++GameRecord().tickCount;
        world->Tick(flags);
    }

    CListServices lists;
    CWorld* world = nullptr;
};

// The first tick reaches the object as 3, slow pass and cell pass together, with the full refresh
// bit taken out. That bit arrives as the argument 1 of the sight pass instead. The second tick has
// no cell pass, so no sight pass is logged for it, and the third logs 0.
TEST_F(WorldTickTest, FullRefreshGoesToTheSightPassOnlyAndCellPassGatesIt)
{
    CTickObject* object = Place(3, 3);
    Tick(eTickCellPass | eTickFullRefresh | eTickSlowPass);
    Tick(eTickSlowPass);
    Tick(eTickCellPass);
    EXPECT_EQ(object->sightPasses, (std::vector<int>{1, 0}));
    EXPECT_EQ(object->tickFlags, (std::vector<uint32_t>{3, 1, 2}));
    object->Release();
}

TEST_F(WorldTickTest, ObjectClearedEarlierInThePassGetsNoTickAndSuspendedOnesAreSkipped)
{
    CTickObject* killer = Place(1, 1);
    CTickObject* victim = Place(2, 1); // same cell, listed after the killer
    CTickObject* other = Place(9, 9);
    // Only the flag is cleared here. The victim stays in the cell list until the walk gets to it
    // and removes it.
    killer->onTick = [victim](CTickObject&) { victim->ClearFlagBits(ObjectFlag::Initialised); };
    lists.suspended = other;
    Tick(eTickCellPass);
    EXPECT_EQ(killer->tickFlags.size(), 1u);
    EXPECT_TRUE(victim->tickFlags.empty());
    EXPECT_FALSE(victim->sightPasses.empty()); // seen before the killer's tick
    EXPECT_TRUE(other->tickFlags.empty());
    EXPECT_EQ(CellList(0, 0)->IndexOf(victim), -1); // dropped by the walk
    for (CTickObject* o : {killer, victim, other})
        o->Release();
}

TEST_F(WorldTickTest, ObjectThatDropsItsLastReferenceInItsTickLivesUntilTheTickEnds)
{
    // Taken before the object exists, so the last check holds only if the object was really
    // destroyed.
    const int before = CTickObject::s_live;
    CTickObject* object = Place(5, 5);
    object->Release(); // only the cell list holds it now
    bool aliveAfterRemoval = false;
    object->onTick = [&aliveAfterRemoval](CTickObject& self) {
        // Gives up the last counted reference of the lists, so the world itself must hold the
        // object until Tick returns. Without that, the push below would write to freed memory.
        CWorld::RemoveFromCell(&self, -1, -1);
        self.tickFlags.push_back(99); // still a whole object
        aliveAfterRemoval = CTickObject::s_live > 0;
    };
    Tick(0);
    EXPECT_TRUE(aliveAfterRemoval);
    EXPECT_EQ(CTickObject::s_live, before);
}

// Guards the walk against a list that changes under it. When b removes a and itself, c slides from
// index 2 to index 0 and must still be reached. When one object goes and one comes, the count
// stays at three, so a changed count alone would not reveal the change.
TEST_F(WorldTickTest, TicksThatTakeOtherObjectsOutOfTheCellSkipNoOneAndTickNoOneTwice)
{
    // In one cell, listed a, b, c: b's tick changes the list; every object that stays listed
    // gets exactly one tick, and so does an object added during the pass.
    enum EChange { kEarlierAndItself, kEarlierAndAddsOne, kItselfAndAddsOne, kLaterOne };
    for (const EChange change : {kEarlierAndItself, kEarlierAndAddsOne, kItselfAndAddsOne, kLaterOne}) {
        SCOPED_TRACE(static_cast<int>(change));
        CTickObject* a = Place(1, 1);
        CTickObject* b = Place(1, 1);
        CTickObject* c = Place(1, 1);
        CTickObject* added = nullptr;
        b->onTick = [&](CTickObject& self) {
            // Picks c for kLaterOne, b itself for kItselfAndAddsOne and a for the other two. For
            // kEarlierAndItself, b follows in the next step.
            CWorld::RemoveFromCell(change == kLaterOne ? c : change == kItselfAndAddsOne ? &self : a, -1, -1);
            if (change == kEarlierAndItself)
                CWorld::RemoveFromCell(&self, -1, -1);
            if (change == kEarlierAndAddsOne || change == kItselfAndAddsOne)
                added = Place(1, 1);
        };
        Tick(0);
        EXPECT_EQ(a->tickFlags.size(), 1u);
        EXPECT_EQ(b->tickFlags.size(), 1u);
        // Taken out before its turn came, c gets no tick in that case. In the others it gets its
        // one tick although its index may have changed.
        EXPECT_EQ(c->tickFlags.size(), change == kLaterOne ? 0u : 1u);
        if (added != nullptr) {
            EXPECT_EQ(added->tickFlags.size(), 1u);
        }
        for (CTickObject* o : {a, b, c, added})
            if (o != nullptr) {
                // Also called for objects that b has already taken out. Everything must be out of
                // the cell before the round ends, since b's action refers to variables of this
                // round and the next Tick would run it again.
                CWorld::RemoveFromCell(o, -1, -1);
                o->Release();
            }
    }
}

TEST_F(WorldTickTest, ObjectsTickInTheOrderTheyWereFirstListedOnceEachWhereverTheyMove)
{
    // Listed a (cell 2,2), b (cell 0,0), c (cell 1,0); b moves on in its tick, to a cell after
    // a's and then back before it, and keeps its place: each is ticked once a tick, in the order
    // of listing, not of the cells.
    std::vector<CTickObject*> order;
    CTickObject* a = Place(9, 9);
    CTickObject* b = Place(1, 1);
    CTickObject* c = Place(5, 1);
    // Captures the address of order, so the objects that keep a copy must not tick after the test
    // returns.
    const auto log = [&order](CTickObject& self) { order.push_back(&self); };
    a->onTick = c->onTick = log;
    int moves = 0;
    b->onTick = [&](CTickObject& self) {
        log(self);
        CWorld::RemoveFromCell(&self, -1, -1);
        // The first move goes to tile 60, which is cell 15, 15 and lies after a's cell 2, 2. The
        // second goes back to tile 1 in cell 0, 0. A walk by cells would tick b twice or in
        // another place.
        const uint16_t x = ++moves % 2 ? 60 * 256 : 256;
        self.SetPosition({x, x, 2048}, {}, 0);
        CWorld::AddToCell(&self, -1, -1);
    };
    Tick(0);
    Tick(0);
    EXPECT_EQ(order, (std::vector<CTickObject*>{a, b, c, a, b, c}));
    EXPECT_EQ(moves, 2);
    // Taken out of the cells, an object is no longer ticked; listed again, it goes last.
    CWorld::RemoveFromCell(a, -1, -1);
    order.clear();
    // One whole tick passes while a is unlisted, and that costs it its place. In contrast, b
    // leaves and returns within a single tick and keeps its own.
    Tick(0);
    CWorld::AddToCell(a, -1, -1);
    Tick(0);
    EXPECT_EQ(order, (std::vector<CTickObject*>{b, c, b, c, a}));
    for (CTickObject* o : {a, b, c}) {
        CWorld::RemoveFromCell(o, -1, -1);
        o->Release();
    }
}

// A creation is carried out in the first tick whose count exceeds the delay: scheduled at 0 with
// delay 2, it comes in tick 3. Negative delays, down to INT32_MIN, act like 0 and come in tick 1.
TEST_F(WorldTickTest, ScheduledCreationsHappenAfterTheirDelay)
{
    struct SCase {
        int delay;
        uint32_t tick;
    };
    const SCase cases[] = {{0, 1}, {2, 3}, {-4, 1}, {INT32_MIN, 1}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.delay);
        // Scheduling at count 0 makes the expected tick independent of the earlier cases.
        GameRecord().tickCount = 0;
        lists.created.clear();
        world->ScheduleAction(42, 10, 11, 0, 5, 1, c.delay);
        // Five ticks run past the latest due tick, 3, so a creation that was repeated would appear
        // in the log as a second entry.
        for (int i = 0; i < 5; ++i)
            Tick(0);
        EXPECT_EQ(lists.created, (std::vector<std::pair<int32_t, uint32_t>>{{42, c.tick}}));
        EXPECT_EQ(world->scheduledActions.GetCount(), 0);
    }
}

TEST_F(WorldTickTest, SpawnSequencesAndTrackObjectsLeaveTheirListWhenDone)
{
    CTickObject* a = new CTickObject(1, 1);
    CTickObject* b = new CTickObject(1, 1);
    CTickObject* c = new CTickObject(1, 1);
    CTickObject* track = new CTickObject(1, 1);
    world->AddSpawnSequence(a);
    world->AddSpawnSequence(b);
    world->AddSpawnSequence(c);
    world->AddTrackObject(track);
    // Only b and the track object report that they are done.
    lists.keepTicking = [b, track](CGameObject& s) { return &s == b || &s == track ? 0 : 1; };
    Tick(0);
    // b is dropped and c, moved to its index, is still ticked; then the track object.
    EXPECT_EQ(lists.ticked, (std::vector<CGameObject*>{a, b, c, track}));
    EXPECT_EQ(world->spawnSequences.GetCount(), 2);
    // The list closes the gap at index 1 with c. A walk that moved on to index 2 after dropping b
    // would have missed it.
    EXPECT_EQ(world->spawnSequences[1], c);
    EXPECT_EQ(world->trackObjects.GetCount(), 0);
    EXPECT_EQ(b->GetRefCount(), 1); // the list's reference was given back
    for (CTickObject* o : {a, b, c, track})
        o->Release();
}

TEST_F(WorldTickTest, MarkersPackPointsRelativeToTheWorld)
{
    // The fixture's world is only 64 tiles wide, too small for a point at 255, so a 256 by 256
    // world replaces it.
    RemoveWorld(nullptr, 1);
    world = EnterWorld(0, 0, 0, 256, 256);
    EXPECT_EQ(world->HasMarkers(), 0);
    // The largest values that fit: offset 255 in both directions and 0xFFF in the 12 bits of the
    // value.
    world->SetMarker(7, 255, 255, 1, 0xFFF);
    world->SetMarker(0x123, 4, 5, 0, 3);
    world->SetMarker(7 + 17 * 16, 1, 2, 0, 1); // same bucket as id 7, goes to its head
    int x = 0, y = 0, layer = 0, value = 0;
    ASSERT_EQ(world->FindMarker(7, &x, &y, &layer, &value), 1);
    EXPECT_EQ(std::vector<int>({x, y, layer, value}), std::vector<int>({255, 255, 1, 0xFFF}));
    world->SetMarker(0x123, 9, 8, 1, 0x1FFF); // replaces; the value keeps 12 bits
    ASSERT_EQ(world->FindMarker(0x123, &x, &y, &layer, &value), 1);
    EXPECT_EQ(std::vector<int>({x, y, layer, value}), std::vector<int>({9, 8, 1, 0xFFF}));
    EXPECT_EQ(world->FindMarker(99, &x, &y, &layer, &value), 0);
    // The answer for a world with markers is -1, not 1, so callers should test it against 0.
    EXPECT_EQ(world->HasMarkers(), -1);

    std::vector<uint32_t> walked;
    uint32_t id = 0;
    // The walk starts with node -1 and ends when -1 comes back. Within a bucket the marker added
    // last comes first, hence 279 before 7.
    for (int32_t node = world->NextMarker(-1, &id, &x, &y, &layer, &value); node != -1;
         node = world->NextMarker(node, &id, &x, &y, &layer, &value))
        walked.push_back(id);
    EXPECT_EQ(walked, (std::vector<uint32_t>{7 + 17 * 16, 7, 0x123}));
}

TEST_F(WorldTickTest, MarkerOfAWorldAwayFromTheOriginReadsBack)
{
    RemoveWorld(nullptr, 1);
    world = EnterWorld(1, 64, 16, 64, 80);
    // The last tile of the world, at offsets 63 and 79 from its origin 64, 16. Offsets taken from
    // 0, 0 would read back wrongly.
    world->SetMarker(1, 64 + 63, 16 + 79, 0, 17);
    int x = 0, y = 0, layer = 0, value = 0;
    ASSERT_EQ(world->FindMarker(1, &x, &y, &layer, &value), 1);
    EXPECT_EQ(std::vector<int>({x, y, layer, value}), std::vector<int>({127, 95, 0, 17}));

    // A script's point far outside the plane keeps its offsets modulo 256, with no overflow.
    world->SetMarker(2, INT32_MIN, INT32_MIN + 5, 1, 3);
    ASSERT_EQ(world->FindMarker(2, &x, &y, &layer, &value), 1);
    EXPECT_EQ(std::vector<int>({x, y, layer, value}), std::vector<int>({64 + 0xC0, 16 + 0xF5, 1, 3}));
}

class CRecordingWeather : public IWorldWeather {
public:
    void Tick(uint32_t flags) override { ticks.push_back(flags); }
    bool IsActive() override { return first; }
    bool IsSecondActive() override { return second; }
    void AddRain(int x, int, int, int, int, int, int, int id) override { rains.push_back({x, id}); }
    std::vector<uint32_t> ticks;
    std::vector<std::pair<int, int>> rains;
    bool first = false;
    bool second = false;
};

class CRecordingWeatherFactory : public IWeatherFactory {
public:
    std::unique_ptr<IWorldWeather> Create(CWorld&) override
    {
        auto weather = std::make_unique<CRecordingWeather>();
        last = weather.get();
        return weather;
    }
    // Does not own the weather, which passes to the caller of Create. It is usable only as long as
    // that owner keeps it.
    CRecordingWeather* last = nullptr;
};

TEST_F(WorldTickTest, WeatherTicksWithTheWorldAndAnswersForItsCells)
{
    CRecordingWeatherFactory factory;
    // Must be set before EnterWorld, which calls Create. The world from SetUp was made without
    // this factory and is therefore replaced.
    WorldServices().weather = &factory;
    RemoveWorld(nullptr, 1);
    world = EnterWorld(0, 64, 64, 64, 64);
    CRecordingWeather& weather = *factory.last;
    Tick(eTickCellPass | eTickFullRefresh);
    // The full refresh bit is held back from the weather, just as it is from the objects' ticks.
    EXPECT_EQ(weather.ticks, (std::vector<uint32_t>{eTickCellPass}));

    world->AddRain(70, 71, 10, 1, 2, 3, 4);
    EXPECT_EQ(weather.rains, (std::vector<std::pair<int, int>>{{70, -1}})); // the next effect id

    // The world begins at tile 64, so its cells run from 16 to 31. 204 is the lowest value that
    // counts as weathered, and 203 just misses it.
    Planes().weather[CellIndex(17, 18)] = 204;
    Planes().weather[CellIndex(19, 18)] = 203;
    struct SCase {
        bool first;
        bool second;
        int flag;
        int cell; // IsCellWeathered(17, 18, flag)
        int tile; // IsTileWeathered(68..71, 72..75, flag)
    };
    // With flag 0 the cell query follows the second weather state and the tile query the first.
    // Flag 1 makes both answer 0 even when both states are active.
    const SCase cases[] = {
        {true, true, 0, 1, 1}, {false, true, 0, 1, 0}, {true, false, 0, 0, 1}, {true, true, 1, 0, 0}};
    for (const SCase& c : cases) {
        weather.first = c.first;
        weather.second = c.second;
        EXPECT_EQ(world->IsCellWeathered(17, 18, c.flag), c.cell);
        // Tile 71, 75 is the last one of cell 17, 18, since 71 / 4 = 17 and 75 / 4 = 18.
        EXPECT_EQ(world->IsTileWeathered(71, 75, c.flag), c.tile);
        EXPECT_EQ(world->IsCellWeathered(19, 18, c.flag), 0); // below 204
    }
    EXPECT_EQ(world->IsCellWeathered(-1, 700, 0), 0);

    // Cell 15 lies directly before the world's first cell, 16, so clearing one cell too many would
    // show.
    Planes().weather[CellIndex(15, 15)] = 250; // outside the world's cells
    world->ClearWeatherCells();
    EXPECT_EQ(Planes().weather[CellIndex(17, 18)], 0);
    EXPECT_EQ(Planes().weather[CellIndex(15, 15)], 250);
}

// The stored count is (steps - 1) / frames of the image, rounded down, and a negative number of
// steps becomes -1. An image with 0 frames gets 0 without a division, and with no images at all
// the steps are not divided: 9 gives 8.
TEST(MapSignListTest, BlinkCountsFollowStepsAndImageFrames)
{
    const int frames[] = {4, 0, 3};
    struct SCase {
        int image;
        int steps;
        int imageCount;
        int storedImage;
        int remaining;
    };
    const SCase cases[] = {
        {0, -5, 3, 0, -1},                   // for ever
        {0, 1, 3, 0, 0},   {2, 10, 3, 2, 3}, // (10 - 1) / 3
        {1, 10, 3, 1, 0},                    // an image without frames
        {7, 9, 3, 0, 2},                     // unknown image: image 0, (9 - 1) / 4
        {0, 9, 0, 0, 8},                     // no sign images at all
    };
    for (const SCase& c : cases) {
        CMapSignList signs;
        signs.AddSign(3, 4, 1, c.image, c.steps, c.imageCount, frames);
        ASSERT_EQ(signs.GetCount(), 1);
        EXPECT_EQ(signs[0].image, c.storedImage) << c.image << " " << c.steps;
        EXPECT_EQ(signs[0].remaining, c.remaining) << c.image << " " << c.steps;
    }
}

TEST(MapSignListTest, StopBlinkAndRemoveMatchTheirPlace)
{
    const int frames[] = {1, 1};
    CMapSignList signs;
    signs.AddSign(3, 4, 0, 1, 50, 2, frames);
    signs.AddSign(3, 4, 1, 0, 50, 2, frames);
    signs.AddSign(5, 4, 0, 1, 50, 2, frames);
    // The last argument agrees with the image, not with the third argument of AddSign: the first
    // sign has image 1 and stops, while the second, with image 0, keeps (50 - 1) / 1 = 49.
    signs.StopSignBlink(3, 4, 1);
    EXPECT_EQ(signs[0].remaining, 0);
    EXPECT_EQ(signs[1].remaining, 49);
    EXPECT_EQ(signs[2].remaining, 49);
    EXPECT_EQ(signs.RemoveSign(3, 4, 1), 1);
    EXPECT_EQ(signs.GetCount(), 2);
    // The signs after the removed one move up in order, so the sign at x 5 goes from index 2 to
    // index 1.
    EXPECT_EQ(signs[1].x, 5);
}

} // namespace
} // namespace worldtest
