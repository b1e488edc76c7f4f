// The cursor: the kind table, the situations of tiles and objects, the controller's cursor table
// for order states and selections, the kind queries with the building range rule and hidden
// cells, the cursor codes with their overlays, and the hover tooltip.
#include "interface/cursor/cursor_situations.h"
#include "interface/cursor/cursor_table.h"
#include "interface/controller/game_interface.h"
#include "tests/interface/game_interface_access.h"

#include "objects/map_object.h"
#include "objects/sight/fog_planes.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/game/world_slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// --- the kind table and the rows ------------------------------------------------------------------

TEST(CursorTable, KindRowsGivePicturesAndCommands)
{
    // A kind carries a picture and two commands, one for a click on the ground and one for a click
    // on an object. They can differ: kind 4 gives command 7 on the ground and 24 on an object.
    struct SRow {
        uint32_t kind;
        int picture, ground, object;
    };
    const SRow rows[] = {
        {0, 4, 2, 2},       {1, 25, 2, 2},      {4, 10, 7, 24},   {5, 10, 8, 8},    {12, 14, 11, 10},
        {13, 15, 295, 295}, {14, 11, 296, 296}, {16, 9, 42, 42},  {25, 24, 2, 55},  {27, 10, 298, 2},
        {29, 9, 47, 2},     {32, 17, 2, 327},   {33, 26, -1, -1}, {37, 27, -1, -1},
    };
    for (const SRow& r : rows) {
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(CursorKindInfo(r.kind).picture, r.picture);
        EXPECT_EQ(CursorKindInfo(r.kind).groundCommand, r.ground);
        EXPECT_EQ(CursorKindInfo(r.kind).objectCommand, r.object);
    }
    // A state a damaged save may hold reads as state 1.
    EXPECT_EQ(CursorKindInfo(38).picture, 25);
    // This is -1 seen as unsigned, the far end of the range; it gets picture 25 just as kind 38
    // does.
    EXPECT_EQ(CursorKindInfo(0xFFFFFFFFu).picture, 25);
}

// --- the situations -------------------------------------------------------------------------------

TEST(CursorSituations, EverySituationOfTilesAndObjects)
{
    using R = ECursorRelation;
    constexpr CTypeMask kUnit = ClassId::Unit, kBuilding = ClassId::Building, kPassive = ClassId::Passive;
    constexpr CTypeMask kTransporter = ClassId::Transporter, k40101 = 0x40101, kPiece = 0x80201;
    // One row type serves both functions under test: tileKind decides which of them is called, and
    // the fields of the other are ignored.
    struct SCase {
        const char* name;
        int situation;
        // A tile when tileKind >= 0, else the object.
        int tileKind;
        bool marked;
        SCursorObjectFacts f;
    };
    auto tile = [](const char* name, int situation, int kind, bool marked = false) {
        return SCase{name, situation, kind, marked, {}};
    };
    // The -1 marks the row as an object, since 0 is a valid tile kind.
    auto object = [](const char* name, int situation, SCursorObjectFacts f) {
        return SCase{name, situation, -1, false, f};
    };
    // Sets only class and relation; the other facts keep their defaults, so a row names just what
    // makes it special.
    auto facts = [](CTypeMask id, R relation) {
        SCursorObjectFacts f;
        f.classId = id;
        f.relation = relation;
        return f;
    };
    // Takes the facts by value and returns the changed copy, so the shared base facts below stay
    // as they are and the helpers can be nested, as in disabled(damaged(flagged)).
    auto with = [](SCursorObjectFacts f, auto change) {
        change(f);
        return f;
    };
    const SCursorObjectFacts unit = facts(kUnit, R::Own);
    const SCursorObjectFacts flagged = with(unit, [](auto& f) { f.movementFlag = true; });
    const SCursorObjectFacts hover = with(unit, [](auto& f) { f.movementKind2 = true; });
    const SCursorObjectFacts enemy = facts(kUnit, R::Enemy);
    const SCursorObjectFacts building = facts(kBuilding, R::Own);
    const SCursorObjectFacts enemyBuilding = facts(kBuilding, R::Enemy);
    // Kind 10 matters: free space leads to situation 46 with it, but not with kind 11.
    const SCursorObjectFacts transporter = with(facts(kTransporter, R::Own), [](auto& f) { f.transporterKind = 10; });
    const auto damaged = [&](SCursorObjectFacts f) { return with(f, [](auto& g) { g.damaged = true; }); };
    const auto disabled = [&](SCursorObjectFacts f) { return with(f, [](auto& g) { g.disabled = true; }); };
    // An enemy that cannot be attacked gets the same situation as a neutral object: 34 for a
    // building, 21 for a unit without the movement flag.
    const auto unreachable = [&](SCursorObjectFacts f) { return with(f, [](auto& g) { g.attackable = false; }); };
    // For own units being airborne hides damage: the damaged one with the flag still gives 6, not
    // 8.
    const auto airborne = [&](SCursorObjectFacts f) { return with(f, [](auto& g) { g.airborne = true; }); };

    // The numbers of own units and buildings follow a pattern. A damaged or disabled unit starts
    // at 8, plus 3 without the movement flag, plus 6 for movement kind 2, plus 0 for damaged, 1
    // for disabled or 2 for both: a disabled hover unit without the flag is 8 + 3 + 6 + 1 = 18.
    // Buildings start at 30, kind 14 at 38 and own kind 3 at 42, plus 1 for damaged and 2 for
    // disabled, so an own kind 3 with both is 45. Damage plays no part in the enemy and neutral
    // rows.
    const SCase cases[] = {
        tile("free ground", 0, 0),
        tile("slope", 0, 7),
        tile("conditional", 0, 4),
        tile("bridge tile", 1, 5),
        tile("rock", 1, 11),
        tile("sealed", 1, 15),
        tile("shore", 2, 6),
        tile("shallow water", 3, 8),
        tile("deep inner", 3, 10),
        tile("deep water", 4, 9),
        tile("marked ground", 5, 2, true),
        tile("a mark on water changes nothing", 3, 8, true),
        object("own unit with flag", 6, flagged),
        object("own unit", 7, unit),
        object("ownerless unit", 7, facts(kUnit, R::Friend)),
        object("own airborne, even damaged", 6, airborne(damaged(flagged))),
        object("damaged with flag", 8, damaged(flagged)),
        object("disabled with flag", 9, disabled(flagged)),
        object("disabled and damaged with flag", 10, disabled(damaged(flagged))),
        object("damaged", 11, damaged(unit)),
        object("disabled", 12, disabled(unit)),
        object("disabled and damaged", 13, disabled(damaged(unit))),
        object("hover damaged with flag", 14, damaged(with(hover, [](auto& f) { f.movementFlag = true; }))),
        object("hover disabled with flag", 15, disabled(with(hover, [](auto& f) { f.movementFlag = true; }))),
        object("hover both with flag", 16, disabled(damaged(with(hover, [](auto& f) { f.movementFlag = true; })))),
        object("hover damaged", 17, damaged(hover)),
        object("hover disabled", 18, disabled(hover)),
        object("hover both", 19, disabled(damaged(hover))),
        object("unreachable enemy with flag", 20, unreachable(with(enemy, [](auto& f) { f.movementFlag = true; }))),
        object("neutral unit", 21, facts(kUnit, R::Neutral)),
        object("neutral airborne", 21, airborne(facts(kUnit, R::Neutral))),
        object("unreachable enemy airborne", 21, airborne(unreachable(enemy))),
        object("unreachable disabled enemy with flag", 22,
               disabled(unreachable(with(enemy, [](auto& f) { f.movementFlag = true; })))),
        object("disabled neutral", 23, disabled(facts(kUnit, R::Neutral))),
        object("enemy with flag", 24, with(enemy, [](auto& f) { f.movementFlag = true; })),
        object("enemy", 25, enemy),
        object("disabled enemy airborne", 25, airborne(disabled(enemy))),
        object("disabled enemy with flag", 26, disabled(with(enemy, [](auto& f) { f.movementFlag = true; }))),
        object("disabled enemy", 27, disabled(enemy)),
        object("disabled hover enemy with flag", 28,
               disabled(with(enemy, [](auto& f) { f.movementKind2 = f.movementFlag = true; }))),
        object("disabled hover enemy", 29, disabled(with(enemy, [](auto& f) { f.movementKind2 = true; }))),
        object("building", 30, building),
        object("allied building damaged", 31, damaged(facts(kBuilding, R::Friend))),
        object("building disabled", 32, disabled(building)),
        object("building both", 33, disabled(damaged(building))),
        object("neutral building", 34, facts(kBuilding, R::Neutral)),
        object("unreachable enemy building", 34, unreachable(enemyBuilding)),
        object("disabled neutral building", 35, disabled(facts(kBuilding, R::Neutral))),
        object("enemy building", 36, enemyBuilding),
        object("disabled enemy building", 37, disabled(enemyBuilding)),
        object("allied kind 14", 38, with(facts(kBuilding, R::Friend), [](auto& f) { f.buildingKind = 14; })),
        object("kind 14 damaged", 39, damaged(with(building, [](auto& f) { f.buildingKind = 14; }))),
        object("kind 14 disabled", 40, disabled(with(building, [](auto& f) { f.buildingKind = 14; }))),
        object("kind 14 both", 41, disabled(damaged(with(building, [](auto& f) { f.buildingKind = 14; })))),
        object("own kind 3", 42, with(building, [](auto& f) { f.buildingKind = 3; })),
        object("allied kind 3 is plain", 30, with(facts(kBuilding, R::Friend), [](auto& f) { f.buildingKind = 3; })),
        object("own kind 3 damaged", 43, damaged(with(building, [](auto& f) { f.buildingKind = 3; }))),
        object("own kind 3 disabled", 44, disabled(with(building, [](auto& f) { f.buildingKind = 3; }))),
        object("own kind 3 both", 45, disabled(damaged(with(building, [](auto& f) { f.buildingKind = 3; })))),
        object("transporter with room", 46, with(transporter, [](auto& f) { f.hasFreeSpace = true; })),
        object("full selected transporter", 47, with(transporter, [](auto& f) { f.selected = true; })),
        object("full transporter", 48, transporter),
        object("transporter of another kind", 48,
               with(transporter,
                    [](auto& f) {
                        // It has room, yet expects 48, the situation of a full transporter,
                        // because the kind is not 10.
                        f.transporterKind = 11;
                        f.hasFreeSpace = true;
                    })),
        object("own 0x40101", 49, facts(k40101, R::Own)),
        object("allied 0x40101", 49, facts(k40101, R::Friend)),
        object("neutral 0x40101", 50, facts(k40101, R::Neutral)),
        object("unreachable enemy transporter", 50, unreachable(facts(kTransporter, R::Enemy))),
        object("allied transporter", 50, facts(kTransporter, R::Friend)),
        object("enemy 0x40101", 51, facts(k40101, R::Enemy)),
        object("enemy transporter", 51, facts(kTransporter, R::Enemy)),
        object("passive", 52, facts(kPassive, R::Friend)),
        object("any other object", 52, facts(ClassId::MapEffect, R::Own)),
        object("flagged piece", 53, with(facts(kPiece, R::Friend), [](auto& f) { f.recordFlags = 0x40; })),
        object("flag 0x40 on a plain passive", 52,
               with(facts(kPassive, R::Friend), [](auto& f) { f.recordFlags = 0x40; })),
        object("bridge", 54, with(facts(kPiece, R::Friend), [](auto& f) { f.recordFlags = 0x42; })),
    };
    // Collects the expected situations, not the returned ones, so the count below proves that the
    // table itself has a row for each of the 55.
    std::set<int> seen;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int got =
            c.tileKind >= 0 ? TileCursorSituation(uint32_t(c.tileKind), c.marked) : ObjectCursorSituation(c.f);
        EXPECT_EQ(got, c.situation);
        seen.insert(c.situation);
    }
    EXPECT_EQ(seen.size(), size_t(kCursorSituations)) << "the table covers every situation";
    // The -1 is no index into the cursor table, so a caller has to handle it before the lookup.
    EXPECT_EQ(TileCursorSituation(13, false), -1) << "tile kind 13 answers kind 1 directly";
    EXPECT_EQ(TileCursorSituation(TileWord::Class(TileWord::kTunnel, 1), false), 0) << "a dug tunnel is ground";
    EXPECT_EQ(TileCursorSituation(TileWord::Class(0, 1), false), 1) << "no tunnel on the tunnel level";
}

// --- the controller -----------------------------------------------------------------------------

// A map object whose class, owner, hit points and queried values the test sets.
class CCursorObject : public CMapObject {
public:
    CTypeMask classId = ClassId::Unit;
    // Points at a player of the fixture; null makes the object ownerless, which the relation rules
    // treat like a friend.
    CWorldPlayer* owner = nullptr;
    // Equal values mean undamaged, so an object left at its defaults falls into the plain
    // situations, such as 7 for an own unit.
    int hitPoints = 10, maxHitPoints = 10;
    // The building kind -1 matches neither 3 nor 14, the two kinds with situations of their own.
    int32_t movement = 0, recordFlags = 0, weaponRange = 0, superRange = 0, buildingKind = -1;
    bool airborne = false;
    // The kinds it writes into the cursor table (situation -> kind).
    std::map<int, uint32_t> fills;
    std::string name;

    // The object counts as live once it is initialised. Clearing that flag again is how a test
    // makes it dead.
    CCursorObject() { SetInitialised(); }
    uint32_t GetClassId() const override { return classId; }
    CWorldPlayer* GetOwner() override { return owner; }
    int GetHitPoints() override { return hitPoints; }
    int GetMaxHitPoints() override { return maxHitPoints; }
    void PlaceAt(int x, int y, int layer = 0)
    {
        // Positions are in 1/256 tile and must fit 16 bits: the centre of tile 40 is 40 * 256 +
        // 128 = 10368, and the 64 tiles of the test world end at 16384.
        m_position.x = int16_t(x);
        m_position.y = int16_t(y);
        // The level sits from bit 13 upwards in z, so level 1 is stored as 8192.
        m_position.z = int16_t(layer << 13);
    }
};

struct STooltip : IObjectTooltip {
    // Not owned: it points at the log of the fake queries, which has to outlive the tooltip.
    std::vector<std::string>* log;
    explicit STooltip(std::vector<std::string>* l) : log(l) {}
    void SetText(const CRefWString& text, bool showMoney) override
    {
        // The money flag is written into the log line, so comparing the log checks text and flag
        // at once.
        log->push_back("text " + std::string(ToNarrowString(text.GetText()).GetText()) + (showMoney ? " money" : ""));
    }
    void Hide() override { log->push_back("hide"); }
};

class CFakeQueries : public ICursorObjectQueries {
public:
    std::vector<std::string> tooltipLog;
    // An unchecked cast: an object that reaches these queries must have been made as a
    // CCursorObject, as the fixture's Make does.
    static CCursorObject& Of(CGameObject& o) { return static_cast<CCursorObject&>(o); }
    int32_t MovementWord(CGameObject& o) override { return Of(o).movement; }
    bool IsAirborne(CGameObject& o) override { return Of(o).airborne; }
    int32_t RecordFlags(CGameObject& o) override { return Of(o).recordFlags; }
    int32_t WeaponRange(CGameObject& o) override { return Of(o).weaponRange; }
    int32_t SuperWeaponRange(CGameObject& o) override { return Of(o).superRange; }
    int32_t BuildingKind(CGameObject& o) override { return Of(o).buildingKind; }
    // Writes only the situations listed in fills and leaves the others at what the caller passed
    // in, which is how a test shows that an unfilled entry keeps its starting value.
    void FillCursorTable(CGameObject& o, CCommandStateSet& table) override
    {
        for (auto [situation, kind] : Of(o).fills)
            table[situation] = kind;
    }
    CRefWString TooltipText(CGameObject& o, bool* showMoney) override
    {
        *showMoney = IsKind(o.GetClassId(), ClassId::Building);
        return CRefWString(ToWideString(Of(o).name.c_str()));
    }
    // Creation goes into the same log as the texts and the hiding, so a test can check their order
    // and that none of them happens twice.
    IObjectTooltip* CreateTooltip(int32_t, int32_t) override
    {
        tooltipLog.push_back("create");
        return new STooltip(&tooltipLog);
    }
};

// A world of 64 x 64 tiles with a border of 2 (playable tiles 3..60), every cell explored by
// players 0 and 1, and a controller of player 1 whose enemy is player 2 and neutral player 3.
class CursorController : public ::testing::Test {
protected:
    static constexpr int kLocal = 1;

    void SetUp() override
    {
        // The controller asks this interface for the facts about objects, so it is bound before a
        // test can make a cursor query.
        ProgramContext().Bind<ICursorObjectQueries>(&m_queries);
        // The fog plane is shared by the whole program, so its content is kept here and put back
        // in TearDown.
        std::copy(FogPlane(0), FogPlane(0) + kFogCellCount, m_savedFog.begin());
        // A set bit hides the cell from the player of that number. 0xFFFC has bits 0 and 1 clear,
        // so players 0 and 1 see the whole map, and a test hides a cell by setting bit 1.
        std::fill(FogPlane(0), FogPlane(0) + kFogCellCount, uint16_t(0xFFFC));
        // Tile words and effect marks are cleared at the start of each test, so what one test
        // writes does not reach the next. A zero word is free ground.
        std::fill(Planes().tileWord, Planes().tileWord + kPlaneTiles, 0u);
        std::fill(Planes().effectMarks, Planes().effectMarks + kPlaneTiles, uint8_t(0));
        m_world.rect = STileRect{0, 0, 64, 64};
        m_world.margin = 2;
        // The slot keeps a pointer to a member of the fixture, so TearDown has to clear it before
        // the fixture goes away.
        SetWorldSlot(0, &m_world);
        for (int i = 0; i < 4; ++i) {
            m_players[i].playerIndex = i;
            m_players[i].playerBit = uint16_t(1u << i);
            m_worldPlayers[i].owner = &m_players[i];
            m_worldPlayers[i].playerIndex = i;
        }
        // The masks are read by player bit from the local player's side: player 2 is the enemy
        // (4), player 3 neutral (8) and player 0 an ally (1).
        m_players[kLocal].enemyMask = 1u << 2;
        m_players[kLocal].neutralMask = 1u << 3;
        m_players[kLocal].allyMask = 1u << 0;
        m_controller->SetWorldPlayer(&m_worldPlayers[kLocal]);
        TestAccess::Player(*m_controller).playerIndex = kLocal;
        TestAccess::Player(*m_controller).currentWorld = 0;
    }
    void TearDown() override
    {
        // The controller goes first, while the world slot and the queries it may use are still in
        // place.
        m_controller = TRefPtr<CGameInterface>();
        SetWorldSlot(0, nullptr);
        std::copy(m_savedFog.begin(), m_savedFog.end(), FogPlane(0));
        ProgramContext().Bind<ICursorObjectQueries>(nullptr);
    }

    // Gives the object a position at a tile's centre, for tile 10 that is 10 * 256 + 128 = 2688,
    // but does not enter it into the world's cells. A test that searches a cell must add it there
    // itself.
    CCursorObject* Make(CTypeMask id, int player, int tileX = 10, int tileY = 10)
    {
        // The list holds a reference, so the returned pointer stays valid until the fixture is
        // destroyed.
        m_objects.push_back(TRefPtr<CCursorObject>::Adopt(new CCursorObject));
        CCursorObject* o = m_objects.back().Get();
        o->classId = id;
        o->owner = player >= 0 ? &m_worldPlayers[player] : nullptr;
        o->PlaceAt(tileX * 256 + 128, tileY * 256 + 128);
        return o;
    }
    // Writes the selection array directly, past the rules of AddToSelection, so a test can select
    // a foreign or dead object or mix classes. An empty list leaves an empty array, not a null
    // one.
    void Select(std::initializer_list<CGameObject*> objects)
    {
        CGameInterface& c = *m_controller;
        delete TestAccess::Selection(c).selections[0];
        TestAccess::Selection(c).selections[0] = new CObjectRefArray;
        for (CGameObject* o : objects)
            TestAccess::Selection(c).selections[0]->Add(o);
    }

    // Declared before the objects and the controller and so destroyed after them, which keeps the
    // log alive for tooltips that point to it.
    CFakeQueries m_queries;
    std::array<uint16_t, kFogCellCount> m_savedFog{};
    CWorld m_world;
    CPlayer m_players[4];
    CWorldPlayer m_worldPlayers[4];
    std::vector<TRefPtr<CCursorObject>> m_objects;
    TRefPtr<CGameInterface> m_controller = TRefPtr<CGameInterface>::Adopt(new CGameInterface);
};

TEST_F(CursorController, TheTableFollowsTheOrderStateAndTheSelection)
{
    CGameInterface& c = *m_controller;
    // Nothing is selected and no order is pending, so the rebuilt table has to equal a default
    // set.
    c.RebuildCursorTable();
    for (int i = 0; i < kCursorSituations; ++i)
        ASSERT_EQ(TestAccess::CommandStates(c)[i], CCommandStateSet()[i]) << "no selection";
    EXPECT_EQ(c.GetCellCursorKind(10, 10), 0) << "ground selects";

    // Own units: the idle row merged with each one's own kinds by priority; a dead one is
    // dropped from the selection on the way.
    CCursorObject* mover = Make(ClassId::Unit, kLocal);
    mover->fills = {{0, 4}, {3, 1}, {24, 12}};
    CCursorObject* dead = Make(ClassId::Unit, kLocal);
    // 37 is the highest ranking state, so it would win in situation 1 if the dead unit were still
    // asked.
    dead->fills = {{1, 37}};
    dead->ClearFlagBits(ObjectFlag::Initialised);
    CCursorObject* swimmer = Make(ClassId::Unit, kLocal);
    // Both units fill situations 3 and 24. The swimmer's 4 beats the mover's 1 in the first, and
    // the mover's 12 beats the swimmer's 10 in the second, so neither the first nor the last unit
    // simply wins.
    swimmer->fills = {{3, 4}, {24, 10}};
    Select({mover, dead, swimmer});
    c.RebuildCursorTable();
    EXPECT_EQ(TestAccess::CommandStates(c)[0], 4);
    EXPECT_EQ(TestAccess::CommandStates(c)[1], 1) << "the dead unit's kinds do not count";
    EXPECT_EQ(TestAccess::CommandStates(c)[3], 4);
    EXPECT_EQ(TestAccess::CommandStates(c)[24], 12) << "attack outranks upgrade";
    EXPECT_EQ(TestAccess::CommandStates(c)[2], 1) << "ground nobody fills does nothing";
    EXPECT_EQ(TestAccess::CommandStates(c)[30], 2);
    // Rebuilding also shortens the selection itself: the dead unit is gone from the array, and two
    // of three entries remain.
    EXPECT_EQ(TestAccess::Selection(c).selections[0]->GetCount(), 2);

    // A selection whose first live object is another player's shows the foreign row.
    Select({Make(ClassId::Unit, 0), mover});
    // The mover is still selected in second place and would put 4 into entry 0. The 0 found there
    // shows that the first live object alone decides between the own and the foreign row.
    c.RebuildCursorTable();
    EXPECT_EQ(TestAccess::CommandStates(c)[0], 0);

    struct SState {
        uint8_t state;
        int32_t placementCheck;
        uint32_t every;
    };
    // Set once for all rows; the states that show the pending kind are expected to fill the table
    // with this 12.
    TestAccess::Order(c).pendingCursorKind = 12;
    // State 1 fills the table with 2, and states 2 and 3 with the pending kind. State 4 depends on
    // the placement check: 1 gives the pending kind and 0 gives kind 1. The selection made above
    // is still there and has no influence.
    for (const SState& s : {SState{1, 0, 2}, SState{2, 0, 12}, SState{3, 0, 12}, SState{4, 1, 12}, SState{4, 0, 1}}) {
        SCOPED_TRACE(int(s.state) * 10 + s.placementCheck);
        TestAccess::Order(c).state = s.state;
        TestAccess::Order(c).placementCheck = s.placementCheck;
        c.RebuildCursorTable();
        EXPECT_TRUE(std::all_of(TestAccess::CommandStates(c).begin(), TestAccess::CommandStates(c).end(),
                                [&](uint32_t k) { return k == s.every; }));
    }
}

TEST_F(CursorController, CellKindsByRectangleHiddenCellsAndTileKinds)
{
    CGameInterface& c = *m_controller;
    // The entries under test get kinds of their own over a background of 2, so a lookup of the
    // wrong situation shows up as a wrong number.
    TestAccess::CommandStates(c).SetAll(2);
    TestAccess::CommandStates(c)[0] = 4;
    TestAccess::CommandStates(c)[1] = 7;
    TestAccess::CommandStates(c)[4] = 11;
    TestAccess::CommandStates(c)[5] = 16;
    Planes().tileWord[TileIndex(10, 10)] = TileWord::kClassDeep;
    // Tile kind 13 has no situation. Its row expects kind 1, a value that no entry of this table
    // holds, so it cannot come from a lookup.
    Planes().tileWord[TileIndex(11, 10)] = 13;
    Planes().tileWord[TileIndex(12, 10)] = TileWord::kClassRock;
    Planes().effectMarks[TileIndex(13, 10)] = 8;
    // A fog cell covers 4 x 4 tiles, so tile (20, 20) belongs to fog cell (5, 5), and this hides
    // tiles 20 to 23 in both directions.
    FogPlane(0)[(20 / 4) * kFogGridSize + 20 / 4] |= 1u << kLocal;
    struct SCase {
        const char* name;
        int x, y, kind;
    };
    // The playable columns are 3 to 60, and each side is tested: 2 and 61 give kind 1 although
    // their ground is free. The hidden cell shows the move kind 4 because entry 0 holds it.
    const SCase cases[] = {
        {"free ground", 9, 10, 4},           {"deep water", 10, 10, 11},
        {"tile kind 13", 11, 10, 1},         {"rock", 12, 10, 7},
        {"marked ground", 13, 10, 16},       {"in the border", 2, 10, 1},
        {"last playable column", 60, 10, 4}, {"right of it", 61, 10, 1},
        {"outside the world", 70, 10, 1},    {"hidden cell with a move kind", 20, 20, 4},
    };
    for (const SCase& s : cases) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(c.GetCellCursorKind(s.x, s.y), s.kind);
    }
    // Takes the move kind away from entry 0, so the hidden cell falls back to its tile, and the
    // rock set next gives entry 1, which is 7.
    TestAccess::CommandStates(c)[0] = 2;
    Planes().tileWord[TileIndex(20, 20)] = TileWord::kClassRock;
    EXPECT_EQ(c.GetCellCursorKind(20, 20), 7) << "without a move kind a hidden cell is what its tile is";
    // Entry 0 still has no move kind here, so the 4 can only come from entry 3.
    TestAccess::CommandStates(c)[3] = 4;
    EXPECT_EQ(c.GetCellCursorKind(20, 20), 4) << "entry 3 offers the move as well";
}

TEST_F(CursorController, ABuildingOnlyReachesTargetsInItsRangeAndLevel)
{
    CGameInterface& c = *m_controller;
    CCursorObject* tower = Make(ClassId::Building, kLocal, 20, 20);
    // The two ranges are far enough apart to show which one an order uses: pending command 10 is
    // held to 4 tiles, 295 and 296 to 10.
    tower->weaponRange = 4;
    tower->superRange = 10;
    Select({tower});
    // With 12 in all entries a target gives 12 whatever its situation, so a 1 can only come from
    // the range rule.
    TestAccess::CommandStates(c).SetAll(12);
    struct SCase {
        const char* name;
        int32_t pending;
        int tileX, tileY; // the target tile (the corner for cells, the centre for objects)
        int level;
        int32_t checkFlag;
        int cellKind, enemyKind;
    };
    // From the tower's centre (20.5, 20.5) in 1/256 tile: max + min / 2 of the offsets.
    const SCase cases[] = {
        {"attack in range", 10, 24, 20, 0, 1, 12, 12},
        {"attack beyond range", 10, 25, 22, 0, 1, 1, 1},
        {"attack on the other level", 10, 21, 21, 1, 1, 12, 1},
        {"attack beyond range without the check", 10, 30, 30, 0, 0, 12, 12},
        {"super attack in its range", 295, 27, 24, 0, 1, 12, 12},
        {"spy flight beyond", 296, 31, 20, 0, 1, 1, 1},
        {"another order: an unreachable enemy is not attackable", 2, 30, 30, 0, 1, 12, 12},
    };
    // The first target cell is 3.5 and 0.5 tiles away, so 3.5 + 0.25 = 3.75 is within 4; its
    // object, at the tile's centre, is exactly 4 away and still in range. The cell at (25, 22)
    // gives 4.5 + 0.75 = 5.25, which is too far. For the super range the cell at (27, 24) gives
    // 6.5 + 1.75 = 8.25, within 10, while (31, 20) gives 10.5 + 0.25 = 10.75, beyond it.
    for (const SCase& s : cases) {
        SCOPED_TRACE(s.name);
        ControllerFlags().checkCursorBuildingRange = s.checkFlag;
        TestAccess::Order(c).pendingCommand = s.pending;
        // A cell query takes no level, so the row for the other level checks just the object. That
        // one is 1 + 0.5 = 1.5 tiles away, so it is the level and not the distance that refuses
        // it.
        if (s.level == 0) {
            EXPECT_EQ(c.GetCellCursorKind(s.tileX, s.tileY), s.cellKind);
        }
        CCursorObject* target = Make(ClassId::Unit, 2);
        // Moves the target from the default tile that Make gave it to the row's tile and level.
        target->PlaceAt(s.tileX * 256 + 128, s.tileY * 256 + 128, s.level);
        EXPECT_EQ(c.GetObjectCursorKind(target), s.enemyKind);
    }
    // With no pending order, an unreachable enemy falls into the situation of enemies that cannot
    // be attacked from here.
    ControllerFlags().checkCursorBuildingRange = 1;
    // Without a pending command the range no longer forces kind 1. It decides instead whether the
    // enemy counts as attackable, which selects entry 25 or entry 21.
    TestAccess::Order(c).pendingCommand = kNoPendingCommand;
    TestAccess::CommandStates(c)[25] = 12;
    TestAccess::CommandStates(c)[21] = 3;
    // 20 tiles away in both directions, so 20 + 10 = 30 is far beyond the range of 4. The near one
    // comes to 2 + 1 = 3 and is in range.
    CCursorObject* far = Make(ClassId::Unit, 2, 40, 40);
    EXPECT_EQ(c.GetObjectCursorKind(far), 3);
    CCursorObject* near = Make(ClassId::Unit, 2, 22, 22);
    EXPECT_EQ(c.GetObjectCursorKind(near), 12);
    // The distance is unchanged, so the record flag alone moves this enemy from entry 25 to entry
    // 21.
    near->recordFlags = CursorRecordFlag::NotAttackable;
    EXPECT_EQ(c.GetObjectCursorKind(near), 3) << "a record that cannot be attacked";
    // A building of another player never commands the range rule.
    tower->owner = &m_worldPlayers[0];
    // The tower now belongs to player 0, so its range is not applied and the far enemy becomes
    // attackable again.
    EXPECT_EQ(c.GetObjectCursorKind(far), 12);
    ControllerFlags().checkCursorBuildingRange = 1;
}

TEST_F(CursorController, ObjectKindsRelationsSelectabilityAndHiddenPassives)
{
    CGameInterface& c = *m_controller;
    // Gives the situations recognisable numbers first; the entries the checks below rely on are
    // then set by hand.
    for (int i = 0; i < kCursorSituations; ++i)
        TestAccess::CommandStates(c)[i] = uint32_t(i % kCommandStates);
    // Own, allied and ownerless units all read this entry, so one kind serves the three checks.
    TestAccess::CommandStates(c)[7] = 2;
    TestAccess::CommandStates(c)[25] = 12;
    TestAccess::CommandStates(c)[21] = 18;
    TestAccess::CommandStates(c)[52] = 1;
    TestAccess::CommandStates(c)[0] = 4;
    EXPECT_EQ(c.GetObjectCursorKind(Make(ClassId::Unit, kLocal)), 2) << "own";
    EXPECT_EQ(c.GetObjectCursorKind(Make(ClassId::Unit, 0)), 2) << "allied";
    EXPECT_EQ(c.GetObjectCursorKind(Make(ClassId::Unit, -1)), 2) << "ownerless";
    EXPECT_EQ(c.GetObjectCursorKind(Make(ClassId::Unit, 2)), 12) << "enemy";
    EXPECT_EQ(c.GetObjectCursorKind(Make(ClassId::Unit, 3)), 18) << "neutral";
    CCursorObject* unselectable = Make(ClassId::Unit, kLocal);
    // The unit still falls into situation 7, whose kind is the select kind 2. The flag turns that
    // answer into 1.
    unselectable->recordFlags = CursorRecordFlag::NotSelectable;
    EXPECT_EQ(c.GetObjectCursorKind(unselectable), 1) << "never the select cursor";

    CCursorObject* rock = Make(ClassId::Passive, -1, 20, 20);
    EXPECT_EQ(c.GetObjectCursorKind(rock), 1);
    // Hides the fog cell over the passive from the local player. The answer then comes from the
    // move kind in entry 0 instead of the passive's own entry 52.
    FogPlane(0)[(20 / 4) * kFogGridSize + 20 / 4] |= 1u << kLocal;
    EXPECT_EQ(c.GetObjectCursorKind(rock), 4) << "a passive in a hidden cell shows the move";
    EXPECT_EQ(c.GetObjectCursorKind(nullptr), 1);
}

TEST_F(CursorController, CursorCodesCarryTheirOverlays)
{
    CGameInterface& c = *m_controller;
    TestAccess::CommandStates(c).SetAll(4); // move: picture 10
    // This picture fills the top byte of a code. It is expected with nothing or a normal selection
    // and left out for a single building, a single platoon or a commanding object.
    TestAccess::Panels(c).feedbackImage = 33;
    struct SCase {
        const char* name;
        std::vector<CTypeMask> selection;
        CTypeMask commander; // 0 none
        uint8_t recording, formation;
        // The code packs four pictures, one to a byte, with the cursor's own in the lowest. Units
        // in the default formation give 10, then 30 at bit 8 and 33 at bit 24, which together is
        // 0x21001E0A.
        uint32_t code;
    };
    // Formations 1, 2 and 3 show pictures 30, 27 and 19. While recording, 28 takes the second byte
    // and the formation or platoon picture moves to the third. The commanding building has
    // recording and a line set too, yet shows just its 29: the commanding object overrides the
    // selected unit, and a building shows no recording picture.
    const SCase cases[] = {
        {"nothing selected", {}, 0, 0, 1, 10u | 33u << 24},
        {"units in the default formation", {ClassId::Unit, ClassId::Unit}, 0, 0, 1, 10u | 30u << 8 | 33u << 24},
        {"a line", {ClassId::Unit}, 0, 0, 3, 10u | 19u << 8 | 33u << 24},
        {"a square", {ClassId::Unit}, 0, 0, 2, 10u | 27u << 8 | 33u << 24},
        {"recording moves the formation up", {ClassId::Unit}, 0, 1, 3, 10u | 28u << 8 | 19u << 16 | 33u << 24},
        {"one building", {ClassId::Building}, 0, 0, 1, 10u | 29u << 8},
        {"one platoon while recording", {ClassId::Platoon}, 0, 1, 1, 10u | 28u << 8 | 31u << 16},
        {"two buildings are a selection", {ClassId::Building, ClassId::Building}, 0, 0, 1, 10u | 30u << 8 | 33u << 24},
        {"a commanding building", {ClassId::Unit}, ClassId::Building, 1, 3, 10u | 29u << 8},
        {"a commanding platoon", {}, ClassId::Platoon, 0, 1, 10u | 31u << 8},
    };
    for (const SCase& s : cases) {
        SCOPED_TRACE(s.name);
        // Makes a new empty array, which the loop below needs to add to, and drops the previous
        // row's objects.
        Select({});
        for (CTypeMask id : s.selection)
            TestAccess::Selection(c).selections[0]->Add(Make(id, kLocal));
        // An empty reference has to be stored when there is no commander, or the one from the row
        // before would still decide the code.
        TestAccess::Order(c).commandingObject =
            s.commander != 0 ? TRefPtr<CGameObject>(Make(s.commander, kLocal)) : TRefPtr<CGameObject>();
        TestAccess::Panels(c).recordingState = s.recording;
        TestAccess::Order(c).formationKind = s.formation;
        EXPECT_EQ(uint32_t(c.SetHoverCell(10, 10)), s.code);
    }
    // Only the move kind gets the formation.
    Select({Make(ClassId::Unit, kLocal)});
    TestAccess::Order(c).commandingObject = TRefPtr<CGameObject>();
    TestAccess::Panels(c).recordingState = 0;
    // Kind 12 has picture 14. A unit is selected and the last row left the default formation set,
    // yet the second byte stays empty.
    TestAccess::CommandStates(c).SetAll(12);
    EXPECT_EQ(uint32_t(c.SetHoverCell(10, 10)), 14u | 33u << 24);
}

TEST_F(CursorController, TheTooltipOpensOnThe21stSteadyCall)
{
    CGameInterface& c = *m_controller;
    CCursorObject* tank = Make(ClassId::Unit, kLocal);
    tank->name = "Scout";
    CCursorObject* other = Make(ClassId::Unit, 0);
    // The 20 calls before the opening are each checked, so a tooltip that comes too early reports
    // the call at which it appeared.
    for (int call = 1; call <= 20; ++call) {
        c.SetHoverObject(tank);
        ASSERT_EQ(TestAccess::Hover(c).tooltipObject.Get(), nullptr) << call;
    }
    c.SetHoverObject(tank);
    EXPECT_EQ(TestAccess::Hover(c).tooltipObject.Get(), tank);
    EXPECT_EQ(m_queries.tooltipLog, (std::vector<std::string>{"create", "text Scout"}));
    // Had the open tooltip been filled or created again, the log would now have more than two
    // lines.
    c.SetHoverObject(tank);
    EXPECT_EQ(m_queries.tooltipLog.size(), 2u) << "an open tooltip stays";

    c.SetHoverCell(30, 30);
    EXPECT_EQ(TestAccess::Hover(c).tooltipObject.Get(), nullptr) << "the pointer left the unit";
    // The count starts again from 0, so coming back to the unit means another 21 steady calls.
    EXPECT_EQ(TestAccess::Hover(c).frames, 0);
    EXPECT_EQ(m_queries.tooltipLog.back(), "hide");

    // Another world player's unit never gets one.
    m_queries.tooltipLog.clear();
    // 40 calls are well past the 21 that open a tooltip for an own unit. The frame count staying
    // at 0 shows that the wait does not even start.
    for (int call = 0; call < 40; ++call)
        c.SetHoverObject(other);
    EXPECT_TRUE(m_queries.tooltipLog.empty());
    EXPECT_EQ(TestAccess::Hover(c).frames, 0);

    // Switched off for units; a building still shows its name with the money.
    ControllerFlags().showUnitTooltips = 0;
    for (int call = 0; call < 40; ++call)
        c.SetHoverObject(tank);
    EXPECT_TRUE(m_queries.tooltipLog.empty());
    // The flag lives outside the fixture, so it is switched on again here for whatever runs after
    // this.
    ControllerFlags().showUnitTooltips = 1;
    CCursorObject* depot = Make(ClassId::Building, kLocal);
    depot->name = "Depot";
    // Exactly the 21 calls needed. The log has been empty since it was last cleared, so the whole
    // sequence can be compared.
    for (int call = 0; call < 21; ++call)
        c.SetHoverObject(depot);
    EXPECT_EQ(m_queries.tooltipLog, (std::vector<std::string>{"create", "text Depot money"}));
    c.CloseHoverTooltip();
    EXPECT_EQ(TestAccess::Hover(c).tooltipObject.Get(), nullptr);
    // Closing again with no tooltip open must do nothing; the count of hide lines below stays at
    // 1.
    c.CloseHoverTooltip();
    EXPECT_EQ(m_queries.tooltipLog.back(), "hide");
    EXPECT_EQ(std::count(m_queries.tooltipLog.begin(), m_queries.tooltipLog.end(), "hide"), 1);
}

TEST_F(CursorController, HoveringFindsSeenTileObjectsOutsideHiddenCells)
{
    CGameInterface& c = *m_controller;
    TestAccess::CommandStates(c).SetAll(2);
    // Ground and enemy get kinds with different pictures, 4 for kind 0 and 14 for kind 12, so the
    // returned code tells which of them was found under the pointer.
    TestAccess::CommandStates(c)[0] = 0;
    TestAccess::CommandStates(c)[25] = 12;
    CCursorObject* enemy = Make(ClassId::Unit, 2, 12, 12);
    enemy->SetSingleTile(1);
    // The mask has one bit per player. Without the local player's bit the unit stays on the tile
    // but is not found by hovering.
    enemy->SetSeenMask(1u << kLocal);
    Planes().tileWord[TileIndex(12, 12)] = TileWord::WithOccupant(0, 0, 2);
    // Enters the unit into the cell's own list, which a position alone does not do. The rest of
    // the test depends on it, so a failure ends it here.
    ASSERT_EQ(CWorld::AddToCell(enemy, -1, -1), 1);
    EXPECT_EQ(c.SetHoverCell(12, 12), 14) << "the attack picture over the enemy";
    EXPECT_EQ(TestAccess::Hover(c).object.Get(), enemy);

    enemy->SetSeenMask(0);
    EXPECT_EQ(c.SetHoverCell(12, 12), 4) << "an unseen unit: the ground's picture";
    EXPECT_EQ(TestAccess::Hover(c).object.Get(), nullptr);
    // The unit is made visible again, so that the hidden cell is the only reason left for not
    // finding it.
    enemy->SetSeenMask(1u << kLocal);
    FogPlane(0)[(12 / 4) * kFogGridSize + 12 / 4] |= 1u << kLocal;
    c.SetHoverCell(12, 12);
    EXPECT_EQ(TestAccess::Hover(c).object.Get(), nullptr) << "nothing in a hidden cell is hovered";
    // The unit leaves its cell while it still exists, before the fixture releases the object.
    CWorld::RemoveFromOwnCell(enemy, -1, -1);
}

} // namespace
