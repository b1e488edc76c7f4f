/*
 * Plays a video with its sound track, one picture per call. OpenMovie starts the sound, opens the
 * decoder, builds the texture and starts the clock; ShowMovieFrame then decodes a picture, skips
 * or waits to keep to the clock, and draws. The pixels are not pushed into the texture: binding a
 * strip calls back into UploadMovieStrip, which reads the decoder's current picture. CloseMovie
 * drops the decoder but keeps the texture until the next OpenMovie or the destructor.
 */
#include "scene/movie_player.h"

#include "audio/video/colour_conversion.h"
#include "audio/video/video_sound_track.h"
#include "core/io/streams/file_stream.h"
#include "platform/cpu/clock.h"
#include "render/graphics_settings.h"
#include "render/render_state.h"
#include "render/renderer_table.h"
#include "render/textures/texture.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kStripSize = 256;
// Picture rows shown, from texture row 2 on.
constexpr int32_t kStripRows = 254;
constexpr int32_t kStripFirstRow = 2;
// Neighbouring strips share four picture columns: the first ends at 255 and the second starts at
// 252.
constexpr int32_t kStripSourceX[3] = {0, 252, 504};
constexpr int32_t kStripWidth[3] = {256, 256, 128};
// Kind of the movie texture; its strips are uploaded again at every bind and convert themselves.
constexpr uint32_t kMovieTextureKind = 2;
constexpr uint32_t kMovieStripFlags = kImageConvertsItself | kImageChanging | kImageFormatChoice;

constexpr uint64_t kNsPerMs = 1000000;

} // namespace

CMoviePlayer::CMoviePlayer(IClock& clock, CFileSystem* files) : m_clock(clock), m_files(files)
{
    // The texture's surfaces point at these entries, which point back at the player; strip numbers
    // start at 1.
    for (int32_t i = 0; i < 3; ++i)
        m_strips[i] = {this, i + 1};
}

CMoviePlayer::~CMoviePlayer()
{
    // The surfaces convert through a pointer to this player, so the texture's images are unloaded
    // before the player is gone.
    m_decoder.reset();
    ReleaseTexture();
}

void CMoviePlayer::ReleaseTexture()
{
    if (m_texture != nullptr) {
        m_texture->UnloadImages();
        m_texture->Release();
        m_texture = nullptr;
    }
}

int CMoviePlayer::OpenMovie(const char* videoPath, const char* soundPath)
{
    const bool sound = soundPath != nullptr && soundPath[0] != '\0';
    if (sound)
        VideoSoundTrack().PlayVideoSound(soundPath);
    m_decoder.reset();
    auto stream = std::make_unique<CFileStream>(m_files);
    if (videoPath != nullptr && stream->Open(videoPath, kStreamRead) != 0 && stream->IsGood()) {
        // The decoder takes over the stream and is kept only if it opens; otherwise both are
        // destroyed here and m_decoder stays null.
        auto decoder = std::make_unique<CVideoDecoder>();
        if (decoder->Open(std::move(stream)) != 0)
            m_decoder = std::move(decoder);
    }
    ReleaseTexture();
    m_texture = CreateTexture(kStripSize, kStripSize, 3, kMovieTextureKind);
    for (int32_t i = 0; i < 3; ++i) {
        CTextureSurface* image = m_texture->GetImage(i);
        image->flags |= kMovieStripFlags;
        image->convertContext = &m_strips[i];
        // The decoder is looked up at upload time, so a bind after CloseMovie finds none and gets
        // a black strip.
        image->convertPixels = [](const CTextureSurface& surface, int32_t, int32_t, int32_t format, void* destination) {
            const auto* strip = static_cast<const SStrip*>(surface.convertContext);
            UploadMovieStrip(strip->player->m_decoder.get(), strip->number, format, destination);
        };
    }
    // The clock starts after the opening work, so the time that took does not count as lag.
    m_startNs = m_clock.NowNs();
    m_pictures = 0;
    // Start-up closes only the videos that open: the sound track of one that does not would
    // play on into the game.
    if (!m_decoder && sound)
        VideoSoundTrack().StopMusic();
    return m_decoder ? 1 : 0;
}

int CMoviePlayer::CloseMovie()
{
    m_decoder.reset();
    VideoSoundTrack().StopMusic();
    return 1;
}

int CMoviePlayer::ShowMovieFrame()
{
    if (!m_decoder || m_decoder->DecodePicture() == 0)
        return 0;
    ++m_pictures;
    const uint64_t rate = m_decoder->GetPictureRate();
    // A rate of 0 has to stop here, because the wait below divides by it.
    if (rate == 0)
        return 0;
    const uint64_t elapsedMs = (m_clock.NowNs() - m_startNs) / kNsPerMs;
    // The rate is pictures per second in 16.16 fixed point: at 25 (1638400), 400 ms gives 10
    // pictures due.
    const uint64_t expected = (elapsedMs * rate / 1000) >> 16;
    int32_t skips = 0;
    // Being one picture late is tolerated. With 10 due and 5 taken, two are skipped and the count
    // becomes 7; the rest is caught up in later calls.
    if (expected > m_pictures + 6)
        skips = 3;
    else if (expected > m_pictures + 3)
        skips = 2;
    else if (expected > m_pictures + 1)
        skips = 1;
    for (int32_t i = 0; i < skips; ++i) {
        m_decoder->SkipPicture();
        ++m_pictures;
    }
    if (expected < m_pictures) {
        // Ahead of the stream: wait until this picture is due.
        const uint64_t dueMs = ((m_pictures << 16) * 1000 + rate - 1) / rate;
        m_clock.SleepUntilNs(m_startNs + dueMs * kNsPerMs);
    }
    Draw();
    return 1;
}

void CMoviePlayer::Draw()
{
    SRenderState& rs = RenderState();
    const SRendererTable& table = RendererTable();
    if (table.BeginFrame == nullptr || table.EndFrame == nullptr || table.DrawScreenRect == nullptr)
        return;
    ++rs.frameNumber;
    const SColor4 black{0, 0, 0, 0};
    // A frame that did not begin is left without a call to EndFrame.
    if (table.BeginFrame(&black, 1) == 0)
        return;
    if (table.SetTextureWrap != nullptr)
        table.SetTextureWrap(0);
    const STexelOffsets& t = TexelOffsets();
    // Positions are in 640 x 480 units: on a 1280 x 960 screen the picture's band from 80 to 400
    // becomes 160 to 800.
    const float sx = rs.screenWidthF / 640.0f, sy = rs.screenHeightF / 480.0f;
    // The last strip ends at u = 0.5 because only 128 of its 256 columns hold picture.
    const float left[3] = {0, 252, 504}, right[3] = {256, 508, 640}, uEnd[3] = {1, 1, 0.5f};
    for (int32_t i = 0; i < 3; ++i) {
        m_texture->Bind(static_cast<uint32_t>(i), kFullDetail);
        table.DrawScreenRect((t.xyStartBlurred + left[i]) * sx, (t.xyEndBlurred + right[i]) * sx, 80.0f * sy,
                             400.0f * sy, t.uvStartBlurred / 8.0f, t.uvEndBlurred / 8.0f + uEnd[i],
                             t.uvStartBlurred / 8.0f, t.uvEndBlurred / 8.0f + 1.0f, 0xFFFFFFFFu, 0.001f);
    }
    if (table.SetTextureWrap != nullptr)
        table.SetTextureWrap(1);
    table.EndFrame(1);
}

void CMoviePlayer::UploadMovieStrip(const CVideoDecoder* decoder, int32_t strip, int32_t format, void* destination)
{
    if (strip < 1 || strip > 3 || destination == nullptr)
        return;
    if (decoder == nullptr) {
        // No video: a black strip.
        std::memset(destination, 0, static_cast<size_t>(kStripSize * kStripSize * VideoFormatBytes(format)));
        return;
    }
    ConvertYuvClipped(format, *decoder, destination, kStripSize, kStripSize, kStripFirstRow, kStripSourceX[strip - 1],
                      0, kStripWidth[strip - 1], kStripRows);
}
