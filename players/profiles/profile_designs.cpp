/*
 * Keeps per-race lists of unit designs in the profiles and feeds copies of them into a game as the
 * player's technology permits. A key holds its record type in the upper 16 bits and a version in
 * the lower 16; stored designs are reduced to version 0, so they are matched by type.
 * CWaitingDesigns takes a race's list in Fill or Load, then SubmitReady and OnResearchCompleted
 * pass entries through Offer to ConvertDesign. A design that converts goes to the submitter and
 * leaves the waiting list.
 */
#include "players/profiles/profile_designs.h"

#include "core/io/streams/stream.h"
#include "core/io/streams/stream_values.h"
#include "objects/designs/unit_scripts.h"
#include "objects/parameters/parameter_database.h"
#include "objects/system/object_services.h"
#include "players/profiles/profiles.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kTypeMask = int32_t(0xFFFF0000u);

// Key 0x00120003 has type 0x00120000 and version 3. An unset key (-1) gives 0xFFFF0000, so two
// unset keys still compare equal.
int32_t TypeOf(int32_t key) { return key & kTypeMask; }
int32_t VersionOf(int32_t key) { return key & 0xFFFF; }
// Keeps -1 intact: masked, it would become 0xFFFF0000 and no longer pass the == -1 tests for an
// empty place.
int32_t Normalized(int32_t key) { return key == -1 ? -1 : TypeOf(key); }

// An unset key and a missing record both give -1, so a result meant as a key has to be tested for
// -1 first.
int32_t RecordValue(int32_t templateRef, int index)
{
    const CTemplateRecord* record = templateRef == -1 ? nullptr : ObjectServices::GetRecord(templateRef);
    return record != nullptr ? record->GetValue(index) : -1;
}

bool SameName(const CRefWString& a, const CRefWString& b)
{
    return a.GetLength() == b.GetLength() &&
           std::memcmp(a.GetText(), b.GetText(), sizeof(char16_t) * size_t(a.GetLength())) == 0;
}

} // namespace

// Compares whole keys, so the design must be normalized: chassis 0x00120003 would not match the
// version-0 key 0x00120000.
int DesignUsesType(int32_t key, int32_t kind, const CUnitDesign& design)
{
    if (kind == TechKind::Chassis)
        return design.templateRef == key ? 1 : 0;
    if (kind == TechKind::Weapon || kind == TechKind::Equipment) {
        for (const auto& pair : design.parts)
            if (pair[0] == key || pair[1] == key)
                return 1;
        return 0;
    }
    // A design stores only the shield level; the generator type has to be looked up in the chassis
    // record.
    if (design.templateRef == -1 || design.shieldIndex == -1)
        return 0;
    const int32_t shieldType = RecordValue(design.templateRef, CUnitDesign::kShieldTableValue);
    return shieldType != -1 && TypeOf(shieldType) == key ? 1 : 0;
}

// Versions are masked on both sides, so a design from a running game matches its normalized copy
// in the profile.
int SameDesignShape(const CUnitDesign& a, const CUnitDesign& b)
{
    if (TypeOf(a.templateRef) != TypeOf(b.templateRef))
        return 0;
    for (int i = 0; i < kDesignPlaces; ++i)
        if (TypeOf(a.parts[i][0]) != TypeOf(b.parts[i][0]) || TypeOf(a.parts[i][1]) != TypeOf(b.parts[i][1]))
            return 0;
    if (a.shieldIndex != b.shieldIndex || std::memcmp(a.identifier, b.identifier, sizeof a.identifier) != 0)
        return 0;
    return SameName(a.name, b.name) && a.extraPairs.SameAs(b.extraPairs) ? 1 : 0;
}

CUnitDesign NormalizedProfileDesign(const CUnitDesign& design)
{
    CUnitDesign copy;
    copy.designNumber = -1;
    copy.relatedDesign = -1;
    copy.templateRef = Normalized(design.templateRef);
    copy.shieldIndex = design.shieldIndex;
    std::memcpy(copy.identifier, design.identifier, sizeof copy.identifier);
    copy.name = design.name;
    for (int i = 0; i < kDesignPlaces; ++i)
        for (int j = 0; j < 2; ++j)
            copy.parts[i][j] = Normalized(design.parts[i][j]);
    copy.extraPairs.CopyFrom(design.extraPairs);
    return copy;
}

void ToggleProfileDesign(CProfiles& profiles, int race, const CUnitDesign& design)
{
    CUnitDesignList& list = profiles.GetProfileDesigns(race);
    for (int i = 0; i < list.GetCount(); ++i) {
        if (SameDesignShape(list[i], design) != 0) {
            // Only the first match goes; the loop must end here because the list has just changed
            // under it.
            list.RemoveAt(i);
            return;
        }
    }
    list.Append(NormalizedProfileDesign(design));
}

int IsProfileDesign(CProfiles& profiles, int race, const CUnitDesign& design)
{
    for (const CUnitDesign& stored : profiles.GetProfileDesigns(race))
        if (SameDesignShape(stored, design) != 0)
            return 1;
    return 0;
}

// The identifier and the extra pairs count in SameDesignShape, so a design changed here may stop
// matching the profile entry it came from.
void ResetDesignScriptKey(CUnitDesign& design)
{
    std::memset(design.identifier, 0, sizeof design.identifier);
    design.extraPairs.Clear();
    SKey16 key{};
    GetDefaultScriptKeyForDesign(design, &key, 1);
    std::memcpy(design.identifier, key.bytes, sizeof design.identifier);
}

// --- CWaitingDesigns ---------------------------------------------------------------------------------

CWaitingDesigns::CWaitingDesigns(CProfiles* profiles) : m_profiles(profiles) {}

CProfiles& CWaitingDesigns::Source() const { return m_profiles != nullptr ? *m_profiles : Profiles(); }

int CWaitingDesigns::Save(CStream* stream)
{
    for (int32_t value : {active, submitted, enabled, race})
        WriteValue(*stream, value);
    return stream->IsGood() ? 1 : 0;
}

int CWaitingDesigns::Load(CStream* stream)
{
    // Read into locals first, so a failed stream leaves the fields and the list untouched. The
    // order must match Save.
    int32_t values[4] = {};
    for (int32_t& value : values)
        ReadValue(*stream, value);
    if (!stream->IsGood())
        return 0;
    active = values[0];
    submitted = values[1];
    enabled = values[2];
    race = values[3];
    if (race != 0) {
        designs.Clear();
        for (const CUnitDesign& design : Source().GetProfileDesigns(race))
            designs.Append(design);
    }
    return 1;
}

void CWaitingDesigns::Fill(int32_t raceIndex, int32_t enabledFlag)
{
    enabled = enabledFlag;
    active = 1;
    race = raceIndex;
    designs.Clear();
    for (const CUnitDesign& design : Source().GetProfileDesigns(raceIndex))
        designs.Append(design);
}

// Gives up at the first thing the technology lacks, leaving *out partly filled, so it is usable
// only when 1 is returned. The design number and parent are not copied from the source.
int CWaitingDesigns::ConvertDesign(const CPlayerTech& tech, const CUnitDesign& source, CUnitDesign* out)
{
    *out = CUnitDesign();
    if (source.templateRef == -1)
        return 0;
    const int32_t chassis = tech.FindEquipmentTypeOfKind(source.templateRef);
    if (chassis == -1)
        return 0;
    out->templateRef = chassis;
    if (source.shieldIndex != -1) {
        // Asked of the chassis version the player has, which may differ from the one named in the
        // source.
        const int32_t shieldType = RecordValue(chassis, CUnitDesign::kShieldTableValue);
        if (shieldType == -1)
            return 0;
        const int32_t available = tech.FindUnitTypeOfKind(shieldType);
        // The version found limits the shield level: with 0x00050001 available, level 1 passes and
        // level 2 is refused.
        if (available == -1 || VersionOf(available) < source.shieldIndex)
            return 0;
    }
    out->shieldIndex = source.shieldIndex;
    for (int i = 0; i < kDesignPlaces; ++i) {
        if (source.parts[i][0] == -1)
            continue;
        // Only an explicit 0 forbids the place; -1 passes here, whereas the sub-part test below
        // refuses both 0 and -1.
        if (RecordValue(chassis, CUnitDesign::kPermissionValue + i) == 0)
            return 0;
        const int32_t part = tech.FindBuildingTypeOfKind(source.parts[i][0]);
        if (part == -1)
            return 0;
        out->parts[i][0] = part;
        if (source.parts[i][1] == -1)
            continue;
        const int32_t takes = RecordValue(part, CUnitDesign::kSecondWordValue);
        if (takes == 0 || takes == -1)
            return 0;
        const int32_t second = tech.FindAvailableVersion(source.parts[i][1]);
        if (second == -1)
            return 0;
        out->parts[i][1] = second;
    }
    std::memcpy(out->identifier, source.identifier, sizeof out->identifier);
    out->name = source.name;
    out->extraPairs.CopyFrom(source.extraPairs);
    return 1;
}

bool CWaitingDesigns::Offer(int index, const CPlayerTech& tech, const Submitter& submit)
{
    CUnitDesign converted;
    if (ConvertDesign(tech, designs[index], &converted) == 0)
        return false;
    // The submitter gets the converted copy, not the list entry. With an empty submitter the
    // design still leaves the list.
    if (submit)
        submit(converted);
    designs.RemoveAt(index);
    return true;
}

void CWaitingDesigns::SubmitReady(const CPlayerTech& tech, const Submitter& submit)
{
    std::vector<SKey16> keys;
    ListUnitScriptKeys(&keys);
    // The index advances only when a design stays; after a removal the same index holds one not
    // offered yet.
    for (int i = 0; i < designs.GetCount();) {
        CUnitDesign& design = designs[i];
        const bool known = std::any_of(keys.begin(), keys.end(), [&](const SKey16& key) {
            return std::memcmp(key.bytes, design.identifier, sizeof key.bytes) == 0;
        });
        if (!known)
            ResetDesignScriptKey(design);
        if (!Offer(i, tech, submit))
            ++i;
    }
}

void CWaitingDesigns::OnResearchCompleted(int32_t research, const CPlayerTech& tech, const Submitter& submit)
{
    // Only this path looks at enabled; SubmitReady offers the designs whatever its value.
    if (enabled == 0 || designs.GetCount() == 0)
        return;
    const auto& tables = tech.Database().GetTables();
    // The table index becomes the upper half of a key, so the limit keeps the shifted value a
    // non-negative int32. Table 3, for instance, gives key 0x00030000.
    for (size_t t = 0; t < tables.size() && t <= 0x7FFF; ++t) {
        const SParameterTable& table = tables[t];
        const int32_t kind = table.category;
        if (table.race != race || race == 0 || table.records.empty())
            continue;
        if (kind != TechKind::Chassis && kind != TechKind::Weapon && kind != TechKind::Equipment &&
            kind != TechKind::Shield)
            continue;
        // Only the links of the table's first record count, so a research linked solely to later
        // records triggers no offer.
        const std::vector<int32_t>& needs = table.records.front().researchLinks;
        if (std::find(needs.begin(), needs.end(), research) == needs.end())
            continue;
        // The finished research must already be in completedResearch when this is called, or the
        // type it completes is skipped. A link of -1 also rules the type out.
        if (!std::all_of(needs.begin(), needs.end(),
                         [&](int32_t r) { return r != -1 && tech.completedResearch.Contains(r); }))
            continue;
        const int32_t key = int32_t(t << 16);
        for (int i = 0; i < designs.GetCount();) {
            // A design that uses the type but still lacks something else stays, and is tried again
            // when another type it uses is completed.
            if (DesignUsesType(key, kind, designs[i]) != 0 && Offer(i, tech, submit))
                continue;
            ++i;
        }
    }
}
