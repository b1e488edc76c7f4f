// Where production and delivery read their values in the records that carry them, and what the
// sample data's units, lifter and race hold there.
#include "build_config.h"
#include "buildings/building.h"
#include "core/io/files/file_system.h"
#include "objects/active/active.h"
#include "objects/designs/unit_design.h"
#include "objects/equipment.h"
#include "objects/game_object.h"
#include "objects/parameters/layout_registry.h"
#include "objects/parameters/parameter_files.h"
#include "objects/system/type_mask.h"
#include "players/production/production_values.h"
#include "players/race_table.h"
#include "units/unit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kWhole = 0xFFFFFFFFu;
constexpr uint32_t kUnitClass = 0x300101;
constexpr uint32_t kEquipmentClass = 0x2;

struct SNamedBits {
    std::string name;
    int word;
    uint32_t bits;
};

// The values a unit record holds for the other readers of its template (the kind byte and the
// regeneration amount take only part of their words).
std::vector<SNamedBits> UnitRecordValues()
{
    std::vector<SNamedBits> values = {
        {"class id", TemplateValue::ClassId, kWhole},
        {"mesh", TemplateValue::MeshName, kWhole},
        {"second mesh", TemplateValue::SecondMeshName, kWhole},
        {"stand height", UnitValue::StandHeight, kWhole},
        {"kind byte", UnitValue::Kind, 0xFF},
        {"pose mode", UnitValue::PoseMode, kWhole},
        {"price", CUnitDesign::kPriceValue, kWhole},
        {"build time", CUnitDesign::kTimeValue, kWhole},
        {"hit points", TemplateValue::MaxHitPoints, kWhole},
        {"regeneration", ActiveValue::Regeneration, 0xFFFF},
        {"armour", TemplateValue::ArmourPercent, kWhole},
        {"disable threshold", ActiveValue::DisableThreshold, kWhole},
        {"disable decay", ActiveValue::DisableDecayPeriod, kWhole},
        {"flag word", TemplateValue::Flags, kWhole},
        {"movement kind", TemplateValue::MovementKind, kWhole},
        {"sight range", ActiveValue::SightRange, kWhole},
        {"highest shield", ActiveValue::MaxShieldIndex, kWhole},
        {"movement word", UnitValue::Movement, kWhole},
    };
    for (int i = 0; i < 4; ++i)
        values.push_back({"mount point " + std::to_string(i), ActiveValue::MountPoint0 + i, kWhole});
    for (int i = 0; i < 6; ++i)
        values.push_back({"passability " + std::to_string(i), UnitValue::Passability0 + i, kWhole});
    for (int i = 0; i < 4; ++i)
        values.push_back({"command panel " + std::to_string(i), UnitValue::CommandPanel0 + i, kWhole});
    // The name links of the layouts a unit record contains (object, map object, active, unit).
    for (const CLayoutRegistry::SLinkEntry& link : GetLayoutRegistry().GetLinks())
        if (link.kind == ELayoutKind::ObjectTemplate && IsKind(kUnitClass, link.key)) {
            values.push_back({"name link", link.nameOffset / 4, kWhole});
            values.push_back({"linked reference", link.referenceOffset / 4, kWhole});
        }
    return values;
}

const std::vector<std::pair<const char*, SProductionField>>& UnitFields()
{
    static const std::vector<std::pair<const char*, SProductionField>> fields = {
        {"delivery kind", ProductionValue::DeliveryKind}, {"transport size", ProductionValue::TransportSize},
        {"production index", ProductionValue::ProductionIndex}, {"tile time", ProductionValue::TileTime},
        {"world value 0", ProductionValue::WorldValue0}, {"world value 1", ProductionValue::WorldValue1},
    };
    return fields;
}

int32_t ValueCountOf(uint32_t classId)
{
    return GetLayoutRegistry().GetSize(ELayoutKind::ObjectTemplate, classId) / 4;
}

// Every production field lies inside a unit record, fits its 32-bit value and shares no bit with
// another field or with any other value of the record.
TEST(ProductionValuePlaces, UnitFieldsLieInsideTheUnitRecordAndCollideWithNothing)
{
    const int32_t unitValues = ValueCountOf(kUnitClass);
    ASSERT_EQ(unitValues, 56);
    const std::vector<SNamedBits> named = UnitRecordValues();
    for (size_t i = 0; i < UnitFields().size(); ++i) {
        const auto& [name, field] = UnitFields()[i];
        EXPECT_LT(field.word, unitValues) << name;
        EXPECT_EQ((uint64_t(field.mask) << field.shift) >> 32, 0u) << name << " runs past its value";
        for (size_t j = i + 1; j < UnitFields().size(); ++j) {
            const auto& [otherName, other] = UnitFields()[j];
            if (other.word == field.word) {
                EXPECT_EQ(other.Bits() & field.Bits(), 0u) << name << " and " << otherName;
            }
        }
        for (const SNamedBits& value : named)
            if (value.word == field.word) {
                EXPECT_EQ(value.bits & field.Bits(), 0u) << name << " overlaps the " << value.name;
            }
    }
    // A field written and read back keeps its value and leaves the kind byte alone.
    const int32_t word = ProductionValue::UnitWord(0x30, 0x1, 3, 7, 200);
    EXPECT_EQ(word & 0xFF, 0x30);
    EXPECT_EQ(ProductionValue::DeliveryKind.Decode(word), 1u);
    EXPECT_EQ(ProductionValue::TransportSize.Decode(word), 3u);
    EXPECT_EQ(ProductionValue::ProductionIndex.Decode(word), 8u) << "stored as the index plus one";
    EXPECT_EQ(ProductionValue::TileTime.Decode(word), 200u);
}

// Equipment records carry only the production index, in the same place; buildings hold theirs in
// a whole value that no building reader uses.
TEST(ProductionValuePlaces, EquipmentAndBuildingIndicesCollideWithNothing)
{
    EXPECT_LT(ProductionValue::ProductionIndex.word, ValueCountOf(kEquipmentClass));
    for (int word : {TemplateValue::ClassId, TemplateValue::MeshName, TemplateValue::SecondMeshName,
                     CUnitDesign::kPriceValue, CUnitDesign::kTimeValue, EquipmentValue::SightRange,
                     CUnitDesign::kMountMaskValue, CUnitDesign::kSecondWordValue, EquipmentValue::TurnSpeed,
                     EquipmentValue::PitchSpeed})
        EXPECT_NE(word, ProductionValue::ProductionIndex.word);

    const int index = ProductionValue::BuildingProductionIndex;
    EXPECT_LT(index, ValueCountOf(ClassId::Building));
    const std::vector<int> buildingValues = {
        BuildingValue::TargetCategory, BuildingValue::Cost, BuildingValue::BuildTime, BuildingValue::LevelType,
        BuildingValue::MaxLevel, BuildingValue::MountSlotWord0, BuildingValue::MountSlotWord0 + 1,
        BuildingValue::MountSlotWord0 + 2, BuildingValue::MountSlotWord0 + 3, BuildingValue::Kind,
        BuildingValue::Kind + 1, // the value a script test reads
        BuildingValue::BuildingFlags, BuildingValue::TunnelTexture, BuildingValue::WallGroup,
        BuildingValue::PowerNeed, BuildingValue::MaxExtensions, BuildingValue::PowerOutput,
        BuildingValue::ConsumerReach, BuildingValue::PlantReach, BuildingValue::StorageSize,
        BuildingValue::SupplyRange, BuildingValue::DirectSupplyWait, BuildingValue::WorkPeriod,
        BuildingValue::DeliveryTime, BuildingValue::MissileRange, BuildingValue::CopulaLowFrame,
        BuildingValue::ChargeTime, BuildingValue::StrikeCount, BuildingValue::StrikeSpread,
        BuildingValue::StrikeDelay, BuildingValue::ReadyNotice, BuildingValue::AttackNotice};
    for (int value : buildingValues)
        EXPECT_NE(value, index);
    for (const CLayoutRegistry::SLinkEntry& link : GetLayoutRegistry().GetLinks())
        if (link.kind == ELayoutKind::ObjectTemplate && IsKind(ClassId::Building, link.key)) {
            EXPECT_NE(link.nameOffset / 4, index);
            EXPECT_NE(link.referenceOffset / 4, index);
        }
}

class SampleProductionValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        files.MountPattern(TORVANE_DEFAULT_DATA_DIR, ">");
        database.InitNameHashes(199, 101);
        ASSERT_EQ(OpenParameterFile(&database, &files), 1);
        races.Build(database);
    }
    int32_t Ref(const char* name) { return database.FindRecordByName(name); }
    const CTemplateRecord* Record(int32_t ref) { return database.GetRecord(ref); }
    uint32_t Field(int32_t ref, SProductionField field) { return ProductionField(Record(ref), field); }
    int32_t IndexOf(int32_t ref) { return int32_t(Field(ref, ProductionValue::ProductionIndex)) - 1; }

    CFileSystem files;
    CParameterDatabase database;
    CRaceTable races;
};

// The sample units: their production indices, the race's limits of each, how the gun tanks are
// delivered, and the tile times of what flies in.
TEST_F(SampleProductionValuesTest, UnitsCarryTheirProductionValues)
{
    struct SUnit {
        const char* name;
        int32_t index;
        int32_t deliveryKind;
        uint32_t tileTime;
    };
    for (const SUnit& u : {SUnit{"ScoutRover", 0, 0, 0}, SUnit{"GunTank", 0, 1, 0}, SUnit{"GunTankMk2", 0, 1, 0},
                           SUnit{"Minelayer", 0, 0, 0}, SUnit{"Gunship", 1, 0, 6}, SUnit{"Builder", 2, 0, 0},
                           SUnit{"Repairer", 2, 0, 0}, SUnit{"Lifter", 2, 0, 0}, SUnit{"SupplyCarrier", 2, 0, 0},
                           SUnit{"DeliveryLifter", -1, 0, 6}}) {
        const int32_t ref = Ref(u.name);
        ASSERT_NE(ref, -1) << u.name;
        EXPECT_EQ(IndexOf(ref), u.index) << u.name;
        EXPECT_EQ(Field(ref, ProductionValue::DeliveryKind), uint32_t(u.deliveryKind)) << u.name;
        EXPECT_EQ(Field(ref, ProductionValue::TileTime), u.tileTime) << u.name;
        EXPECT_EQ(Field(ref, ProductionValue::TransportSize), 0u) << u.name << ": takes one unit of room";
    }
    // The gunship flies in by itself at its tile time.
    EXPECT_EQ(database.UnitKindOfTemplate(Ref("Gunship")), 3);

    // The race's limit tables hold a limit for every production index a unit of the race has.
    const int32_t factory = races.GetLink(1, ERaceLink::UnitsFactoryLimits);
    const int32_t ready = races.GetLink(1, ERaceLink::UnitsReadyLimits);
    ASSERT_EQ(factory, Ref("UnitFactoryLimits"));
    ASSERT_EQ(ready, Ref("UnitReadyLimits"));
    EXPECT_EQ(races.GetLink(1, ERaceLink::BuildingsFactoryLimits), Ref("BuildingFactoryLimits"));
    for (const SParameterTable& table : database.GetTables())
        for (const SParameterRecord& record : table.records) {
            if (record.GetValueCount() == 0 || !IsKind(uint32_t(record.GetValue(0)), kUnitClass) ||
                !record.GetName())
                continue;
            const int32_t index = IndexOf(Ref(record.GetName()));
            if (index == -1)
                continue;
            ASSERT_LT(index, Record(factory)->GetValueCount()) << record.GetName();
            ASSERT_LT(index, Record(ready)->GetValueCount()) << record.GetName();
            EXPECT_GT(Record(factory)->GetValue(index), 0) << record.GetName();
            EXPECT_GE(Record(ready)->GetValue(index), Record(factory)->GetValue(index)) << record.GetName();
        }

    // The delivery lifter brings units and buildings in: it is the race's building and gate
    // transporter and has a speed.
    EXPECT_EQ(races.GetLink(1, ERaceLink::GateTransporter), Ref("DeliveryLifter"));
    EXPECT_EQ(races.GetLink(1, ERaceLink::BuildingTransporter), Ref("DeliveryLifter"));
}

// Every chassis that the computer players' design chooser may build a combat design on has both
// world values; the regeneration amount in the low half of their value stays 0.
TEST_F(SampleProductionValuesTest, CombatChassisHaveTheirWorldValues)
{
    for (const char* chassis : {"ScoutRover", "GunTank", "GunTankMk2", "Gunship", "Repairer", "Lifter"}) {
        const CTemplateRecord* record = Record(Ref(chassis));
        ASSERT_NE(record, nullptr) << chassis;
        EXPECT_NE(ProductionField(record, ProductionValue::WorldValue0), 0u) << chassis;
        EXPECT_NE(ProductionField(record, ProductionValue::WorldValue1), 0u) << chassis;
        EXPECT_EQ(record->GetValue(ActiveValue::Regeneration) & 0xFFFF, 0) << chassis << ": no regeneration";
    }
}

} // namespace
