// The preview models of the animated buttons: which meshes fill the nine slots from a design, an
// object, a type, a plain type or a race entry, and which preview setting they get.
#include "interface/panels/preview_meshes.h"

#include "objects/active/active.h"
#include "objects/designs/unit_design.h"
#include "tests/objects/object_fakes.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace preview_meshes_test {

using objtest::FakeMesh;
using objtest::FakeServices;

// A type reference of table t, record r.
constexpr int32_t Ref(int32_t t, int32_t r) { return t << 16 | r; }
// Loads preview meshes for designs, types and objects into a CPreviewMeshes and compares its nine
// slots with the expected layout. The types are records in fake services, found by a reference
// with the table in the upper half and the record in the lower, so Ref(4, 1) is 262145. Slots own
// counted references: a test adds one before it hands a mesh over, and the counts are checked once
// the slots have gone out of scope.
constexpr int32_t kUnit = Ref(3, 0), kGun = Ref(4, 0), kBarrel = Ref(4, 1), kTower = Ref(5, 0);

// Reports its mounts from a plain array. The pointers are borrowed, so a mounted object must live
// as long as it can be asked for.
class CMountingObject : public CActive {
public:
    CTypeMask classId = ClassId::Unit;
    CGameObject* mounts[4] = {};
    uint32_t GetClassId() const override { return classId; }
    // An index outside 0 to 3 looks like an empty mount; the second argument is ignored.
    CGameObject* GetMountedObject(int index, int) override { return index >= 0 && index < 4 ? mounts[index] : nullptr; }
};

class PreviewMeshes : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"Body", "BodyPreview", "Gun", "Barrel", "Tower", "Mast", "Plain"})
            services.AddMesh(name);
        // Text 3 is the preview mesh name, text 1 the ordinary mesh name used when there is no
        // text 3.
        services.AddRecord(kUnit, "Unit", "Body", ClassId::Unit).texts[3] = "BodyPreview";
        services.AddRecord(kGun, "Gun", "Gun", ClassId::Weapon);
        services.AddRecord(kBarrel, "Barrel", "Barrel", ClassId::Weapon);
        auto& tower = services.AddRecord(kTower, "Tower", "Tower", ClassId::Building);
        // Mount m of a building is read from number 38 + 2 * m, and -1 leaves it empty. The gun is
        // thus in mount 0 and the barrel in mount 2, which fill slots 1 and 3.
        tower.numbers[38] = kGun;
        tower.numbers[40] = -1;
        tower.numbers[42] = kBarrel;
        tower.numbers[44] = -1;
        // The two preview-setting tables behind the special-update links of records 1 and 2.
        services.AddRecord(Ref(0, 1), "Link1", "").numbers[1] = Ref(7, 0);
        services.AddRecord(Ref(0, 2), "Link2", "").numbers[1] = Ref(8, 0);
        Setting(Ref(7, 2), {1.0f, 2.0f, 3.0f, 0.5f, 0.25f});
        Setting(Ref(8, 2), {9.0f, 8.0f, 7.0f, 0.0f, 1.0f});
        // Number 5 picks the record within the linked table: 2 leads to Ref(7, 2) through link 1
        // and to Ref(8, 2) through link 2. The loaders' table argument 1 takes the first way, 0
        // the second.
        services.records[kUnit].numbers[5] = 2;
        services.records[kTower].numbers[5] = 2;
    }
    void Setting(int32_t ref, std::vector<float> values)
    {
        auto& record = services.AddRecord(ref, "Setting", "");
        // Records hold integers, so the float's bit pattern is stored unchanged; an ordinary
        // conversion would turn 0.5 into 0.
        for (size_t i = 0; i < values.size(); ++i)
            record.numbers[int(i)] = std::bit_cast<int32_t>(values[i]);
    }
    // An unknown name throws, so a misspelt mesh fails the test instead of comparing as an empty
    // slot. The pointer carries no reference of its own.
    FakeMesh* Mesh(const char* name) { return services.meshes.at(name).get(); }
    std::vector<IObjectMesh*> Slots(const CPreviewMeshes& slots)
    {
        return std::vector<IObjectMesh*>(slots.Slots(), slots.Slots() + kPreviewMeshSlots);
    }
    // Every mesh handed out was given back.
    void ExpectBalanced()
    {
        // Call this only after the slots are destroyed, since a filled slot still holds a
        // reference. The one that remains belongs to the fake services.
        for (auto& [name, mesh] : services.meshes)
            EXPECT_EQ(mesh->refs, 1) << name;
    }

    FakeServices services;
};

TEST_F(PreviewMeshes, ADesignFillsItsBodyAndMountsAndClearsEmptyMounts)
{
    CUnitDesign design;
    design.templateRef = kUnit;
    // The first index is the mount, the second the part within it. Part 0 of mount m goes to slot
    // 1 + m and part 1 to slot 5 + m, so these two land in slots 1 and 5.
    design.parts[0][0] = kGun;
    design.parts[0][1] = kBarrel;
    {
        CPreviewMeshes slots;
        // Stale meshes in mount 1's slots, which the design leaves empty.
        Mesh("Mast")->AddRef();
        // Adopt takes over a reference instead of adding one, hence the AddRef before it; without
        // that, emptying the slot would release the services' own reference.
        slots.Adopt(2, Mesh("Mast"));
        Mesh("Mast")->AddRef();
        slots.Adopt(6, Mesh("Mast"));
        SPreviewSetting setting;
        EXPECT_TRUE(LoadTypePreviewMeshes(design, slots, 1, &setting));
        EXPECT_FLOAT_EQ(setting.z, 3.0f);
        const std::vector<IObjectMesh*> expected = {Mesh("BodyPreview"), Mesh("Gun"), nullptr, nullptr, nullptr,
                                                    Mesh("Barrel"),      nullptr,     nullptr, nullptr};
        EXPECT_EQ(Slots(slots), expected) << "the preview mesh name wins over the mesh name";

        // A part whose mesh does not load ends the loop: the slots after it keep what they held.
        services.records[kGun].texts[1] = "Missing";
        design.parts[1][0] = kGun;
        Mesh("Mast")->AddRef();
        // Slot 7 belongs to mount 2, which is empty in the design. A loop that got that far would
        // clear it, so the mesh surviving here shows that the loop ended at mount 0's gun.
        slots.Adopt(7, Mesh("Mast"));
        LoadTypePreviewMeshes(design, slots, 1, nullptr);
        EXPECT_EQ(slots.Get(1), Mesh("Gun")) << "the failed part's slot keeps its mesh";
        EXPECT_EQ(slots.Get(7), Mesh("Mast")) << "slots after the failure are left as they were";

        design.templateRef = -1;
        EXPECT_FALSE(LoadTypePreviewMeshes(design, slots, 1, nullptr));
        EXPECT_TRUE(slots.IsEmpty()) << "no chassis clears every slot";
    }
    ExpectBalanced();
}

TEST_F(PreviewMeshes, TheTwoTablesGiveTwoSettingsOfOneType)
{
    SPreviewSetting selection, tabs;
    CPreviewMeshes slots;
    EXPECT_TRUE(LoadTemplatePreviewMeshes(kUnit, slots, 1, &selection));
    EXPECT_TRUE(LoadTemplatePreviewMeshes(kUnit, slots, 0, &tabs));
    EXPECT_FLOAT_EQ(selection.x, 1.0f);
    EXPECT_FLOAT_EQ(tabs.x, 9.0f);
    // The link still leads to table 7, but Ref(7, 40) does not exist.
    services.records[kUnit].numbers[5] = 40;
    EXPECT_FALSE(LoadTemplatePreviewMeshes(kUnit, slots, 1, &selection)) << "an index without a record";
    services.records.erase(Ref(0, 1));
    // The index is valid again, so only the erased link record can make the next call fail.
    services.records[kUnit].numbers[5] = 2;
    EXPECT_FALSE(LoadTemplatePreviewMeshes(kUnit, slots, 1, &selection)) << "no table";
}

TEST_F(PreviewMeshes, ATemplateLoadsMountMeshesOnlyForBuildings)
{
    {
        CPreviewMeshes slots;
        // Slots 1 to 8 start out filled, so a null afterwards means the load cleared them and not
        // that they were never used.
        for (int i = 1; i < 9; ++i) {
            Mesh("Mast")->AddRef();
            slots.Adopt(i, Mesh("Mast"));
        }
        LoadTemplatePreviewMeshes(kUnit, slots, 0, nullptr);
        const std::vector<IObjectMesh*> unitOnly = {
            Mesh("BodyPreview"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        EXPECT_EQ(Slots(slots), unitOnly) << "a unit type shows its body only";
        LoadTemplatePreviewMeshes(kTower, slots, 0, nullptr);
        const std::vector<IObjectMesh*> tower = {Mesh("Tower"), Mesh("Gun"), nullptr, Mesh("Barrel"), nullptr,
                                                 nullptr,       nullptr,     nullptr, nullptr};
        EXPECT_EQ(Slots(slots), tower);
        // Unlike the template load before it, this one does not fall back to the ordinary mesh
        // name "Tower", and it also clears the mounts' slots.
        LoadPlainTypePreviewMeshes(kTower, slots, 0, nullptr);
        EXPECT_TRUE(slots.IsEmpty()) << "a plain type without a preview mesh name shows nothing";
        services.records[kTower].texts[3] = "Plain";
        LoadPlainTypePreviewMeshes(kTower, slots, 0, nullptr);
        EXPECT_EQ(slots.Get(0), Mesh("Plain"));
    }
    ExpectBalanced();
}

TEST_F(PreviewMeshes, AnObjectShowsWhatItsMountsHold)
{
    {
        TRefPtr<CMountingObject> unit = TRefPtr<CMountingObject>::Adopt(new CMountingObject);
        ASSERT_EQ(unit->InitFromTemplate(kUnit), 1);
        TRefPtr<CMountingObject> gun = TRefPtr<CMountingObject>::Adopt(new CMountingObject);
        gun->classId = ClassId::Weapon;
        ASSERT_EQ(gun->InitFromTemplate(kGun), 1);
        TRefPtr<CMountingObject> barrel = TRefPtr<CMountingObject>::Adopt(new CMountingObject);
        barrel->classId = ClassId::Weapon;
        ASSERT_EQ(barrel->InitFromTemplate(kBarrel), 1);
        gun->mounts[0] = barrel.Get();
        // The gun in mount 2 fills slot 1 + 2 = 3, and the barrel in the gun's own mount 0 fills
        // slot 5 + 2 = 7: the unit's mount decides both slots.
        unit->mounts[2] = gun.Get();
        CPreviewMeshes slots;
        SPreviewSetting setting;
        EXPECT_TRUE(LoadObjectPreviewMeshes(*unit, slots, 1, &setting));
        const std::vector<IObjectMesh*> expected = {
            Mesh("BodyPreview"), nullptr, nullptr, Mesh("Gun"), nullptr, nullptr, nullptr, Mesh("Barrel"), nullptr};
        EXPECT_EQ(Slots(slots), expected);

        // Without a preview mesh name the object's own mesh stands; a passive object has no mounts.
        unit->classId = ClassId::Passive;
        services.records[kUnit].texts.erase(3);
        // mounts[2] still points to the gun, so it is the class alone that leaves slot 3 empty.
        LoadObjectPreviewMeshes(*unit, slots, 1, nullptr);
        EXPECT_EQ(slots.Get(0), Mesh("Body"));
        EXPECT_EQ(slots.Get(3), nullptr);
    }
    ExpectBalanced();
}

TEST_F(PreviewMeshes, RaceEntriesNeedAnIndexAndALocalPlayer)
{
    CPreviewMeshes slots;
    Mesh("Mast")->AddRef();
    slots.Adopt(0, Mesh("Mast"));
    EXPECT_FALSE(LoadRacePreviewMeshes(7, slots, 0, nullptr));
    // A failed load must empty the slots as well, or the previous model would stay on show.
    EXPECT_TRUE(slots.IsEmpty());
    Mesh("Mast")->AddRef();
    // Slot 4 this time, so the clearing is checked beyond the body's slot.
    slots.Adopt(4, Mesh("Mast"));
    EXPECT_FALSE(LoadRacePreviewMeshes(0, slots, 0, nullptr)) << "no local player";
    EXPECT_TRUE(slots.IsEmpty());
}

TEST(PreviewView, TheConsoleViewReplacesTheSetting)
{
    // The z values differ by source: 3.0 from this setting, 2.0 from the default for null and 1.5
    // from the console, so z alone tells which view was chosen.
    const SPreviewSetting own{1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    EXPECT_FLOAT_EQ(PreviewView(&own).z, 3.0f);
    EXPECT_FLOAT_EQ(PreviewView(nullptr).z, 2.0f);
    EXPECT_FLOAT_EQ(PreviewView(nullptr).beta, 1.0f);
    SPanelConsoleVariables& console = PanelConsoleVariables();
    // This test has no fixture to restore the shared console values, so it does so itself. The
    // EXPECT macros do not leave the function on failure, so the last line is still reached.
    const SPanelConsoleVariables saved = console;
    // Only the switch is set; the 1.5 and 0.5 expected below are the start values of the console
    // view.
    console.animUseConsole = 1;
    EXPECT_FLOAT_EQ(PreviewView(&own).z, 1.5f);
    EXPECT_FLOAT_EQ(PreviewView(nullptr).x, 0.5f);
    console = saved;
}

} // namespace preview_meshes_test
