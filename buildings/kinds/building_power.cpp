// The power network: power plants found networks, other buildings join the first network in
// reach that can supply them, plants that reach several networks merge them, and a network
// dissolves when its root, a plant or an accumulator leaves it (every member then reconnects
// where it can). The root rebalances whenever its figures change: surplus charges the
// accumulators that are not full, a deficit is covered by the accumulators that hold charge or,
// without any, by switching consumers off in list order; those retry on their own countdowns.
//
// The owner world player's network list is its list 0 (the roots, each a power plant).

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "buildings/building.h"
#include "objects/active/active_services.h"
#include "objects/system/object_services.h"
#include "players/world/world_player.h"

namespace {

// Ticks a consumer waits after it was switched off for want of power: this plus n mod 20, n
// counting the consumers switched off in the same rebalance.
constexpr int32_t kShedRetryTicks = 40;
// Retry countdowns of the members of a dissolved network that found no network.
constexpr int32_t kDissolvedRootRetry = 1;
constexpr int32_t kDissolvedPlantRetry = 0;
constexpr int32_t kDissolvedAccumulatorRetry = 1;
constexpr int32_t kDissolvedConsumerRetry = 2;
// Ticks between two refreshes of an accumulator's charge display.
constexpr int32_t kDisplayTicks = 40;
constexpr int kAnimationB = 2;
constexpr int kAnimationBCounter = 1;
constexpr uint8_t kEndMarks = 0x30; // replaced by its copula, converted to its mobile form

bool IsProducerKind(int32_t kind) { return kind == eBuildingPowerPlant || kind == eBuildingAccumulator; }

// Distance in tiles as the network measures reach: max + min / 2 of the offsets, in tiles.
int ReachDistance(const SMapPosition& a, const SMapPosition& b)
{
    const int dx = std::abs(int(int16_t(a.x)) - int(int16_t(b.x)));
    const int dy = std::abs(int(int16_t(a.y)) - int(int16_t(b.y)));
    return (std::max(dx, dy) + std::min(dx, dy) / 2) >> 8;
}

// The live building at index i of the array after dropping the dead entries there; null at the
// end.
CBuilding* LiveMember(CObjectRefArray* array, int32_t i)
{
    return array != nullptr ? CBuilding::From(array->LiveAt(i)) : nullptr;
}

// Drops the array when it holds nothing any more.
void DeleteIfEmpty(std::unique_ptr<CObjectRefArray>& array)
{
    if (array && array->GetCount() == 0)
        array.reset();
}

// Removes the member's entry; 1 when it was there.
int RemoveEntry(std::unique_ptr<CObjectRefArray>& array, CBuilding* member)
{
    const int32_t i = array ? array->IndexOf(member) : -1;
    if (i < 0)
        return 0;
    array->RemoveAt(i);
    DeleteIfEmpty(array);
    return 1;
}

// Whether the accumulator holds more than one percent of its capacity (an empty store never).
bool HoldsMoreThanOnePercent(const SBuildingData& d)
{
    return d.storageCapacity != 0 && uint64_t(d.storageCharge) * 100 / d.storageCapacity > 1;
}

bool IsSwitchedOnAndEnabled(const CBuilding& b)
{
    return b.Data().switchedOn != 0 && !b.HasFlags(ObjectFlag::Disabled);
}

// A building of a dissolved network tries to stay connected; false when it cannot (it is then
// off and waits for power with the countdown).
bool StayConnected(CBuilding& b, int32_t retryCountdown)
{
    const SBuildingData& d = b.Data();
    const bool can = !b.HasFlags(ObjectFlag::Disabled) && d.switchedOn != 0 && (d.endFlags & kEndMarks) == 0 &&
                     b.ConnectToNetwork(0);
    if (can)
        return true;
    b.SetWorking(0);
    b.Data().awaitingPower = 1;
    b.Data().powerRetryCountdown = retryCountdown;
    return false;
}

} // namespace

// --- joining --------------------------------------------------------------------------------------

bool CBuilding::ConnectToNetwork(int retry)
{
    SBuildingData& d = m_data;
    if (d.kind == eBuildingGenerator)
        return true;
    CWorldPlayer* owner = GetOwner();
    if (owner == nullptr)
        return false;
    if (retry && d.working)
        return true;
    if (!IsProducerKind(d.kind) && GetTemplateValue(BuildingValue::PowerNeed) == 0) {
        SetWorking(1);
        return true;
    }
    const int32_t need = GetTemplateValue(BuildingValue::PowerNeed);
    int32_t index = -1;
    CBuilding* joined = nullptr;
    while (CBuilding* root = NextNetworkInReach(&index, m_position)) {
        if (root == this)
            continue;
        if (d.kind == eBuildingAccumulator || root->CanSupplyPower(need)) {
            joined = root;
            break;
        }
    }
    if (joined == nullptr) {
        if (d.kind == eBuildingPowerPlant) {
            SetWorking(1);
            d.networkProduction = d.output;
            d.isNetworkRoot = 1;
            d.networkDemand = d.storageIntake = d.storageCover = 0;
            owner->AddStoreBuilding(this);
            return true;
        }
        d.awaitingPower = 1;
        d.powerRetryCountdown = kPowerRetryTicks;
        SetWorking(0);
        return false;
    }
    // The merges below may release the last other reference of a found root.
    joined->AddRef();
    joined->JoinNetwork(this);
    if (d.kind == eBuildingPowerPlant) {
        while (CBuilding* found = NextNetworkInReach(&index, m_position)) {
            if (found == joined || found == this)
                continue;
            found->AddRef();
            MergeNetwork(found, joined);
            owner->RemoveStoreBuilding(found);
            found->Release();
            --index; // the entry after the merged root moved into its place
        }
    }
    joined->Release();
    return true;
}

void CBuilding::RetryPowerConnection()
{
    if (ConnectToNetwork(1)) {
        m_data.awaitingPower = 0;
        return;
    }
    NotifyOwner(TalkEvent::ObjectReport, &m_position, 0);
    m_data.powerRetryCountdown = kPowerRetryTicks;
}

CBuilding* CBuilding::NextNetworkInReach(int32_t* index, const SMapPosition& point)
{
    CWorldPlayer* owner = GetOwner();
    if (owner == nullptr)
        return nullptr;
    CObjectRefArray** list = owner->GetStoreBuildingList();
    const bool plant = m_data.kind == eBuildingPowerPlant;
    while (NextLiveObject(list, index)) {
        CBuilding* root = From((**list)[*index]);
        if (root == nullptr)
            continue;
        if (plant ? root->InPlantReach(point) : root->InConsumerReach(point))
            return root;
    }
    return nullptr;
}

bool CBuilding::InPlantReach(const SMapPosition& point)
{
    if (GetTemplateValue(BuildingValue::PlantReach) >= ReachDistance(m_position, point))
        return true;
    CObjectRefArray* producers = m_networkProducers.get();
    for (int32_t i = 0; CBuilding* member = LiveMember(producers, i); ++i)
        if (member->m_data.kind == eBuildingPowerPlant &&
            member->GetTemplateValue(BuildingValue::PlantReach) >= ReachDistance(member->m_position, point))
            return true;
    return false;
}

bool CBuilding::InConsumerReach(const SMapPosition& point)
{
    if (GetTemplateValue(BuildingValue::ConsumerReach) >= ReachDistance(m_position, point))
        return true;
    CObjectRefArray* producers = m_networkProducers.get();
    for (int32_t i = 0; CBuilding* member = LiveMember(producers, i); ++i)
        if (member->GetTemplateValue(BuildingValue::ConsumerReach) >= ReachDistance(member->m_position, point))
            return true;
    return false;
}

bool CBuilding::CanSupplyPower(int32_t need)
{
    const SBuildingData& d = m_data;
    if (need == 0)
        return true;
    if (int64_t(d.networkProduction) + d.storageCover >= int64_t(d.storageIntake) + d.networkDemand + need)
        return true;
    if (d.storageIntake >= need)
        return true;
    CObjectRefArray* producers = m_networkProducers.get();
    for (int32_t i = 0; CBuilding* member = LiveMember(producers, i); ++i)
        if (member->m_data.kind == eBuildingAccumulator && member->m_data.switchedOn != 0 &&
            HoldsMoreThanOnePercent(member->m_data))
            return true;
    return false;
}

void CBuilding::JoinNetwork(CBuilding* member)
{
    member->SetSupplier(this);
    const int32_t kind = member->m_data.kind;
    if (IsProducerKind(kind)) {
        if (!m_networkProducers)
            m_networkProducers = std::make_unique<CObjectRefArray>();
        m_networkProducers->Add(member);
        if (kind == eBuildingPowerPlant)
            m_data.networkProduction += member->m_data.output;
    } else {
        if (!m_networkConsumers)
            m_networkConsumers = std::make_unique<CObjectRefArray>();
        m_networkConsumers->Add(member);
        m_data.networkDemand += member->GetTemplateValue(BuildingValue::PowerNeed);
    }
    member->SetWorking(1);
    Rebalance();
}

void CBuilding::MergeNetwork(CBuilding* oldRoot, CBuilding* newRoot)
{
    oldRoot->m_data.isNetworkRoot = 0;
    oldRoot->SetSupplier(nullptr);
    newRoot->JoinNetwork(oldRoot);
    // The arrays move out first: joining rebalances the new root, which must not see them.
    std::unique_ptr<CObjectRefArray> producers = std::move(oldRoot->m_networkProducers);
    std::unique_ptr<CObjectRefArray> consumers = std::move(oldRoot->m_networkConsumers);
    for (std::unique_ptr<CObjectRefArray>* array : {&producers, &consumers})
        for (int32_t i = 0; CBuilding* member = LiveMember(array->get(), i); ++i) {
            member->SetSupplier(nullptr);
            newRoot->JoinNetwork(member);
        }
}

// --- leaving --------------------------------------------------------------------------------------

void CBuilding::RemoveNetworkMember(CBuilding* member)
{
    SBuildingData& d = m_data;
    const SBuildingData& m = member->m_data;
    if (IsProducerKind(m.kind)) {
        if (RemoveEntry(m_networkProducers, member)) {
            if (m.kind == eBuildingPowerPlant)
                d.networkProduction -= m.output;
            else if (m.working && m.state == BuildingState::AccumulatorCharging)
                d.storageIntake -= int32_t(m.storageRate);
            else if (m.working && m.state == BuildingState::AccumulatorDischarging)
                d.storageCover -= int32_t(m.storageRate);
        }
    } else if (RemoveEntry(m_networkConsumers, member) && m.working) {
        d.networkDemand -= member->GetTemplateValue(BuildingValue::PowerNeed);
    }
    Rebalance();
}

void CBuilding::DisconnectFromNetwork()
{
    SBuildingData& d = m_data;
    // Dissolving may release the last other reference of this building.
    AddRef();
    if (d.isNetworkRoot) {
        DissolveNetwork(1, 1);
        d.isNetworkRoot = 0;
    } else if (m_supplier != nullptr && d.kind != eBuildingGenerator) {
        CBuilding* root = m_supplier;
        root->AddRef();
        root->RemoveNetworkMember(this);
        if (IsProducerKind(d.kind) && root->m_data.isNetworkRoot)
            root->DissolveNetwork(0, 1);
        root->Release();
    }
    SetSupplier(nullptr);
    d.awaitingPower = 0;
    SetWorking(0);
    Release();
}

void CBuilding::DissolveNetwork(int keepRootOff, int removeFromList)
{
    CWorldPlayer* owner = GetOwner();
    if (owner == nullptr)
        return;
    // The members, held while they reconnect (each may found or join another network).
    std::vector<TRefPtr<CBuilding>> producers, consumers;
    for (int32_t i = 0; CBuilding* member = LiveMember(m_networkProducers.get(), i); ++i)
        producers.emplace_back(member);
    for (int32_t i = 0; CBuilding* member = LiveMember(m_networkConsumers.get(), i); ++i)
        consumers.emplace_back(member);
    m_networkProducers.reset();
    m_networkConsumers.reset();
    AddRef();
    if (removeFromList)
        owner->RemoveStoreBuilding(this);
    m_data.isNetworkRoot = 0;
    if (!keepRootOff)
        StayConnected(*this, kDissolvedRootRetry);
    for (const TRefPtr<CBuilding>& plant : producers)
        if (plant->m_data.kind == eBuildingPowerPlant) {
            plant->SetSupplier(nullptr);
            StayConnected(*plant, kDissolvedPlantRetry);
        }
    for (const TRefPtr<CBuilding>& accumulator : producers)
        if (accumulator->m_data.kind != eBuildingPowerPlant) {
            accumulator->SetSupplier(nullptr);
            StayConnected(*accumulator, kDissolvedAccumulatorRetry);
        }
    int32_t failures = 0;
    for (const TRefPtr<CBuilding>& consumer : consumers) {
        consumer->SetSupplier(nullptr);
        if (!StayConnected(*consumer, kDissolvedConsumerRetry + failures % 10))
            ++failures;
    }
    Release();
}

// --- the balance ----------------------------------------------------------------------------------

void CBuilding::Rebalance()
{
    SBuildingData& d = m_data;
    CObjectRefArray* producers = m_networkProducers.get();
    // Sets the accumulators: those `chosen` take `state` with the share of `amount` (the first
    // also the remainder), every other switched-on one goes idle; all of them work.
    const auto share = [&](auto chosen, int32_t count, int32_t state, int32_t amount) {
        bool first = true;
        for (int32_t i = 0; CBuilding* member = LiveMember(producers, i); ++i) {
            if (member->m_data.kind != eBuildingAccumulator || !IsSwitchedOnAndEnabled(*member))
                continue;
            SBuildingData& a = member->m_data;
            if (chosen(a)) {
                a.state = state;
                a.storageRate = uint32_t(amount / count + (first ? amount % count : 0));
                first = false;
            } else {
                a.state = BuildingState::Idle;
                a.storageRate = 0;
            }
            member->SetWorking(1);
        }
    };
    const auto countAccumulators = [&](auto chosen) {
        int32_t count = 0;
        for (int32_t i = 0; CBuilding* member = LiveMember(producers, i); ++i)
            if (member->m_data.kind == eBuildingAccumulator && IsSwitchedOnAndEnabled(*member) &&
                chosen(member->m_data))
                ++count;
        return count;
    };
    if (d.networkProduction < d.networkDemand) {
        const auto usable = [](const SBuildingData& a) {
            return a.storageCharge > 0 &&
                   (HoldsMoreThanOnePercent(a) || a.state == BuildingState::AccumulatorDischarging);
        };
        const int32_t count = countAccumulators(usable);
        d.storageCover = 0;
        d.storageIntake = 0;
        if (count > 0) {
            d.storageCover = d.networkDemand - d.networkProduction;
            share(usable, count, BuildingState::AccumulatorDischarging, d.storageCover);
            return;
        }
        int32_t shed = 0;
        for (int32_t i = 0; d.networkProduction < d.networkDemand;) {
            CBuilding* consumer = LiveMember(m_networkConsumers.get(), i);
            if (consumer == nullptr)
                break;
            if (!consumer->m_data.working) {
                ++i;
                continue;
            }
            TRefPtr<CBuilding> held(consumer);
            m_networkConsumers->RemoveAt(i);
            DeleteIfEmpty(m_networkConsumers);
            d.networkDemand -= consumer->GetTemplateValue(BuildingValue::PowerNeed);
            consumer->SetSupplier(nullptr);
            consumer->SetWorking(0);
            consumer->m_data.awaitingPower = 1;
            consumer->m_data.powerRetryCountdown = kShedRetryTicks + shed % 20;
            ++shed;
        }
        return;
    }
    const auto notFull = [](const SBuildingData& a) { return a.storageCharge < a.storageCapacity; };
    const int32_t count = countAccumulators(notFull);
    d.storageCover = 0;
    d.storageIntake = 0;
    if (count == 0)
        return;
    d.storageIntake = d.networkProduction - d.networkDemand;
    share(notFull, count, BuildingState::AccumulatorCharging, d.storageIntake);
}

void CBuilding::RemoveGeneratorOutput(CBuilding* plant, CBuilding* generator)
{
    plant->m_data.output -= generator->m_data.output;
    CBuilding* root = plant->m_data.isNetworkRoot ? plant : plant->m_supplier;
    if (root == nullptr || root->m_data.kind != eBuildingPowerPlant)
        return;
    root->m_data.networkProduction -= generator->m_data.output;
    root->Rebalance();
}

// --- what the building panel shows ------------------------------------------------------------------

namespace {

// The root the building draws from: its supplier chain followed to a root; null when a link is
// missing or points to itself.
CBuilding* FindRoot(CBuilding* building)
{
    CBuilding* b = building;
    for (int steps = 0; b != nullptr && !b->Data().isNetworkRoot; ++steps) {
        CBuilding* next = b->GetSupplier();
        if (next == b || steps > 64)
            return nullptr;
        b = next;
    }
    return b;
}

} // namespace

int32_t CBuilding::GetAvailablePower()
{
    CBuilding* root = FindRoot(this);
    return root != nullptr ? root->m_data.networkProduction + root->m_data.storageCover : 0;
}

int32_t CBuilding::GetPowerNeeded()
{
    CBuilding* root = FindRoot(this);
    CWorldPlayer* owner = GetOwner();
    if (root == nullptr)
        return 0;
    int32_t need = root->m_data.storageIntake + root->m_data.networkDemand;
    if (owner == nullptr)
        return need;
    for (CObjectRefArray** list : {owner->GetBuildingList(), owner->GetSecondaryBuildingList()})
        for (int32_t i = -1; NextLiveObject(list, &i);) {
            CBuilding* b = From((**list)[i]);
            if (b != nullptr && b->m_data.awaitingPower && IsSwitchedOnAndEnabled(*b) &&
                root->InConsumerReach(b->m_position))
                need += b->GetTemplateValue(BuildingValue::PowerNeed);
        }
    return need;
}

// --- accumulators ---------------------------------------------------------------------------------

void CBuilding::SetStorageChargePercent(int percent)
{
    SBuildingData& d = m_data;
    percent = std::clamp(percent, 0, 100);
    d.state = BuildingState::Idle;
    d.storageCharge = uint32_t(uint64_t(d.storageCapacity) * uint32_t(percent) / 100);
    d.storageRate = 10;
    d.timer = 0;
    const int n = GetMesh() != nullptr ? GetMesh()->GetAnimationLength(kAnimationB) : 0;
    const int frame = percent * (n - 1) / 100;
    if (frame < n)
        SetCounterByte(kAnimationBCounter, uint8_t(frame));
}

void CBuilding::AccumulatorTick()
{
    SBuildingData& d = m_data;
    if (d.state == BuildingState::AccumulatorCharging) {
        if (d.storageCharge >= d.storageCapacity) {
            d.storageCharge = d.storageCapacity;
            if (m_supplier != nullptr) {
                d.state = BuildingState::Idle;
                m_supplier->Rebalance();
            }
            return;
        }
        d.storageCharge += d.storageRate;
    } else if (d.state == BuildingState::AccumulatorDischarging) {
        if (d.storageCharge == 0)
            return;
        // The charge is unsigned: a rate above what is left empties the store, never wraps it.
        d.storageCharge = d.storageRate >= d.storageCharge ? 0 : d.storageCharge - d.storageRate;
        if (d.storageCharge == 0 && m_supplier != nullptr) {
            d.state = BuildingState::Idle;
            m_supplier->Rebalance();
        }
    } else {
        return;
    }
    if (d.timer-- > 0)
        return;
    d.timer = kDisplayTicks;
    const int counted = GetMesh() != nullptr ? GetMesh()->GetAnimationLength(kAnimationB) : 0;
    const uint32_t n = uint32_t(std::max(counted, 1));
    const uint64_t frame = d.storageCapacity != 0 ? uint64_t(d.storageCharge) * n / d.storageCapacity : 0;
    SetCounterByte(kAnimationBCounter, uint8_t(std::min<uint64_t>(frame, n - 1)));
}
