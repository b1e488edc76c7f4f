/*
 * Checks the three line readers, the mission line writer and the scanner beneath them. Most tests
 * feed a table of lines to a reader, then inspect the object the world holds, the design that was
 * asked for and the log of the line services. The fixture's state lives through a whole test, so
 * loops clear the parts they are about to check. Mission lines count tiles from the corner of
 * lines.rect, and many tests move that corner to (10, 20) so that a missing or doubled shift
 * shows.
 */
#include "objects/lines/object_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/containers/tables.h"
#include "tests/objects/lines/object_line_fakes.h"
#include "objects/lines/object_line_scanner.h"
#include "support/fuzz.h"

using namespace linetest;

namespace {

class ObjectLineTest : public ::testing::Test {
protected:
    // The order of these members matters: they are destroyed from the last to the first, so the
    // world releases its objects while the template records in services still exist.
    FakeServices services;
    HoldingWorld world;
    FakeLineServices lines;
    PlayerNumbers numbers;

    void SetUp() override
    {
        AddLineTemplates(services);
        // Only players 0 and 3 exist. Player 4 can thus serve as an unknown player in mission
        // lines, and player 5 as one that an editor line has to create.
        lines.players = {0, 3};
    }
    // Returns the newest placed object without a new reference, so it is valid only until the
    // world releases it. The cast relies on the object having come from FakeLineServices::Make.
    LineObject* Last() { return world.held.empty() ? nullptr : static_cast<LineObject*>(world.held.back()); }
    // The design parts as "part/second" per place.
    static std::vector<std::pair<int32_t, int32_t>> Parts(const CUnitDesign& design)
    {
        std::vector<std::pair<int32_t, int32_t>> parts;
        for (const auto& place : design.parts)
            parts.emplace_back(place[0], place[1]);
        return parts;
    }
    // For tests that do not look at the link target: its three numbers are read and dropped.
    CGameObject* Mission(const std::string& line, int skipActive = 0)
    {
        int x = 0, y = 0, z = 0;
        return ReadMissionObjectLine(line.c_str(), skipActive, &x, &y, &z);
    }
};

using PartList = std::vector<std::pair<int32_t, int32_t>>;
// A design has four places, and -1 marks an empty part or second part. Lists are compared whole,
// so an expected list needs all four entries.
const PartList kNoParts = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};

} // namespace

// The heading may be left out and then reads as 0, and blanks after commas are optional. A line
// fails when it has fewer than two numbers, lacks a name, names no template or lies off the map.
TEST_F(ObjectLineTest, PlacementLineForms)
{
    struct Case {
        const char* line;
        int result;
        int heading;
        PartList parts;
    };
    const Case cases[] = {
        {"12, 7, 64 Tank", 1, 64, kNoParts},
        {"12, 7 Tank", 1, 0, kNoParts},
        {"12,7,64 Tank", 1, 64, kNoParts},
        {"12, 7, 64 Tank # Gun@Scope Drum", 1, 64, {{Ref::Gun, Ref::Scope}, {Ref::Drum, -1}, {-1, -1}, {-1, -1}}},
        {"12, 7 Tank # Gun", 1, 0, {{Ref::Gun, -1}, {-1, -1}, {-1, -1}, {-1, -1}}},
        {"12, 7 Nothing", 0, 0, {}},
        {"12 Tank", 0, 0, {}},
        {"12, 7,", 0, 0, {}},
        {"300, 7 Tank", 0, 0, {}}, // beyond the map
        {"", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Without this, Last and the check for an empty world would see the object of the case
        // before.
        world.ReleaseAll();
        lines.designs.clear();
        EXPECT_EQ(ParseObjectLine(c.line), c.result);
        if (!c.result) {
            EXPECT_TRUE(world.held.empty());
            continue;
        }
        LineObject* object = Last();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetTemplateRef(), Ref::Tank);
        EXPECT_EQ(object->GetTileX(), 12);
        EXPECT_EQ(object->GetTileY(), 7);
        EXPECT_EQ(object->GetLayer(), 0);
        EXPECT_EQ(object->GetHeading(), c.heading);
        // Make starts the mask at 0, so this value was set during the reading.
        EXPECT_EQ(object->GetSeenMask(), 0xFFFF);
        EXPECT_EQ(object->GetRefCount(), 1) << "the world's reference only";
        ASSERT_EQ(lines.designs.size(), 1u);
        EXPECT_EQ(Parts(lines.designs[0]), c.parts);
        EXPECT_EQ(lines.designs[0].shieldIndex, 0) << "the template's default shield";
    }
    EXPECT_EQ(ParseObjectLine(nullptr), 0);
}

// Shows what a placement line takes from its surroundings and not from its text: the owner from
// the race of the template's table, the layer from the viewport.
TEST_F(ObjectLineTest, PlacementLineOwnerLayerAndLayeredPieces)
{
    // Without a race the object has no owner; with one, the player the interface controls.
    ASSERT_EQ(ParseObjectLine("1, 1 Tank"), 1);
    EXPECT_EQ(lines.owners.back(), nullptr);
    // Tank is 0x10001, so this gives a race to table 1. Player 99 below is what
    // GetControlledWorldPlayer answers.
    lines.races[Ref::Tank >> 16] = 2;
    ASSERT_EQ(ParseObjectLine("1, 1 Tank"), 1);
    EXPECT_EQ(lines.owners.back(), PlayerPointer(99));

    // Without a viewport the tunnel layer; a layered piece takes the form of the layer shown.
    struct Case {
        int viewport;
        int layer;
        int32_t ref;
    };
    for (const Case& c : {Case{0, 0, Ref::DitchTop}, Case{1, 1, Ref::DitchLow}, Case{-1, 1, Ref::DitchLow}}) {
        SCOPED_TRACE(c.viewport);
        lines.viewportLayer = c.viewport;
        // The line names DitchLow in each case. With layer 0 in view the reader has to swap it for
        // DitchTop, reference 0x60001 becoming 0x60000.
        ASSERT_EQ(ParseObjectLine("2, 3 DitchLow"), 1);
        EXPECT_EQ(Last()->GetLayer(), c.layer);
        EXPECT_EQ(Last()->GetTemplateRef(), c.ref);
    }

    // Buildings join their neighbours; a failed creation is a failed line.
    lines.log.clear();
    ASSERT_EQ(ParseObjectLine("4, 4 Depot"), 1);
    // Creation from a design is noted in designs and not in the log, so joining is the single
    // entry.
    EXPECT_EQ(lines.log, std::vector<std::string>{"join"});
    // Fails exactly one creation; the counter is back at 0 after the next line.
    lines.createFailures = 1;
    EXPECT_EQ(ParseObjectLine("4, 4 Depot"), 0);
}

// A bad part word never fails the line: each case expects a result of 1 and differs only in the
// parts that reach the design.
TEST_F(ObjectLineTest, PartWords)
{
    struct Case {
        const char* line;
        PartList parts;
    };
    // A word is split at its first "@". In "Gun@Scope@Drum" the second name is thus "Scope@Drum",
    // which no template has, so Gun is kept alone and the list ends. In "Nope@Gun" the first name
    // is already unknown, so nothing of the word is kept.
    const Case cases[] = {
        {"1, 1 Tank # Gun Scope Drum Gun", {{Ref::Gun, -1}, {Ref::Scope, -1}, {Ref::Drum, -1}, {Ref::Gun, -1}}},
        // A word naming no template ends the list; the object is made with what was read.
        {"1, 1 Tank # Gun Nope Drum", {{Ref::Gun, -1}, {-1, -1}, {-1, -1}, {-1, -1}}},
        {"1, 1 Tank # Gun@Nope Drum", {{Ref::Gun, -1}, {-1, -1}, {-1, -1}, {-1, -1}}},
        {"1, 1 Tank # Nope@Gun Scope", kNoParts},
        {"1, 1 Tank # Gun@Scope@Drum", {{Ref::Gun, -1}, {-1, -1}, {-1, -1}, {-1, -1}}},
        // Place 1 of the depot is fixed: a word with "@" there ends the list...
        {"1, 1 Depot # Gun Scope@Drum Gun", {{Ref::Gun, -1}, {-1, -1}, {-1, -1}, {-1, -1}}},
        // ...a plain word is passed over and the list goes on.
        {"1, 1 Depot # Gun Scope Drum", {{Ref::Gun, -1}, {-1, -1}, {Ref::Drum, -1}, {-1, -1}}},
        {"1, 1 Depot # Gun@Scope", {{Ref::Gun, Ref::Scope}, {-1, -1}, {-1, -1}, {-1, -1}}},
        // Without the " # " the words are not parts.
        {"1, 1 Tank Gun", kNoParts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        lines.designs.clear();
        ASSERT_EQ(ParseObjectLine(c.line), 1);
        ASSERT_EQ(lines.designs.size(), 1u);
        EXPECT_EQ(Parts(lines.designs[0]), c.parts);
    }
}

// An editor line holds tile, heading, player, hit points in percent, experience, disable word and
// shield, in that order. Unlike a mission line it creates a missing player.
TEST_F(ObjectLineTest, EditorLine)
{
    // Player 5 does not exist yet: it is made.
    CGameObject* object = ReadEditorObjectLine("3, 4, 64, 5, 50, 300, 10, 7 Tank # Gun");
    ASSERT_NE(object, nullptr);
    auto* tank = static_cast<LineObject*>(object);
    EXPECT_EQ(lines.createdPlayers, std::set<int>{5});
    EXPECT_EQ(tank->owner, PlayerPointer(5));
    EXPECT_EQ(tank->GetTileX(), 3);
    EXPECT_EQ(tank->GetHeading(), 64);
    // 50 percent of the tank's 200 hit points.
    EXPECT_EQ(tank->GetHitPoints(), 100);
    EXPECT_EQ(lines.experience[tank], 300);
    EXPECT_TRUE(tank->HasFlags(ObjectFlag::Disabled));
    // The 10 in the line is not used as it stands: the counter becomes the template's limit of 100
    // plus 1. The kind below also comes from the template.
    EXPECT_EQ(tank->disableCounter, 101);
    EXPECT_EQ(tank->disableKind, 3);
    EXPECT_EQ(lines.designs.back().shieldIndex, 2) << "7 is read as 2";
    EXPECT_EQ(tank->GetSeenMask(), 0xFFFF);

    struct Case {
        const char* line;
        bool made;
    };
    // Players run from 0 to 15, so 16 and -1 are refused while 15 in the last case is made. The
    // third line is one number short, and the fourth names no template.
    const Case refused[] = {
        {"3, 4, 64, 16, 50, 300, 10, 7 Tank", false}, {"3, 4, 64, -1, 50, 300, 10, 7 Tank", false},
        {"3, 4, 64, 5, 50, 300, 10 Tank", false},     {"3, 4, 64, 5, 50, 300, 10, 0 Nope", false},
        {"3, 4, 64, 15, 0, 0, 0, 0 Tank", true},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ReadEditorObjectLine(c.line) != nullptr, c.made);
    }

    // A kind 9 building looks above, below, left and right for a building of its owner to link to;
    // a passive object is not owned and keeps no shield.
    LineObject* other = FakeLineServices::Make(Ref::Depot);
    other->owner = PlayerPointer(3);
    other->SetCellPosition(9, 11, 0, 0, 1);
    // Player 0 owns this building and the relay belongs to player 3, so CanAttach turns it down
    // even though it is the first one found.
    LineObject* stranger = FakeLineServices::Make(Ref::Depot);
    stranger->owner = PlayerPointer(0);
    stranger->SetCellPosition(9, 9, 0, 0, 1);
    lines.buildings[{9, 9, 0}] = stranger;
    lines.buildings[{9, 11, 0}] = other;
    lines.log.clear();
    CGameObject* relay = ReadEditorObjectLine("9, 10, 0, 3, 100, 0, 0, -1 Relay");
    ASSERT_NE(relay, nullptr);
    // The search passes over the stranger above, takes the building below and stops, so left and
    // right are never looked at. Joining the neighbours comes after the link.
    EXPECT_EQ(lines.log, (std::vector<std::string>{"look 9,9,0", "look 9,11,0", "linked 9,11", "join"}));
    other->Release();
    stranger->Release();

    // The player 7 and shield 2 in this line must have no effect on a tree. Its hit points do
    // follow the line: 40 percent of 50 is 20.
    CGameObject* tree = ReadEditorObjectLine("1, 1, 0, 7, 40, 0, 0, 2 Tree");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(lines.owners.back(), nullptr);
    EXPECT_EQ(lines.designs.back().shieldIndex, -1);
    EXPECT_EQ(static_cast<LineObject*>(tree)->GetHitPoints(), 20);
}

// A generic mission line holds tile, layer, heading, player, hit points in percent, experience,
// disable word and shield. Values out of range are pulled to the nearest limit, while a bad
// player, count of numbers, name or tile refuses the line.
TEST_F(ObjectLineTest, MissionGenericLineRanges)
{
    lines.rect = {10, 20, 200, 220};
    struct Case {
        const char* line;
        bool made;
        int layer;
        int hitPoints;
        int experience;
        int shield;
    };
    // The limits seen here are 0 to 1 for the layer, 0 to 100 percent for hit points, 0 to 1020
    // for experience and -1 to 2 for the shield. In the second case 150 percent gives the full 200
    // hit points and experience 2000 becomes 1020.
    const Case cases[] = {
        {"1, 2, 0, 64, 3, 100, 300, 0, 1 Tank", true, 0, 200, 300, 1},
        {"1, 2, 5, 64, 3, 150, 2000, 0, 7 Tank", true, 1, 200, 1020, 2},
        {"1, 2, -4, 64, 3, -20, -5, 0, -9 Tank", true, 0, 0, 0, -1},
        {"1, 2, 0, 64, 16, 100, 0, 0, 0 Tank", false, 0, 0, 0, 0},
        {"1, 2, 0, 64, 4, 100, 0, 0, 0 Tank", false, 0, 0, 0, 0}, // player 4 does not exist
        {"1, 2, 0, 64, 3, 100, 0, 0 Tank", false, 0, 0, 0, 0},    // eight numbers
        {"1, 2, 0, 64, 3, 100, 0, 0, 0, 1, 2 Tank", false, 0, 0, 0, 0},
        {"1, 2, 0, 64, 3, 100, 0, 0, 0 Nope", false, 0, 0, 0, 0},
        {"250, 2, 0, 64, 3, 100, 0, 0, 0 Tank", false, 0, 0, 0, 0}, // beyond the map
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CGameObject* object = Mission(c.line);
        ASSERT_EQ(object != nullptr, c.made);
        if (!object)
            continue;
        auto* tank = static_cast<LineObject*>(object);
        // The line says 1, 2 and the world's corner is (10, 20), so the tank stands at (11, 22).
        EXPECT_EQ(tank->GetTileX(), 11);
        EXPECT_EQ(tank->GetTileY(), 22);
        EXPECT_EQ(tank->GetLayer(), c.layer);
        EXPECT_EQ(tank->GetHeading(), 64);
        EXPECT_EQ(tank->owner, PlayerPointer(3));
        EXPECT_EQ(tank->GetHitPoints(), c.hitPoints);
        EXPECT_EQ(lines.experience[tank], c.experience);
        EXPECT_EQ(lines.designs.back().shieldIndex, c.shield);
    }

    // Passive objects need no player; active ones and mines are skipped on request.
    EXPECT_NE(Mission("1, 2, 0, 0, 9, 50, 0, 0, 0 Tree"), nullptr);
    // The tree was made although its line names player 9, who does not exist; 50 percent of 50 is
    // 25.
    EXPECT_EQ(static_cast<LineObject*>(Last())->GetHitPoints(), 25);
    EXPECT_EQ(Mission("1, 2, 0, 0, 3, 100, 0, 0, 0 Tank", 1), nullptr);
    EXPECT_EQ(Mission("1, 2, 0, 0, 3, 100, 0, 0, 0 Mine", 1), nullptr);
    EXPECT_NE(Mission("1, 2, 0, 0, 3, 100, 0, 0, 0 Tree", 1), nullptr);
}

TEST_F(ObjectLineTest, MissionBuildingTargetsAndPartners)
{
    lines.rect = {10, 20, 200, 220};
    struct Case {
        const char* line;
        int target[3];
    };
    // The four extra numbers are two tiles, and the first is the target: 30, 40 moved by the
    // corner gives (40, 60), with 0 as the third value. A first number of -1 means no target, and
    // a Depot keeps none whatever its line says.
    const Case cases[] = {
        // Nine numbers: no target and no second tile.
        {"1, 2, 0, 0, 3, 100, 0, 0, -1 Relay", {-1, -1, -1}},
        {"1, 2, 0, 0, 3, 100, 0, 0, -1, 30, 40, 50, 60 Relay", {40, 60, 0}},
        {"1, 2, 0, 0, 3, 100, 0, 0, -1, -1, 40, 50, 60 Relay", {-1, -1, -1}},
        {"1, 2, 0, 0, 3, 100, 0, 0, -1, 30, 40, 50, 60 Depot", {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Starting from 7 shows that the reader overwrites all three values, even when there is no
        // target.
        int target[3] = {7, 7, 7};
        ASSERT_NE(ReadMissionObjectLine(c.line, 0, &target[0], &target[1], &target[2]), nullptr);
        EXPECT_EQ(std::vector<int>(target, target + 3), std::vector<int>(c.target, c.target + 3));
    }

    // A paired building looks for its partner: record 0 at its attachment point, record 1 on
    // the tile its heading faces.
    LineObject* partner = FakeLineServices::Make(Ref::GateA);
    // One partner is registered on two tiles: the fixed attachment point for GateA, and the tile
    // that a GateB at (11, 22) faces with heading 0.
    lines.buildings[{16, 7, 0}] = partner;
    lines.buildings[{11, 23, 0}] = partner;
    lines.log.clear();
    CGameObject* gate = Mission("1, 2, 0, 0, 3, 100, 0, 0, -1 GateA");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(lines.log, (std::vector<std::string>{"look 16,7,0", "partners with " + std::to_string(Ref::GateA)}));
    struct Facing {
        int heading;
        const char* look;
    };
    // From (11, 22) the headings 0, 64, 128 and 192 lead to y + 1, x - 1, y - 1 and x + 1. A
    // heading of 300 is no quarter turn and ends in a look at (0, 0), but the gate is still made.
    for (const Facing& f : {Facing{0, "look 11,23,0"}, Facing{64, "look 10,22,0"}, Facing{128, "look 11,21,0"},
                            Facing{192, "look 12,22,0"}, Facing{300, "look 0,0,0"}}) {
        SCOPED_TRACE(f.heading);
        lines.log.clear();
        const std::string line = "1, 2, 0, " + std::to_string(f.heading) + ", 3, 100, 0, 0, -1 GateB";
        ASSERT_NE(Mission(line), nullptr);
        ASSERT_FALSE(lines.log.empty());
        // Only the first entry is compared, because what follows depends on whether a partner was
        // found; just heading 0 finds one.
        EXPECT_EQ(lines.log[0], f.look);
    }
    partner->Release();
}

TEST_F(ObjectLineTest, KeywordLines)
{
    lines.rect = {10, 20, 100, 220};
    struct Case {
        const char* line;
        bool made;
        std::vector<std::string> log;
    };
    // The log shows how far a refused line got. Bad numbers or names leave it empty, as nothing
    // was made. A piece beyond the edge leaves its "bare" entry, because the footprint is asked of
    // an object that exists: x 89 becomes 99, the footprint ends at 101 and the world at 100.
    // Railroad lines give the heading before the height, while the log has the height first.
    const Case cases[] = {
        {"bridge Span 1, 2, 64, 3, 1", true, {"bare 262146", "bridge 11,22 64 3 1"}},
        // Four numbers match no keyword form, and read as a generic line the line fails.
        {"bridge Span 1, 2, 64, 3", false, {}},
        {"CornerOrEdge Tree 1, 2, 1, 128, 3", true, {"bare 262145", "piece 11,22 1 128 3"}},
        {"train Loco 1, 2, 0, 64, 5, 6, 7, 8", true, {"bare 327681", "route 5 6 17,28"}},
        {"train Loco 1, 2, 0, 64, 5, 6, -1, -1", true, {"bare 327681", "route 5 6 -1,-1"}},
        {"railroad Rail 1, 2, 0, 64, 9, 1, 2", true, {"bare 262147", "rail 11,22 0 9 64 1 2"}},
        // The piece would reach beyond the world's right edge.
        {"railroad Rail 89, 2, 0, 64, 9, 1, 2", false, {"bare 262147"}},
        {"bridge Nope 1, 2, 3, 4, 5", false, {}},
        // Bridges, corners and edges whose piece would reach beyond the world are not placed either.
        {"bridge Span 89, 2, 64, 3, 1", false, {"bare 262146"}},
        {"CornerOrEdge Tree 1, 200, 1, 128, 0", false, {"bare 262145"}},
        // Numbers no piece can hold are refused before anything is made: layers above 1 (also in
        // the bridge's height word), headings outside 0-255, piece states outside -1..3.
        {"bridge Span 1, 2, 256, 3, 1", false, {}},
        {"bridge Span 1, 2, -1, 3, 1", false, {}},
        {"bridge Span 1, 2, 64, 16384, 1", false, {}},
        {"bridge Span 1, 2, 64, 3, 4", false, {}},
        {"bridge Span 1, 2, 64, 3, -2", false, {}},
        {"bridge Span 1, 2, 64, 3, -1", true, {"bare 262146", "bridge 11,22 64 3 -1"}},
        {"CornerOrEdge Tree 1, 2, 2, 128, 0", false, {}},
        {"CornerOrEdge Tree 1, 2, 1, 256, 0", false, {}},
        {"CornerOrEdge Tree 1, 2, 1, 128, 4", false, {}},
        {"CornerOrEdge Tree 1, 2, 1, 128, -3", false, {}},
        {"railroad Rail 1, 2, 2, 64, 9, 1, 2", false, {}},
        {"railroad Rail 1, 2, 0, 64, 9, 256, 2", false, {}},
        // A train car is held to the world's rectangle and to layers 0-1 and headings 0-255 as
        // the pieces are.
        {"train Loco 89, 2, 0, 64, 5, 6, 7, 8", false, {"bare 327681"}},
        {"train Loco 1, 200, 0, 64, 5, 6, 7, 8", false, {"bare 327681"}},
        {"train Loco 1, 2, 2, 64, 5, 6, 7, 8", false, {}},
        {"train Loco 1, 2, 0, 256, 5, 6, 7, 8", false, {}},
        {"train Loco 1, 2, 0, -1, 5, 6, 7, 8", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        lines.log.clear();
        // Counted anew for each case, since the objects of successful lines stay in the world.
        const int live = CGameObject::GetLiveObjectCount();
        CGameObject* object = Mission(c.line);
        EXPECT_EQ(object != nullptr, c.made);
        EXPECT_EQ(lines.log, c.log);
        if (!c.made) {
            EXPECT_EQ(CGameObject::GetLiveObjectCount(), live) << "nothing half-made is left";
        }
    }
    // The fake's log shows a train's route but not its tile, so the car's place on the map is
    // checked separately.
    ASSERT_NE(Mission("train Loco 1, 2, 0, 64, 5, 6, 7, 8"), nullptr);
    EXPECT_EQ(Last()->GetTileX(), 11);
    EXPECT_EQ(Last()->GetHeading(), 64);

    // A piece that does not get onto the map is released.
    lines.placePieces = false;
    const int live = CGameObject::GetLiveObjectCount();
    EXPECT_EQ(Mission("bridge Span 1, 2, 64, 3, 1"), nullptr);
    EXPECT_EQ(CGameObject::GetLiveObjectCount(), live);
}

namespace {

// Answers 2 for any object, which differs from the shields in the lines below. A written 2
// therefore came from the rules and not from the line that was read.
class ShieldRules : public CUnitDesignRules {
public:
    int32_t GetShieldIndex(CGameObject*) override { return 2; }
};

} // namespace

// The writer derives its numbers from the live object and not from the text it was read from, so
// several cases expect other values than they put in.
TEST_F(ObjectLineTest, WriterLineContents)
{
    ShieldRules rules;
    ProgramContext().Bind<CUnitDesignRules>(&rules);
    lines.rect = {10, 20, 200, 220};

    // The writer rounds the heading to the nearest quarter turn.
    for (auto [heading, rounded] : {std::pair{31, 0}, {32, 64}, {224, 0}, {96, 128}, {0, 0}}) {
        // A heading halfway between two quarters goes up: 32 becomes 64 and 96 becomes 128. In the
        // same way 224 reaches 256, a full turn, and is written as 0.
        SCOPED_TRACE(heading);
        LineObject* tree = FakeLineServices::Make(Ref::Tree);
        tree->SetCellPosition(15, 25, 1, heading, 0);
        tree->SetHitPoints(25);
        std::string text;
        EXPECT_EQ(WriteMissionObjectLine(tree, 10, 20, &text), 1);
        // The tile is written relative to the given corner, 15 - 10 and 25 - 20. The 50 is a
        // percentage: 25 of 50 hit points.
        EXPECT_EQ(text, "5, 5, 1, " + std::to_string(rounded) + ", 0, 50, 0, 0, -1 Tree");
        tree->Release();
    }

    ASSERT_NE(Mission("1, 2, 0, 70, 3, 50, 300, 50, 1 Tank # Gun@Scope Drum"), nullptr);
    std::string text;
    EXPECT_EQ(WriteMissionObjectLine(Last(), 10, 20, &text), 1);
    // Three numbers differ from the line that was read: heading 70 is rounded to 64, disable word
    // 50 has become the counter 101, and shield 1 is replaced by the 2 from the rules.
    EXPECT_EQ(text, "1, 2, 0, 64, 3, 50, 300, 101, 2 Tank # Gun@Scope Drum");

    // A building leaves its fixed parts out and writes its target tile.
    ASSERT_NE(Mission("4, 5, 0, 0, 3, 100, 0, 0, -1 Depot # Gun Drum Scope"), nullptr);
    EXPECT_EQ(WriteMissionObjectLine(Last(), 10, 20, &text), 1);
    // The word Drum fell on the fixed place 1 and was passed over, and the drum that stands there
    // came from the template, so neither is written. The four -1 stand for the missing target and
    // second tile.
    EXPECT_EQ(text, "4, 5, 0, 0, 3, 100, 0, 0, 2, -1, -1, -1, -1 Depot # Gun Scope");

    // An active object without owner writes -1 for its experience.
    LineObject* loose = FakeLineServices::Make(Ref::Tank);
    EXPECT_EQ(WriteMissionObjectLine(loose, 0, 0, &text), 1);
    // Without an owner the player is written as 0, so the -1 for experience is what sets this line
    // apart from one of player 0.
    EXPECT_EQ(text, "0, 0, 0, 0, 0, 100, -1, 0, 2 Tank");
    loose->Release();

    // Map effects have no line.
    auto* effect = new CMapEffect;
    ASSERT_EQ(effect->InitFromTemplate(Ref::Tree), 1);
    // The old text shows that the writer clears its output even when it has no line to give.
    text = "old";
    EXPECT_EQ(WriteMissionObjectLine(effect, 0, 0, &text), 0);
    EXPECT_EQ(text, "");
    effect->Release();
    // The rules object is local to this test, so it must not stay bound after it.
    ProgramContext().Bind<CUnitDesignRules>(nullptr);
}

// Reading and writing must undo each other. If the corner were added or subtracted once too often,
// the tiles would drift with each round.
TEST_F(ObjectLineTest, LevelWrittenAndReadBackInAWorldAwayFromTheOrigin)
{
    lines.rect = {10, 20, 200, 220};
    // The lines are already in the writer's own form, with quarter turn headings and a disable
    // counter of 101, so the text can be compared exactly.
    const std::vector<std::string> level = {
        "1, 2, 1, 64, 3, 50, 300, 101, -1 Tank # Gun@Scope",
        "7, 8, 0, 128, 3, 100, 0, 0, -1, 1, 2, -1, -1 Relay",
        "bridge Span 3, 4, 64, 3, 1",
        "5, 6, 0, 0, 0, 100, 0, 0, -1 Tree",
    };
    // An ASSERT inside this lambda leaves only the lambda; the test itself goes on after a failed
    // line.
    auto readLevel = [&] {
        for (const std::string& line : level) {
            int target[3];
            CGameObject* object = ReadMissionObjectLine(line.c_str(), 0, &target[0], &target[1], &target[2]);
            ASSERT_NE(object, nullptr) << line;
            // A third value of 0 marks a line that has a target. The relay's 1, 2 becomes (11,
            // 22), the tank's tile, so the tank has to come earlier in the level for this search
            // to find it.
            if (target[2] == 0) {
                // The level reader links targets once every line is read; the tank stands there.
                for (CMapObject* other : world.held)
                    if (other->GetTileX() == target[0] && other->GetTileY() == target[1])
                        lines.targets[object] = other;
            }
        }
    };
    // Goes through the objects in the order they were placed, which is why the result can be
    // compared with the level line by line.
    auto writeLevel = [&] {
        std::vector<std::string> written;
        for (CMapObject* object : world.held) {
            std::string text;
            if (WriteMissionObjectLine(object, 10, 20, &text))
                written.push_back(text);
        }
        return written;
    };

    readLevel();
    const std::vector<std::string> first = writeLevel();
    EXPECT_EQ(first, level);
    auto* tank = static_cast<LineObject*>(world.held[0]);
    EXPECT_EQ(tank->GetTileX(), 11);
    EXPECT_EQ(lines.experience[tank], 300);

    // Read what was written: the same objects at the same places.
    lines.targets.clear();
    // Targets and experience are keyed by object address. They are cleared along with the objects,
    // so new objects at the same addresses cannot inherit old entries and hide a reading error.
    world.ReleaseAll();
    lines.experience.clear();
    readLevel();
    EXPECT_EQ(writeLevel(), first);
    tank = static_cast<LineObject*>(world.held[0]);
    EXPECT_EQ(tank->GetTileX(), 11);
    EXPECT_EQ(tank->GetTileY(), 22);
    EXPECT_EQ(lines.experience[tank], 300);
}

// The scanner returns how many fields it read, numbers and words together, and stops at the first
// that does not fit. A word over the length limit gives -1 instead.
TEST(ObjectLineScanner, FieldsWidthsAndBounds)
{
    const std::string longest(kMaxLineWord, 'w');
    struct Case {
        std::string line;
        const char* format;
        int read;
        int first;
    };
    // "bridges Span" matches the literal "bridge", reads the leftover "s" as the word and fails on
    // the number, so the count is 1. Numbers stop at 13. Words stop at five, so two numbers, the
    // name and four parts make 7. An unknown conversion such as %x ends the scan with the 2 fields
    // before it.
    const Case cases[] = {
        {"12, 7, 64 Tank", "%d, %d, %d %s", 4, 12},
        {"  -12,7 Tank", "%d, %d %s", 3, -12},
        {"+5, 7 Tank", "%d, %d %s", 3, 5},
        {"12 , 7 Tank", "%d, %d %s", 1, 12}, // the comma follows its number directly
        {"2147483647, 1 T", "%d, %d %s", 3, 2147483647},
        {"-2147483648, 1 T", "%d, %d %s", 3, -2147483647 - 1},
        {"2147483648, 1 T", "%d, %d %s", 0, 0},
        {"00000000001, 1 T", "%d, %d %s", 3, 1},
        {"000000000001, 1 T", "%d, %d %s", 0, 0}, // more than 11 characters
        {"-, 1 T", "%d, %d %s", 0, 0},
        {"1, 2 " + longest, "%d, %d %s", 3, 1},
        {"1, 2 " + longest + "w", "%d, %d %s", -1, 1},
        {"1, 2 T # " + longest + "x", "%d, %d %s # %s", -1, 1},
        {"bridge Span 1, 2", "bridge %s %d, %d", 3, 1},
        {"bridges Span 1, 2", "bridge %s %d, %d", 1, 0},
        {"1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 T", "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d %s",
         13, 1},
        {"1, 2 T # a b c d e f", "%d, %d %s # %s %s %s %s %s %s", 7, 1},
        {"1, 2 T", "%d, %d %x", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 40));
        // Fresh fields for each case: the "bridges" case expects 0 in a number that was never
        // read.
        SObjectLineFields fields;
        EXPECT_EQ(ScanObjectLine(c.line.c_str(), c.format, &fields), c.read);
        if (c.read > 0) {
            EXPECT_EQ(fields.numbers[0], c.first);
        }
    }
    SObjectLineFields fields;
    EXPECT_EQ(ScanObjectLine(nullptr, "%d", &fields), 0);
}

// Numbers at the ends of the 32-bit range are moved by the world's origin without overflowing:
// a tile beyond the map is refused, a target far away stays far away.
TEST_F(ObjectLineTest, ExtremeNumbersAreMovedByTheOriginSafely)
{
    // With this corner a plain addition of 10 to 2147483647 would overflow, so the result has to
    // stay at the limit.
    lines.rect = {10, 20, 200, 220};
    const struct {
        const char* line;
        bool made;
        int targetX;
    } cases[] = {
        {"2147483647, 2, 0, 64, 3, 100, 0, 0, 0 Tank", false, -1},
        {"1, 2147483647, 0, 64, 3, 100, 0, 0, 0 Tank", false, -1},
        {"-2147483648, 2, 0, 64, 3, 100, 0, 0, 0 Tank", false, -1},
        {"bridge Span 2147483647, 2, 64, 3, 1", false, -1},
        {"railroad Rail 1, 2147483647, 0, 64, 9, 1, 2", false, -1},
        {"1, 2, 0, 0, 3, 100, 0, 0, -1, 2147483647, 40, 2147483647, 60 Relay", true, 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A refused line must also replace the 7 with -1.
        int target[3] = {7, 7, 7};
        EXPECT_EQ(ReadMissionObjectLine(c.line, 0, &target[0], &target[1], &target[2]) != nullptr, c.made);
        EXPECT_EQ(target[0], c.targetX);
    }
    lines.log.clear();
    ASSERT_NE(Mission("train Loco 1, 2, 0, 64, 5, 6, 2147483647, 2147483647"), nullptr);
    EXPECT_EQ(lines.log.back(), "route 5 6 2147483647,2147483647");
}

// No result is checked: the readers only have to get through whatever arrives. The seeds cover
// each line form, so changed inputs start close to valid ones and reach deep into the readers.
TEST_F(ObjectLineTest, FuzzedLinesAreReadSafely)
{
    lines.rect = {10, 20, 200, 220};
    const std::vector<std::string> seeds = {
        "12, 7, 64 Tank # Gun@Scope Drum",
        "3, 4, 64, 5, 50, 300, 10, 7 Tank # Gun",
        "1, 2, 0, 64, 3, 100, 300, 0, 1 Tank # Gun@Scope Drum Gun Scope",
        "1, 2, 0, 0, 3, 100, 0, 0, -1, 30, 40, 50, 60 Relay",
        "1, 2, 0, 0, 3, 100, 0, 0, -1 GateB",
        "bridge Span 1, 2, 64, 3, 1",
        "CornerOrEdge Tree 1, 2, 1, 128, 3",
        "train Loco 1, 2, 0, 64, 5, 6, 7, 8",
        "railroad Rail 1, 2, 0, 64, 9, 1, 2",
        "1, 1 Depot # Gun Scope@Drum Gun",
        "1, 1 " + std::string(250, 'W') + " # Gun@" + std::string(250, 'S'), // near the longest word
    };
    std::vector<testsupport::Bytes> inputs;
    for (const std::string& seed : seeds)
        inputs.emplace_back(seed.begin(), seed.end());
    testsupport::FuzzReader(inputs, 3000, [&](const uint8_t* data, size_t size) {
        // The copy adds the terminating zero that the readers rely on; a zero byte inside the data
        // ends the line early.
        const std::string line(reinterpret_cast<const char*>(data), size);
        ParseObjectLine(line.c_str());
        ReadEditorObjectLine(line.c_str());
        int x, y, z;
        ReadMissionObjectLine(line.c_str(), 0, &x, &y, &z);
        // Successful lines leave objects in the world, so it is emptied now and then to keep the
        // run from piling them up.
        if (world.held.size() > 200)
            world.ReleaseAll();
    });
}

// Uses no fixture, because ObjectLineTest would install the fake line services.
TEST(ObjectLineDefaults, MissionLineMakesTheObjectThroughTheObjectModel)
{
    // No line services installed: the object model's own creation makes the object, at the
    // tile of a world whose origin is (0, 0).
    FakeServices services;
    HoldingWorld world;
    services.AddMesh("m");
    services.AddRecord(0x90001, "Rock", "m", ClassId::MapObject).numbers[TemplateValue::MaxHitPoints] = 80;
    // The three target pointers may be null when the caller has no use for a target.
    CGameObject* rock = ReadMissionObjectLine("4, 5, 0, 64, 0, 50, 0, 0, -1 Rock", 0, nullptr, nullptr, nullptr);
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->GetTemplateRef(), 0x90001);
    EXPECT_EQ(rock->GetTileX(), 4);
    EXPECT_EQ(rock->GetTileY(), 5);
    EXPECT_EQ(rock->GetHeading(), 64);
    std::string text;
    EXPECT_EQ(WriteMissionObjectLine(rock, 0, 0, &text), 1);
    // The line asked for 50 percent, but 100 is written back.
    EXPECT_EQ(text, "4, 5, 0, 64, 0, 100, 0, 0, -1 Rock") << "a plain map object keeps its hit points";
}
