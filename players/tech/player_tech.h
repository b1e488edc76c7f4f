#pragma once
// The technology of one player: which researches are done, which can be started and which are
// held back, which building types may be built in each of the player's worlds, the available
// version of every chassis, weapon, equipment, ammunition and shield generator type, and the
// player's unit designs. The CPlayer owns one and saves it inside its own saved form.
//
// The parameter database defines the technology. Its research table gives each research a race
// and its prerequisites; each record type (a table) has a race, a table kind and records that are
// successive versions of one thing, each naming the researches it needs. A type key is a
// template reference: (record type << 16) | version. Every type list keeps at most one key per
// record type, the version the player has; a newer version replaces the older one in place.
//
// Designs (player_tech_designs.cpp): `designs` are registered and can be produced, in family
// order (a design follows its parent); `pendingDesigns` were accepted but use types the player
// has not researched yet and are registered when research brings them within reach. Ids come
// from nextDesignId, which only grows.
//
// Depends on the parameter database (the program's unless another is given) and the object
// model's design records; generated names are GetTypeName's (tech/design_names.h) unless a namer
// is installed.

#include "core/io/saved/serializable.h"
#include "core/text/ref_string.h"
#include "objects/designs/unit_design.h"
#include "players/tech/sorted_int_list.h"

#include <cstdint>
#include <vector>

class CParameterDatabase;
class CPlayer;
class CStream;
struct SParameterRecord;

// Table kinds the technology keeps lists for.
namespace TechKind {
constexpr int32_t Chassis = 1;
constexpr int32_t Weapon = 2;
constexpr int32_t Ammunition = 3;
constexpr int32_t Building = 4;
constexpr int32_t Equipment = 6;
constexpr int32_t Shield = 7;
} // namespace TechKind

// Whether a part of mount mask b fits a mount of mask a (or the other way round): bit 0 equal,
// and another bit shared.
int SameTypeFamily(int32_t a, int32_t b);

// A saveable list of unit designs.
class CUnitDesignList {
public:
    // Count, grow step, then each design in its own saved form. Loading empties the list first;
    // a count the stream cannot hold is refused before anything is allocated.
    int Load(CStream* stream);
    int Save(CStream* stream);

    int GetCount() const { return int(m_designs.size()); }
    CUnitDesign& operator[](int index) { return m_designs[size_t(index)]; }
    const CUnitDesign& operator[](int index) const { return m_designs[size_t(index)]; }
    void Insert(int index, const CUnitDesign& design) { m_designs.insert(m_designs.begin() + index, design); }
    void Append(const CUnitDesign& design) { m_designs.push_back(design); }
    void RemoveAt(int index) { m_designs.erase(m_designs.begin() + index); }
    void Clear() { std::vector<CUnitDesign>().swap(m_designs); }
    // The index of the first design with that id, or -1.
    int IndexOf(int32_t id) const;
    auto begin() { return m_designs.begin(); }
    auto end() { return m_designs.end(); }
    auto begin() const { return m_designs.begin(); }
    auto end() const { return m_designs.end(); }

private:
    std::vector<CUnitDesign> m_designs;
    int32_t m_growStep = 0;
};

// The figures the designer shows for a design.
struct SDesignFigures {
    int32_t hitPoints = 0;
    int32_t armour = 0;
    int32_t groundFlag = -1;
    int32_t groundHpDamage = -1;
    int32_t groundElDamage = -1;
    int32_t groundRange = -1;
    int32_t airFlag = -1;
    int32_t airHpDamage = -1;
    int32_t airElDamage = -1;
    int32_t airRange = -1;
    int32_t shots = -1;
    int32_t special = -1;
};

class CPlayerTech : public CSerializable {
public:
    static constexpr int kWorldSlots = 4;
    // Name of a design from its chassis and parts (the generated name).
    using DesignNamer = CRefWString (*)(const CUnitDesign& design);

    // The database is the program's when none is given.
    explicit CPlayerTech(const CParameterDatabase* database = nullptr);
    CPlayerTech(const CPlayerTech&) = delete;
    CPlayerTech& operator=(const CPlayerTech&) = delete;

    // Saved form: owner (object reference), race, the research lists, the building lists, the
    // world flags and world lists, the five type lists (all lists by record and research names;
    // names the database does not hold load as -1), nextDesignId, then both design lists.
    uint32_t GetClassId() const override { return 0; }
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;

    // --- technology lists ------------------------------------------------------------------------
    // Rebuilds the lists for the start of a game: every research of the race (or of race 0)
    // without prerequisites is available (or suppressed when disabled); version 0 of every type
    // of the race that needs no research is available, and of race 0 only ammunition and shields.
    // Designs are dropped; the disabled researches stay.
    void BuildAvailableTypes(CPlayer* player, int32_t raceIndex);
    // A world slot 0..3 opens with a copy of the building list; CloseWorld(-1) closes all four.
    void OpenWorld(int slot);
    void CloseWorld(int slot);
    // Records a finished research: the research lists, the types it unlocks (with the designs
    // that move to the new versions) and the pending designs that can now be registered.
    void CompleteResearch(int32_t research);
    // Disables (0) or enables a research by name; unknown names do nothing.
    void EnableResearch(const char* name, int enable);
    // The same for a building record (one version) in a world slot.
    void EnableBuilding(int slot, const char* name, int enable);
    // 1 when every prerequisite of the research other than itself is completed.
    int ArePrerequisitesMet(int32_t research) const;
    // Copies the research and type lists of another player of the same race (nothing otherwise);
    // open world slots get the new building list. Designs are not copied.
    void CopyFrom(const CPlayer* other);

    // The available entry of the key's record type, or -1: chassis; weapons then equipment;
    // ammunition; shield generators.
    int32_t FindEquipmentTypeOfKind(int32_t key) const { return FindOfKind(chassisTypes, key); }
    int32_t FindBuildingTypeOfKind(int32_t key) const;
    int32_t FindTypeOfKind(int32_t key) const { return FindOfKind(ammunitionTypes, key); }
    int32_t FindUnitTypeOfKind(int32_t key) const { return FindOfKind(shieldTypes, key); }
    // The index of the entry with the key's record type, or -1.
    static int FindTypeIndex(const CSortedIntList& list, int32_t key);
    // The available version of the key's type in whichever list holds that type, or -1.
    int32_t FindAvailableVersion(int32_t key) const;
    // Weapons, then equipment, whose mount mask fits the mount mask, in list order.
    void ListEquipmentForMount(int32_t mountMask, std::vector<int32_t>* out) const;
    // The shield level a chassis gets: the available version of its shield generator type capped
    // at its highest level; -1 when it names none or none is available.
    int32_t GetShieldLevel(int32_t chassis) const;

    // --- designs ---------------------------------------------------------------------------------
    CUnitDesign* FindDesign(int32_t id);
    CUnitDesign* FindPendingDesign(int32_t id);
    CUnitDesign* FindDesignLike(const CUnitDesignEntry& entry);
    // Registers without an availability test; the id of an equal registered design or the new id.
    int32_t RegisterDesign(const CUnitDesign& design);
    // Registers the design when the player has its types (1), else keeps it pending (0); an
    // existing match gives its id and 0.
    int AddDesign(const CUnitDesign& design, int32_t* id);
    // Replaces the registered design of the same id (time, price and flags recomputed): 2 when
    // the flags changed, else 1.
    int UpdateDesign(const CUnitDesign& design);
    // Removes the registered design with the id, if any.
    void RemoveDesign(int32_t id);
    // Removes the registered or pending design with the id: 1 when one was removed.
    int DeleteDesign(int32_t id);
    int RemoveDesignLike(const CUnitDesign& design, int32_t* id);
    void MoveDesignAfter(int32_t id, int32_t anchorId);
    // Sets (value != 0) or removes (0) a preset command of a registered (result 1) or pending
    // design; 0 when there is no such design or the command takes no signed byte (5..134 only).
    int SetDesignPresetCommand(int32_t id, int32_t command, int32_t value);
    int IsDesignAvailable(const CUnitDesign& design) const;
    void UpgradeDesignParts(CUnitDesign* design) const;
    void UpgradeDesignsToVersion(CUnitDesignList* list, int32_t key, int32_t kind);
    void UnlockDesignShields(CUnitDesignList* list, int32_t key);
    int FindDesignInsertPosition(CUnitDesign* design, const CUnitDesignList& list) const;
    void GetDesignFigures(const CUnitDesign& design, SDesignFigures* out) const;

    // The generated name of a design: the installed namer's, else GetTypeName's.
    static CRefWString GeneratedName(const CUnitDesign& design);
    // Installs another namer (null: GetTypeName again); tests name designs their own way.
    static void SetDesignNamer(DesignNamer namer);

    // --- fields ----------------------------------------------------------------------------------
    CPlayer* owner = nullptr;
    int32_t race = 0;
    CSortedIntList completedResearch;
    CSortedIntList availableResearch;
    CSortedIntList suppressedResearch;
    CSortedIntList disabledResearch;
    CSortedIntList buildingTypes;
    int32_t worldActive[kWorldSlots] = {};
    CSortedIntList worldBuildings[kWorldSlots];
    CSortedIntList worldSuppressedBuildings[kWorldSlots];
    CSortedIntList worldDisabledBuildings[kWorldSlots];
    CSortedIntList chassisTypes;
    CSortedIntList weaponTypes;
    CSortedIntList equipmentTypes;
    CSortedIntList ammunitionTypes;
    CSortedIntList shieldTypes;
    int32_t nextDesignId = 0;
    CUnitDesignList designs;
    CUnitDesignList pendingDesigns;

    // The parameter database the technology reads (the program's unless another was given).
    const CParameterDatabase& Database() const;

private:
    static int32_t FindOfKind(const CSortedIntList& list, int32_t key);
    // The type list of a table kind; null for kinds that are not tracked.
    CSortedIntList* ListOfKind(int32_t kind);
    // Whether a record type of this race and kind is one the player can have.
    bool IsCandidate(int32_t tableRace, int32_t kind) const;
    static void AddTypeVersion(CSortedIntList* list, int32_t key);
    void AddBuildingVersion(int32_t key, bool atStart);
    void UpdateResearchLists(int32_t research);
    void UnlockTypesByResearch(int32_t research);
    void RegisterPendingDesigns();
    // Names a design without one, fills its figures and flags and inserts a copy in `designs`.
    void InsertRegistered(CUnitDesign* design);
    template <class W>
    void Walk(W& w);

    const CParameterDatabase* m_database;
};
