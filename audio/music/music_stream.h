#pragma once
// CMusicStream: the kind of sample that plays a music track. It holds one decoded MPEG frame at
// a time (the decoder's output block is its PCM, stereo) and decodes the next whenever the voice
// that plays it reaches the end of the current one; the voice ends when the track has no further
// frame. A stream reads its track from a file, opened when the voice starts, or from a memory
// stream holding the whole track (the sound of a video, read before it plays).
//
// Streams are created by the engine's music service and live on its mixer thread; they are not
// cached.

#include "audio/music/mpeg_audio_decoder.h"
#include "audio/samples/sound_sample.h"
#include "core/io/streams/memory_stream.h"

#include <cstdint>
#include <memory>

class CFileSystem;

// Frames of one decoded block: a whole Layer II frame.
constexpr uint32_t kMusicBlockFrames = CMpegAudioDecoder::kFrameOutputFrames;

// A memory stream that owns the block it reads (a whole track).
class COwnedMemoryStream final : public CMemoryStream {
public:
    // A zeroed block of that many bytes, open for reading.
    explicit COwnedMemoryStream(int size);
    ~COwnedMemoryStream() override;
    uint8_t* Data() { return static_cast<uint8_t*>(m_block); }
    int Size() const { return m_size; }

private:
    void* m_block = nullptr;
    int m_size = 0;
};

class CMusicStream final : public CSoundSample {
public:
    // A stream of the named file (read through the file system, null: the program's), or of the
    // memory stream it takes over; unloaded, with one reference.
    static CMusicStream* Create(const char* name, CFileSystem* files);
    static CMusicStream* CreateFromMemory(std::unique_ptr<COwnedMemoryStream> memory);

    // Opens the source and decodes the first block; 0 when it is loaded already, the source
    // cannot be opened or the track has no valid first frame.
    int Load(int useDefault) override;
    // Decodes the next block (frames dropped for their check word are skipped); position 0 and
    // 1, or 0 when the track has ended. The last frame is heard when it is whole.
    int AtEnd(uint32_t* position) override;
    const int16_t* GetData(uint32_t position) const override;

private:
    CMusicStream(const char* name, CFileSystem* files);
    ~CMusicStream() override;

    CMpegAudioDecoder m_decoder;
    std::unique_ptr<CStream> m_source;
    bool m_ended = false;
};
