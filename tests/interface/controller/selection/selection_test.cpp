// The selection rules of the game interface controller.

#include "tests/interface/selection_fixture.h"

#include <algorithm>

using namespace selectiontest;

// Puts named objects into the controller's selection, makes one call that adds, removes, replaces
// or queries, and compares what is left with an expected list. Make builds the objects and
// Preselect installs the starting selection, so a case begins from a known state. Results are read
// through Selection() and, where an empty selection matters, through the raw array pointer, which
// is expected to be null then. Each object's own selected flag and acknowledge count are checked
// beside the list, since they have to change together with it. Objects are killed before or after
// Preselect on purpose, because the moment decides which flags they carry.
TEST_F(SelectionTest, AddingFollowsTheRulesOfWhatMayBeSelectedTogether)
{
    // The strings are keys into the object map built for each row. The order in after counts too,
    // since the lists are compared as vectors: a joining unit goes behind those already there.
    struct SCase {
        const char* what;
        std::vector<std::string> before;
        std::string added;
        std::vector<std::string> after;
    };
    const SCase cases[] = {
        {"a first own unit", {}, "unit", {"unit"}},
        {"a second own unit joins", {"unit"}, "unit2", {"unit", "unit2"}},
        {"an object already selected", {"unit", "unit2"}, "unit", {"unit", "unit2"}},
        {"an enemy unit while own units are selected", {"unit"}, "enemy", {"unit"}},
        {"an enemy unit alone", {}, "enemy", {"enemy"}},
        {"a second foreign unit", {"enemy"}, "enemy2", {"enemy"}},
        {"an own unit replaces a foreign one", {"enemy"}, "unit", {"unit"}},
        {"a building to a selection of units", {"unit"}, "building", {"unit"}},
        {"a unit replaces a selected own building", {"building"}, "unit", {"unit"}},
        {"a building alone", {}, "building", {"building"}},
        {"a transporter to a selection", {"unit"}, "transporter", {"unit"}},
        {"a transporter alone", {}, "transporter", {"transporter"}},
        {"a transporter base that is no transporter", {}, "base", {}},
        {"an object off the map", {}, "unplaced", {}},
        {"a platoon needs no place on the map", {}, "platoon", {"platoon"}},
        {"an own object of another world", {}, "elsewhere", {}},
        {"an ownerless object", {}, "ownerless", {}},
        {"a template that is never selected", {}, "never", {}},
        {"a part of a building stands for the building", {}, "part", {"building"}},
        {"an own linked object is selected in the object's place", {}, "carrier", {"cargo"}},
        {"the linked object is already selected", {"cargo"}, "carrier", {"cargo"}},
        {"a foreign linked object is not", {}, "carrierOfForeign", {"carrierOfForeign"}},
        {"a selection of dead objects is dropped before a foreign one comes", {"dead"}, "enemy", {"enemy"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each row, because a call changes selected flags and acknowledge counts
        // that would otherwise leak into the next row.
        std::map<std::string, CSelectable*> o;
        o["unit"] = Make(ClassId::Unit, kLocal);
        o["unit2"] = Make(ClassId::Unit, kLocal);
        o["enemy"] = Make(ClassId::Unit, kForeign);
        o["enemy2"] = Make(ClassId::Unit, kForeign);
        o["building"] = Make(ClassId::Building, kLocal);
        o["transporter"] = Make(ClassId::Transporter, kLocal);
        o["base"] = Make(0x40101, kLocal);
        o["unplaced"] = Make(ClassId::Unit, kLocal);
        // The platoon below loses the same flag and is still expected in the selection, so the two
        // rows together show that the exemption hangs on the class.
        o["unplaced"]->ClearFlagBits(ObjectFlag::Placed);
        o["platoon"] = Make(ClassId::Platoon, kLocal);
        o["platoon"]->ClearFlagBits(ObjectFlag::Placed);
        o["elsewhere"] = Make(ClassId::Unit, kOwnElsewhere);
        o["ownerless"] = Make(ClassId::Unit, -1);
        o["never"] = Make(ClassId::Unit, kLocal);
        o["never"]->recordFlags = CursorRecordFlag::NotSelectable;
        o["part"] = Make(ClassId::Building, kLocal);
        // The selection is expected to hold the object named by standIn, not the part itself, so
        // the building must already be in the map here.
        o["part"]->standIn = o["building"];
        o["cargo"] = Make(ClassId::Unit, kLocal);
        o["carrier"] = Make(ClassId::Unit, kLocal);
        o["carrier"]->linked = o["cargo"];
        o["carrierOfForeign"] = Make(ClassId::Unit, kLocal);
        // The same link as the carrier's, but to a foreign unit: here the carrier itself is
        // selected instead of the object it links to.
        o["carrierOfForeign"]->linked = o["enemy"];
        o["dead"] = Make(ClassId::Unit, kLocal);
        // Killed before Preselect, so it enters the selection dead. If it still counted as an own
        // unit, the enemy of that row would be refused, as it is beside a live one.
        o["dead"]->Kill();

        std::vector<CSelectable*> before;
        for (const std::string& name : c.before)
            before.push_back(o.at(name));
        Preselect(before);
        // The 1 asks for the notification and the 0 names the world. The result is 1 in refused
        // rows as well, so it does not tell whether anything was added.
        EXPECT_EQ(m_controller->AddToSelection(o.at(c.added), 1, 0), 1);

        std::vector<CGameObject*> expected;
        for (const std::string& name : c.after)
            expected.push_back(o.at(name));
        EXPECT_EQ(Selection(), expected);
        // Looks at the pointer itself, so an array that is allocated but has no entries fails.
        EXPECT_EQ(TestAccess::Selection(*m_controller).selections[0] == nullptr, c.after.empty())
            << "an empty selection has no array";
        // Walks all objects of the row, not just the named ones, to catch a flag left on a
        // replaced object: when unit replaces enemy, the enemy's flag must be down.
        for (auto& [name, object] : o) {
            const bool in = std::find(expected.begin(), expected.end(), object) != expected.end();
            if (name != "dead") {
                EXPECT_EQ(object->Selected(), in) << name << ": the flag follows the selection";
            }
            // An object that was selected before is not acknowledged again: adding unit to unit
            // and unit2 leaves its count at 0.
            const bool added = in && std::find(before.begin(), before.end(), object) == before.end();
            EXPECT_EQ(object->acknowledged, added ? 1 : 0) << name << ": acknowledged when added with notify";
        }
        // The selection is emptied before the objects are released, so the next row starts without
        // entries from this one.
        Preselect({});
        m_objects.clear();
    }
}

TEST_F(SelectionTest, AddingGoesToTheNamedWorldsSelection)
{
    CSelectable* unit = Make(ClassId::Unit, kLocal);
    m_controller->AddToSelection(unit, 0, 2);
    EXPECT_EQ(Selection(2), std::vector<CGameObject*>{unit});
    EXPECT_TRUE(Selection(0).empty());
    EXPECT_EQ(unit->acknowledged, 0) << "no notification";
    EXPECT_EQ(m_controller->AddToSelection(unit, 1, 4), 1) << "a world out of range is refused";
    EXPECT_EQ(m_controller->AddToSelection(nullptr, 1, 0), 1);
}

TEST_F(SelectionTest, RemovingClearsFlagsDropsDeadEntriesAndDeletesTheEmptyArray)
{
    CSelectable* a = Make(ClassId::Unit, kLocal);
    CSelectable* b = Make(ClassId::Unit, kLocal);
    CSelectable* dead = Make(ClassId::Unit, kLocal);
    CSelectable* c = Make(ClassId::Unit, kLocal);
    // All four are selected while alive, so all carry the flag. The dead one stands in front of b,
    // where the search for b has to pass it.
    Preselect({a, dead, b, c});
    dead->Kill();
    m_controller->RemoveFromSelection(b);
    EXPECT_EQ(Selection(), (std::vector<CGameObject*>{a, c})) << "the walk dropped the dead entry on its way";
    EXPECT_FALSE(b->Selected());
    EXPECT_TRUE(dead->Selected()) << "a dead object is only released";
    EXPECT_TRUE(a->Selected() && c->Selected());

    m_controller->RemoveFromSelection(Make(ClassId::Unit, kLocal));
    EXPECT_EQ(Selection().size(), 2u) << "an object not selected changes nothing";

    // An own object with a linked object stands for it.
    CSelectable* carrier = Make(ClassId::Unit, kLocal);
    // The carrier is not in the selection itself; removing it takes out a, the object it links to.
    carrier->linked = a;
    m_controller->RemoveFromSelection(carrier);
    EXPECT_EQ(Selection(), std::vector<CGameObject*>{c});
    EXPECT_FALSE(a->Selected());

    m_controller->RemoveFromSelection(c);
    EXPECT_EQ(TestAccess::Selection(*m_controller).selections[0], nullptr) << "the last removal deletes the array";

    Preselect({a, b, c});
    m_controller->RemoveFromSelection(nullptr);
    EXPECT_EQ(TestAccess::Selection(*m_controller).selections[0], nullptr) << "null empties the selection";
    EXPECT_FALSE(a->Selected() || b->Selected() || c->Selected());
}

TEST_F(SelectionTest, ReplacingEmptiesAndAddsByTheRules)
{
    CSelectable* a = Make(ClassId::Unit, kLocal);
    CSelectable* b = Make(ClassId::Unit, kLocal);
    CSelectable* enemy = Make(ClassId::Unit, kForeign);
    Preselect({a, b});
    // With a and b still selected the enemy would be refused, so the emptying has to come before
    // the add.
    m_controller->ReplaceSelection(enemy, 0);
    EXPECT_EQ(Selection(), std::vector<CGameObject*>{enemy});
    EXPECT_FALSE(a->Selected() || b->Selected());
    EXPECT_EQ(enemy->acknowledged, 0);
    m_controller->ReplaceSelection(nullptr, 1);
    EXPECT_EQ(TestAccess::Selection(*m_controller).selections[0], nullptr);
    EXPECT_FALSE(enemy->Selected());
}

TEST_F(SelectionTest, OwnAndCommandableLookAtTheFirstLiveObject)
{
    struct SCase {
        const char* what;
        std::vector<std::pair<CTypeMask, int>> selection; // class, world player; -2 a dead unit
        int count;
        // Here kept tells whether the selection array still exists after the query.
        bool own, commandable, kept;
    };
    const SCase cases[] = {
        {"no selection", {}, 0, false, false, false},
        {"own units", {{ClassId::Unit, kLocal}, {ClassId::Unit, kLocal}}, 2, true, true, true},
        {"a dead first entry is dropped", {{ClassId::Unit, -2}, {ClassId::Platoon, kLocal}}, 1, true, true, true},
        {"an own building is own but not commandable", {{ClassId::Building, kLocal}}, 1, true, false, true},
        {"a foreign unit", {{ClassId::Unit, kForeign}}, 1, false, false, true},
        {"only dead entries: the array goes", {{ClassId::Unit, -2}, {ClassId::Unit, -2}}, 0, false, false, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each query gets a fresh selection, because a query drops dead entries itself and would
        // hide what the next one does with them.
        for (int query = 0; query < 3; ++query) {
            std::vector<CSelectable*> objects;
            for (auto [id, player] : c.selection) {
                // The marker -2 becomes an own unit that is then killed, so a dead entry counted
                // by mistake would make the selection look own.
                objects.push_back(Make(id, player == -2 ? kLocal : player));
                if (player == -2)
                    objects.back()->Kill();
            }
            Preselect(objects);
            if (query == 0) {
                EXPECT_EQ(m_controller->CompactSelection(), c.count);
            } else if (query == 1) {
                EXPECT_EQ(m_controller->IsSelectionOwn(), c.own);
            } else {
                EXPECT_EQ(m_controller->IsSelectionCommandable(), c.commandable);
            }
            if (query > 0) {
                EXPECT_EQ(TestAccess::Selection(*m_controller).selections[0] != nullptr, c.kept);
            }
            EXPECT_EQ(m_controller->SelectionCount(), int(Selection().size()));
            Preselect({});
        }
    }
}
