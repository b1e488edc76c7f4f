#pragma once
// The options store: the player's game options move between their live form (the settings the
// renderer, the scene, the sound engine, the music control and the interface read every frame,
// each kept by its owner) and the stored form, the options block of the profile
// (options_record.h), which the settings dialog edits as a copy.
//
// - GatherOptions fills a block from the live settings; ApplyOptions writes a block into them, in
//   a fixed order, after checking every field: the game speed is kept within 5..50 ticks a second
//   and goes through the speed request (a network game keeps its agreed rate), volumes within
//   0..255, the details level within 0..2, floats that are not finite take their defaults and the
//   rest is kept within sane bounds, a scheme name without a NUL in its 128 bytes is not applied,
//   and a binding out of range is unbound.
// - ResetOptionsToDefaults sets the defaults and then runs "player_init.con" from the "Players"
//   folder, whose lines are option commands (option_command.h).
// - SetDetailsLevel is the preset of drawing settings for details levels 0, 1 and 2.
// - WriteProfileOptions and ReadProfileOptions move a block through the profile stream; a block
//   read from a profile re-applies its toolbar position and scheme.
//
// CProfileOptionsService gives the player profiles (players/profiles) the three operations they
// call when a profile is created, opened or saved.

#include "interface/profile_host.h"
#include "screens/options/options_record.h"

#include <cstdint>

class CStream;

// The options' own live values: the stored details level (nothing else keeps it).
struct SOptionsState {
    int32_t detailsLevel = 1;
};
SOptionsState& OptionsState();

// The bounds ApplyOptions keeps a block's fields in.
namespace OptionBounds {
constexpr int32_t kMinGameSpeed = 5;
constexpr int32_t kMaxGameSpeed = 50;
constexpr int32_t kMaxVolume = 255;
constexpr int32_t kMaxDetailsLevel = 2;
constexpr float kMinGamma = 0.1f;
constexpr float kMaxGamma = 10.0f;
constexpr float kMinSpeedFactor = 0.01f; // scroll speeds and mouse sensitivity
constexpr float kMaxSpeedFactor = 100.0f;
} // namespace OptionBounds

// The block with every field checked as ApplyOptions does before it acts (the request bits kept).
SOptionsBlock SanitizeOptions(const SOptionsBlock& block);

void GatherOptions(SOptionsBlock* block);
// Clears the request bits 6 and 7 of the interface flags in the block as it acts on them.
void ApplyOptions(SOptionsBlock& block);
void ResetOptionsToDefaults();
void SetDetailsLevel(int32_t level);

// The live settings the settings dialog previews while its sliders move and puts back on Cancel:
// the gamma (sent to the renderer when it supports gamma), the light in tunnels (all three
// components), the mouse sensitivity and the music volume (the playing game music follows).
void SetLiveGamma(float red, float green, float blue);
void SetLiveTunnelLight(float light);
void SetLiveMouseSensitivity(float sensitivity);
void SetLiveMusicVolume(int32_t volume);

// The effective music volume of a track source (0 game music, 1 movie track, 2 interface track)
// for the volumes.
int32_t EffectiveMusicVolume(int32_t source, int32_t masterVolume, int32_t musicVolume, int32_t movieVolume,
                             int32_t interfaceTrackVolume);

// 1 when the 2008 bytes were written.
int WriteProfileOptions(CStream& stream);
// Reads 2008 bytes; only when the stream reports no error after them are the request bits set and
// the block applied: 1 then, 0 (nothing applied) otherwise.
int ReadProfileOptions(CStream& stream);

class CProfileOptionsService final : public IProfileOptions {
public:
    void BuildOptionsRecord(SOptionsRecord* record) override;
    void ApplyOptionsRecord(const SOptionsRecord& record) override;
    void ResetOptions(CProfiles& profiles) override;
};
