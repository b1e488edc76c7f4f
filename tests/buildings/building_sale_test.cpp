// A building leaving play in planned ways: the end of a sale (a dismantling copula for each
// building, extensions and partner included; stored or destroyed instead by its template), the
// conversion to its mobile unit, the preparation for a lifter, and a partner that goes.

#include <vector>

#include "buildings/building.h"
#include "buildings/copula/copula_frames.h"
#include "objects/active/active_services.h"
#include "tests/buildings/building_fixture.h"
#include "units/linked_unit.h"

using namespace buildingtest;

namespace building_sale_test {
namespace {

constexpr int32_t kFrame = 0x80000;     // the dismantling copula
constexpr int32_t kConverter = 0x80001; // the conversion copula
constexpr int32_t kStation = 0x90000;   // a power plant whose extensions are generators
constexpr int32_t kGenerator = 0xA0000;
constexpr int32_t kAirport = 0xB0000; // two records: the airport and its second part
constexpr int32_t kSecond = 0xB0001;
constexpr int32_t kDepot = 0xC0000;  // a storable building
constexpr int32_t kHut = 0xD0000;    // neither copula nor pick-up copula
constexpr int32_t kPacked = 0xE0000; // the mobile unit a building converts into

class BuildingSaleTest : public BuildingTest {
protected:
    void SetUp() override
    {
        BuildingTest::SetUp();
        for (int32_t ref : {kFrame, kConverter}) {
            objtest::FakeRecord& copula = BuildingRecord(ref, "Frame", eBuildingCopula);
            copula.numbers[BuildingValue::DustEffect] = -1;
            copula.numbers[TemplateValue::MaxHitPoints] = 1000;
        }
        for (auto [ref, kind] : {std::pair{kStation, eBuildingPowerPlant},
                                 {kGenerator, eBuildingGenerator},
                                 {kAirport, eBuildingAirport},
                                 {kSecond, eBuildingAirport},
                                 {kDepot, eBuildingNone},
                                 {kHut, eBuildingNone}}) {
            objtest::FakeRecord& r = BuildingRecord(ref, "Hall", kind);
            r.numbers[BuildingValue::CopulaTemplate] = ref == kHut ? -1 : kFrame;
            r.numbers[BuildingValue::MobileTemplate] = -1;
            r.numbers[BuildingValue::ConversionCopula] = -1;
            r.numbers[BuildingValue::DustEffect] = -1;
        }
        services.records[kDepot].numbers[BuildingValue::BuildingFlags] = BuildingFlag::Storable;
        objtest::FakeRecord& packed = Record(kPacked, "Packed", ClassId::LinkedUnit);
        packed.numbers[TemplateValue::MaxHitPoints] = 200;
        packed.numbers[ActiveValue::VoiceSet] = -1;
        packed.numbers[ActiveValue::ShieldType] = -1;
        packed.numbers[LinkedUnitValue::CarriedTemplate] = -1;
        for (int terrain = 0; terrain < 6; ++terrain)
            packed.numbers[UnitValue::Passability0 + terrain] = 8;
    }

    // The copulas standing on the map, by the building each one is linked to.
    std::vector<CBuilding*> Copulas()
    {
        std::vector<CBuilding*> found;
        for (CGameObject* object : Listed(ClassId::Building))
            if (CBuilding* b = CBuilding::From(object); b->GetKind() == eBuildingCopula)
                found.push_back(b);
        return found;
    }
    static bool LinkedTo(const std::vector<CBuilding*>& copulas, CBuilding* building)
    {
        int n = 0;
        for (CBuilding* copula : copulas)
            n += copula->GetLinkedBuilding() == building ? 1 : 0;
        return n == 1;
    }
};

// Each extension of a sold building gets its own copula: the pass over the extensions must not be
// cut short by the passes its extensions run themselves.
TEST_F(BuildingSaleTest, EveryBuildingOfASoldPowerPlantGetsItsOwnCopula)
{
    CBuilding* station = Place(kStation, 10, 10);
    CBuilding* generators[] = {Place(kGenerator, 14, 10), Place(kGenerator, 18, 10), Place(kGenerator, 22, 10)};
    for (CBuilding* generator : generators) {
        station->Extensions().Add(generator);
        generator->SetParent(station);
    }
    station->SetHitPoints(250); // half its 500
    station->FinishSale();

    const std::vector<CBuilding*> copulas = Copulas();
    ASSERT_EQ(copulas.size(), 4u);
    EXPECT_TRUE(LinkedTo(copulas, station));
    for (CBuilding* generator : generators) {
        EXPECT_TRUE(LinkedTo(copulas, generator));
        EXPECT_EQ(generator->Data().endFlags & EndFlag::Marks, EndFlag::Replaced);
    }
    for (CBuilding* copula : copulas) {
        const SBuildingData& d = copula->Data();
        EXPECT_EQ(d.buildTime, copula::kDismantle);
        EXPECT_EQ(d.state, copula::State::Opening);
        EXPECT_EQ(d.endFlags, EndFlag::Replaced);
        EXPECT_EQ(copula->GetTileX(), copula->GetLinkedBuilding()->GetTileX());
        EXPECT_EQ(copula->GetHitPoints(), copula->GetLinkedBuilding() == station ? 500 : 1000);
    }
    EXPECT_EQ(station->Data().switchedOn, 0);
    EXPECT_TRUE(station->HasFlags(BuildingObjectFlag::RefreshOffer));
}

TEST_F(BuildingSaleTest, AnAirportAndItsSecondPartAreSoldOnce)
{
    CBuilding* airport = Place(kAirport, 10, 10);
    CBuilding* second = Place(kSecond, 14, 10);
    airport->SetPartner(second);
    second->SetPartner(airport);
    airport->FinishSale();
    ASSERT_EQ(Copulas().size(), 2u);
    EXPECT_TRUE(LinkedTo(Copulas(), airport));
    EXPECT_TRUE(LinkedTo(Copulas(), second));
    airport->FinishSale();
    second->FinishSale();
    EXPECT_EQ(Copulas().size(), 2u) << "neither is handled twice";
}

// The three endings by the template: stored, destroyed, or dismantled by a copula.
TEST_F(BuildingSaleTest, TheTemplateChoosesHowASoldBuildingEnds)
{
    struct SCase {
        int32_t ref;
        int32_t copula;
        int layer;
        bool alive, stands, copulaMade;
    };
    const SCase cases[] = {
        {kDepot, -1, 0, true, true, false},   // storable, nothing to dismantle it: kept, switched off
        {kDepot, -1, 1, false, false, false}, // storable in the tunnels: destroyed
        {kDepot, kFrame, 1, false, false, false},
        {kDepot, kFrame, 0, true, true, true}, // storable with a copula on the surface
        {kHut, -1, 0, false, false, false},    // nothing to dismantle it: destroyed
    };
    int i = 0;
    for (const SCase& c : cases) {
        services.records[c.ref].numbers[BuildingValue::CopulaTemplate] = c.copula;
        CBuilding* building = Make(c.ref);
        building->SetCellPosition(10 + 6 * i, 30, c.layer, 0, 1);
        const size_t before = Copulas().size();
        building->FinishSale();
        EXPECT_EQ(building->HasFlags(ObjectFlag::Alive), c.alive) << i;
        EXPECT_EQ(building->HasFlags(ObjectFlag::Placed), c.stands) << i;
        EXPECT_EQ(Copulas().size(), before + (c.copulaMade ? 1 : 0)) << i;
        if (c.alive) {
            EXPECT_EQ(building->Data().switchedOn, 0) << i;
        }
        ++i;
    }
}

TEST_F(BuildingSaleTest, ConversionMakesTheMobileUnitThatCarriesTheBuilding)
{
    // Without a mobile form the building just leaves.
    CBuilding* plain = Place(kHut, 10, 10);
    plain->ConvertToMobile();
    EXPECT_FALSE(plain->HasFlags(ObjectFlag::Placed));
    EXPECT_TRUE(Listed(ClassId::Unit).empty());

    // At once: the unit stands on the building's tile, selected as the building was, carrying it.
    services.records[kStation].numbers[BuildingValue::MobileTemplate] = kPacked;
    services.records[kGenerator].numbers[BuildingValue::MobileTemplate] = kPacked;
    CBuilding* station = Place(kStation, 20, 20);
    CBuilding* generator = Place(kGenerator, 24, 20);
    station->Extensions().Add(generator);
    generator->SetParent(station);
    station->SetHitPoints(250);
    station->SetHighFlag(1, 0);
    station->ConvertToMobile();
    EXPECT_FALSE(station->HasFlags(ObjectFlag::Placed));
    EXPECT_FALSE(generator->HasFlags(ObjectFlag::Placed)) << "the extension converts with it";
    std::vector<CGameObject*> units = Listed(ClassId::LinkedUnit);
    ASSERT_EQ(units.size(), 2u);
    for (CGameObject* object : units) {
        auto* unit = static_cast<CLinkedUnit*>(object);
        const bool isStation = unit->GetCarriedObject() == station;
        EXPECT_TRUE(isStation || unit->GetCarriedObject() == generator);
        EXPECT_EQ(unit->GetTileX(), isStation ? 20 : 24);
        if (isStation) {
            EXPECT_EQ(unit->GetHitPoints(), 100) << "half of the unit's 200, as the building had";
            EXPECT_TRUE(unit->HasFlags(ObjectFlag::Selected));
        }
    }
    EXPECT_EQ(station->Data().endFlags & EndFlag::Converted, EndFlag::Converted);

    // Through a conversion copula: the copula stands over the building with build time -2.
    services.records[kDepot].numbers[BuildingValue::MobileTemplate] = kPacked;
    services.records[kDepot].numbers[BuildingValue::ConversionCopula] = kConverter;
    CBuilding* depot = Place(kDepot, 40, 40);
    depot->ConvertToMobile();
    const std::vector<CBuilding*> copulas = Copulas();
    ASSERT_EQ(copulas.size(), 1u);
    EXPECT_EQ(copulas[0]->GetLinkedBuilding(), depot);
    EXPECT_EQ(copulas[0]->Data().buildTime, copula::kConvert);
    EXPECT_EQ(copulas[0]->Data().endFlags, EndFlag::Converted);
    EXPECT_EQ(depot->Data().switchedOn, 1) << "kept for the mobile form";
    EXPECT_EQ(Listed(ClassId::LinkedUnit).size(), 2u) << "the unit comes when the copula finishes";
    // The copula finishes: the unit comes at its place and it leaves.
    copulas[0]->AddRef();
    copulas[0]->Data().state = copula::State::Closing;
    copulas[0]->CopulaTick();
    EXPECT_FALSE(copulas[0]->HasFlags(ObjectFlag::Placed));
    copulas[0]->Release();
    EXPECT_EQ(Listed(ClassId::LinkedUnit).size(), 3u);
}

// The unit a building packs into keeps the building's level, up to the unit template's highest
// level and the level the owner's technology offers.
TEST_F(BuildingSaleTest, APackedBuildingKeepsItsLevelUpToWhatTheUnitAndTheOwnerAllow)
{
    struct STechnology : effecttest::CFakePlayers {
        int32_t FindTypeOfKind(CWorldPlayer*, int32_t) override { return offered; }
        int32_t offered = -1;
    } technology;
    ProgramContext().Bind<CActiveWorld>(&technology);
    constexpr int32_t kShields = 0xF0000;
    for (int level = 0; level < 3; ++level)
        services.AddRecord(kShields | level, "Shield", "").numbers[1] = 100 * (level + 1);
    services.records[kStation].numbers[ActiveValue::ShieldType] = kShields;
    services.records[kStation].numbers[ActiveValue::MaxShieldIndex] = 2;
    services.records[kStation].numbers[BuildingValue::MobileTemplate] = kPacked;
    services.records[kPacked].numbers[ActiveValue::ShieldType] = kShields;
    services.records[kPacked].numbers[ActiveValue::MaxShieldIndex] = 1;
    struct SCase {
        const char* what;
        int buildingLevel;
        int32_t offered;
        int unitLevel;
    };
    const SCase cases[] = {
        {"the building's level", 1, kShields | 2, 1},
        {"no higher than the unit's template", 2, kShields | 2, 1},
        {"no higher than the owner is offered", 2, kShields | 0, 0},
    };
    int x = 10;
    for (const SCase& c : cases) {
        technology.offered = c.offered;
        CBuilding* station = Place(kStation, x, 50);
        x += 6;
        station->SetShield(c.buildingLevel);
        station->ConvertToMobile();
        CLinkedUnit* unit = nullptr;
        for (CGameObject* object : Listed(ClassId::LinkedUnit))
            if (static_cast<CLinkedUnit*>(object)->GetCarriedObject() == station)
                unit = static_cast<CLinkedUnit*>(object);
        ASSERT_NE(unit, nullptr) << c.what;
        EXPECT_EQ(unit->GetShieldType(), c.unitLevel) << c.what;
        EXPECT_TRUE(unit->HasShield()) << c.what;
    }
    ProgramContext().Bind<CActiveWorld>(&players);
}

// A storable building kept for a lifter after its sale waits in its owner's virtual factory (the
// kind-12 list), once, and leaves it when it goes; nothing in the tunnels waits there.
TEST_F(BuildingSaleTest, AKeptBuildingWaitsInItsOwnersVirtualFactoryUntilItGoes)
{
    auto* owner = new CWorldPlayer;
    auto listed = [&](CGameObject* object) {
        const CObjectRefArray* list = *owner->GetKind12BuildingList();
        return list != nullptr && list->IndexOf(object) >= 0;
    };
    services.records[kDepot].numbers[BuildingValue::CopulaTemplate] = -1; // nothing dismantles it
    CBuilding* depot = Place(kDepot, 10, 30);
    depot->SetOwner(owner);
    depot->FinishSale();
    ASSERT_TRUE(depot->HasFlags(ObjectFlag::Placed)) << "kept for a lifter";
    EXPECT_TRUE(listed(depot));
    owner->StoreInVirtualFactory(depot);
    EXPECT_EQ((*owner->GetKind12BuildingList())->GetCount(), 1) << "listed once";
    CBuilding* below = Make(kDepot);
    below->SetCellPosition(20, 30, 1, 0, 1);
    owner->StoreInVirtualFactory(below);
    EXPECT_FALSE(listed(below));
    depot->OnStage(0);
    EXPECT_FALSE(listed(depot)) << "gone from the map, gone from the list";
    depot->SetOwner(nullptr);
    owner->Release();
}

TEST_F(BuildingSaleTest, APartnerThatGoesTakesTheBuildingAsItWent)
{
    struct SCase {
        uint8_t lostEndFlags;
        int killed;
        bool reportedLost; // a death (the owner hears of it), not a quiet removal
    };
    const SCase cases[] = {
        {EndFlag::Selling, 1, true}, // hit
        {0, 1, true},                // deactivated
        {0, 0, false},               // quietly off the map
    };
    CWorldPlayer owner;
    int i = 0;
    for (const SCase& c : cases) {
        CBuilding* lost = Place(kHut, 10, 10 + 5 * i);
        CBuilding* building = Place(kHut, 14, 10 + 5 * i);
        building->SetOwner(&owner);
        building->SetPartner(lost);
        players.events.clear();
        building->OnPartnerLost(lost, c.lostEndFlags, c.killed);
        EXPECT_EQ(building->GetPartner(), nullptr) << i;
        EXPECT_FALSE(building->HasFlags(ObjectFlag::Placed)) << i;
        EXPECT_EQ(!players.events.empty(), c.reportedLost) << i;
        building->SetOwner(nullptr);
        ++i;
    }
    // A building no longer on the map only forgets its partner.
    CBuilding* lost = Place(kHut, 40, 40);
    CBuilding* away = Make(kHut);
    away->SetPartner(lost);
    away->OnPartnerLost(lost, 0, 1);
    EXPECT_EQ(away->GetPartner(), nullptr);
    EXPECT_TRUE(away->HasFlags(ObjectFlag::Alive));
}

TEST_F(BuildingSaleTest, ALiftedBuildingIsCarriedAndOffTheMap)
{
    CBuilding* frame = Place(kFrame, 10, 10);
    services.records[kStation].numbers[BuildingValue::Cost] = 900;
    CBuilding* station = Make(kStation);
    station->SetStatusByte(40);
    frame->SetLinkedBuilding(station);
    frame->Data().switchedOn = 0;
    frame->PrepareForLifting();
    EXPECT_EQ(frame->GetKind(), eBuildingCarried);
    EXPECT_EQ(frame->Data().switchedOn, 1);
    EXPECT_EQ(frame->Data().paymentTotal, 900);
    EXPECT_EQ(frame->GetStatusByte(), 40);
    EXPECT_FALSE(frame->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(frame->Data().levelAltitude, int(frame->GetPosition().z & 0x1FFF));
}

} // namespace
} // namespace building_sale_test
