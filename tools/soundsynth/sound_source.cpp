/*
 * Parses the text descriptions of sounds and music tracks and renders them to 16-bit samples. Both
 * parsers stop at the first bad statement and check the whole at the end; the synthesis relies on
 * those checks, for instance when it divides by the tempo. Each sample of a tone or note is an
 * oscillator value times an envelope, added to a mix of doubles that is clamped and rounded only
 * at the end. The noise starts from the same state in each synthesis call, so the same source and
 * rate give the same samples.
 */
#include "sound_source.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The words of a line up to a comment: a "#" that begins a word ("F#4" is a note).
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    // The stream never yields an empty word, so w[0] can be read without a check.
    for (std::string w; in >> w && w[0] != '#';)
        words.push_back(w);
    return words;
}

// The whole text must be one finite number: an empty text, 3x, and the inf and nan that strtod
// accepts are refused.
bool Number(const std::string& text, double* out)
{
    char* end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == 0 && std::isfinite(*out);
}

// Replaces *out with the words from `first` on. The parsers check the word count beforehand, so
// they can index the result directly.
bool Numbers(const std::vector<std::string>& words, size_t first, std::vector<double>* out)
{
    out->clear();
    for (size_t i = first; i < words.size(); ++i) {
        double v = 0;
        if (!Number(words[i], &v))
            return false;
        out->push_back(v);
    }
    return true;
}

bool IsShape(const std::string& s)
{
    return s == "sine" || s == "square" || s == "triangle" || s == "saw" || s == "noise" || s == "kick";
}

std::string LineError(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// The fixed noise sequence (xorshift), values in [-1, 1).
class CNoise {
public:
    double Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return static_cast<double>(m_state) / 2147483648.0 - 1.0;
    }

private:
    // Must not be 0: shifts and xors would keep it 0, and every value would be -1.
    uint32_t m_state = 2463534242u;
};

// One oscillator of a shape: the value at a phase (in turns) and, for noise, a one-pole
// low-pass whose cut-off is the frequency.
struct SOscillator {
    std::string shape;
    double phase = 0;
    double low = 0;

    // Returns the value at the current phase, then moves on by one sample. Adding up hz / rate,
    // instead of computing the phase from the time, keeps the wave unbroken while the frequency
    // changes.
    double Next(double hz, double seconds, int rate, CNoise& noise)
    {
        double value = 0;
        if (shape == "noise") {
            const double white = noise.Next();
            if (hz <= 0)
                return white;
            // At 1000 Hz and a rate of 44100, k is about 0.13, so each step covers 13% of the
            // distance to the new noise value. Lower frequencies smooth more.
            const double k = 1.0 - std::exp(-kTwoPi * hz / rate);
            low += k * (white - low);
            return std::clamp(low * 2.0, -1.0, 1.0);
        }
        // The pitch falls from twice the given frequency to half of it within 0.1 s and then
        // stays: 60 Hz starts at 120, passes 60 at 0.05 s and ends at 30.
        if (shape == "kick")
            hz *= 2.0 * std::pow(0.25, std::min(seconds / 0.1, 1.0));
        const double p = phase - std::floor(phase);
        if (shape == "sine" || shape == "kick")
            value = std::sin(kTwoPi * p);
        else if (shape == "square")
            value = p < 0.5 ? 1.0 : -1.0;
        else if (shape == "triangle")
            value = p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
        else
            value = 2.0 * p - 1.0;
        phase += hz / rate;
        return value;
    }
};

// A linear rise times an exponential fall that also starts at time 0. With attack 0.01 and decay
// 5, the level at 0.005 s is 0.5 * exp(-0.025), about 0.49. An attack of 0 starts at full level
// and avoids a division by zero.
double Envelope(double t, double attack, double decay)
{
    const double rise = attack > 0 && t < attack ? t / attack : 1.0;
    return rise * std::exp(-decay * t);
}

// Sums of tones can pass 1; clamping flattens them where the 16-bit conversion would overflow.
int16_t ToSample(double v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)); }

} // namespace

// Returns the frequency in Hz, or 0 for a text that is not a note, which ParseTrackSource relies
// on. C4 is 9 semitones below A4, so it gives 440 * 2^(-9/12), about 261.6.
double NoteFrequency(const std::string& name)
{
    static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G')
        return 0;
    int semitone = semitones[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#')
        ++semitone, ++i;
    else if (name[i] == 'b')
        --semitone, ++i;
    // The length is tested first, so "C#" without an octave is refused before a digit is looked
    // for past its end.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '8')
        return 0;
    const int octave = name[i] - '0';
    const int fromA4 = (octave - 4) * 12 + semitone - 9;
    return 440.0 * std::pow(2.0, fromA4 / 12.0);
}

bool ParseSoundSource(const std::string& text, SSoundSource* out, std::string* error)
{
    *out = {};
    std::istringstream in(text);
    int lineNumber = 0;
    std::vector<double> n;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        const std::vector<std::string> w = Words(line);
        if (w.empty())
            continue;
        // Allows 0 for both words; a length of 0 is refused by the check after the loop. A
        // repeated statement replaces the earlier value.
        if ((w[0] == "length" || w[0] == "loop") && w.size() == 2 && Numbers(w, 1, &n) && n[0] >= 0 && n[0] <= 600) {
            (w[0] == "length" ? out->length : out->loop) = n[0];
        } else if (w[0] == "tone" && w.size() == 7 && IsShape(w[1]) && Numbers(w, 2, &n)) {
            out->tones.push_back({w[1], n[0], n[1], n[2], n[3], n[4]});
        } else {
            *error = LineError(lineNumber, "not a sound statement: " + line);
            return false;
        }
    }
    // The loop stretch is cut off the end of the sound, so it must be shorter for anything to
    // remain.
    if (out->length <= 0 || out->tones.empty() || out->loop >= out->length) {
        *error = "a sound needs a length, a loop shorter than it and at least one tone";
        return false;
    }
    return true;
}

bool ParseTrackSource(const std::string& text, STrackSource* out, std::string* error)
{
    *out = {};
    std::istringstream in(text);
    int lineNumber = 0;
    std::vector<double> n;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        const std::vector<std::string> w = Words(line);
        if (w.empty())
            continue;
        if ((w[0] == "tempo" || w[0] == "length") && w.size() == 2 && Numbers(w, 1, &n) && n[0] > 0 && n[0] <= 10000) {
            (w[0] == "tempo" ? out->tempo : out->beats) = n[0];
        } else if (w[0] == "part" && w.size() == 6 && IsShape(w[1]) && Numbers(w, 2, &n)) {
            out->parts.push_back({w[1], n[0], std::clamp(n[1], -1.0, 1.0), n[2], n[3], {}});
        } else if (w[0] == "notes" && !out->parts.empty() && w.size() > 1) {
            // Several notes lines in a row extend the same part, the latest one declared.
            for (size_t i = 1; i < w.size(); ++i) {
                const size_t slash = w[i].find('/');
                double beats = 0;
                const std::string name = w[i].substr(0, slash);
                const double hz = name == "r" ? 0 : NoteFrequency(name);
                // A frequency of 0 is valid only for the rest "r". The missing slash is tested
                // before the beats are cut out, and beats must be positive because SynthesiseTrack
                // advances by them.
                if (slash == std::string::npos || !Number(w[i].substr(slash + 1), &beats) || beats <= 0 ||
                    (hz == 0 && name != "r")) {
                    *error = LineError(lineNumber, "not a note: " + w[i]);
                    return false;
                }
                out->parts.back().notes.push_back({hz, beats});
            }
        } else {
            *error = LineError(lineNumber, "not a track statement: " + line);
            return false;
        }
    }
    if (out->tempo <= 0 || out->beats <= 0 || out->parts.empty()) {
        *error = "a track needs a tempo, a length and at least one part";
        return false;
    }
    // A part without notes would make SynthesiseTrack take a remainder by zero.
    for (const SPartSource& part : out->parts)
        if (part.notes.empty()) {
            *error = "every part needs notes";
            return false;
        }
    return true;
}

std::vector<int16_t> SynthesiseSound(const SSoundSource& sound, int rate)
{
    const size_t frames = static_cast<size_t>(sound.length * rate);
    std::vector<double> mix(frames, 0.0);
    CNoise noise;
    for (const SToneSource& tone : sound.tones) {
        SOscillator osc{tone.shape};
        // The logarithm of the ratio makes the glide even in pitch: from 400 to 100 Hz the halfway
        // point is 200. If either end is not positive, the start frequency is held.
        const double glide = tone.startHz > 0 && tone.endHz > 0 ? std::log(tone.endHz / tone.startHz) : 0.0;
        for (size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / rate;
            const double hz = tone.startHz * std::exp(glide * t / sound.length);
            mix[i] += tone.amplitude * Envelope(t, tone.attack, tone.decay) * osc.Next(hz, t, rate, noise);
        }
    }
    // A looping sound: the last stretch is faded into the start and cut off.
    const size_t fade = static_cast<size_t>(sound.loop * rate);
    // With a length of 2 s and a loop of 0.5 s at 22050 Hz, 33075 of 44100 frames stay. The first
    // frame becomes the one that followed the last kept frame, so the repeat joins without a jump.
    // Reads at kept + i run ahead of the writes at i, so mixing in place works.
    if (fade > 0 && fade < frames) {
        const size_t kept = frames - fade;
        for (size_t i = 0; i < fade; ++i) {
            const double w = static_cast<double>(i) / fade;
            mix[i] = mix[i] * w + mix[kept + i] * (1.0 - w);
        }
        mix.resize(kept);
    }
    std::vector<int16_t> out(mix.size());
    std::transform(mix.begin(), mix.end(), out.begin(), ToSample);
    return out;
}

std::vector<int16_t> SynthesiseTrack(const STrackSource& track)
{
    constexpr int kRate = 44100;
    const double secondsPerBeat = 60.0 / track.tempo;
    const size_t frames = static_cast<size_t>(track.beats * secondsPerBeat * kRate);
    std::vector<double> left(frames, 0.0), right(frames, 0.0);
    CNoise noise;
    for (const SPartSource& part : track.parts) {
        // The squares of both gains add up to the squared volume, so loudness holds across the
        // pan: the middle gives about 0.71 on each side. Pan must lie within -1 to 1 for the roots
        // to be real.
        const double l = part.volume * std::sqrt((1.0 - part.pan) / 2.0);
        const double r = part.volume * std::sqrt((1.0 + part.pan) / 2.0);
        double beat = 0;
        // Starts the notes over until the track is full: a part of 4 beats plays four times in a
        // track of 16.
        for (size_t n = 0; beat < track.beats; n = (n + 1) % part.notes.size()) {
            const SNoteSource& note = part.notes[n];
            // Counted from the beat and not from summed frame lengths, so rounding does not build
            // up over the notes.
            const size_t start = static_cast<size_t>(beat * secondsPerBeat * kRate);
            const size_t length = static_cast<size_t>(note.beats * secondsPerBeat * kRate);
            // Has to precede the skip for rests, or a rest would hold the beat in place.
            beat += note.beats;
            if (note.hz <= 0)
                continue;
            SOscillator osc{part.shape};
            // The last 20 ms of a note fade out, so that notes never click.
            const size_t release = std::min<size_t>(length, kRate / 50);
            for (size_t i = 0; i < length && start + i < frames; ++i) {
                const double t = static_cast<double>(i) / kRate;
                double v = Envelope(t, part.attack, part.decay) * osc.Next(note.hz, t, kRate, noise);
                // With a release of 882 frames, the factor falls in equal steps to 1/882 on the
                // note's last frame.
                if (i + release > length)
                    v *= static_cast<double>(length - i) / release;
                left[start + i] += l * v;
                right[start + i] += r * v;
            }
        }
    }
    // Left and right samples alternate, two per frame.
    std::vector<int16_t> out(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        out[2 * i] = ToSample(left[i]);
        out[2 * i + 1] = ToSample(right[i]);
    }
    return out;
}
