#pragma once
// CDesignChooser: the part of a player that picks the unit designs a computer player builds and
// plans its research. Every player owns one (made in the player's constructor); only computer
// players (playerType 2) use it.
//
// - Candidates (design_chooser.cpp): lists of every version of every chassis, weapon,
//   ammunition, equipment, ability, shield and building type the owner's race can have, each with
//   the research cost and time still needed to reach it and the figures the weapon choice reads.
//   They are rebuilt at the first tick after bit 0 of chooserFlags is set, and before the research
//   plan takes its next step.
// - Slots (design_chooser_picks.cpp): 22 design ids, one per purpose, each with a fixed picker.
//   Some pickers put a design together from the best available chassis and parts and register it
//   in the owner's technology; others take the best registered design by its weapons or by a
//   duel comparison. RepickAll runs after every completed research of a computer player.
// - Research planning (design_chooser_research.cpp): research variants offered by the mission
//   script, one taken per computer player (preferring a group that lower-numbered computer
//   players have not taken), then researched in order; research roles that hold back the owner's
//   research until the enemy has what the role asks for, and answer the enemy's research.
//
// Random draws (weapon spreads, target kinds, combat ratings) come from the game's shared seed
// (NextRandom), in the order the pickers make them, so every peer picks the same designs.
//
// Depends on the owner's technology (players/tech/player_tech.h), its research queue, the
// parameter database and, for the pickers that weigh units, the computer player of the owner's
// world player in the current world (computer_player_view.h).

#include "core/io/saved/serializable.h"
#include "objects/designs/research_variant.h"
#include "objects/system/type_mask.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CComputerPlayerView;
class CParameterDatabase;
class CPlayer;
class CStream;
class CTemplateRecord;
class CUnitDesign;
class CWorldPlayer;

// Every candidate record starts with the type key (a template reference, version included), the
// research cost still needed to reach it and the research time.
struct STypeCandidate {
    int32_t key = -1;
    int32_t cost = 0;
    int32_t time = 0;
};

struct SWeaponCandidate : STypeCandidate {
    int32_t shotsPer1000 = 0;
    int32_t sustainedPer1000 = 0;
    int32_t magazineTicks = 0;
    int32_t weaponKind = 0;
    int32_t damage = 0; // HP damage bonus + EL damage bonus
    int32_t mountMask = 0;
    int32_t subPart = 0; // the template's takes-a-sub-part value
};

struct SAmmunitionCandidate : STypeCandidate {
    int32_t type = 0;   // the weapon kind it serves
    int32_t damage = 0; // HPHit + ELHit
    int32_t fire = 0;   // range
};

struct SChassisCandidate : STypeCandidate {
    int32_t kindBits = 0;
    int32_t mountCount = 0;
    int32_t mountMask0 = 0;
    int32_t mountMask1 = 0;
    int32_t hitPoints = 0;
    int32_t armour = 0;
};

// Ability equipment: {ability bits, 0, 0}; other equipment: {0, mount mask, sub-part flag}.
struct SEquipmentCandidate : STypeCandidate {
    int32_t abilityBits = 0;
    int32_t mountMask = 0;
    int32_t subPart = 0;
};

struct SResearchRole {
    int32_t research = -1;
    int32_t role = 0;
};

// Shots, sustained shots and magazine ticks of a weapon template (all divisions unsigned).
struct SWeaponRates {
    uint32_t shotsPer1000 = 0;
    uint32_t sustainedPer1000 = 0;
    uint32_t magazineTicks = 0;
};
SWeaponRates ComputeWeaponRates(const CTemplateRecord& weapon);

// Template values the chooser reads (value i is the 32-bit word i of the record).
namespace ChooserValue {
constexpr int ClassWord = 0;
constexpr int HitPoints = 16;
constexpr int Armour = 18;
constexpr int MountMask = 18;  // of parts
constexpr int SubPartMask = 19; // of parts: the mount mask of the sub-part it takes, 0 none
constexpr int AbilityMask = 22; // of equipment
constexpr int BarrelCount = 26;
constexpr int Ammunition = 28;
constexpr int WeaponKind = 29;
constexpr int TargetBits = 30; // bit 0 ground targets, bit 1 air targets
constexpr int RangeBonus = 31;
constexpr int HpBonus = 33;
constexpr int ElBonus = 34;
constexpr int FireMode = 35; // 0 single, 1 all barrels, 2 half the barrels
constexpr int FireInterval = 36;
constexpr int HoldFlag = 37;
constexpr int ReloadTicks = 38;
constexpr int MagazineSize = 39;
constexpr int FirstMountMask = 29; // of chassis: four mount masks
// The world values and the tile time of a chassis are production fields (ProductionValue).
// Ammunition records.
constexpr int AmmoType = 23;
constexpr int AmmoFire = 31;
constexpr int AmmoHpHit = 35;
constexpr int AmmoElHit = 36;
} // namespace ChooserValue

class CDesignChooser : public CRefPersistent {
public:
    static constexpr CTypeMask kClassId = 0x1004;
    static constexpr int kSlotCount = 22;
    static constexpr int32_t kUnreachable = 0x10000;
    static constexpr int32_t kRebuildFlag = 1;
    static constexpr int32_t kNoGroup = CResearchVariant::kNoGroup;

    // For the class registry: owner null until Load fills it.
    CDesignChooser();
    explicit CDesignChooser(CPlayer* owner);
    ~CDesignChooser() override;
    CDesignChooser(const CDesignChooser&) = delete;
    CDesignChooser& operator=(const CDesignChooser&) = delete;

    uint32_t GetClassId() const override { return kClassId; }
    // The saved form: owner (object reference), flags, the slots, the seven candidate lists (keys
    // by record name), reserved, the variants (a presence byte, then object references), the
    // variant count, the plan, the group, the roles and the two started researches (by research
    // name). A list that fails marks the stream refused and reading goes on with the next item.
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    // Releases the variants and forgets the owner.
    void DropObjectLinks() override;

    // Called by the player every tick: rebuilds the candidates when bit 0 of chooserFlags is set.
    int Tick(uint32_t stepFlags);
    void RebuildCandidates();
    void ClearSlotsOf(int32_t designId);
    // After every completed or granted research: a computer player re-picks every slot and takes
    // the next step of its research plan.
    void OnResearchCompleted();
    int AcceptsAllianceWith(int player);
    int32_t BestAmmunitionDamage(int32_t weaponKind, int32_t ammunitionKey) const;
    // What it costs the owner to reach a research (65536: unreachable); *time grows by the
    // research time of the way there.
    int32_t ResearchCost(int32_t research, int32_t* time);
    // The research cost of a type version: the records 0..v of its type, each weighed by the
    // number of researches it needs.
    int32_t TypeResearchCost(int32_t key, int32_t* time);

    // --- slots (design_chooser_picks.cpp) ----------------------------------------------------------
    // force 0: the slot's value. Otherwise the slot's picker runs and its result is stored.
    int32_t Repick(int slot, int force);
    void RepickAll();
    int32_t PickAbilityDesign(int32_t current, int32_t abilityMask);
    // The index into the owner's weaponTypes of the best weapon for the mount, or -1.
    int BestWeaponForMount(int32_t mountMask, uint32_t spread, int32_t targetBit, uint32_t* score);
    int32_t BuildCombatDesign(int32_t current, int mode);
    int32_t BestDuelDesign(uint32_t mask);
    int32_t BestCategory9Design();
    int32_t BestDualDesign(uint32_t mask);
    int32_t BestAntiAirDesign(uint32_t mask);
    int32_t BestGroundDesign();
    int32_t FirstKind4WeaponDesign();
    int32_t ChooseCombatDesign(int mode);

    // --- research planning (design_chooser_research.cpp) ---------------------------------------------
    // Replaces the variants by `count` new empty ones (group 4); none for 0 or less. Counts above
    // kMaxVariants are taken as kMaxVariants.
    static constexpr int32_t kMaxVariants = 256;
    void SetVariantCount(int32_t count);
    int AddResearchToVariant(int32_t variant, int32_t research);
    void SetVariantGroup(int32_t variant, int32_t group);
    void SetResearchRole(const char* researchName, int32_t role);
    int32_t GetResearchRole(int32_t research) const;
    // The research of the first role pair of this chooser with that role whose research is of the
    // race of `raceOf`'s owner (race 0 matches only an owner of race 0); -1 when none is.
    int32_t FindResearchOfRole(int32_t role, const CDesignChooser& raceOf) const;
    int32_t FindResearchOfRole(int32_t role) const { return FindResearchOfRole(role, *this); }
    static int IsResearchOfOwnerRace(int32_t research, const CDesignChooser& chooser);
    int IsResearchHeld(int32_t research) const;
    void ChooseVariant();
    void NextResearch();
    void PickFromPlan();
    void StartRole8Research();
    void MirrorEnemyResearch();

    CPlayer* GetOwner() const { return owner; }
    int32_t GetSlot(int slot) const { return slot >= 0 && slot < kSlotCount ? slots[slot] : -1; }

    // --- fields --------------------------------------------------------------------------------------
    CPlayer* owner = nullptr; // not counted: the player holds the chooser
    int32_t chooserFlags = kRebuildFlag;
    int32_t slots[kSlotCount];
    std::vector<SWeaponCandidate> weaponCandidates;
    std::vector<SAmmunitionCandidate> ammunitionCandidates;
    std::vector<SChassisCandidate> chassisCandidates;
    std::vector<SEquipmentCandidate> equipmentCandidates;
    std::vector<SEquipmentCandidate> abilityCandidates;
    std::vector<STypeCandidate> shieldCandidates;
    std::vector<STypeCandidate> buildingCandidates;
    int32_t reserved = -1;
    // Counted references; null when no variants are offered.
    std::unique_ptr<std::vector<CResearchVariant*>> variants;
    int32_t variantCount = 0;
    int32_t planResearch = -1;
    int32_t roleResearch = -1;
    std::vector<int32_t> researchPlan;
    int32_t variantGroup = kNoGroup;
    std::vector<SResearchRole> researchRoles;

private:
    struct SCostMemo {
        int32_t cost;
        int32_t time;
    };
    const CParameterDatabase& Database() const;
    const CTemplateRecord* Record(int32_t key) const;
    int32_t ResearchCostOnPath(int32_t research, int32_t* time, std::vector<int32_t>& path);
    void ReleaseVariants();
    template <class W>
    void Walk(W& w);

    // Picking helpers (design_chooser_picks.cpp).
    CWorldPlayer* CurrentWorldPlayer() const;
    int32_t RegisterPicked(const CUnitDesign& design, int32_t current);
    int32_t PickPartDesign(int32_t current, int slot);
    int32_t PickChassisOnly(int32_t current, int slot);
    int32_t PickSlot21() const;
    int32_t RepickCombatSlot(int slot);
    int32_t RepickSlot(int slot);

    std::unordered_map<int32_t, SCostMemo>* m_costMemo = nullptr; // while candidates are rebuilt
    // While a combat design is built: the weapons with their scores before the spread.
    struct SWeaponChoice {
        int index;
        int32_t mountMask;
        uint32_t targetBits;
        uint32_t score;
    };
    std::vector<SWeaponChoice> PrepareWeaponChoices();
    const std::vector<SWeaponChoice>* m_weaponChoices = nullptr;
};
