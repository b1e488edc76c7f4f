/*
 * Captures how one object is built as a plain value, prices and classifies it, compares it with
 * others and streams it. A design comes from a live object through Set, from a stream through
 * Load, or from a designer entry; Set then derives time and price from the template records and,
 * for unit chassis, the flag word. Whatever depends on other object kinds goes through the rules
 * object held in the service slot. Template references use -1 for none and carry a table number in
 * the upper 16 bits, which the type comparison and the shield lookup rely on.
 */
#include "objects/designs/unit_design.h"

#include "core/text/string_stream.h"

#include <cstring>
#include <string>

#include "core/containers/array_stream.h"
#include "core/io/streams/stream.h"
#include "objects/active/active.h"
#include "objects/game_object.h"
#include "objects/system/object_services.h"
#include "objects/parameters/parameter_database.h"
#include "objects/parameters/record_names.h"

namespace {
CUnitDesignRules s_noRules;
// The slot is given the default rules object, so Get can return a reference that callers use
// without a null check.
const TServiceSlot<CUnitDesignRules> s_rulesSlot{"CUnitDesignRules", &s_noRules};

// The record's time and price added to the sums; nothing for a reference without a record.
void AddCosts(int32_t templateRef, uint32_t* time, uint32_t* price)
{
    // The -1 test comes first because -1 means an empty place; a reference that names no record is
    // a separate case and also adds nothing.
    if (templateRef == -1)
        return;
    if (const CTemplateRecord* record = ObjectServices::GetRecord(templateRef)) {
        *time += uint32_t(record->GetValue(CUnitDesign::kTimeValue));
        *price += uint32_t(record->GetValue(CUnitDesign::kPriceValue));
    }
}
} // namespace

int32_t CUnitDesignRules::GetShieldIndex(CGameObject* object)
{
    // The cast yields null both for a null object and for one that is not active, so both answer
    // -1.
    const auto* active = dynamic_cast<const CActive*>(object);
    return active ? active->GetShieldType() : -1;
}

uint32_t CUnitDesignRules::ComputeUnitFlags(const CUnitDesign& design) { return design.ComputeFlags(); }

CUnitDesignRules& UnitDesignRules::Get() { return s_rulesSlot.Get(); }

// --- extra pairs -----------------------------------------------------------------------------------

void CPairArray::CopyFrom(const CPairArray& other)
{
    if (this == &other)
        return;
    // The array is sized once for all pairs and then overwritten element by element. The other
    // array's grow step is not taken over; the ordering function is.
    SetSize(other.GetCount(), -1, 1);
    for (int32_t i = 0; i < other.GetCount(); ++i)
        (*this)[i] = other[i];
    m_less = other.m_less;
}

// Pairs are compared position by position, so the same pairs in another order count as different.
// Grow step and ordering function play no part.
bool CPairArray::SameAs(const CPairArray& other) const
{
    if (GetCount() != other.GetCount())
        return false;
    for (int32_t i = 0; i < GetCount(); ++i)
        if (!((*this)[i] == other[i]))
            return false;
    return true;
}

// The ordering function is not written, since a function address means nothing in another run;
// Load leaves the array's present one in place.
int CPairArray::Save(CStream* stream) const
{
    const int32_t count = GetCount();
    const int32_t growStep = GetGrowStep();
    stream->Write(&count, 4);
    stream->Write(&growStep, 4);
    for (int32_t i = 0; i < count; ++i) {
        stream->Write(&(*this)[i].first, 4);
        stream->Write(&(*this)[i].second, 4);
    }
    return 1;
}

// Returns 1 even when the data is refused, so a caller learns of failure only from the stream's
// state.
int CPairArray::Load(CStream* stream)
{
    int32_t count = 0;
    int32_t growStep = -1;
    stream->Read(&count, 4);
    stream->Read(&growStep, 4);
    // Cleared before the header is checked, so a refused header leaves an empty array rather than
    // the old pairs.
    Clear();
    // A grow step is refused as every saved array's is: a huge one would make the first pair
    // allocate gigabytes.
    if (!stream->IsGood() || count < 0 || growStep < -1 || growStep > kMaxStoredGrowStep) {
        stream->SetError(kStreamRefused);
        return 1;
    }
    if (growStep != -1)
        SetSize(0, growStep, 1);
    // Pairs are appended as they are read, so a damaged count costs nothing before the stream
    // runs out.
    for (int32_t i = 0; i < count; ++i) {
        SDesignPair pair;
        stream->Read(&pair.first, 4);
        stream->Read(&pair.second, 4);
        // The pair just read may be incomplete and is dropped; complete pairs before it stay in
        // the array.
        if (!stream->IsGood()) {
            stream->SetError(kStreamRefused);
            break;
        }
        Add(pair);
    }
    return 1;
}

// --- designs ---------------------------------------------------------------------------------------

CUnitDesign::CUnitDesign(const CUnitDesignEntry& entry)
{
    // Only the build, name and extra pairs come from the entry. Design numbers stay -1 and flags,
    // time and price stay 0 until someone computes them; the entry's permission, second words,
    // place flags and value have no counterpart here.
    templateRef = entry.templateRef;
    shieldIndex = entry.shieldIndex;
    std::memcpy(identifier, entry.identifier, sizeof identifier);
    for (int i = 0; i < kDesignPlaces; ++i) {
        parts[i][0] = entry.places[i].part;
        parts[i][1] = entry.places[i].second;
    }
    name = entry.name;
    extraPairs.CopyFrom(entry.extraPairs);
}

CUnitDesign::~CUnitDesign() { extraPairs.Clear(); }

void CUnitDesign::Assign(const CUnitDesign& other)
{
    if (this == &other)
        return;
    designNumber = other.designNumber;
    relatedDesign = other.relatedDesign;
    templateRef = other.templateRef;
    flags = other.flags;
    time = other.time;
    price = other.price;
    shieldIndex = other.shieldIndex;
    std::memcpy(identifier, other.identifier, sizeof identifier);
    std::memcpy(parts, other.parts, sizeof parts);
    name = other.name;
    extraPairs.CopyFrom(other.extraPairs);
}

void CUnitDesign::Set(CGameObject* object)
{
    // Reset on both paths, because FillFromTypes returns without touching time and price when the
    // chassis has no record, and flags are computed only for unit chassis. Without the reset, old
    // numbers would survive.
    designNumber = relatedDesign = -1;
    flags = time = price = 0;
    std::memset(identifier, 0, sizeof identifier);
    if (!object) {
        templateRef = shieldIndex = -1;
        for (auto& pair : parts)
            pair[0] = pair[1] = -1;
        name = CRefWString();
        extraPairs.Clear();
        return;
    }
    CUnitDesignRules& rules = UnitDesignRules::Get();
    templateRef = object->GetTemplateRef();
    shieldIndex = rules.GetShieldIndex(object);
    for (int i = 0; i < kDesignPlaces; ++i) {
        // Both references are emptied before the mount is looked at, so a place with nothing
        // mounted does not keep the parts of an earlier object.
        parts[i][0] = parts[i][1] = -1;
        CGameObject* part = object->GetMountedObject(i, 0);
        if (!part)
            continue;
        // The class must contain every bit of the mask. A combined part stands for two templates
        // at once, so the rules split it into part and second object instead of its own template
        // being stored.
        if ((part->GetClassId() & kCombinedPartClass) == kCombinedPartClass) {
            rules.GetCombinedPart(part, &parts[i][0], &parts[i][1]);
        } else {
            parts[i][0] = part->GetTemplateRef();
            if (CGameObject* second = part->GetMountedObject(0, 0))
                parts[i][1] = second->GetTemplateRef();
        }
    }

    // Must follow the loop above, since the costs and the flags below are both worked out from the
    // parts just stored.
    FillFromTypes();
    if ((object->GetClassId() & kUnitChassisClass) == kUnitChassisClass)
        flags = rules.ComputeUnitFlags(*this);
}

// The fields are written without tags or sizes, so their order and widths are the format, and Load
// has to read them in the same sequence.
int CUnitDesign::Save(CStream* stream)
{
    stream->Write(&designNumber, 4);
    stream->Write(&relatedDesign, 4);
    WriteRecordName(stream, templateRef);
    stream->Write(&flags, 4);
    stream->Write(&time, 4);
    stream->Write(&price, 4);
    stream->Write(&shieldIndex, 4);
    stream->Write(identifier, sizeof identifier);
    for (const auto& pair : parts) {
        WriteRecordName(stream, pair[0]);
        WriteRecordName(stream, pair[1]);
    }
    // The length counts UTF-16 units, not bytes: a name of 3 units is stored as the number 3
    // followed by 6 bytes.
    const int32_t length = name.GetLength();
    stream->Write(&length, 4);
    if (length)
        stream->Write(name.GetText(), length * int(sizeof(char16_t)));
    extraPairs.Save(stream);
    return 1;
}

// Returns 1 in every case; success has to be read from the stream. After a failure the fields read
// so far keep their new values, so the design may be partly replaced.
int CUnitDesign::Load(CStream* stream)
{
    stream->Read(&designNumber, 4);
    stream->Read(&relatedDesign, 4);
    templateRef = ReadRecordName(stream);
    stream->Read(&flags, 4);
    stream->Read(&time, 4);
    stream->Read(&price, 4);
    stream->Read(&shieldIndex, 4);
    stream->Read(identifier, sizeof identifier);
    for (auto& pair : parts) {
        pair[0] = ReadRecordName(stream);
        pair[1] = ReadRecordName(stream);
    }
    int32_t length = 0;
    stream->Read(&length, 4);
    name = CRefWString();
    // Checked before the buffer is allocated, so a damaged length cannot ask for a huge or
    // negative size.
    if (stream->IsGood() && (length < 0 || length > kMaxNameLength)) {
        stream->SetError(kStreamRefused);
        return 1;
    }
    if (length > 0) {
        // Files older than the wide-text version hold one byte per character.
        std::u16string text(size_t(length), u'\0');
        if (GetLoadingFileVersion() >= kWideTextFileVersion) {
            stream->Read(text.data(), length * int(sizeof(char16_t)));
        } else {
            std::string bytes(size_t(length), '\0');
            stream->Read(bytes.data(), length);
            // Going through uint8_t stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
            for (size_t i = 0; i < bytes.size(); ++i)
                text[i] = char16_t(uint8_t(bytes[i]));
        }
        if (!stream->IsGood())
            return 1;
        name = CRefWString(std::u16string_view(text));
    }
    // After a failed read the extra pairs are left as they were, because Load would clear them
    // first.
    if (stream->IsGood())
        extraPairs.Load(stream);
    return 1;
}

void CUnitDesign::FillFromTypes()
{
    const CTemplateRecord* chassis = templateRef == -1 ? nullptr : ObjectServices::GetRecord(templateRef);
    if (!chassis)
        return;
    // Zeroed only once the chassis record is known to exist; the sums then start afresh, so
    // repeated calls do not add up.
    time = price = 0;
    AddCosts(templateRef, &time, &price);
    for (const auto& pair : parts) {
        AddCosts(pair[0], &time, &price);
        // The second object is counted by its own reference, whether or not the place names a
        // part.
        AddCosts(pair[1], &time, &price);
    }
    const int32_t table = chassis->GetValue(kShieldTableValue);
    if (shieldIndex != -1 && table != -1 && shieldIndex >= 0 && shieldIndex <= 0xFFFF) {
        // The table word supplies the upper half and the shield index the row: table 0x00050000
        // with index 3 gives 0x00050003. The range check above keeps the index from spilling into
        // the table half. Only price grows, not time.
        const int32_t shieldRef = int32_t((uint32_t(table) & 0xFFFF0000u) | uint32_t(shieldIndex));
        if (const CTemplateRecord* shield = ObjectServices::GetRecord(shieldRef))
            price += uint32_t(shield->GetValue(0));
    }
}

uint32_t CUnitDesign::ComputeFlags() const
{
    const CTemplateRecord* chassis = templateRef == -1 ? nullptr : ObjectServices::GetRecord(templateRef);
    if (!chassis)
        return 0;
    static constexpr uint32_t kKindBits[4] = {1, 1, 2, 4};
    // The mask keeps the index inside the four entries. Kinds 0 and 1 share bit 1, kind 2 gives 2
    // and kind 3 gives 4.
    uint32_t result = kKindBits[UnitKindOfRecord(chassis) & 3];
    const uint32_t classId = uint32_t(chassis->GetValue(0));
    constexpr uint32_t kMilitaryClasses[2] = {0x1300101, 0x10300101};
    // A class is military when it contains all bits of either mask, so classes that add further
    // bits qualify as well.
    const bool military = (classId & kMilitaryClasses[0]) == kMilitaryClasses[0] ||
                          (classId & kMilitaryClasses[1]) == kMilitaryClasses[1];
    result |= military ? kMilitaryFlag : kCivilFlag;
    result |= (uint32_t(chassis->GetValue(kChassisFlagsValue)) & 3u) << 8;
    for (const auto& pair : parts) {
        // An empty place is skipped whole; a second object recorded there does not influence the
        // flags.
        if (pair[0] == -1)
            continue;
        for (const int32_t part : pair) {
            if (part == -1)
                continue;
            int32_t kind = 0;
            int32_t race = 0;
            if (ObjectServices::GetTableOf(part, &kind, &race) && kind == kWeaponTableKind)
                result = (result & ~kCivilFlag) | kMilitaryFlag;
            else if (!(result & kMilitaryFlag))
                result |= kCivilFlag;
        }
    }
    return result;
}

int CUnitDesign::SameBuild(const CUnitDesign& other) const
{
    // Design numbers, flags, time, price and name are left out, so two designs with different
    // names can be the same build.
    return templateRef == other.templateRef && shieldIndex == other.shieldIndex &&
                   std::memcmp(parts, other.parts, sizeof parts) == 0 &&
                   std::memcmp(identifier, other.identifier, sizeof identifier) == 0
               ? 1
               : 0;
}

int CUnitDesign::Equals(const CUnitDesign& other) const
{
    return SameBuild(other) && extraPairs.SameAs(other.extraPairs) ? 1 : 0;
}

int CUnitDesign::SameTypes(const CUnitDesign& other) const
{
    // Only the table half counts: 0x00030001 and 0x00030007 are the same type. An empty reference
    // yields 0xFFFF, so an empty place does not match one filled from an ordinary table.
    auto table = [](int32_t ref) { return uint32_t(ref) >> 16; };
    if (table(templateRef) != table(other.templateRef))
        return 0;
    for (int i = 0; i < kDesignPlaces; ++i)
        for (int j = 0; j < 2; ++j)
            if (table(parts[i][j]) != table(other.parts[i][j]))
                return 0;
    return 1;
}

// The entry is first turned into a temporary design, so its permission, flags and value do not
// affect the answer.
int CUnitDesign::EqualsEntry(const CUnitDesignEntry& entry) const { return Equals(CUnitDesign(entry)); }

// --- designer entries ------------------------------------------------------------------------------

void CUnitDesignEntry::Assign(const CUnitDesignEntry& other)
{
    if (this == &other)
        return;
    templateRef = other.templateRef;
    shieldIndex = other.shieldIndex;
    std::memcpy(identifier, other.identifier, sizeof identifier);
    for (int i = 0; i < kDesignPlaces; ++i)
        places[i] = other.places[i];
    name = other.name;
    value = other.value;
    extraPairs.CopyFrom(other.extraPairs);
}

void CUnitDesignEntry::SetFromDesign(const CUnitDesign& design)
{
    templateRef = design.templateRef;
    shieldIndex = design.shieldIndex;
    std::memcpy(identifier, design.identifier, sizeof identifier);
    name = design.name;
    value = 0;
    const CTemplateRecord* chassis = templateRef == -1 ? nullptr : ObjectServices::GetRecord(templateRef);
    for (int i = 0; i < kDesignPlaces; ++i) {
        SDesignPlace& place = places[i];
        // Starts from an empty place, so nothing from an earlier design remains; without a chassis
        // reference it stays empty even if the design lists parts.
        place = SDesignPlace();
        if (templateRef == -1)
            continue;
        // A chassis reference without a record gives permission 0, yet the parts are still copied
        // below.
        place.permission = chassis ? chassis->GetValue(CUnitDesign::kPermissionValue + i) : 0;
        place.part = design.parts[i][0];
        place.second = design.parts[i][1];
        if (place.permission != 0)
            place.flags |= DesignPlace::Permitted;
        if (place.part == -1)
            continue;
        place.flags |= DesignPlace::PartChosen;
        if (const CTemplateRecord* part = ObjectServices::GetRecord(place.part))
            place.secondWord = part->GetValue(CUnitDesign::kSecondWordValue);
        // A second object is flagged as chosen only if the part takes one. A permitted place with
        // such a part and a second object gets 1 + 4 + 2 + 8 = 15; with second word 0 it gets 5,
        // though the reference itself is kept.
        if (place.secondWord != 0) {
            place.flags |= DesignPlace::TakesSecond;
            if (place.second != -1)
                place.flags |= DesignPlace::SecondChosen;
        }
    }
    extraPairs.CopyFrom(design.extraPairs);
}
