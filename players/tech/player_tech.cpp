/*
 * Keeps one player's research lists and type lists in step with the parameter database, and saves
 * and loads them together with the designs. BuildAvailableTypes sets the lists up for a race,
 * after which CompleteResearch drives changes in a fixed order. The research lists come first,
 * because unlocking reads completedResearch; then the types, which move registered designs to new
 * versions; then the pending designs, which are tested against the new type lists. Open world
 * slots hold their own building lists, which follow buildingTypes except where a building is
 * disabled there. Save and Load must walk the same fields in the same order.
 */
#include "players/tech/player_tech.h"

#include "core/containers/array_stream.h"
#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream.h"
#include "core/io/streams/stream_values.h"
#include "objects/parameters/parameter_database.h"
#include "objects/parameters/parameter_files.h"
#include "objects/parameters/record_names.h"
#include "players/player.h"

#include <algorithm>

namespace {

constexpr int32_t kTypeMask = int32_t(0xFFFF0000u);

// The type stays in the upper half, so the result is itself the key of version 0: 0x00030002 gives
// 0x00030000 here and 2 from VersionOf.
int32_t TypeOf(int32_t key) { return key & kTypeMask; }
int32_t VersionOf(int32_t key) { return key & 0xFFFF; }

// The research indices a research needs (-1 for names the database does not hold).
template <class Entry>
const std::vector<int32_t>& Prerequisites(const Entry& entry)
{
    return entry.requiredIndices;
}

// Whether every research of the list is completed (an unknown name, -1, never is).
bool AllCompleted(const std::vector<int32_t>& researches, const CSortedIntList& completed)
{
    // An empty list counts as completed. The callers here first find a given research in the list,
    // so they never ask about an empty one.
    return std::all_of(researches.begin(), researches.end(),
                       [&](int32_t r) { return r != -1 && completed.Contains(r); });
}

// Name lists of the saved form: count, then per entry a name (length 0 for none).
void WriteResearchList(CStream* stream, const CSortedIntList& list)
{
    WriteValue(*stream, int32_t(list.GetCount()));
    for (int32_t research : list)
        WriteDataRef(stream, research);
}

// A key whose version lies past its type's records is saved under version 0's name; a key of no
// table or of an empty table as none.
void WriteTypeList(CStream* stream, const CSortedIntList& list)
{
    WriteValue(*stream, int32_t(list.GetCount()));
    for (int32_t key : list) {
        // The test for a negative key comes first, so -1 goes on unchanged to be written as no
        // name. With three records in table 5, key 0x00050007 has no record and is written as
        // 0x00050000.
        if (key >= 0 && !ObjectServices::GetRecord(key) && ObjectServices::GetTableRecordCount(key) > 0)
            key = TypeOf(key);
        WriteRecordName(stream, key);
    }
}

// Reads a name list in its stored order; entries the database does not know, and entries of a
// failed read, are -1. A count the stream cannot hold is refused before anything is read.
void ReadNameList(CStream* stream, CSortedIntList* list, int32_t (*read)(CStream*))
{
    // Cleared before the count is read, so a failed or refused count leaves an empty list and not
    // the old entries.
    list->Clear();
    int32_t count = 0;
    if (!ReadValue(*stream, count))
        return;
    if (count < 0 || uint32_t(count) > kMaxSavedRefArrayCount) {
        stream->SetError(kStreamRefused);
        return;
    }
    // The stream is tested before an entry is read, not after, so the entry whose read fails is
    // still appended and the list ends there, shorter than the count.
    for (int32_t i = 0; i < count && stream->IsGood(); ++i)
        list->Append(read(stream));
}

} // namespace

// Bit 0 is masked out of the second test, so it can't serve as the shared bit. Masks 5 and 7 agree
// in bit 0 and share bit 2, giving 1; 5 and 4 differ in bit 0, and 1 and 1 share nothing else, so
// both give 0.
int SameTypeFamily(int32_t a, int32_t b) { return (a & 1) == (b & 1) && (a & b & ~1) != 0 ? 1 : 0; }

CPlayerTech::CPlayerTech(const CParameterDatabase* database) : m_database(database) {}

// The fallback is fetched at each call and not stored by the constructor, so m_database stays null
// for an object that uses the program's database.
const CParameterDatabase& CPlayerTech::Database() const
{
    return m_database != nullptr ? *m_database : ParameterDatabase();
}

// --- the type lists ----------------------------------------------------------------------------------

int32_t CPlayerTech::FindOfKind(const CSortedIntList& list, int32_t key)
{
    const int index = FindTypeIndex(list, key);
    return index == -1 ? -1 : list[index];
}

// Version 0 is the lowest key of a type, so the first entry not below it is the type's entry if
// there is one. This needs an ascending list. With {0x10002, 0x30001}, key 0x30000 finds index 1;
// key 0x20005 also lands on index 1, but the types differ and the result is -1.
int CPlayerTech::FindTypeIndex(const CSortedIntList& list, int32_t key)
{
    const int32_t type = TypeOf(key);
    const int index = list.LowerBound(type);
    return index < list.GetCount() && TypeOf(list[index]) == type ? index : -1;
}

int32_t CPlayerTech::FindBuildingTypeOfKind(int32_t key) const
{
    const int32_t weapon = FindOfKind(weaponTypes, key);
    return weapon != -1 ? weapon : FindOfKind(equipmentTypes, key);
}

// The version inside the key plays no part: the answer may be older or newer than the version
// asked about, so a caller that needs a minimum must compare versions itself.
int32_t CPlayerTech::FindAvailableVersion(int32_t key) const
{
    for (const CSortedIntList* list :
         {&chassisTypes, &weaponTypes, &equipmentTypes, &ammunitionTypes, &shieldTypes, &buildingTypes}) {
        const int32_t found = FindOfKind(*list, key);
        if (found != -1)
            return found;
    }
    return -1;
}

// Buildings give null too, because they also have lists per world and go through
// AddBuildingVersion. Callers must handle TechKind::Building before they use the result.
CSortedIntList* CPlayerTech::ListOfKind(int32_t kind)
{
    switch (kind) {
    case TechKind::Chassis:
        return &chassisTypes;
    case TechKind::Weapon:
        return &weaponTypes;
    case TechKind::Ammunition:
        return &ammunitionTypes;
    case TechKind::Equipment:
        return &equipmentTypes;
    case TechKind::Shield:
        return &shieldTypes;
    default:
        return nullptr;
    }
}

// Tables of race 0 are shared between races for ammunition and shields alone; a race 0 chassis,
// weapon, equipment or building is left out unless the player's own race is 0.
bool CPlayerTech::IsCandidate(int32_t tableRace, int32_t kind) const
{
    return tableRace == race || (tableRace == 0 && (kind == TechKind::Ammunition || kind == TechKind::Shield));
}

// A later version replaces its direct predecessor and nothing else: 0x30002 takes the place of
// 0x30001, but is dropped if the list still holds 0x30000. Versions must therefore arrive in
// ascending order. Overwriting in place keeps the list sorted, since both keys lie in the same
// type's range.
void CPlayerTech::AddTypeVersion(CSortedIntList* list, int32_t key)
{
    if (VersionOf(key) == 0) {
        list->Insert(key);
        return;
    }
    const int previous = list->BinarySearchSorted(key - 1);
    if (previous != -1)
        list->Set(previous, key);
}

// At the start of a game the key is a version 0 and goes straight in. BuildAvailableTypes has
// closed the worlds by then, so the loop below matters for buildings unlocked by research.
void CPlayerTech::AddBuildingVersion(int32_t key, bool atStart)
{
    if (atStart)
        buildingTypes.Insert(key);
    else
        AddTypeVersion(&buildingTypes, key);
    for (int slot = 0; slot < kWorldSlots; ++slot) {
        if (!worldActive[slot])
            continue;
        // A version disabled in this world is parked in the suppressed list, and the world keeps
        // the older version it had. EnableBuilding brings the parked key back.
        if (worldDisabledBuildings[slot].Contains(key))
            worldSuppressedBuildings[slot].Insert(key);
        else
            AddTypeVersion(&worldBuildings[slot], key);
    }
}

void CPlayerTech::ListEquipmentForMount(int32_t mountMask, std::vector<int32_t>* out) const
{
    out->clear();
    for (const CSortedIntList* list : {&weaponTypes, &equipmentTypes})
        for (int32_t key : *list) {
            // Keys without a record have no mount mask to compare and are passed over.
            const CTemplateRecord* record = ObjectServices::GetRecord(key);
            if (record && SameTypeFamily(record->GetValue(CUnitDesign::kMountMaskValue), mountMask))
                out->push_back(key);
        }
}

int32_t CPlayerTech::GetShieldLevel(int32_t chassis) const
{
    const CTemplateRecord* record = chassis == -1 ? nullptr : ObjectServices::GetRecord(chassis);
    if (!record)
        return -1;
    const int32_t shieldType = record->GetValue(CUnitDesign::kShieldTableValue);
    if (shieldType == -1)
        return -1;
    const int32_t available = FindUnitTypeOfKind(shieldType);
    if (available == -1)
        return -1;
    // Compared as unsigned, so a highest level of -1 becomes 4294967295 and caps nothing.
    // Available version 3 with a highest level of 2 gives 2.
    const uint32_t highest = uint32_t(record->GetValue(CUnitDesign::kMaxShieldValue));
    return int32_t(std::min(uint32_t(VersionOf(available)), highest));
}

// --- the start of a game and the worlds ---------------------------------------------------------------

void CPlayerTech::BuildAvailableTypes(CPlayer* player, int32_t raceIndex)
{
    owner = player;
    // Set before the loops below, because IsCandidate and the research test both read it.
    race = raceIndex;
    for (CSortedIntList* list : {&completedResearch, &availableResearch, &buildingTypes, &chassisTypes, &weaponTypes,
                                 &equipmentTypes, &ammunitionTypes, &shieldTypes})
        list->Clear();
    for (int slot = 0; slot < kWorldSlots; ++slot) {
        worldActive[slot] = 0;
        worldBuildings[slot].Clear();
        worldSuppressedBuildings[slot].Clear();
        worldDisabledBuildings[slot].Clear();
    }
    designs.Clear();
    pendingDesigns.Clear();

    const CParameterDatabase& database = Database();
    const auto& research = database.GetResearch();
    for (size_t i = 0; i < research.size(); ++i) {
        const auto& entry = research[i];
        if ((entry.race != race && entry.race != 0) || !Prerequisites(entry).empty())
            continue;
        // The suppressed list survives a new game like the disabled one; a research held back
        // before is not held back twice.
        if (!disabledResearch.Contains(int32_t(i)))
            availableResearch.Insert(int32_t(i));
        else if (!suppressedResearch.Contains(int32_t(i)))
            suppressedResearch.Insert(int32_t(i));
    }
    const auto& tables = database.GetTables();
    for (size_t t = 0; t < tables.size(); ++t) {
        const SParameterTable& table = tables[t];
        // The test for an empty table must stand before front(), which needs a record. The first
        // record is version 0, and a table whose version 0 names a research waits for
        // UnlockTypesByResearch.
        if (!IsCandidate(table.race, table.category) || table.records.empty() ||
            !table.records.front().researchLinks.empty())
            continue;
        // The table index becomes the upper half and the version is 0: table 3 gives 0x00030000.
        const int32_t key = int32_t(t << 16);
        if (table.category == TechKind::Building)
            AddBuildingVersion(key, true);
        else if (CSortedIntList* list = ListOfKind(table.category))
            list->Insert(key);
    }
}

// Opening a slot that is already open starts it afresh: what was disabled or suppressed there is
// forgotten, and so is anything disabled while the slot was closed.
void CPlayerTech::OpenWorld(int slot)
{
    if (slot < 0 || slot >= kWorldSlots)
        return;
    worldActive[slot] = 1;
    worldBuildings[slot] = buildingTypes;
    worldSuppressedBuildings[slot].Clear();
    worldDisabledBuildings[slot].Clear();
}

// A slot other than -1 that lies outside 0..3 matches no index, so the call changes nothing.
void CPlayerTech::CloseWorld(int slot)
{
    for (int i = 0; i < kWorldSlots; ++i) {
        if (slot != -1 && slot != i)
            continue;
        worldActive[i] = 0;
        worldBuildings[i].Clear();
        worldSuppressedBuildings[i].Clear();
        worldDisabledBuildings[i].Clear();
    }
}

// --- research -----------------------------------------------------------------------------------------

int CPlayerTech::ArePrerequisitesMet(int32_t research) const
{
    const auto& table = Database().GetResearch();
    if (research < 0 || size_t(research) >= table.size())
        return 0;
    for (int32_t prerequisite : Prerequisites(table[size_t(research)]))
        if (prerequisite != research && !completedResearch.Contains(prerequisite))
            return 0;
    return 1;
}

// The early return keeps a second call from inserting the same version 0 keys again. Prerequisites
// are not checked here, so a research can be completed without ever having been available.
void CPlayerTech::CompleteResearch(int32_t research)
{
    if (completedResearch.Contains(research))
        return;
    UpdateResearchLists(research);
    UnlockTypesByResearch(research);
    RegisterPendingDesigns();
}

void CPlayerTech::UpdateResearchLists(int32_t research)
{
    // A waiting research sits in the available or the suppressed list, so the second is searched
    // when the first had nothing. One found in neither is still recorded as completed.
    if (!availableResearch.Remove(research))
        suppressedResearch.Remove(research);
    // Must precede the loop, as AllCompleted has to see this research among the completed ones.
    completedResearch.Insert(research);
    const auto& table = Database().GetResearch();
    for (size_t i = 0; i < table.size(); ++i) {
        const auto& entry = table[i];
        const int32_t index = int32_t(i);
        if (index == research || (entry.race != race && entry.race != 0))
            continue;
        const auto& needs = Prerequisites(entry);
        // Completing a research can free just those that name it, so the others are left alone.
        if (std::find(needs.begin(), needs.end(), research) == needs.end())
            continue;
        // A research needing 4 and 9 is passed over when 4 completes and enters a list when 9
        // does. The tests on the three lists prevent a second entry, and a disabled research goes
        // to the suppressed list.
        if (AllCompleted(needs, completedResearch) && !completedResearch.Contains(index) &&
            !availableResearch.Contains(index) && !suppressedResearch.Contains(index))
            (disabledResearch.Contains(index) ? suppressedResearch : availableResearch).Insert(index);
    }
}

void CPlayerTech::UnlockTypesByResearch(int32_t research)
{
    const auto& tables = Database().GetTables();
    for (size_t t = 0; t < tables.size(); ++t) {
        const SParameterTable& table = tables[t];
        if (!IsCandidate(table.race, table.category))
            continue;
        const int32_t kind = table.category;
        CSortedIntList* list = ListOfKind(kind);
        if (!list && kind != TechKind::Building)
            continue;
        // A version has 16 bits, so records past 0xFFFF have no key. Ascending order matters: when
        // one research unlocks versions 1 and 2, AddTypeVersion must replace 0 by 1 before it can
        // replace 1 by 2.
        for (size_t v = 0; v < table.records.size() && v <= 0xFFFF; ++v) {
            const std::vector<int32_t>& needs = table.records[v].researchLinks;
            // A record must name this research and have its other needs completed, so it unlocks
            // at the last of them and not again at later researches.
            if (std::find(needs.begin(), needs.end(), research) == needs.end() ||
                !AllCompleted(needs, completedResearch))
                continue;
            const int32_t key = int32_t((t << 16) | v);
            if (kind == TechKind::Building) {
                AddBuildingVersion(key, false);
                continue;
            }
            AddTypeVersion(list, key);
            // Ammunition has no case in UpgradeDesignsToVersion, as GetWeaponFigures looks up the
            // player's version when asked. Pending designs are left out because
            // RegisterPendingDesigns upgrades them when it registers them.
            if (kind != TechKind::Ammunition)
                UpgradeDesignsToVersion(&designs, key, kind);
            // Pending designs are included here because UpgradeDesignParts leaves a shieldIndex of
            // -1 alone, so they would otherwise be registered without a shield.
            if (kind == TechKind::Shield && v == 0) {
                UnlockDesignShields(&designs, key);
                UnlockDesignShields(&pendingDesigns, key);
            }
        }
    }
}

void CPlayerTech::EnableResearch(const char* name, int enable)
{
    const int32_t research = name ? Database().FindDataByName(name) : -1;
    if (research == -1)
        return;
    if (!enable) {
        // Holding a research at most once lets a single Remove enable it again.
        if (!disabledResearch.Contains(research))
            disabledResearch.Insert(research);
        // Just an available research moves to the suppressed list. One not yet reached is merely
        // noted as disabled, and UpdateResearchLists parks it when its needs are met; a completed
        // one stays completed.
        if (availableResearch.Remove(research))
            suppressedResearch.Insert(research);
    } else {
        disabledResearch.Remove(research);
        if (suppressedResearch.Remove(research))
            availableResearch.Insert(research);
    }
}

// The exact key is matched, not the type. If the world holds version 1, disabling version 0 is
// noted but takes nothing away.
void CPlayerTech::EnableBuilding(int slot, const char* name, int enable)
{
    const int32_t key = name ? Database().FindRecordByName(name) : -1;
    if (key == -1 || slot < 0 || slot >= kWorldSlots)
        return;
    if (!enable) {
        if (!worldDisabledBuildings[slot].Contains(key))
            worldDisabledBuildings[slot].Insert(key);
        if (worldBuildings[slot].Remove(key))
            worldSuppressedBuildings[slot].Insert(key);
    } else {
        worldDisabledBuildings[slot].Remove(key);
        if (worldSuppressedBuildings[slot].Remove(key))
            worldBuildings[slot].Insert(key);
    }
}

// The owner, the design id counter and the world flags keep their values. Open worlds lose their
// own disabled and suppressed buildings, while the other player's disabled researches are taken
// over.
void CPlayerTech::CopyFrom(const CPlayer* other)
{
    if (!other || other->race != race || !other->tech || other->tech.get() == this)
        return;
    const CPlayerTech& from = *other->tech;
    completedResearch = from.completedResearch;
    availableResearch = from.availableResearch;
    suppressedResearch = from.suppressedResearch;
    disabledResearch = from.disabledResearch;
    buildingTypes = from.buildingTypes;
    chassisTypes = from.chassisTypes;
    weaponTypes = from.weaponTypes;
    equipmentTypes = from.equipmentTypes;
    ammunitionTypes = from.ammunitionTypes;
    shieldTypes = from.shieldTypes;
    for (int slot = 0; slot < kWorldSlots; ++slot) {
        if (!worldActive[slot])
            continue;
        worldBuildings[slot] = buildingTypes;
        worldSuppressedBuildings[slot].Clear();
        worldDisabledBuildings[slot].Clear();
    }
}

// --- saved form ---------------------------------------------------------------------------------------

int CPlayerTech::Save(CStream* stream)
{
    WriteObjectReference(stream, owner);
    WriteValue(*stream, race);
    for (const CSortedIntList* list : {&completedResearch, &availableResearch, &suppressedResearch, &disabledResearch})
        WriteResearchList(stream, *list);
    WriteTypeList(stream, buildingTypes);
    for (int32_t active : worldActive)
        WriteValue(*stream, active);
    // The outer loop runs over the three arrays, so all four slots of one kind are written before
    // the next kind begins.
    for (const CSortedIntList* lists : {worldBuildings, worldSuppressedBuildings, worldDisabledBuildings})
        for (int slot = 0; slot < kWorldSlots; ++slot)
            WriteTypeList(stream, lists[slot]);
    for (const CSortedIntList* list : {&chassisTypes, &weaponTypes, &equipmentTypes, &ammunitionTypes, &shieldTypes})
        WriteTypeList(stream, *list);
    WriteValue(*stream, nextDesignId);
    designs.Save(stream);
    pendingDesigns.Save(stream);
    return 1;
}

// The result is 1 even when a read failed; a caller learns of failure from the state of the
// stream.
int CPlayerTech::Load(CStream* stream)
{
    CRefPersistent* link = nullptr;
    ReadObjectLink(stream, &link);
    // A reference to an object that is not a player leaves owner null and is refused, while a null
    // reference is accepted as no owner.
    owner = dynamic_cast<CPlayer*>(link);
    if (link && !owner)
        stream->SetError(kStreamRefused);
    ReadValue(*stream, race);
    for (CSortedIntList* list : {&completedResearch, &availableResearch, &suppressedResearch, &disabledResearch})
        ReadNameList(stream, list, &ReadDataRef);
    ReadNameList(stream, &buildingTypes, &ReadRecordName);
    for (int32_t& active : worldActive)
        ReadValue(*stream, active);
    for (CSortedIntList* lists : {worldBuildings, worldSuppressedBuildings, worldDisabledBuildings})
        for (int slot = 0; slot < kWorldSlots; ++slot)
            ReadNameList(stream, &lists[slot], &ReadRecordName);
    for (CSortedIntList* list : {&chassisTypes, &weaponTypes, &equipmentTypes, &ammunitionTypes, &shieldTypes})
        ReadNameList(stream, list, &ReadRecordName);
    ReadValue(*stream, nextDesignId);
    designs.Load(stream);
    pendingDesigns.Load(stream);
    return 1;
}

// --- design lists -------------------------------------------------------------------------------------

int CUnitDesignList::IndexOf(int32_t id) const
{
    for (size_t i = 0; i < m_designs.size(); ++i)
        if (m_designs[i].designNumber == id)
            return int(i);
    return -1;
}

int CUnitDesignList::Save(CStream* stream)
{
    WriteValue(*stream, int32_t(m_designs.size()));
    WriteValue(*stream, m_growStep);
    for (CUnitDesign& design : m_designs)
        design.Save(stream);
    return 1;
}

int CUnitDesignList::Load(CStream* stream)
{
    Clear();
    int32_t count = 0;
    int32_t growStep = -1;
    ReadValue(*stream, count);
    ReadValue(*stream, growStep);
    if (!stream->IsGood())
        return 1;
    if (count < 0 || uint32_t(count) > kMaxSavedRefArrayCount) {
        stream->SetError(kStreamRefused);
        return 1;
    }
    if (!AcceptStoredGrowStep(*stream, growStep))
        return 1;
    // A stored step of -1 leaves m_growStep as it was.
    if (growStep != -1)
        m_growStep = growStep;
    // Designs are appended as they are read, so a damaged count costs nothing before the stream
    // runs out.
    for (int32_t i = 0; i < count && stream->IsGood(); ++i) {
        CUnitDesign design;
        design.Load(stream);
        // A design whose read failed is dropped, so the list holds just those read in full.
        if (stream->IsGood())
            m_designs.push_back(design);
    }
    // Running out of data among the designs means the count promised more than the stream holds,
    // so it is reported as a refusal and not as an ordinary end.
    if (stream->GetError() == kStreamEnd)
        stream->SetError(kStreamRefused);
    return 1;
}
