// Damaged saved design choosers: a saved player whose chooser holds every list (candidates,
// variants with their researches, plan, roles) is mutated and read back. A load either is
// refused or gives a chooser whose lists the planning and the weapon choice can use.

#include "tests/players/tech/design_chooser_fixture.h"
#include "tests/objects/object_round_trip.h"

#include "support/fuzz.h"

#include <gtest/gtest.h>

namespace choosertest {
namespace {

TEST_F(ChooserTest, DamagedSavedChoosersLoadWholeOrAreRefused)
{
    CPlayer* me = SavedPlayer();
    CDesignChooser* chooser = me->GetDesignChooser();
    chooser->RebuildCandidates();
    for (int slot = 0; slot < CDesignChooser::kSlotCount; ++slot)
        chooser->slots[slot] = slot % 3 == 0 ? -1 : slot;
    chooser->SetVariantCount(3);
    for (int32_t i = 0; i < 3; ++i) {
        chooser->SetVariantGroup(i, i);
        chooser->AddResearchToVariant(i, Plan1 + i);
        chooser->AddResearchToVariant(i, Optics);
    }
    chooser->researchPlan = {Plan1, Optics, Plan2};
    chooser->SetResearchRole("Answer", 8);
    chooser->SetResearchRole("Threat", 2);
    chooser->planResearch = Plan1;
    chooser->roleResearch = Answer;
    const std::vector<uint8_t> seed = objecttest::SaveObject(me);

    int loaded = 0;
    testsupport::FuzzReader({seed}, 3000, [&](const uint8_t* data, size_t size) {
        const objecttest::SRecordedLoad load = objecttest::LoadRecorded(data, size, 1);
        CPlayer* back = load.good && load.read.size() == 1 ? dynamic_cast<CPlayer*>(load.read[0]) : nullptr;
        CDesignChooser* c = back != nullptr ? back->GetDesignChooser() : nullptr;
        if (c != nullptr) {
            ++loaded;
            if (c->variants) {
                for (CResearchVariant* variant : *c->variants)
                    EXPECT_NE(variant, nullptr);
            }
            // What the chooser reads of its own lists works on whatever was loaded. Taking a
            // variant lets go of the variants, which the recorded load lets go of afterwards: the
            // objects it made are held meanwhile.
            for (CRefPersistent* object : load.made)
                object->AddRef();
            for (const SWeaponCandidate& weapon : c->weaponCandidates)
                c->BestAmmunitionDamage(weapon.weaponKind, weapon.key);
            c->ChooseVariant();
            c->PickFromPlan();
            for (int slot = 0; slot < CDesignChooser::kSlotCount; ++slot)
                c->Repick(slot, 0);
        }
        objecttest::ReleaseRecordedLoad(load);
        if (c != nullptr)
            for (CRefPersistent* object : load.made)
                object->Release();
    });
    EXPECT_GT(loaded, 0);
    me->Release();
}

} // namespace
} // namespace choosertest
