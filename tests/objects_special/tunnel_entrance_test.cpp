// Tunnel entrances: placing one end links it with the other end on the other layer, made from
// the other record of its type when none stands there; one entrance per tile and layer; the
// links survive a save and load and are let go when the ends leave the world; damaged saved
// forms load whole or not at all.
#include "objects_special/tunnel_entrance.h"

#include "core/io/memory_stream.h"
#include "core/io/object_stream.h"
#include "objects/system/class_registry.h"
#include "tests/objects/object_round_trip.h"
#include "tests/objects_special/effect_fixture.h"
#include "tests/support/fuzz.h"

namespace {

constexpr int32_t kSurfaceEnd = 0x10000; // record 0 of the type
constexpr int32_t kTunnelEnd = 0x10001;  // record 1
constexpr int32_t kLoneEnd = 0x20000;    // a type without a tunnel record
constexpr int32_t kPlainPiece = 0x30000; // the class without the entrance flag

class TunnelEntranceTest : public effecttest::EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        const std::pair<int32_t, const char*> ends[] = {
            {kSurfaceEnd, "entrance"}, {kTunnelEnd, "entranceBelow"}, {kLoneEnd, "loneEntrance"}};
        for (const auto& [ref, name] : ends)
            Record(ref, name, CTunnelEntrance::kClassId).numbers[PassiveValue::Flags] =
                int32_t(CTunnelEntrance::kEntranceFlag);
        Record(kPlainPiece, "piece", CTunnelEntrance::kClassId);
    }
    void TearDown() override
    {
        for (CGameObject* object : Listed(CTunnelEntrance::kClassId))
            static_cast<CMapObject*>(object)->OnStage(0);
        DeleteAllCellLists();
        EXPECT_EQ(CGameObject::GetLiveObjectCount(), m_before) << "the ends hold each other past their removal";
        EffectTest::TearDown();
    }
    // An entrance of the template placed on the tile; the world holds it.
    CTunnelEntrance* Place(int32_t ref, int tileX, int tileY, int layer, int* placed = nullptr)
    {
        auto* entrance = new CTunnelEntrance;
        EXPECT_EQ(entrance->InitFromTemplate(ref), 1);
        entrance->SetSeenMask(0xFFFF);
        const int result = entrance->SetCellPosition(tileX, tileY, layer, 64, 1);
        if (placed != nullptr)
            *placed = result;
        entrance->Release();
        return result != 0 ? entrance : nullptr;
    }
    std::vector<CTunnelEntrance*> Entrances()
    {
        std::vector<CTunnelEntrance*> out;
        for (CGameObject* object : Listed(CTunnelEntrance::kClassId))
            out.push_back(static_cast<CTunnelEntrance*>(object));
        return out;
    }

private:
    int m_before = CGameObject::GetLiveObjectCount();
};

TEST_F(TunnelEntranceTest, PlacingAnEndLinksItWithTheOtherEndMadeOrFound)
{
    // The surface end makes the tunnel end below it from record 1.
    CTunnelEntrance* surface = Place(kSurfaceEnd, 10, 12, 0);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(Entrances().size(), 2u);
    CTunnelEntrance* below = surface->GetPartner();
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->GetTemplateRef(), kTunnelEnd);
    EXPECT_EQ(below->GetPartner(), surface);
    EXPECT_EQ(below->GetPosition().TileX(), 10);
    EXPECT_EQ(below->GetPosition().TileY(), 12);
    EXPECT_EQ(below->GetPosition().Layer(), 1);
    EXPECT_EQ(below->GetDirection().heading, 64);
    EXPECT_EQ(below->GetSeenMask(), 0xFFFF);
    EXPECT_EQ(surface->GetTunnelState(), 0);

    // A second entrance on a taken tile and layer is refused and changes nothing.
    for (int layer : {0, 1}) {
        int placed = -1;
        EXPECT_EQ(Place(kSurfaceEnd, 10, 12, layer, &placed), nullptr);
        EXPECT_EQ(placed, 0);
        EXPECT_EQ(Entrances().size(), 2u);
        EXPECT_EQ(surface->GetPartner(), below);
    }

    // Two ends placed one after the other on their layers link without a third.
    CTunnelEntrance* tunnelFirst = Place(kTunnelEnd, 20, 20, 1);
    ASSERT_NE(tunnelFirst, nullptr);
    ASSERT_NE(tunnelFirst->GetPartner(), nullptr) << "record 0 is made above it";
    EXPECT_EQ(tunnelFirst->GetPartner()->GetTemplateRef(), kSurfaceEnd);
    EXPECT_EQ(tunnelFirst->GetPartner()->GetPosition().Layer(), 0);
    EXPECT_EQ(Entrances().size(), 4u);

    // Without a record for the other end, or without the entrance flag, an end stands alone.
    CTunnelEntrance* lone = Place(kLoneEnd, 30, 30, 0);
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->GetPartner(), nullptr);
    CTunnelEntrance* piece = Place(kPlainPiece, 40, 40, 0);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->GetPartner(), nullptr);
    EXPECT_FALSE(piece->IsEntrance());
    EXPECT_EQ(Entrances().size(), 6u);

    // On the tunnel layer the other end is record 0 of the type, which every type has.
    CTunnelEntrance* low = Place(kLoneEnd, 34, 30, 1);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(low->GetPartner(), nullptr);
    EXPECT_EQ(low->GetPartner()->GetTemplateRef(), kLoneEnd);
    EXPECT_EQ(low->GetPartner()->GetPosition().Layer(), 0);
    EXPECT_EQ(Entrances().size(), 8u);
}

TEST_F(TunnelEntranceTest, ExistingEndsOnBothLayersLink)
{
    // The lone type has no record 1: its first end stands alone until another end of the
    // family is placed on the other layer of its tile.
    CTunnelEntrance* up = Place(kLoneEnd, 8, 8, 0);
    ASSERT_NE(up, nullptr);
    ASSERT_EQ(up->GetPartner(), nullptr);
    CTunnelEntrance* down = Place(kTunnelEnd, 8, 8, 1);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->GetPartner(), up);
    EXPECT_EQ(up->GetPartner(), down);
    EXPECT_EQ(Entrances().size(), 2u);
}

TEST_F(TunnelEntranceTest, LinksSurviveASaveAndDamagedSavesLoadWholeOrNotAtAll)
{
    CTunnelEntrance* surface = Place(kSurfaceEnd, 10, 12, 0);
    ASSERT_NE(surface, nullptr);
    void* data = nullptr;
    int length = 0;
    {
        CObjectStream writer(std::make_unique<CMemoryStream>(&data, &length, kStreamWrite));
        writer.WriteReference(surface);
        ASSERT_EQ(writer.Detach(), 1);
    }
    const testsupport::Bytes seed(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
    std::free(data);

    const int before = CGameObject::GetLiveObjectCount();
    const auto load = [&](const uint8_t* bytes, size_t size, bool expectGood) {
        const objecttest::SRecordedLoad load = objecttest::LoadRecorded(bytes, size, 1);
        EXPECT_TRUE(load.good || !expectGood);
        if (expectGood) {
            auto* loaded = load.read.empty() ? nullptr : dynamic_cast<CTunnelEntrance*>(load.read[0]);
            EXPECT_NE(loaded, nullptr);
            CTunnelEntrance* partner = loaded ? loaded->GetPartner() : nullptr;
            EXPECT_NE(partner, nullptr);
            if (partner != nullptr) {
                EXPECT_EQ(partner->GetPartner(), loaded);
                EXPECT_EQ(partner->GetTemplateRef(), kTunnelEnd);
                EXPECT_EQ(partner->GetPosition().Layer(), 1);
            }
        }
        // A loaded pair holds itself: its links go as the world lets go of its objects.
        objecttest::ReleaseRecordedLoad(load);
        ASSERT_EQ(CGameObject::GetLiveObjectCount(), before);
    };
    load(seed.data(), seed.size(), true);
    testsupport::FuzzReader({seed}, 2000, [&](const uint8_t* bytes, size_t size) { load(bytes, size, false); });
}

} // namespace
