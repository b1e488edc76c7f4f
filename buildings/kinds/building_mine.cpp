// Mines and recyclers. A mine takes resource units from the tiles around it and pays money to its
// owner in batches spread over the delivery time; it stops when nothing is left in reach. A
// recycler takes in the unit that waits marked on its entry tile, values it and pays the value
// back in instalments over its work period.

#include "buildings/building.h"

#include <algorithm>
#include <climits>

#include "buildings/copula/copula_frames.h"
#include "objects/active/active_services.h"
#include "players/world/world_player.h"
#include "units/unit.h"
#include "world/world_list.h"
#include "world/missions/missions.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_queries.h"
#include "world/world.h"
#include "world/world_services.h"

namespace {

constexpr int kMineReach = 3;
constexpr int kTalkMineExhausted = 12;
constexpr int kResourceMapKind = 4;

// The owner world player's income words: everything received, mining, returned goods.
constexpr int kIncomeTotal = 0;
constexpr int kIncomeMining = 1;
constexpr int kIncomeReturned = 2;

// Recycler states and marks.
constexpr int32_t kRecyclerWaiting = 0;
// The numbers are not the order: a recycler goes 0, 5, 6, 7, 1 and back to 0, or from 6 straight
// to 0 when it took nothing in.
constexpr int32_t kRecyclerPaying = 1;
constexpr int32_t kRecyclerOpening = 5;
constexpr int32_t kRecyclerClosing = 6;
constexpr int32_t kRecyclerValuing = 7;
constexpr uint32_t kRecycleMark = 0x2000000; // object flag bit 25
constexpr int32_t kInstalmentTicks = 20;

// The resource grid's tiles within `reach` of (x, y), clipped to the world's rectangle.
template <class F>
void ForTilesAround(int x, int y, F f)
{
    // The callback returns true to end the scan early. Tiles are visited column by column from the
    // left. Near the world's edge the 7 by 7 square is clipped: x = 2 with rect.left 0 gives
    // columns 0 to 5. Without a world nothing is visited.
    const CWorld* world = CurrentWorld();
    const STileRect rect = world != nullptr ? world->rect : STileRect{};
    const int left = std::max(x - kMineReach, rect.left);
    const int right = std::min(x + kMineReach + 1, rect.right);
    const int top = std::max(y - kMineReach, rect.top);
    const int bottom = std::min(y + kMineReach + 1, rect.bottom);
    for (int tx = left; tx < right; ++tx)
        for (int ty = top; ty < bottom; ++ty)
            if (f(tx, ty))
                return;
}

// Does no range check, so the tile must be on the map; the scan above clips for this and MineTick
// tests IsPlaneTile.
uint8_t& ResourceAt(int x, int y) { return Planes().resources[TileIndex(x, y)]; }

// The mining settings of the game: resource units taken per extraction and money per batch.
// A setting below 1 (a damaged saved game) counts as 1, so that a mine always makes progress.
int32_t UnitsPerExtraction() { return std::max(GameTuningValues()[TuningValue::ResourceUnitsPerStep], 1); }
int32_t MoneyPerBatch() { return std::max(GameTuningValues()[TuningValue::MoneyPerStep], 0); }

} // namespace

// Ignores amounts of 0 or less, so callers may pass a remainder that has come down to nothing. The
// amount goes into the running total as well as into the given word.
void CBuilding::PayIncome(int32_t amount, int incomeWord)
{
    if (amount <= 0)
        return;
    CWorldPlayer* owner = GetOwner();
    ActiveServices::Get().AddMoney(owner, amount);
    if (owner != nullptr) {
        owner->statistics.words[kIncomeTotal] += amount;
        owner->statistics.words[incomeWord] += amount;
    }
}

// --- mines --------------------------------------------------------------------------------------------

bool CBuilding::FindResourceTileNear(SMapPosition* tile)
{
    // Stores tile numbers, not map units, and leaves *tile as it was when nothing is found.
    bool found = false;
    ForTilesAround(m_position.TileX(), m_position.TileY(), [&](int x, int y) {
        if (ResourceAt(x, y) == 0)
            return false;
        *tile = SMapPosition{uint16_t(x), uint16_t(y), 0};
        found = true;
        return true;
    });
    return found;
}

int32_t CBuilding::GetResourceAround(int tileX, int tileY)
{
    if (m_data.state == BuildingState::MineExhausted)
        return 0;
    int32_t sum = 0;
    ForTilesAround(tileX, tileY, [&](int x, int y) {
        sum += ResourceAt(x, y);
        return false;
    });
    return sum;
}

// A last part step counts as a full batch, as MineTick also pays a whole batch for whatever it
// takes: 10 units at 4 per step give (10 + 3) / 4 = 3 batches, at 50 each 150. Batches extracted
// but not yet paid are not included.
int32_t CBuilding::GetMoneyLeft()
{
    const int64_t units = GetResourceAround(m_position.TileX(), m_position.TileY());
    const int64_t step = UnitsPerExtraction();
    return int32_t(std::min<int64_t>((units + step - 1) / step * MoneyPerBatch(), INT32_MAX));
}

void CBuilding::StartMining()
{
    SBuildingData& d = m_data;
    if (FindResourceTileNear(&d.extractionTile)) {
        d.state = BuildingState::MineWorking;
        d.timer = GetTemplateValue(BuildingValue::WorkPeriod);
    } else {
        d.state = BuildingState::MineExhausted;
        SwitchOff();
    }
}

namespace {

// Spreads one batch in equal parts of at least 1. For 100 money over 30 ticks the part is 3:
// thirty ticks pay 90 and the tick that ends the batch pays the remaining 10.
void StartBatch(SBuildingData& d, int32_t deliveryTime)
{
    d.delivering = 1;
    d.batchCountdown = deliveryTime;
    d.instalment = std::max(MoneyPerBatch() / std::max(deliveryTime, 1), 1);
    d.paid = 0;
}

} // namespace

// Delivery and extraction run side by side on their own counters, linked by batchesPending, which
// includes the batch being paid. Extraction can thus get ahead of payment.
void CBuilding::MineTick()
{
    SBuildingData& d = m_data;
    const int32_t deliveryTime = GetTemplateValue(BuildingValue::DeliveryTime);
    const int32_t moneyPerBatch = MoneyPerBatch();
    if (d.delivering != 0) {
        if (d.batchCountdown-- <= 0) {
            PayIncome(moneyPerBatch - d.paid, kIncomeMining);
            d.paid = moneyPerBatch;
            if (--d.batchesPending <= 0) {
                d.batchesPending = 0;
                d.delivering = 0;
                // A mine that ran out with its last extraction is switched off here, once its last
                // batch is paid, and not before.
                if (d.state == BuildingState::MineExhausted) {
                    SwitchOff();
                    SetFlagBits(BuildingObjectFlag::Refresh);
                }
            } else {
                StartBatch(d, deliveryTime);
            }
        } else if (d.paid < moneyPerBatch) {
            const int32_t part = std::min(d.instalment, moneyPerBatch - d.paid);
            PayIncome(part, kIncomeMining);
            d.paid += part;
        }
    }
    // With a work period of 5, four calls return here and the fifth extracts.
    if (d.state != BuildingState::MineWorking || d.timer-- > 1)
        return;
    const int x = d.extractionTile.x;
    const int y = d.extractionTile.y;
    const bool onMap = IsPlaneTile(x, y);
    const int32_t r = onMap ? ResourceAt(x, y) : 0;
    auto exhausted = [&] {
        d.state = BuildingState::MineExhausted;
        if (CWorldPlayer* owner = GetOwner())
            owner->PlayTalkEvent(kTalkMineExhausted, &m_position, 0);
    };
    if (r > 0) {
        // Takes no more than the tile holds, so the byte cannot wrap.
        const int32_t e = std::min(r, UnitsPerExtraction());
        ResourceAt(x, y) = uint8_t(r - e);
        // What the world has left to mine falls with every extraction (mission scripts read it).
        if (CWorld* world = CurrentWorld())
            world->levelInfo.totalResources = std::max(world->levelInfo.totalResources - e, 0);
        if (IWorldMapServices* map = WorldServices().worldMap)
            map->UpdateTile(kResourceMapKind, x, y, 0);
        if (ResourceAt(x, y) > 0 || FindResourceTileNear(&d.extractionTile))
            d.timer = GetTemplateValue(BuildingValue::WorkPeriod);
        else
            exhausted();
        ++d.batchesPending;
        if (d.delivering == 0)
            StartBatch(d, deliveryTime);
        return;
    }
    // The tile was emptied after this mine had chosen it. Moving to another costs a full work
    // period and yields no batch this time.
    if (FindResourceTileNear(&d.extractionTile)) {
        d.timer = GetTemplateValue(BuildingValue::WorkPeriod);
        return;
    }
    exhausted();
    SwitchOff();
    SetFlagBits(BuildingObjectFlag::Refresh);
}

// --- recyclers --------------------------------------------------------------------------------------------

CGameObject* CBuilding::UnitOnEntryTile()
{
    SMapPosition entry;
    int heading = 0;
    GetEntryPoint(&entry, &heading);
    CMapObject* found = nullptr;
    GetUnitOnTile(entry.TileX(), entry.TileY(), entry.Layer(), &found);
    if (found != nullptr)
        found->Release(); // the cell list keeps it
    return found;
}

// Accepts null. The kind test has to come before the cast to CUnit.
bool CBuilding::QualifiesForRecycling(CGameObject* unit)
{
    if (unit == nullptr || !IsKind(unit->GetClassId(), ClassId::Unit) || !unit->HasFlags(ObjectFlag::Alive))
        return false;
    auto* u = static_cast<CUnit*>(unit);
    return u->HasFlags(kRecycleMark) && u->GetOwner() == GetOwner() && u->IsReadyForRecycling() != 0;
}

void CBuilding::RecyclerTick()
{
    SBuildingData& d = m_data;
    const int frames = copula::FrameCount(*this, copula::kOpening);
    switch (d.state) {
    case kRecyclerWaiting:
        if (QualifiesForRecycling(UnitOnEntryTile())) {
            SetFlagBits(BuildingObjectFlag::TakingInUnit);
            d.timer = frames;
            copula::SetFrame(*this, copula::kOpening, 0);
            d.state = kRecyclerOpening;
        }
        return;
    case kRecyclerOpening: {
        const int frame = copula::Frame(*this, copula::kOpening);
        if (frame == 0)
            MarkStateFlags(copula::kOpeningEvent);
        if (frame < frames - 1) {
            copula::SetFrame(*this, copula::kOpening, frame + 1);
            return;
        }
        // The unit is looked up and tested again, as it may have left or lost its mark while the
        // door opened. If it no longer qualifies, the door closes without it.
        if (HasFlags(BuildingObjectFlag::TakingInUnit)) {
            ClearFlagBits(BuildingObjectFlag::TakingInUnit);
            CGameObject* unit = UnitOnEntryTile();
            if (QualifiesForRecycling(unit)) {
                SetDockedUnit(unit);
                unit->OnStage(0);
            }
        }
        d.timer = frames;
        d.state = kRecyclerClosing;
        return;
    }
    case kRecyclerClosing: {
        const int frame = copula::Frame(*this, copula::kOpening);
        if (frame == frames - 1)
            MarkStateFlags(copula::kClosingEvent);
        if (frame > 0) {
            copula::SetFrame(*this, copula::kOpening, frame - 1);
            return;
        }
        d.state = m_dockedUnit != nullptr ? kRecyclerValuing : kRecyclerWaiting;
        return;
    }
    case kRecyclerValuing: {
        // Without a docked unit there is nothing to value; the closing state finds the door at
        // frame 0 and goes back to waiting.
        if (m_dockedUnit == nullptr) {
            d.timer = frames;
            d.state = kRecyclerClosing;
            return;
        }
        d.timer = GetTemplateValue(BuildingValue::WorkPeriod);
        CGameObject* unit = m_dockedUnit;
        CWorldPlayer* owner = unit->GetOwner();
        const int percent = owner != nullptr ? owner->GetRecyclePercentOf(unit) : 0;
        // The price is scaled by the remaining hit points, then by the owner's percentage: 1000 at
        // 150 of 200 points gives 750, and at 50 percent 375. A unit without an owner is worth 0.
        int64_t value = int64_t(unit->GetTemplateValue(ActiveValue::EquipmentPrice));
        const int maxHitPoints = unit->GetMaxHitPoints();
        if (maxHitPoints > 0)
            value = value * std::max(unit->GetHitPoints(), 0) / maxHitPoints;
        value = value * percent / 100;
        const int32_t v = int32_t(std::clamp<int64_t>(value, 0, INT32_MAX));
        d.instalmentCountdown = 0;
        d.paymentTotal = v;
        d.paid = 0;
        // Up to 20 ticks the sum is paid at once, which also keeps the divisor from being 0.
        // Otherwise the added 1 makes up for rounding: 375 over 100 ticks gives 375 / 5 + 1 = 76,
        // so four parts of 76 and a last one of 71.
        d.instalment = d.timer < 21 ? v : v / (d.timer / kInstalmentTicks) + 1;
        if (unit->HasFlags(ObjectFlag::Placed))
            unit->OnStage(0);
        SetDockedUnit(nullptr);
        d.state = kRecyclerPaying;
        return;
    }
    case kRecyclerPaying: {
        // The countdown starts at 0, so the first part is paid on the first call; after that
        // twenty calls pass between two payments.
        if (d.instalmentCountdown-- < 1) {
            d.instalmentCountdown = kInstalmentTicks;
            if (d.paid < d.paymentTotal) {
                const int32_t part = d.timer < 19 ? d.paymentTotal - d.paid : std::min(d.instalment, d.paymentTotal - d.paid);
                PayIncome(part, kIncomeReturned);
                d.paid += part;
            }
        }
        // Both conditions must hold: a small sum still takes the whole work period, and a sum not
        // fully paid keeps the recycler here after the timer has run out.
        if (d.timer-- <= 1 && d.paid >= d.paymentTotal) {
            d.state = kRecyclerWaiting;
            d.timer = 0;
        }
        return;
    }
    default:
        return;
    }
}
