#pragma once
// The single plays of the game's sounds: a one-shot voice, without owner, at the level its kind
// of sound gets from the volumes of the options (the engine's variables):
// - interface sounds (clicks, dialogs sliding): general x interface volume / 255 / 2;
// - briefing sounds: general x briefings volume / 255 / 2;
// - a sample in a category 1 to 9 (a script's named wave): the category's level, where the
//   music categories 1 to 3 follow the track volumes (1: general x track volume / 255 / 2; 2 and
//   3: the movie or interface track volume x 128 / 255 / 2) and the categories 4 to 9 (effects,
//   units, buildings, interface, briefings, environment) their volume x general / 255 / 2; any
//   other category plays at level 0.
// The talk plays pick a sample from a pack of a sound set (the pack of the message index) and play
// it at the pack entry's volume (percent) of V = volume x general / 255, level = percent x V / 200:
// - a unit's reply, from a race's talk set, in group 0 or 1 of the pack (the units volume);
// - a talk message of a player (the buildings volume, group 0).
// Both answer 1 without a sound while "Sound.Talks" is off or the volume is 0, and play nothing
// for a slot without a pack.
//
// Object sounds: the flagged slots 0 to 7 of an object's sound set, at the effects volume and the
// two ear factors (0 to 127) of the object's place: left = V x percent x L / 51200, likewise right.
// Slots 0 to 3 start one-shot voices; slots 4 to 7 are the object's continuous sounds, keyed by
// the object (the owner key) and kept going while they are asked for in every sound update.
//
// The interface, briefing and talk plays do nothing (0) while the engine is not running; the
// category play leaves that to the engine.

#include <cstdint>

class CSoundEngine;
class CSoundSample;
class CSoundSet;

int PlayInterfaceSound(CSoundEngine& engine, CSoundSample* sample);
int PlayBriefingSound(CSoundEngine& engine, CSoundSample* sample);
int PlaySampleInCategory(CSoundEngine& engine, CSoundSample* sample, int category);
// The level of a category (0 outside 1 to 9).
int32_t CategoryLevel(const CSoundEngine& engine, int category);

int PlayUnitTalkSound(CSoundEngine& engine, CSoundSet* talkSet, int message, int group);
int PlayTalkSound(CSoundEngine& engine, CSoundSet* talkSet, int message);
// The result of the last voice call (0 when none was made).
int PlayObjectSounds(CSoundEngine& engine, uintptr_t owner, CSoundSet* sounds, uint32_t flags, uint32_t left,
                     uint32_t right);
