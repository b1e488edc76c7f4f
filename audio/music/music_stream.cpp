/*
 * Feeds a music track to a voice one decoded frame at a time. Load opens the source, finds the
 * first header and calls AtEnd for the first block; later AtEnd calls replace that block, which
 * GetData exposes straight from the decoder's output.
 */
#include "audio/music/music_stream.h"

#include "core/io/streams/file_stream.h"

#include <cstdlib>

namespace {

// Frames dropped for their check word in a row before the track counts as ended: a damaged
// track must not keep the mixer thread decoding for long.
constexpr int kMaxDroppedFrames = 256;

} // namespace

// At least one byte is allocated, so a size of 0 does not depend on what calloc returns for it.
COwnedMemoryStream::COwnedMemoryStream(int size) : m_block(std::calloc(size > 0 ? size : 1, 1)), m_size(size)
{
    Open(&m_block, &m_size, kStreamRead);
}

COwnedMemoryStream::~COwnedMemoryStream()
{
    // Closed first, while the block it reads still exists.
    Close();
    std::free(m_block);
}

CMusicStream::CMusicStream(const char* name, CFileSystem* files) : CSoundSample(name, nullptr, files, 0) { stereo = 1; }

CMusicStream::~CMusicStream()
{
    m_source.reset();
    loaded = 0;
}

CMusicStream* CMusicStream::Create(const char* name, CFileSystem* files)
{
    return new CMusicStream(name != nullptr ? name : "", files);
}

CMusicStream* CMusicStream::CreateFromMemory(std::unique_ptr<COwnedMemoryStream> memory)
{
    auto* stream = new CMusicStream("", nullptr);
    stream->m_source = std::move(memory);
    return stream;
}

int CMusicStream::Load(int)
{
    if (loaded != 0)
        return 0;
    if (!m_name.empty()) {
        auto file = std::make_unique<CFileStream>(m_files);
        if (!file->Open(m_name.c_str(), kStreamRead)) {
            loaded = 0;
            return 0;
        }
        m_source = std::move(file);
    }
    if (!m_decoder.OpenReader(m_source.get()) || !m_decoder.FindStreamHeader()) {
        loaded = 0;
        return 0;
    }
    uint32_t position = 0;
    loaded = AtEnd(&position);
    return loaded;
}

int CMusicStream::AtEnd(uint32_t* position)
{
    for (int dropped = 0; !m_ended && dropped < kMaxDroppedFrames; ++dropped) {
        // Asked before decoding, since DecodeAudioFrame moves on to the next header.
        const bool whole = m_decoder.IsFrameComplete();
        const int more = m_decoder.DecodeAudioFrame();
        const uint32_t frames = m_decoder.GetFramesDecoded();
        if (more == 0) {
            // No header follows: this frame is the last one, heard when it is whole.
            m_ended = true;
            if (!whole)
                return 0;
        }
        if (frames > 0) {
            // Four bytes per frame, two 16-bit channels: 1152 frames make 4608 bytes.
            dataSize = frames * 4;
            length = frames;
            *position = 0;
            return 1;
        }
    }
    // Reached at the end or after 256 dropped frames in a row; later calls then return 0 without
    // decoding.
    m_ended = true;
    return 0;
}

const int16_t* CMusicStream::GetData(uint32_t position) const { return m_decoder.GetOutput() + 2 * position; }
