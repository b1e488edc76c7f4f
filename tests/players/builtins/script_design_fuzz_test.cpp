// Unit designs and count-limit patterns named by generated text: random names drawn from the
// records of a small parameter set and from names that match nothing, checked against an
// independent reading of the mount rules.
#include "tests/players/players_fixture.h"

#include "objects/designs/unit_design.h"
#include "players/tech/script_design.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace scriptdesigntest {
namespace {

// Compares ParseScriptDesign and ParseDesignPattern with an oracle kept in the fixture. SetUp
// fills fake records, Named and RefOf find them by name, and Expected applies the mount rules to
// the same numbers without calling the parser. A design has to meet the rules for chassis, mounts
// and carried parts; a pattern needs just the names it gives to exist. The random engines have
// fixed seeds, so the round number in a failure leads to the same input on the next run.
constexpr int kCount = 27, kMaxCount = 28, kMounts = 29, kMountMask = 18, kCarried = 19;

class ScriptDesignTest : public playertest::PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        objtest::FakeRecord& tank = services.AddRecord(0x00110000, "Tank", "unit", int32_t(ClassId::Unit));
        tank.numbers[kCount] = 5;
        tank.numbers[kMaxCount] = 3;
        // Mounts 0 and 2 exist with masks 3 and 5; mounts 1 and 3 are not set and count as absent.
        // By the rule in Family, Cannon (3) fits the first and Rocket (5) the second, but not the
        // other way round: 3 & 5 is 1, and the lowest bit does not count as shared.
        tank.numbers[kMounts + 0] = 3;
        tank.numbers[kMounts + 2] = 5;
        objtest::FakeRecord& walker = services.AddRecord(0x00120000, "Walker", "unit", int32_t(ClassId::Unit));
        // A count of -1 marks a chassis without a count, so its designs get -1 whatever number the
        // script gives.
        walker.numbers[kCount] = -1;
        walker.numbers[kMounts + 0] = 3;
        walker.numbers[kMounts + 1] = 3;
        // Has a mount a Cannon would fit, so as a chassis it differs from the others by its class.
        services.AddRecord(0x00130000, "Depot", "unit", int32_t(ClassId::Building)).numbers[kMounts] = 3;
        objtest::FakeRecord& cannon = services.AddRecord(0x00210000, "Cannon", "unit", int32_t(ClassId::Weapon));
        cannon.numbers[kMountMask] = 3;
        // What the Cannon itself can carry: 7 accepts the masks 3 and 5, so Cannon, Rocket and
        // Shell fit as second part.
        cannon.numbers[kCarried] = 7;
        services.AddRecord(0x00220000, "Rocket", "unit", int32_t(ClassId::Weapon)).numbers[kMountMask] = 5;
        services.AddRecord(0x00230000, "Shell", "unit").numbers[kMountMask] = 3;
        // An even mask against the odd 3, 5 and 7 used elsewhere: the lowest bits differ, so Spike
        // fits no mount here.
        services.AddRecord(0x00240000, "Spike", "unit").numbers[kMountMask] = 8;
    }

    const objtest::FakeRecord* Named(const char* name)
    {
        if (name == nullptr)
            return nullptr;
        for (auto& [ref, record] : services.records)
            if (record.name == name)
                return &record;
        return nullptr;
    }
    // Answers -1 for a null name as well as for an unknown one. The parser leaves -1 in an empty
    // slot, so the checks can compare all slots with RefOf without a special case.
    int32_t RefOf(const char* name)
    {
        for (auto& [ref, record] : services.records)
            if (name != nullptr && record.name == name)
                return ref;
        return -1;
    }
    // Two masks fit when their lowest bits are equal and they share at least one higher bit. 7 and
    // 5 share bit 2 and fit; 3 and 8 differ in the lowest bit and do not.
    static bool Family(int32_t a, int32_t b) { return ((a ^ b) & 1) == 0 && (a & b & ~1) != 0; }

    // The rules read once more, independently of the parser.
    bool Expected(const SScriptDesignNames& n)
    {
        const objtest::FakeRecord* chassis = Named(n.chassis);
        // The class is a set of bits, and all bits of Unit must be there; a partial overlap is not
        // enough.
        if (chassis == nullptr || (uint32_t(chassis->GetValue(0)) & ClassId::Unit) != ClassId::Unit)
            return false;
        for (int k = 0; k < 4; ++k) {
            const int32_t mount = chassis->GetValue(kMounts + k);
            if (mount == 0) {
                // An absent mount must have neither name; even a known part there refuses the
                // design.
                if (n.parts[k][0] != nullptr || n.parts[k][1] != nullptr)
                    return false;
                continue;
            }
            const objtest::FakeRecord* part = Named(n.parts[k][0]);
            // An existing mount must be filled: a null first name finds no record and fails here
            // as an unknown name does.
            if (part == nullptr || !Family(mount, part->GetValue(kMountMask)))
                return false;
            if (n.parts[k][1] == nullptr)
                continue;
            const objtest::FakeRecord* second = Named(n.parts[k][1]);
            const int32_t carried = part->GetValue(kCarried);
            // The second part is optional, but once named it needs a first part that carries
            // something, and it is matched with that part's carried mask, not with the mount.
            if (carried == 0 || second == nullptr || !Family(carried, second->GetValue(kMountMask)))
                return false;
        }
        return true;
    }
};

TEST_F(ScriptDesignTest, GeneratedNamesParseExactlyWhenTheMountRulesHold)
{
    const std::vector<std::string> vocabulary = {"Tank", "Walker", "Depot", "Cannon", "Rocket", "Shell",
                                                 "Spike", "", "Nothing", "Tank\xE9"};
    std::mt19937 random(20261217);
    auto pick = [&]() -> const char* {
        // Three of the 13 outcomes are null. The pointers stay good because the vocabulary is
        // const and outlives the names of the round.
        const size_t i = random() % (vocabulary.size() + 3);
        return i < vocabulary.size() ? vocabulary[i].c_str() : nullptr;
    };
    int parsed = 0, refused = 0;
    for (int round = 0; round < 20000; ++round) {
        // Half the rounds start from a design that fits the tank and change one name of it;
        // the others draw every name.
        SScriptDesignNames names;
        // Gives -2 to 6, which covers negative counts, zero and values on both sides of the tank's
        // largest count of 3.
        names.count = int32_t(random() % 9) - 2;
        if (random() % 2 == 0) {
            names.chassis = "Tank";
            names.parts[0][0] = "Cannon";
            names.parts[0][1] = random() % 2 ? "Shell" : nullptr;
            names.parts[2][0] = "Rocket";
            // Half of these designs stay unchanged and valid, about 5000 of the 20000 rounds, so
            // the parsing side is well covered. In the others one name is replaced; any name in
            // parts[1] or parts[3] must lead to a refusal, as the tank lacks those mounts.
            if (random() % 2 == 0) {
                const char** field[] = {&names.chassis,     &names.parts[0][0], &names.parts[0][1], &names.parts[1][0],
                                        &names.parts[1][1], &names.parts[2][0], &names.parts[2][1], &names.parts[3][0]};
                *field[random() % std::size(field)] = pick();
            }
        } else {
            names.chassis = random() % 4 == 0 ? pick() : (random() % 2 ? "Tank" : "Walker");
            for (auto& slot : names.parts) {
                slot[0] = random() % 3 == 0 ? nullptr : pick();
                slot[1] = random() % 2 == 0 ? nullptr : pick();
            }
        }
        CUnitDesign design;
        const int result = ParseScriptDesign(design, names, true);
        ASSERT_EQ(result == 1, Expected(names)) << "round " << round;
        if (result != 1) {
            ++refused;
            continue;
        }
        ++parsed;
        // Cannot be null here: the assertion above has shown that Expected accepted this chassis.
        const objtest::FakeRecord* chassis = Named(names.chassis);
        {
            EXPECT_EQ(design.templateRef, RefOf(names.chassis));
            // For the tank, 6 becomes min(6, 3) = 3, 2 stays 2 and -2 becomes -1; for the walker
            // the result is -1 throughout.
            const int32_t expectedCount = chassis->GetValue(kCount) == -1 || names.count < 0
                                              ? -1
                                              : std::min(names.count, chassis->GetValue(kMaxCount));
            EXPECT_EQ(design.shieldIndex, expectedCount);
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(design.parts[k][0], RefOf(names.parts[k][0]));
                EXPECT_EQ(design.parts[k][1], RefOf(names.parts[k][1]));
            }
        }
    }
    // Guard against a vacuous pass: both outcomes happen often.
    EXPECT_GT(parsed, 500);
    EXPECT_GT(refused, 500);
}

TEST_F(ScriptDesignTest, GeneratedPatternsParseWhenEveryGivenNameIsFound)
{
    const std::vector<std::string> vocabulary = {"Tank", "Cannon", "Shell", "Depot", "Nothing", ""};
    std::mt19937 random(17);
    int parsed = 0;
    for (int round = 0; round < 5000; ++round) {
        const char* chassis = random() % 5 == 0 ? nullptr : vocabulary[random() % vocabulary.size()].c_str();
        const char* parts[4][2] = {};
        // A null chassis is allowed in a pattern, unlike in a design. Neither class nor mounts
        // matter, so Depot passes as a chassis.
        bool allFound = chassis == nullptr || RefOf(chassis) != -1;
        for (auto& slot : parts)
            for (const char*& name : slot) {
                name = random() % 3 == 0 ? vocabulary[random() % vocabulary.size()].c_str() : nullptr;
                allFound = allFound && (name == nullptr || RefOf(name) != -1);
            }
        CUnitDesign pattern;
        const int result = ParseDesignPattern(pattern, chassis, parts);
        ASSERT_EQ(result == 1, allFound) << "round " << round;
        if (result != 1)
            continue;
        ++parsed;
        // A chassis left out is expected as -1, which RefOf answers for null; the slots below
        // follow the same rule.
        EXPECT_EQ(pattern.templateRef, RefOf(chassis));
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 2; ++j)
                EXPECT_EQ(pattern.parts[k][j], RefOf(parts[k][j]));
    }
    EXPECT_GT(parsed, 100);
}

TEST_F(ScriptDesignTest, CountValueTakesTheChassisLargestCount)
{
    struct SCase {
        const char* chassis;
        int32_t count;
        int32_t expected;
    } cases[] = {{"Tank", 5, 3}, {"Tank", 2, 2}, {"Tank", -1, -1}, {"Walker", 2, -1}};
    for (const SCase& c : cases) {
        SScriptDesignNames names;
        names.chassis = c.chassis;
        names.count = c.count;
        names.parts[0][0] = "Cannon";
        // Each chassis needs all of its mounts filled or the parse fails: the tank's second mount
        // has mask 5 and takes a Rocket, the walker's has mask 3 and takes another Cannon.
        if (std::string(c.chassis) == "Tank")
            names.parts[2][0] = "Rocket";
        else
            names.parts[1][0] = "Cannon";
        CUnitDesign design;
        ASSERT_EQ(ParseScriptDesign(design, names, false), 1) << c.chassis;
        EXPECT_EQ(design.shieldIndex, c.expected) << c.chassis << " " << c.count;
    }
}

} // namespace
} // namespace scriptdesigntest
