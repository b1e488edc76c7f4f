// soundsynth: makes the sample data's sounds and music from their readable descriptions
// (sound_source.h).
//
// Usage: soundsynth sound <source.txt> <out at 22050 Hz.wav> <out at 44100 Hz.wav>
//        soundsynth track <source.txt> <out.raw>
//
// A sound becomes a mono wave file at each of the engine's two output rates. A track becomes
// raw stereo 16-bit PCM at 44100 Hz, which the build encodes as MPEG-1 Layer II. Exit status 1
// with a message on a bad description or when the output cannot be written.

#include "audio/samples/wave_file.h"
#include "core/io/streams/raw_file_stream.h"
#include "sound_source.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

bool ReadText(const char* path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

bool WriteWave(const char* path, int rate, const std::vector<int16_t>& values)
{
    CRawFileStream out(path, kStreamWrite);
    const bool written =
        out.IsGood() && WriteWaveFile(out, rate, 1, values.data(), static_cast<uint32_t>(values.size()));
    if (!written || out.Close() == 0) {
        std::remove(path);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool sound = argc == 5 && std::strcmp(argv[1], "sound") == 0;
    const bool track = argc == 4 && std::strcmp(argv[1], "track") == 0;
    if (!sound && !track) {
        std::fprintf(stderr, "usage: soundsynth sound <source.txt> <out22.wav> <out44.wav>\n"
                             "       soundsynth track <source.txt> <out.raw>\n");
        return 1;
    }
    std::string text, error;
    if (!ReadText(argv[2], &text)) {
        std::fprintf(stderr, "soundsynth: cannot read %s\n", argv[2]);
        return 1;
    }
    if (sound) {
        SSoundSource source;
        if (!ParseSoundSource(text, &source, &error)) {
            std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
            return 1;
        }
        for (const auto& [rate, path] : {std::pair{22050, argv[3]}, std::pair{44100, argv[4]}})
            if (!WriteWave(path, rate, SynthesiseSound(source, rate))) {
                std::fprintf(stderr, "soundsynth: cannot write %s\n", path);
                return 1;
            }
        return 0;
    }
    STrackSource source;
    if (!ParseTrackSource(text, &source, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
        return 1;
    }
    const std::vector<int16_t> pcm = SynthesiseTrack(source);
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
    if (!out.good()) {
        std::fprintf(stderr, "soundsynth: cannot write %s\n", argv[3]);
        std::remove(argv[3]);
        return 1;
    }
    return 0;
}
