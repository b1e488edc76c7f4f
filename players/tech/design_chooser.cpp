// The design chooser's data: construction, the candidate lists with their research costs, the
// player's questions (alliances, ammunition) and the saved form.

#include "players/tech/design_chooser.h"

#include "core/containers/array_stream.h"
#include "objects/parameters/parameter_database.h"
#include "objects/parameters/parameter_files.h"
#include "objects/parameters/research_record.h"
#include "objects/system/class_registry.h"
#include "players/player.h"
#include "players/tech/computer_player_view.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/save/save_walk.h"

#include <algorithm>

namespace {

TClassRegistration<CDesignChooser> s_registration;

// True only when every bit of the mask is set; one shared bit is not enough.
bool Contains(uint32_t classId, uint32_t mask) { return (classId & mask) == mask; }

uint32_t Value(const CTemplateRecord& record, int index) { return uint32_t(record.GetValue(index)); }

// Kind bits of a chassis from its movement class and its class.
int32_t ChassisKindBits(const CTemplateRecord& record, int movement)
{
    // Movement classes 3, 4 and 5 share bit 8; a class outside 0 to 5 adds no movement bit.
    static constexpr int32_t kMovementBits[] = {1, 2, 4, 8, 8, 8};
    int32_t bits = movement >= 0 && movement <= 5 ? kMovementBits[movement] : 0;
    const uint32_t classId = Value(record, ChooserValue::ClassWord);
    bool anyMount = false;
    for (int i = 0; i < 4; ++i)
        anyMount = anyMount || record.GetValue(ChooserValue::FirstMountMask + i) != 0;
    // At most one of these four bits is added, and the first match wins. 0x1000 therefore means
    // that none of the three class patterns fits and that all four mount masks are 0.
    if (Contains(classId, 0x1300101))
        bits |= 0x100;
    else if (Contains(classId, 0xb00101))
        bits |= 0x200;
    else if (Contains(classId, 0x700101))
        bits |= 0x800;
    else if (!anyMount)
        bits |= 0x1000;
    return bits;
}

} // namespace

// Works out firing rates in whole numbers. With mode 1, 2 barrels, interval 9 and magazine 8, step
// is 10, so shotsPer1000 is 2000 / 10 = 200 and magazineTicks is 8 / 2 x 10 = 40. Mode 2 halves
// both, to 100 and 20. Mode 0 ignores the barrels, and any other mode leaves the rates at their
// initial values.
SWeaponRates ComputeWeaponRates(const CTemplateRecord& weapon)
{
    using namespace ChooserValue;
    const uint32_t mode = Value(weapon, FireMode);
    const uint32_t barrels = Value(weapon, BarrelCount);
    const uint32_t step = Value(weapon, FireInterval) + 1; // 0 only for a wrapped interval
    const uint32_t magazine = Value(weapon, MagazineSize);
    const uint32_t reload = Value(weapon, ReloadTicks);
    // Damaged data (a zero divisor) gives no shots rather than a fault.
    auto divide = [](uint32_t a, uint32_t b) { return b == 0 ? 0u : a / b; };
    SWeaponRates rates;
    const uint32_t allShots = divide(barrels * 1000u, step);
    const uint32_t allTicks = divide(magazine, barrels) * step;
    if (mode == 0) {
        rates.shotsPer1000 = divide(1000u, step);
        rates.magazineTicks = step * magazine;
    } else if (mode == 1 || mode == 2) {
        rates.shotsPer1000 = mode == 1 ? allShots : allShots >> 1;
        rates.magazineTicks = mode == 1 ? allTicks : allTicks >> 1;
    }
    if (Value(weapon, HoldFlag) == 0) {
        // The slower of reload and step limits sustained fire. In mode 1 with 2 barrels, step 10
        // and reload 50, the rate is 2000 / 50 = 40. A weapon whose hold flag is set gets no
        // sustained rate here.
        const uint32_t d = std::max(reload, step);
        if (mode == 0)
            rates.sustainedPer1000 = divide(1000u, d);
        else if (mode == 1 || mode == 2)
            rates.sustainedPer1000 = mode == 1 ? divide(barrels * 1000u, d) : divide(barrels * 1000u, d) >> 1;
    }
    return rates;
}

CDesignChooser::CDesignChooser()
{
    // -1 marks an empty slot, the same value that ClearSlotsOf writes.
    std::fill(std::begin(slots), std::end(slots), -1);
}

// Delegates to the default constructor so that the slots are emptied here too.
CDesignChooser::CDesignChooser(CPlayer* player) : CDesignChooser() { owner = player; }

CDesignChooser::~CDesignChooser() { ReleaseVariants(); }

void CDesignChooser::DropObjectLinks()
{
    ReleaseVariants();
    owner = nullptr;
}

// Gives up the held variants, last to first. Each one has its research list emptied and its group
// reset before the reference is dropped, since another holder could keep the object alive. The
// list itself is then removed, so a second call, such as the destructor's after DropObjectLinks,
// does nothing.
void CDesignChooser::ReleaseVariants()
{
    if (!variants)
        return;
    for (auto it = variants->rbegin(); it != variants->rend(); ++it) {
        if (*it == nullptr)
            continue;
        (*it)->GetResearches().SetSize(0, -1, 1);
        (*it)->SetGroup(kNoGroup);
        (*it)->Release();
    }
    variants.reset();
}

// An owner must already have its tech object, which is used without a null test; without an owner
// the program's own database answers.
const CParameterDatabase& CDesignChooser::Database() const
{
    return owner != nullptr ? owner->tech->Database() : ParameterDatabase();
}

const CTemplateRecord* CDesignChooser::Record(int32_t key) const
{
    return key == -1 ? nullptr : Database().GetRecord(key);
}

int CDesignChooser::Tick(uint32_t /*stepFlags*/)
{
    // The flag delays the work to the next tick, so several requests between two ticks cost one
    // rebuild.
    if ((chooserFlags & kRebuildFlag) != 0) {
        chooserFlags &= ~kRebuildFlag;
        RebuildCandidates();
    }
    return 1;
}

void CDesignChooser::ClearSlotsOf(int32_t designId)
{
    for (int32_t& slot : slots)
        if (slot == designId)
            slot = -1;
}

void CDesignChooser::OnResearchCompleted()
{
    // Only computer players choose their research here; for other players a completed research
    // changes nothing in this method.
    if (owner == nullptr || owner->playerType != CPlayer::kComputerPlayerType)
        return;
    RepickAll();
    NextResearch();
}

int CDesignChooser::AcceptsAllianceWith(int player)
{
    // An index outside the player slots counts as no player, and the question then falls to the
    // owner's own computer players. Another computer player is accepted at once, even when this
    // chooser has no owner.
    const CPlayer* other = player >= 0 && player < kPlayerSlots ? GetPlayerSlot(player) : nullptr;
    if (other != nullptr && other->playerType == CPlayer::kComputerPlayerType)
        return 1;
    if (owner == nullptr)
        return 0;
    // The owner may have a computer player in each world, and one that accepts is enough.
    for (int i = 0; i < kWorldSlots; ++i)
        if (CComputerPlayerView* computer = RealComputerPlayerOf(owner->GetWorldPlayer(i)))
            if (computer->AcceptsAlliances() != 0)
                return 1;
    return 0;
}

int32_t CDesignChooser::BestAmmunitionDamage(int32_t weaponKind, int32_t ammunitionKey) const
{
    uint32_t best = 0;
    const uint32_t type = uint32_t(ammunitionKey) >> 16;
    // The upper 16 bits of a key are its table, so this looks at versions of one ammunition type
    // only. Cost 0 means that no research cost is left before the version can be used. The result
    // is 0 when no candidate fits, and it is only as fresh as the last rebuild.
    for (const SAmmunitionCandidate& candidate : ammunitionCandidates)
        if (candidate.type == weaponKind && uint32_t(candidate.key) >> 16 == type && candidate.cost == 0)
            best = std::max(best, uint32_t(candidate.damage));
    return int32_t(best);
}

// --- research costs --------------------------------------------------------------------------------

int32_t CDesignChooser::ResearchCost(int32_t research, int32_t* time)
{
    // Each outer call starts with an empty path, because the path holds only the researches on the
    // current way down.
    std::vector<int32_t> path;
    return ResearchCostOnPath(research, time, path);
}

int32_t CDesignChooser::ResearchCostOnPath(int32_t research, int32_t* time, std::vector<int32_t>& path)
{
    if (owner == nullptr)
        return kUnreachable;
    const CPlayerTech& tech = *owner->tech;
    // Tested before the record, race and disabled checks, so a completed research costs 0 whatever
    // those would say. *time is left as it was, since this method adds to it and never sets it;
    // callers start it at 0.
    if (tech.completedResearch.Contains(research))
        return 0;
    const SResearchRecord* record = Database().GetResearchRecord(research);
    // Race 0 marks research open to every race.
    if (record == nullptr || (record->race != owner->race && record->race != 0) ||
        tech.disabledResearch.Contains(research))
        return kUnreachable;
    // The memo exists only during RebuildCandidates. Its time already includes the prerequisites,
    // so a hit adds the same amount as a full walk would.
    if (m_costMemo != nullptr)
        if (auto found = m_costMemo->find(research); found != m_costMemo->end()) {
            *time = int32_t(uint32_t(*time) + uint32_t(found->second.time));
            return found->second.cost;
        }
    // A research met again on its own way down is a cycle of the database: unreachable, instead
    // of a walk that never ends.
    if (std::find(path.begin(), path.end(), research) != path.end())
        return kUnreachable;
    path.push_back(research);
    const uint32_t ownTime = uint32_t(record->GetTimeTicks());
    uint32_t cost = uint32_t(record->GetCost());
    uint32_t added = ownTime;
    bool unreachable = false;
    for (int32_t i = 0; i < record->GetRequiredCount(); ++i) {
        const int32_t prerequisite = record->GetRequiredIndex(i);
        if (tech.completedResearch.Contains(prerequisite))
            continue;
        // A research that requires itself, or one that requires a disabled research, cannot be
        // reached, so the remaining prerequisites need no look.
        if (prerequisite == research || tech.disabledResearch.Contains(prerequisite)) {
            unreachable = true;
            break;
        }
        int32_t t = 0;
        cost += uint32_t(ResearchCostOnPath(prerequisite, &t, path));
        // The research's own time is added once more for each prerequisite still open. With an own
        // time of 100 and one open prerequisite of 40, the total is 100 + 40 + 100 = 240.
        added += uint32_t(t) + ownTime;
    }
    // Taken off again so that a sibling branch may meet the same research without being taken for
    // a cycle. Two open prerequisites that share a third therefore each count its cost.
    path.pop_back();
    const int32_t result = unreachable ? kUnreachable : int32_t(cost);
    if (m_costMemo != nullptr)
        (*m_costMemo)[research] = SCostMemo{result, int32_t(added)};
    *time = int32_t(uint32_t(*time) + added);
    return result;
}

// Sums the research needs of a version and of all versions before it in its table. Key 0x00050002
// means table 5, version 2, so records 0, 1 and 2 are added. A negative key or an unknown table
// costs 0 and leaves *time alone.
int32_t CDesignChooser::TypeResearchCost(int32_t key, int32_t* time)
{
    const auto& tables = Database().GetTables();
    const uint32_t table = uint32_t(key) >> 16;
    if (key < 0 || table >= tables.size())
        return 0;
    const auto& records = tables[table].records;
    // Clipped to the table's size, so a version past the end counts the whole table.
    const size_t last = std::min(size_t(key & 0xFFFF) + 1, records.size());
    uint32_t cost = 0;
    uint32_t added = 0;
    for (size_t v = 0; v < last; ++v) {
        const auto& needs = records[v].researchLinks;
        uint32_t sum = 0;
        uint32_t sumTime = 0;
        for (int32_t research : needs) {
            int32_t t = 0;
            sum += uint32_t(ResearchCost(research, &t));
            sumTime += uint32_t(t);
        }
        // The sum is weighted by the number of links: two researches costing 100 and 50 add 2 x
        // 150 = 300. A version without links adds 0.
        cost += uint32_t(needs.size()) * sum;
        added += uint32_t(needs.size()) * sumTime;
    }
    *time = int32_t(uint32_t(*time) + added);
    return int32_t(cost);
}

// --- candidates ------------------------------------------------------------------------------------

void CDesignChooser::RebuildCandidates()
{
    weaponCandidates.clear();
    ammunitionCandidates.clear();
    chassisCandidates.clear();
    equipmentCandidates.clear();
    abilityCandidates.clear();
    shieldCandidates.clear();
    buildingCandidates.clear();
    if (owner == nullptr)
        return;
    // Within one rebuild the technology does not change, so a research's cost is worked out once.
    std::unordered_map<int32_t, SCostMemo> memo;
    // Points at a local map, so it must be cleared before this method returns. Left set, it would
    // dangle and would also hide later changes in technology from ResearchCost.
    m_costMemo = &memo;
    const CParameterDatabase& database = Database();
    const auto& tables = database.GetTables();
    for (size_t t = 0; t < tables.size(); ++t) {
        const SParameterTable& table = tables[t];
        const int32_t kind = table.category;
        // Tables of the owner's race are taken whatever their kind; of the race 0 tables, only
        // ammunition and shields are.
        if (table.race != owner->race && !(table.race == 0 && (kind == TechKind::Ammunition || kind == TechKind::Shield)))
            continue;
        for (size_t v = 0; v < table.records.size(); ++v) {
            // Table index in the upper 16 bits, version in the lower: table 3, version 2 gives
            // 0x30002. TypeResearchCost splits the key the same way.
            const int32_t key = int32_t((t << 16) | v);
            const SParameterRecord& record = table.records[v];
            STypeCandidate base;
            base.key = key;
            base.cost = TypeResearchCost(key, &base.time);
            using namespace ChooserValue;
            switch (kind) {
            case TechKind::Chassis: {
                SChassisCandidate c;
                static_cast<STypeCandidate&>(c) = base;
                c.kindBits = ChassisKindBits(record, database.GetTemplateMovementClass(key));
                c.mountMask0 = record.GetValue(FirstMountMask);
                c.mountMask1 = record.GetValue(FirstMountMask + 1);
                // Counts only the first two mount masks, so it is 0 to 2, while ChassisKindBits
                // looks at all four.
                c.mountCount = (c.mountMask0 != 0 ? 1 : 0) + (c.mountMask1 != 0 ? 1 : 0);
                c.hitPoints = record.GetValue(HitPoints);
                c.armour = record.GetValue(Armour);
                chassisCandidates.push_back(c);
                break;
            }
            case TechKind::Weapon: {
                SWeaponCandidate c;
                static_cast<STypeCandidate&>(c) = base;
                const SWeaponRates rates = ComputeWeaponRates(record);
                c.shotsPer1000 = int32_t(rates.shotsPer1000);
                c.sustainedPer1000 = int32_t(rates.sustainedPer1000);
                c.magazineTicks = int32_t(rates.magazineTicks);
                c.weaponKind = record.GetValue(WeaponKind);
                // Added as unsigned values, so an overflow wraps instead of being undefined.
                c.damage = int32_t(Value(record, HpBonus) + Value(record, ElBonus));
                c.mountMask = record.GetValue(MountMask);
                c.subPart = record.GetValue(SubPartMask);
                weaponCandidates.push_back(c);
                break;
            }
            case TechKind::Ammunition: {
                SAmmunitionCandidate c;
                static_cast<STypeCandidate&>(c) = base;
                c.type = record.GetValue(AmmoType);
                c.damage = int32_t(Value(record, AmmoHpHit) + Value(record, AmmoElHit));
                c.fire = record.GetValue(AmmoFire);
                ammunitionCandidates.push_back(c);
                break;
            }
            case TechKind::Building:
                buildingCandidates.push_back(base);
                break;
            case TechKind::Equipment: {
                const uint32_t classId = Value(record, ClassWord);
                SEquipmentCandidate c;
                static_cast<STypeCandidate&>(c) = base;
                // Equipment splits by class word. Bits 0x400 and 2 together make an ability; bits
                // 0x200 and 2 together, or bit 2 clear, make mountable equipment. A record with
                // bit 2 but neither of the others enters no list.
                if (Contains(classId, 0x402)) {
                    c.abilityBits = record.GetValue(AbilityMask);
                    abilityCandidates.push_back(c);
                } else if (Contains(classId, 0x202) || (classId & 2) == 0) {
                    c.mountMask = record.GetValue(MountMask);
                    c.subPart = record.GetValue(SubPartMask);
                    equipmentCandidates.push_back(c);
                }
                break;
            }
            case TechKind::Shield:
                shieldCandidates.push_back(base);
                break;
            default:
                break;
            }
        }
    }
    m_costMemo = nullptr;
}

// --- saved form ------------------------------------------------------------------------------------

namespace {

constexpr uint32_t kMaxCandidates = 1u << 20;
constexpr uint32_t kMaxPlan = 1u << 16;

// One template serves both directions: W either reads into the fields or writes them. The order of
// the calls is the saved layout, so moving, adding or dropping one breaks existing saves.
template <class W>
void WalkBase(W& w, STypeCandidate& c)
{
    w.RecordName(c.key);
    w.Value(c.cost);
    w.Value(c.time);
}
// Used for plain candidates, which are the shields and buildings; the overloads below add the
// fields of the richer types.
template <class W>
void WalkFields(W& w, STypeCandidate& c)
{
    WalkBase(w, c);
}
template <class W>
void WalkFields(W& w, SWeaponCandidate& c)
{
    WalkBase(w, c);
    w.Value(c.shotsPer1000);
    w.Value(c.sustainedPer1000);
    w.Value(c.magazineTicks);
    w.Value(c.weaponKind);
    w.Value(c.damage);
    w.Value(c.mountMask);
    w.Value(c.subPart);
}
template <class W>
void WalkFields(W& w, SAmmunitionCandidate& c)
{
    WalkBase(w, c);
    w.Value(c.type);
    w.Value(c.damage);
    w.Value(c.fire);
}
template <class W>
void WalkFields(W& w, SChassisCandidate& c)
{
    WalkBase(w, c);
    w.Value(c.kindBits);
    w.Value(c.mountCount);
    w.Value(c.mountMask0);
    w.Value(c.mountMask1);
    w.Value(c.hitPoints);
    w.Value(c.armour);
}
// Equipment and ability candidates share this layout, though the rebuild fills the mount fields
// for one and the ability bits for the other.
template <class W>
void WalkFields(W& w, SEquipmentCandidate& c)
{
    WalkBase(w, c);
    w.Value(c.abilityBits);
    w.Value(c.mountMask);
    w.Value(c.subPart);
}

// Count and grow step, then the entries. Reading empties the list, refuses a grow step or count
// that cannot be right (a count beyond what the stream still holds at `minBytes` an entry) and
// keeps only entries read whole.
template <class W, class T, class F>
void WalkList(W& w, std::vector<T>& list, uint32_t maxCount, uint32_t minBytes, F&& entry)
{
    uint32_t count = uint32_t(list.size());
    // Saving writes a grow step of 0; loading checks the stored one but does not use it.
    int32_t growStep = 0;
    w.Value(count);
    w.Value(growStep);
    if constexpr (W::kLoading) {
        list.clear();
        const int left = w.s.GetBytesLeft();
        // The product is formed in 64 bits so that a huge count cannot wrap past the check. A
        // negative number of bytes left skips that comparison, and maxCount is then the only bound
        // on the count.
        if (!w.s.IsGood() || growStep < -1 || growStep > kMaxStoredGrowStep || count > maxCount ||
            (left >= 0 && uint64_t(count) * minBytes > uint64_t(left))) {
            w.Fail();
            return;
        }
        for (uint32_t i = 0; i < count && w.s.IsGood(); ++i) {
            T value{};
            entry(value);
            if (w.s.IsGood())
                list.push_back(value);
        }
    } else {
        for (T& value : list)
            entry(value);
    }
}

template <class W, class T>
void WalkCandidates(W& w, std::vector<T>& list)
{
    // Derives the entry size from the struct, so candidates must hold nothing but int32_t members.
    // A struct of three gives 2 fields besides the key, and 4 + 4 x 2 = 12 bytes at least.
    constexpr uint32_t kFields = uint32_t(sizeof(T) / sizeof(int32_t)) - 1;
    WalkList(w, list, kMaxCandidates, 4 + 4 * kFields, [&](T& c) { WalkFields(w, c); });
}

template <class W>
void WalkResearchName(W& w, int32_t& research)
{
    if constexpr (W::kLoading)
        research = ReadDataRef(&w.s);
    else
        WriteDataRef(&w.s, research);
}

} // namespace

template <class W>
void CDesignChooser::Walk(W& w)
{
    // Saving and loading run through this same sequence, which keeps the two in step; the numbers
    // mark the parts of the saved form.
    if constexpr (W::kLoading) // 1
        owner = ReadLinkedObject<CPlayer>(&w.s);
    else
        WriteObjectReference(&w.s, owner);
    w.Value(chooserFlags); // 2
    w.Values(slots);       // 3
    WalkCandidates(w, weaponCandidates); // 4
    WalkCandidates(w, ammunitionCandidates);
    WalkCandidates(w, chassisCandidates);
    WalkCandidates(w, equipmentCandidates);
    WalkCandidates(w, abilityCandidates);
    WalkCandidates(w, shieldCandidates);
    WalkCandidates(w, buildingCandidates);
    w.Value(reserved); // 5
    // Keeps a missing list apart from an empty one, which the count alone could not do.
    uint8_t hasVariants = variants ? 1 : 0; // 6
    w.Value(hasVariants);
    if constexpr (W::kLoading) {
        // The old variants go before the new list is made. After this, variants is set only if the
        // flag was 1 and the stream is good, so the block below is skipped otherwise.
        ReleaseVariants();
        if (hasVariants > 1)
            w.Fail();
        else if (hasVariants == 1 && w.s.IsGood())
            variants = std::make_unique<std::vector<CResearchVariant*>>();
    }
    if (variants) {
        WalkList(w, *variants, kMaxPlan, 4, [&](CResearchVariant*& variant) {
            if constexpr (W::kLoading)
                variant = ReadHeldObject<CResearchVariant>(&w.s, this);
            else
                WriteObjectReference(&w.s, variant);
        });
        if constexpr (W::kLoading) // a reference that failed to load leaves no hole
            std::erase(*variants, nullptr);
    }
    w.Value(variantCount); // 7
    // The plan has no grow step in its saved form, which is why it does not go through WalkList.
    uint32_t planCount = uint32_t(researchPlan.size()); // 8: count, then names
    w.Value(planCount);
    if constexpr (W::kLoading) {
        researchPlan.clear();
        const int left = w.s.GetBytesLeft();
        if (!w.s.IsGood() || planCount > kMaxPlan || (left >= 0 && uint64_t(planCount) * 4 > uint64_t(left))) {
            w.Fail();
            // With the count at 0 the loop below reads nothing after a refused count.
            planCount = 0;
        }
        for (uint32_t i = 0; i < planCount && w.s.IsGood(); ++i) {
            int32_t research = ReadDataRef(&w.s);
            if (w.s.IsGood())
                researchPlan.push_back(research);
        }
    } else {
        for (int32_t& research : researchPlan)
            WalkResearchName(w, research);
    }
    w.Value(variantGroup); // 9
    // An entry takes at least 8 bytes: 4 for the research name and 4 for the role.
    WalkList(w, researchRoles, kMaxPlan, 8, [&](SResearchRole& pair) { // 10
        WalkResearchName(w, pair.research);
        w.Value(pair.role);
    });
    WalkResearchName(w, planResearch); // 11
    WalkResearchName(w, roleResearch);
}

int CDesignChooser::Save(CStream* stream)
{
    // The base class's part comes first in the stream, and Load reads it first as well.
    CRefPersistent::Save(stream);
    CSaveWriter w(*stream);
    Walk(w);
    return stream->IsGood() ? 1 : 0;
}

int CDesignChooser::Load(CStream* stream)
{
    CRefPersistent::Load(stream);
    CLoadReader w(*stream);
    Walk(w);
    // Reaching the end of the stream still counts as loaded; other stream errors return 0.
    return stream->IsGood() || stream->GetError() == kStreamEnd ? 1 : 0;
}
