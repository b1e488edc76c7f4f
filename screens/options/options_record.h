#pragma once
// The options block: the player's game options as the profile stores them, 502 little-endian
// 32-bit words (2008 bytes) at their place in "UserInfo.dat" (players/profiles/player_profile.h
// keeps the raw bytes). SOptionsBlock is its decoded form, field by field at the offsets below;
// words not listed are zero. Decoding takes the bytes as they are: the options store checks and
// clamps every field when it applies a block (options_store.h).
//
// Bits 6 and 7 of the interface flags are requests, not settings: the settings dialog sets them
// when the toolbar position or the scheme changed, applying acts on them and clears them, and a
// block read from a profile gets both, so that a loaded profile re-applies its toolbar position
// and scheme.

#include "players/profiles/player_profile.h"
#include "screens/options/key_bindings.h"

#include <array>
#include <cstdint>

namespace OptionsOffset {
constexpr int GeneralFlags = 0;
constexpr int MasterVolume = 4;
constexpr int DetailsLevel = 8;
constexpr int Gamma = 12; // red, green, blue floats
constexpr int TunnelAmbient = 24;
constexpr int GameSpeed = 28;
constexpr int AutosavePeriod = 32;
constexpr int InterfaceFlags = 36;
constexpr int SchemeName = 40;
constexpr int SchemeNameSize = 128;
constexpr int MouseScroll = 168;
constexpr int KeyboardScroll = 172;
constexpr int Sensitivity = 176;
constexpr int Bindings = 180; // 189 x {key, modifier}
constexpr int StereoFlags = 1692;
constexpr int MusicVolume = 1696;
constexpr int EffectsVolume = 1700;
constexpr int UnitVolume = 1704;
constexpr int BuildingVolume = 1708;
constexpr int InterfaceVolume = 1712;
constexpr int EnvironmentVolume = 1716;
constexpr int MovieVolume = 1720;
constexpr int InterfaceTrackVolume = 1724;
constexpr int BriefingVolume = 1728;
constexpr int VoiceFlags = 1732;
constexpr int NetworkFrequency = 1736;
} // namespace OptionsOffset
static_assert(OptionsOffset::Bindings + kShortcutActionCount * 8 == OptionsOffset::StereoFlags);
static_assert(OptionsOffset::SchemeName + OptionsOffset::SchemeNameSize == OptionsOffset::MouseScroll);

// General flags.
namespace OptionsGeneral {
constexpr uint32_t Music = 0x1;
constexpr uint32_t LockedCamera = 0x2;
constexpr uint32_t Autosave = 0x4;
constexpr uint32_t AutoZoom = 0x8;
} // namespace OptionsGeneral
// Interface flags.
namespace OptionsInterface {
constexpr uint32_t BarAtBottom = 0x1;
constexpr uint32_t SquareSelection = 0x2;
constexpr uint32_t MouseReversed = 0x4;
constexpr uint32_t BarMoved = 0x40;
constexpr uint32_t SchemeChanged = 0x80;
} // namespace OptionsInterface

struct SOptionsBlock {
    uint32_t generalFlags = 0;
    int32_t masterVolume = 0;
    int32_t detailsLevel = 0;
    float gamma[3] = {};
    float tunnelAmbient = 0;
    int32_t gameSpeed = 0; // ticks per second
    int32_t autosavePeriod = 0; // minutes
    uint32_t interfaceFlags = 0;
    // NUL-terminated when it comes from the game; a stored block may hold anything.
    std::array<char, OptionsOffset::SchemeNameSize> scheme{};
    float mouseScroll = 0;
    float keyboardScroll = 0;
    float sensitivity = 0;
    CKeyBindingTable bindings{};
    uint32_t stereoFlags = 0; // bit 0: channels swapped
    int32_t musicVolume = 0;
    int32_t effectsVolume = 0;
    int32_t unitVolume = 0;
    int32_t buildingVolume = 0;
    int32_t interfaceVolume = 0;
    int32_t environmentVolume = 0;
    int32_t movieVolume = 0;
    int32_t interfaceTrackVolume = 0;
    int32_t briefingVolume = 0;
    uint32_t voiceFlags = 0; // bit 0: voice chat on
    int32_t networkFrequency = 0; // the Network page's slider; nothing else reads it

    // The scheme name up to its NUL; false when the 128 bytes hold none.
    bool SchemeName(const char** out) const;
    void SetSchemeName(const char* name);
};

SOptionsBlock DecodeOptionsRecord(const SOptionsRecord& record);
SOptionsRecord EncodeOptionsRecord(const SOptionsBlock& block);
