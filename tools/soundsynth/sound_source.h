#pragma once
// The readable descriptions of the sample sounds and music, and their synthesis. One statement a
// line; a word that begins with "#" starts a comment; numbers are decimal.
//
// A sound (content/sounds/<Folder>/<Name>.txt, one mono wave at each output rate):
//   length <seconds>
//   loop <seconds>       the last stretch of that length fades into the start, so that the wave
//                        loops without a click (ambience)
//   tone <shape> <start Hz> <end Hz> <amplitude 0-1> <attack s> <decay per s>
//                        one layer, summed with the others; the pitch glides from start to end
//                        over the length; the level rises over the attack and then falls as
//                        exp(-decay x t)
// Shapes: sine, square, triangle, saw, noise (its Hz is a low-pass cut-off, 0 for white noise),
// kick (a sine falling from twice its Hz to half within a tenth of a second).
//
// A track (content/music/<Folder>/<Name>.txt, stereo at 44100 Hz for the encoder):
//   tempo <beats per minute>
//   length <beats>
//   part <shape> <volume 0-1> <pan -1 left to 1 right> <attack s> <decay per s>
//   notes <note>/<beats> ...   the part's phrase, repeated to fill the length; a note is a name
//                              and an octave (C4, F#3, Bb5) or "r" for a rest
// The noise of all shapes comes from one fixed sequence, so every build makes the same bytes.

#include <cstdint>
#include <string>
#include <vector>

struct SToneSource {
    std::string shape;
    double startHz = 0, endHz = 0, amplitude = 0, attack = 0, decay = 0;
};

struct SSoundSource {
    double length = 0;
    double loop = 0;
    std::vector<SToneSource> tones;
};

struct SNoteSource {
    double hz = 0; // 0: a rest
    double beats = 0;
};

struct SPartSource {
    std::string shape;
    double volume = 0, pan = 0, attack = 0, decay = 0;
    std::vector<SNoteSource> notes;
};

struct STrackSource {
    double tempo = 0;
    double beats = 0;
    std::vector<SPartSource> parts;
};

// False with "line N: ..." in *error.
bool ParseSoundSource(const std::string& text, SSoundSource* out, std::string* error);
bool ParseTrackSource(const std::string& text, STrackSource* out, std::string* error);

// Mono 16-bit values at the rate.
std::vector<int16_t> SynthesiseSound(const SSoundSource& sound, int rate);
// Interleaved stereo 16-bit values at 44100 Hz.
std::vector<int16_t> SynthesiseTrack(const STrackSource& track);

// The frequency of a note name ("A4" is 440 Hz); 0 when the name is not a note.
double NoteFrequency(const std::string& name);
