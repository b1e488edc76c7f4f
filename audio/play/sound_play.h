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
// The interface and briefing plays do nothing (0) while the engine is not running; the category
// play leaves that to the engine.

#include <cstdint>

class CSoundEngine;
class CSoundSample;

int PlayInterfaceSound(CSoundEngine& engine, CSoundSample* sample);
int PlayBriefingSound(CSoundEngine& engine, CSoundSample* sample);
int PlaySampleInCategory(CSoundEngine& engine, CSoundSample* sample, int category);
// The level of a category (0 outside 1 to 9).
int32_t CategoryLevel(const CSoundEngine& engine, int category);
