// Profile designs: the library operations on a race's list and the designs that wait in a game
// until the player's technology can build them.

#include "tests/players/tech/tech_fixture.h"

#include "core/io/streams/memory_stream.h"
#include "objects/designs/unit_scripts.h"
#include "players/profiles/profile_designs.h"
#include "players/profiles/profiles.h"
#include "support/owned_stream.h"

#include <cstring>

namespace profiledesigntest {
namespace {

using namespace techtest;

// Builds a bare design for the tests. The first index of parts is the mount and the second picks
// the main part (0) or its sub-part (1). This fills only the main parts of mounts 0 and 1, so a
// test that needs another mount or a sub-part sets it afterwards. A part of -1 means the slot is
// empty.
CUnitDesign Design(int32_t chassis, int32_t part0 = -1, int32_t part1 = -1)
{
    CUnitDesign d;
    d.templateRef = chassis;
    d.parts[0][0] = part0;
    d.parts[1][0] = part1;
    return d;
}

class ProfileDesignsTest : public TechTest {
protected:
    void SetUp() override
    {
        TechTest::SetUp();
        // Race 1 may use the Rover and Hover chassis, while a Walker is refused as belonging to
        // another race.
        tech.race = 1;
    }
    // The waiting designs' submitter: what reached the game.
    CWaitingDesigns::Submitter Collect()
    {
        // The lambda holds the fixture itself, so submissions from separate calls add up in one
        // vector, in the order they were made.
        return [this](const CUnitDesign& d) { submitted.push_back(d); };
    }
    // Changes only the technology state and tells no waiting list. A test must call this first and
    // OnResearchCompleted afterwards, because the conversion reads the versions that tech holds at
    // that moment.
    void Complete(std::initializer_list<int32_t> researches)
    {
        for (int32_t r : researches)
            tech.CompleteResearch(r);
    }

    CProfiles profiles;
    std::vector<CUnitDesign> submitted;
};

TEST_F(ProfileDesignsTest, TogglingStoresANormalizedCopyAndTakesItBack)
{
    // The keys have versions above 0 so that the normalization shows: Rover version 2 must be
    // stored as version 0, and Gun version 1 likewise.
    CUnitDesign d = Design(K(Rover, 2), K(Gun, 1), K(Radar, 0));
    d.designNumber = 12;
    d.relatedDesign = 4;
    d.parts[0][1] = K(Shell, 1);
    d.shieldIndex = 1;
    d.identifier[3] = 9;
    d.name = CRefWString(u"Hunter");
    d.extraPairs.Add(SDesignPair{30, 2});

    ToggleProfileDesign(profiles, 1, d);
    // Held by reference, so the later toggles are seen through the same list.
    CUnitDesignList& list = profiles.GetProfileDesigns(1);
    ASSERT_EQ(list.GetCount(), 1);
    const CUnitDesign& stored = list[0];
    EXPECT_EQ(stored.designNumber, -1);
    EXPECT_EQ(stored.relatedDesign, -1);
    EXPECT_EQ(stored.templateRef, K(Rover, 0));
    EXPECT_EQ(stored.parts[0][0], K(Gun, 0));
    EXPECT_EQ(stored.parts[0][1], K(Shell, 0));
    EXPECT_EQ(stored.parts[1][0], K(Radar, 0));
    EXPECT_EQ(stored.parts[2][0], -1);
    EXPECT_EQ(stored.shieldIndex, 1);
    EXPECT_EQ(stored.identifier[3], 9);
    EXPECT_EQ(std::u16string(stored.name.View()), u"Hunter");
    EXPECT_TRUE(stored.extraPairs.SameAs(d.extraPairs));
    // Here d still has number 12 and its higher versions while the stored copy has -1 and version
    // 0, so the lookup must ignore those differences.
    EXPECT_EQ(IsProfileDesign(profiles, 1, d), 1);
    EXPECT_EQ(IsProfileDesign(profiles, 2, d), 0) << "each race has its own list";

    // A second entry makes the removal selective. The list goes from one design to two and back to
    // one, and the Hover moves from index 1 to index 0.
    ToggleProfileDesign(profiles, 1, Design(K(Hover, 0)));
    ToggleProfileDesign(profiles, 1, d);
    ASSERT_EQ(list.GetCount(), 1) << "toggling the same design again takes it out";
    EXPECT_EQ(list[0].templateRef, K(Hover, 0));
}

TEST_F(ProfileDesignsTest, ShapesCompareEverythingButVersions)
{
    CUnitDesign base = Design(K(Rover, 0), K(Gun, 0));
    base.name = CRefWString(u"A");
    CUnitDesign newer = base;
    newer.templateRef = K(Rover, 2);
    newer.parts[0][0] = K(Gun, 1);
    EXPECT_EQ(SameDesignShape(base, newer), 1);

    // Each entry alters one thing, so the index in a failure message points to the field that was
    // not compared. The two name changes check that case counts and that a longer name with the
    // same start differs.
    const std::function<void(CUnitDesign&)> changes[] = {
        [](CUnitDesign& d) { d.templateRef = K(Hover, 0); },
        [](CUnitDesign& d) { d.parts[0][0] = K(Laser, 0); },
        [](CUnitDesign& d) { d.parts[0][1] = K(Shell, 0); },
        [](CUnitDesign& d) { d.parts[3][0] = K(Radar, 0); },
        [](CUnitDesign& d) { d.shieldIndex = 0; },
        [](CUnitDesign& d) { d.identifier[15] = 1; },
        [](CUnitDesign& d) { d.name = CRefWString(u"a"); },
        [](CUnitDesign& d) { d.name = CRefWString(u"AB"); },
        [](CUnitDesign& d) { d.extraPairs.Add(SDesignPair{5, 1}); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        // A fresh copy for each change keeps an earlier difference from hiding a field that is
        // ignored.
        CUnitDesign other = base;
        changes[i](other);
        EXPECT_EQ(SameDesignShape(base, other), 0) << "change " << i;
    }
}

TEST_F(ProfileDesignsTest, DesignsUseTypesByKind)
{
    CUnitDesign d = Design(K(Rover, 0), K(Gun, 0));
    // The Shell sits in the sub-part slot of a mount whose main part is empty, and it must still
    // be found.
    d.parts[1][1] = K(Shell, 0);
    EXPECT_EQ(DesignUsesType(K(Rover, 0), TechKind::Chassis, d), 1);
    EXPECT_EQ(DesignUsesType(K(Hover, 0), TechKind::Chassis, d), 0);
    EXPECT_EQ(DesignUsesType(K(Gun, 0), TechKind::Weapon, d), 1);
    EXPECT_EQ(DesignUsesType(K(Shell, 0), TechKind::Equipment, d), 1);
    EXPECT_EQ(DesignUsesType(K(Radar, 0), TechKind::Equipment, d), 0);
    EXPECT_EQ(DesignUsesType(K(Shields, 0), TechKind::Shield, d), 0) << "no shield level";
    // Level 0 is a real shield level, so it counts as using the shield type although no part holds
    // that type's key.
    d.shieldIndex = 0;
    EXPECT_EQ(DesignUsesType(K(Shields, 0), TechKind::Shield, d), 1);
}

TEST_F(ProfileDesignsTest, ConversionTakesTheNewestVersionsOrWaits)
{
    CUnitDesign out;
    EXPECT_EQ(CWaitingDesigns::ConvertDesign(tech, Design(-1), &out), 0) << "no chassis";
    EXPECT_EQ(CWaitingDesigns::ConvertDesign(tech, Design(K(Walker, 0)), &out), 0) << "another race's chassis";
    EXPECT_EQ(CWaitingDesigns::ConvertDesign(tech, Design(K(Rover, 0), K(Laser, 0)), &out), 0);
    CUnitDesign thirdSlot = Design(K(Rover, 0));
    thirdSlot.parts[2][0] = K(Gun, 0);
    EXPECT_EQ(CWaitingDesigns::ConvertDesign(tech, thirdSlot, &out), 0) << "the chassis has no mount there";
    CUnitDesign radarAmmo = Design(K(Rover, 0), -1, K(Radar, 0));
    radarAmmo.parts[1][1] = K(Shell, 0);
    EXPECT_EQ(CWaitingDesigns::ConvertDesign(tech, radarAmmo, &out), 0) << "radar takes no sub-part";
    // Clearing just the sub-part turns the refusal into success, which shows that the Radar on
    // mount 1 was acceptable by itself.
    radarAmmo.parts[1][1] = -1;
    EXPECT_EQ(CWaitingDesigns::ConvertDesign(tech, radarAmmo, &out), 1);
    EXPECT_EQ(out.parts[1][0], K(Radar, 0));

    CUnitDesign shielded = Design(K(Rover, 0), K(Gun, 0));
    // Shield level 2 needs a generator of version 2. The same design is tried at versions 0 and 1
    // and passes only after Plating completes.
    shielded.shieldIndex = 2;
    shielded.name = CRefWString(u"Tank");
    EXPECT_EQ(CWaitingDesigns::ConvertDesign(tech, shielded, &out), 0) << "shield generator at version 0";
    Complete({Optics, Armour, Engines});
    EXPECT_EQ(CWaitingDesigns::ConvertDesign(tech, shielded, &out), 0) << "version 1 is not enough";
    Complete({Plating});
    ASSERT_EQ(CWaitingDesigns::ConvertDesign(tech, shielded, &out), 1);
    // Chassis and gun rise from version 0 to the newest available, 2 and 1, but the shield level
    // stays as the design asked.
    EXPECT_EQ(out.templateRef, K(Rover, 2));
    EXPECT_EQ(out.parts[0][0], K(Gun, 1));
    EXPECT_EQ(out.parts[0][1], -1);
    EXPECT_EQ(out.shieldIndex, 2);
    EXPECT_EQ(out.designNumber, -1);
    EXPECT_EQ(std::u16string(out.name.View()), u"Tank");
}

TEST_F(ProfileDesignsTest, WaitingDesignsGoInOnceTheirResearchCompletes)
{
    CUnitDesign ready = Design(K(Rover, 0), K(Gun, 0));
    CUnitDesign laser = Design(K(Rover, 0), K(Laser, 0));
    laser.extraPairs.Add(SDesignPair{40, 3});
    CUnitDesign hover = Design(K(Hover, 0));
    for (const CUnitDesign& d : {ready, laser, hover})
        profiles.GetProfileDesigns(1).Append(d);
    // This design belongs to race 2, so filling for race 1 must give three designs and not four.
    profiles.GetProfileDesigns(2).Append(Design(K(Walker, 0)));

    CWaitingDesigns waiting(&profiles);
    waiting.Fill(1, 1);
    EXPECT_EQ(waiting.active, 1);
    ASSERT_EQ(waiting.designs.GetCount(), 3);
    // Submitting takes a design off the list. The ready one leaves, three become two, and the
    // laser design moves to index 0, where the script checks below read it.
    waiting.SubmitReady(tech, Collect());
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_EQ(submitted[0].templateRef, K(Rover, 0));
    ASSERT_EQ(waiting.designs.GetCount(), 2);

    // Without a script module the waiting designs take their class's default script.
    SKey16 defaultKey{};
    GetDefaultScriptKeyForDesign(waiting.designs[0], &defaultKey, 1);
    EXPECT_EQ(std::memcmp(waiting.designs[0].identifier, defaultKey.bytes, 16), 0);
    EXPECT_EQ(waiting.designs[0].extraPairs.GetCount(), 0) << "the preset commands go with the script";

    Complete({Optics, Armour});
    // A completed research retries only the designs that use a type it affects, so the count of
    // submissions stays at 1.
    waiting.OnResearchCompleted(Armour, tech, Collect());
    EXPECT_EQ(submitted.size(), 1u) << "armour completes no type these designs use";
    Complete({Hidden});
    waiting.OnResearchCompleted(Hidden, tech, Collect());
    ASSERT_EQ(submitted.size(), 2u);
    EXPECT_EQ(submitted[1].templateRef, K(Rover, 1)) << "converted to the newest chassis";
    EXPECT_EQ(submitted[1].parts[0][0], K(Laser, 0));
    ASSERT_EQ(waiting.designs.GetCount(), 1);

    // While disabled, the notice is ignored but the design stays on the list. Nothing is replayed
    // on enabling, so the same notice is given again to submit it.
    waiting.enabled = 0;
    Complete({Engines});
    waiting.OnResearchCompleted(Engines, tech, Collect());
    EXPECT_EQ(submitted.size(), 2u) << "switched off";
    waiting.enabled = 1;
    waiting.OnResearchCompleted(Engines, tech, Collect());
    ASSERT_EQ(submitted.size(), 3u) << "the hover chassis is of the race, though its research is not";
    EXPECT_EQ(submitted[2].templateRef, K(Hover, 0));
    EXPECT_EQ(waiting.designs.GetCount(), 0);
}

TEST_F(ProfileDesignsTest, TheSavedFormKeepsTheFlagsAndTakesTheProfileDesignsAgain)
{
    for (int32_t chassis : {K(Rover, 0), K(Hover, 0)})
        profiles.GetProfileDesigns(1).Append(Design(chassis));
    CWaitingDesigns waiting(&profiles);
    waiting.Fill(1, 1);
    waiting.submitted = 1;
    // Leaves one design in the list while the profile has two, so the count after loading tells
    // whether the list came from the stream or from the profile.
    waiting.designs.RemoveAt(0);

    testsupport::SStreamBlock block;
    {
        CMemoryStream out(&block.data, &block.length, kStreamWrite);
        EXPECT_EQ(waiting.Save(&out), 1);
        out.Close();
    }
    // The length covers the flags and the race but no designs, which is why loading needs the
    // profiles to fill the list.
    EXPECT_EQ(block.length, 16);
    CWaitingDesigns loaded(&profiles);
    {
        CMemoryStream in(&block.data, &block.length, kStreamRead);
        EXPECT_EQ(loaded.Load(&in), 1);
    }
    EXPECT_EQ(loaded.active, 1);
    EXPECT_EQ(loaded.submitted, 1);
    EXPECT_EQ(loaded.enabled, 1);
    EXPECT_EQ(loaded.race, 1);
    EXPECT_EQ(loaded.designs.GetCount(), 2) << "every profile design of the race is offered again";

    CWaitingDesigns raceless(&profiles);
    raceless.designs.Append(Design(K(Rover, 0)));
    // Sixteen zero bytes are a complete record with race 0, so the load succeeds without refilling
    // and the design appended by hand survives.
    const std::string zeros(16, '\0');
    testsupport::COwnedStream in(zeros);
    EXPECT_EQ(raceless.Load(&in), 1);
    EXPECT_EQ(raceless.designs.GetCount(), 1) << "race 0 keeps the list";
    // Twelve bytes end before the 16-byte record is complete, and Load must report that by
    // returning 0.
    testsupport::COwnedStream cut(std::string(12, '\0'));
    EXPECT_EQ(raceless.Load(&cut), 0);
}

} // namespace
} // namespace profiledesigntest
