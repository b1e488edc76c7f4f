/*
 * Converts the options between a fixed byte record and the SOptionsBlock the program works with.
 * Three tables pair a byte offset with a block member, and decoding and encoding loop over the
 * same tables, so the two directions agree on those fields. Gamma, the scheme name and the key
 * bindings are laid out by hand in both functions and must be changed in both. Numbers pass
 * through GetU32 and PutU32, which fix the byte order whatever the machine uses.
 */
#include "screens/options/options_record.h"

#include <cstring>

namespace {

// The lowest byte comes first: 78 56 34 12 in hex reads as 0x12345678. Each byte is widened before
// its shift, so the top one cannot run into a sign bit. The four bytes from at must lie inside the
// record.
uint32_t GetU32(const SOptionsRecord& r, int at)
{
    return uint32_t(r[size_t(at)]) | uint32_t(r[size_t(at) + 1]) << 8 | uint32_t(r[size_t(at) + 2]) << 16 |
           uint32_t(r[size_t(at) + 3]) << 24;
}

void PutU32(SOptionsRecord& r, int at, uint32_t v)
{
    // The cast keeps the low 8 bits of each shifted value, so 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        r[size_t(at + i)] = uint8_t(v >> (8 * i));
}

float GetFloat(const SOptionsRecord& r, int at)
{
    const uint32_t bits = GetU32(r, at);
    float v;
    // Copies the bit pattern instead of converting the number; reading it through a cast pointer
    // would break the aliasing rules.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void PutFloat(SOptionsRecord& r, int at, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutU32(r, at, bits);
}

// Negative numbers survive the round trip through unsigned: 0xFFFFFFFF reads as -1.
int32_t GetI32(const SOptionsRecord& r, int at) { return int32_t(GetU32(r, at)); }
void PutI32(SOptionsRecord& r, int at, int32_t v) { PutU32(r, at, uint32_t(v)); }

// The fields that are plain 32-bit integers, in one table for both directions.
struct SIntField {
    int offset;
    int32_t SOptionsBlock::*field;
};
// A line added here is both decoded and encoded; its four bytes must not overlap those of another
// field.
constexpr SIntField kIntFields[] = {
    {OptionsOffset::MasterVolume, &SOptionsBlock::masterVolume},
    {OptionsOffset::DetailsLevel, &SOptionsBlock::detailsLevel},
    {OptionsOffset::GameSpeed, &SOptionsBlock::gameSpeed},
    {OptionsOffset::AutosavePeriod, &SOptionsBlock::autosavePeriod},
    {OptionsOffset::MusicVolume, &SOptionsBlock::musicVolume},
    {OptionsOffset::EffectsVolume, &SOptionsBlock::effectsVolume},
    {OptionsOffset::UnitVolume, &SOptionsBlock::unitVolume},
    {OptionsOffset::BuildingVolume, &SOptionsBlock::buildingVolume},
    {OptionsOffset::InterfaceVolume, &SOptionsBlock::interfaceVolume},
    {OptionsOffset::EnvironmentVolume, &SOptionsBlock::environmentVolume},
    {OptionsOffset::MovieVolume, &SOptionsBlock::movieVolume},
    {OptionsOffset::InterfaceTrackVolume, &SOptionsBlock::interfaceTrackVolume},
    {OptionsOffset::BriefingVolume, &SOptionsBlock::briefingVolume},
    {OptionsOffset::NetworkFrequency, &SOptionsBlock::networkFrequency},
};
// Kept apart from SIntField because a pointer to an int32_t member cannot point to a uint32_t one.
struct SWordField {
    int offset;
    uint32_t SOptionsBlock::*field;
};
constexpr SWordField kWordFields[] = {
    {OptionsOffset::GeneralFlags, &SOptionsBlock::generalFlags},
    {OptionsOffset::InterfaceFlags, &SOptionsBlock::interfaceFlags},
    {OptionsOffset::StereoFlags, &SOptionsBlock::stereoFlags},
    {OptionsOffset::VoiceFlags, &SOptionsBlock::voiceFlags},
};
struct SFloatField {
    int offset;
    float SOptionsBlock::*field;
};
// Gamma is missing here because a member pointer cannot name one element of an array.
constexpr SFloatField kFloatFields[] = {
    {OptionsOffset::TunnelAmbient, &SOptionsBlock::tunnelAmbient},
    {OptionsOffset::MouseScroll, &SOptionsBlock::mouseScroll},
    {OptionsOffset::KeyboardScroll, &SOptionsBlock::keyboardScroll},
    {OptionsOffset::Sensitivity, &SOptionsBlock::sensitivity},
};

} // namespace

bool SOptionsBlock::SchemeName(const char** out) const
{
    // A decoded name is raw bytes and may fill the array without a closing zero, so one is looked
    // for before the array is handed out as a string. The pointer given out leads into this block
    // and lives no longer than it does.
    if (std::memchr(scheme.data(), 0, scheme.size()) == nullptr)
        return false;
    *out = scheme.data();
    return true;
}

void SOptionsBlock::SetSchemeName(const char* name)
{
    // Clearing first leaves the last byte 0 even when strncpy cuts a long name at size - 1, and
    // makes a null name an empty one. The name must not point into this same array, as it would be
    // wiped before the copy.
    scheme.fill(0);
    if (name != nullptr)
        std::strncpy(scheme.data(), name, scheme.size() - 1);
}

SOptionsBlock DecodeOptionsRecord(const SOptionsRecord& r)
{
    SOptionsBlock b;
    // Values are taken over as they stand, with no range check, so limits are up to whoever uses
    // the block.
    for (const SIntField& f : kIntFields)
        b.*f.field = GetI32(r, f.offset);
    for (const SWordField& f : kWordFields)
        b.*f.field = GetU32(r, f.offset);
    for (const SFloatField& f : kFloatFields)
        b.*f.field = GetFloat(r, f.offset);
    for (int i = 0; i < 3; ++i)
        b.gamma[i] = GetFloat(r, OptionsOffset::Gamma + 4 * i);
    std::memcpy(b.scheme.data(), r.data() + OptionsOffset::SchemeName, b.scheme.size());
    for (int i = 0; i < kShortcutActionCount; ++i) {
        // A binding takes 8 bytes, the key and then the modifier: action 2 has its key at Bindings
        // + 16 and its modifier at Bindings + 20.
        b.bindings[size_t(i)].key = GetU32(r, OptionsOffset::Bindings + 8 * i);
        b.bindings[size_t(i)].modifier = GetU32(r, OptionsOffset::Bindings + 8 * i + 4);
    }
    return b;
}

SOptionsRecord EncodeOptionsRecord(const SOptionsBlock& b)
{
    // Starts from zeros, so bytes that belong to no field come out as 0; decoding a record and
    // encoding it again does not preserve them.
    SOptionsRecord r{};
    for (const SIntField& f : kIntFields)
        PutI32(r, f.offset, b.*f.field);
    for (const SWordField& f : kWordFields)
        PutU32(r, f.offset, b.*f.field);
    for (const SFloatField& f : kFloatFields)
        PutFloat(r, f.offset, b.*f.field);
    for (int i = 0; i < 3; ++i)
        PutFloat(r, OptionsOffset::Gamma + 4 * i, b.gamma[i]);
    // Copies the whole array, including whatever follows the closing zero.
    std::memcpy(r.data() + OptionsOffset::SchemeName, b.scheme.data(), b.scheme.size());
    for (int i = 0; i < kShortcutActionCount; ++i) {
        PutU32(r, OptionsOffset::Bindings + 8 * i, b.bindings[size_t(i)].key);
        PutU32(r, OptionsOffset::Bindings + 8 * i + 4, b.bindings[size_t(i)].modifier);
    }
    return r;
}
