/*
 * Draws a texture, or the current picture of a video, over a control's rectangle as a grid of
 * image tiles. The picture control holds a counted texture, the part of it to show (left, right,
 * top, bottom as shares of the whole grid) and the column and row counts; changing them empties
 * the draw blocks, and the refresh that follows cuts the part into quads. The video control reuses
 * this with a texture whose tiles are converted on request from its decoder. Each draw of a shown
 * video first moves the decoder on by the clock, so playback runs only as draws arrive. Opening a
 * video comes before starting its sound, which sets the zero of the timing again.
 */
#include "ui/controls/picture_controls.h"

#include "audio/video/colour_conversion.h"
#include "audio/video/video_sound_track.h"
#include "core/io/streams/file_stream.h"
#include "core/text/code_page.h"
#include "core/text/resource_path.h"
#include "platform/cpu/clock.h"
#include "ui/dialog.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int32_t kTileSize = 256;
// Tiles of screen pictures: 252 texels of the picture inside a 2-texel border.
constexpr int32_t kTileBorder = 2;
constexpr int32_t kTileInner = 252;

// String ids of the folders and name patterns.
constexpr uint32_t kInterfaceTexturePattern = 5640;
constexpr uint32_t kVideoPattern = 5889;
constexpr uint32_t kVideoSoundPattern = 5891;

// The last two fields are the share of the grid that the picture fills, counted in 252-texel
// tiles: 3 columns are 756 texels, and 756 * 0.8465608 = 640; 2 rows are 504, and 504 * 0.952381 =
// 480.
struct SScreenGrid {
    int32_t images, columns, rows;
    float u1, v1;
};
constexpr SScreenGrid kScreenGrids[] = {
    {6, 3, 2, 0.8465608f, 0.9523810f},
    {12, 4, 3, 1.0f, 1.0f},
    {20, 5, 4, 0.8126984f, 0.7619048f},
};

constexpr uint64_t kNsPerMs = 1000000;

// Releases the held texture and forgets it.
void DropTexture(CToolkitTexture*& texture)
{
    ReleaseRef(&texture);
    texture = nullptr;
}

// Returns a string by value, so a caller's c_str() on the result holds until the end of its full
// expression, that is, through the CreateA call it is passed to. Null gives an empty string.
std::string NarrowName(const char16_t* name)
{
    if (name == nullptr)
        return {};
    CRefString narrow = ToNarrowString(name);
    return narrow.GetText();
}

} // namespace

// ---- CTextureImage ----

CTextureImage::~CTextureImage() { DropTexture(m_texture); }

bool CTextureImage::Create(const char16_t* name, uint32_t style, uint32_t extendedStyle, const SUiRect& rect,
                           CDialog* owner, int32_t id)
{
    return CreateA(NarrowName(name).c_str(), style, extendedStyle, rect, owner, id);
}

// A name with a backslash or a dot is taken as a path as it stands; a bare name goes through the
// interface texture pattern. With a null or empty name the control is still made, just without a
// picture.
bool CTextureImage::CreateA(const char* name, uint32_t style, uint32_t extendedStyle, const SUiRect& rect,
                            CDialog* owner, int32_t id)
{
    TRefPtr<CToolkitTexture> texture;
    if (name != nullptr && name[0] != '\0') {
        CRefString path;
        if (std::strchr(name, '\\') != nullptr || std::strchr(name, '.') != nullptr)
            path = name;
        else
            FormatResourcePath(&path, kInterfaceTexturePattern, "", name);
        texture = TRefPtr<CToolkitTexture>::Adopt(Toolkit().Renderer().GetTexture(path.GetText()));
    }
    return SetTexture(texture.Get(), style, extendedStyle, rect, owner, id);
}

bool CTextureImage::SetTexture(CToolkitTexture* texture, uint32_t style, uint32_t extendedStyle, const SUiRect& rect,
                               CDialog* owner, int32_t id)
{
    // The new reference is taken before the old one is released, because both may be the same
    // texture and the release could otherwise destroy it.
    if (texture != nullptr)
        texture->AddRef();
    ReleaseRef(&m_texture);
    m_texture = texture;
    m_grid[0] = m_grid[1] = m_grid[2] = 1;
    if ((style & kPictureStyleScreenTiles) != 0 && texture != nullptr) {
        const SScreenGrid* grid = nullptr;
        for (const SScreenGrid& g : kScreenGrids)
            if (g.images == texture->GetImageCount())
                grid = &g;
        // Screen tiles need an image count found in the table (6, 12 or 20). Any other count fails
        // here, before the control itself is created.
        if (grid == nullptr) {
            DropTexture(m_texture);
            return false;
        }
        m_grid[0] = grid->columns;
        m_grid[1] = grid->rows;
        m_textureRect[0] = 0.0f;
        m_textureRect[1] = grid->u1;
        m_textureRect[2] = 0.0f;
        m_textureRect[3] = grid->v1;
    } else {
        if (texture != nullptr && texture->GetImageCount() > 1) {
            // The low 12 bits of the style hold the grid, with 0 read as 1: 0x023 gives 2 columns
            // and 3 rows. A texture of a single image keeps 1 by 1 whatever the style says.
            m_grid[0] = std::max<int32_t>(1, static_cast<int32_t>((style >> 4) & 0xF));
            m_grid[1] = std::max<int32_t>(1, static_cast<int32_t>(style & 0xF));
            m_grid[2] = std::max<int32_t>(1, static_cast<int32_t>((style >> 8) & 0xF));
        }
        const float divisor = (style & kPictureStyleRectBy16) != 0 ? 16.0f : 255.0f;
        // The bytes from the highest down are left, top, right and bottom, while the array is
        // ordered left, right, top, bottom. The whole texture is 0x0000FFFF with divisor 255, or
        // 0x00001010 with divisor 16.
        m_textureRect[0] = static_cast<float>((extendedStyle >> 24) & 0xFF) / divisor;
        m_textureRect[2] = static_cast<float>((extendedStyle >> 16) & 0xFF) / divisor;
        m_textureRect[1] = static_cast<float>((extendedStyle >> 8) & 0xFF) / divisor;
        m_textureRect[3] = static_cast<float>(extendedStyle & 0xFF) / divisor;
    }
    uint32_t state = (style & kStyleVisible) != 0 ? 0 : kControlHidden;
    if ((style & kStyleDisabled) != 0)
        state |= kControlDisabled;
    if ((style & kStyleGroup) != 0)
        state |= kControlGroupStart;
    if ((style & kPictureStyleBorderless) != 0)
        state |= kPictureBorderless;
    CreateControl(state, rect, nullptr, owner, id, (style & kStylePopup) != 0 ? kPlacePixels : 0);
    return m_texture != nullptr ? RebuildImage() : true;
}

// Swaps the picture of a control that already exists. A null rectangle or grid leaves the present
// one in force, and grid counts are raised to at least 1 because ConvertTile divides by the column
// count.
void CTextureImage::SetImage(CToolkitTexture* texture, const float* textureRect, const int32_t* grid)
{
    if (texture != nullptr)
        texture->AddRef();
    ReleaseRef(&m_texture);
    m_texture = texture;
    if (textureRect != nullptr)
        std::copy(textureRect, textureRect + 4, m_textureRect);
    if (grid != nullptr)
        for (int i = 0; i < 3; ++i)
            m_grid[i] = std::max<int32_t>(1, grid[i]);
    RebuildImage();
}

bool CTextureImage::RebuildImage()
{
    // The blocks are emptied first because Refresh adds tiles only while the first block has no
    // frame quads; quads left from the former texture would keep the new ones out.
    m_blocks.SetSize(0);
    Refresh();
    return true;
}

void CTextureImage::Refresh()
{
    CControl::Refresh();
    CDrawBlock* block = GetFirstBlock();
    if (block != nullptr && block->m_frameQuads.GetCount() == 0)
        AddTileQuads(block);
}

// Clips each grid cell to the shown part and maps the remainder to the screen. With the 3-column
// screen grid in a control 640 wide, the last column starts at 2/3, which lands on x = 504, and is
// cut at 0.8465608, which lands on 640.
void CTextureImage::AddTileQuads(CDrawBlock* block)
{
    if (m_texture == nullptr || m_rect.Width() <= 0 || m_rect.Height() <= 0)
        return;
    const float u0 = m_textureRect[0], u1 = m_textureRect[1], v0 = m_textureRect[2], v1 = m_textureRect[3];
    // An empty or reversed part draws nothing; this also keeps the divisions in the two lambdas
    // below away from zero.
    if (u1 <= u0 || v1 <= v0)
        return;
    const int32_t columns = m_grid[0], rows = m_grid[1];
    const bool tiled = columns * rows > 1;
    const bool border = tiled && (m_state & kPictureBorderless) == 0;
    // Screen edges of grid positions, so that neighbouring tiles meet without gaps.
    auto screenX = [&](float u) {
        return m_rect.left + static_cast<int32_t>((u - u0) / (u1 - u0) * static_cast<float>(m_rect.Width()) + 0.5f);
    };
    auto screenY = [&](float v) {
        return m_rect.top + static_cast<int32_t>((v - v0) / (v1 - v0) * static_cast<float>(m_rect.Height()) + 0.5f);
    };
    for (int32_t r = 0; r < rows; ++r) {
        const float top = std::max(v0, static_cast<float>(r) / rows);
        const float bottom = std::min(v1, static_cast<float>(r + 1) / rows);
        if (bottom <= top)
            continue;
        for (int32_t c = 0; c < columns; ++c) {
            const float left = std::max(u0, static_cast<float>(c) / columns);
            const float right = std::min(u1, static_cast<float>(c + 1) / columns);
            const int32_t image = r * columns + c;
            // A grid may have more cells than the texture has images; the surplus cells stay
            // blank.
            if (right <= left || image >= m_texture->GetImageCount())
                continue;
            const CToolkitTexture::SImage& picture = m_texture->GetImage(image);
            const float width = static_cast<float>(std::max(picture.width, 1));
            const float height = static_cast<float>(std::max(picture.height, 1));
            // The tile's share of the grid, as texels of its image.
            const float inner = border ? static_cast<float>(kTileInner) : 0.0f;
            const float offset = border ? static_cast<float>(kTileBorder) : 0.0f;
            auto texU = [&](float u) {
                // The position inside this tile, 0 to 1. For the cut third column above it is
                // 0.8465608 * 3 - 2 = 0.5397, so with a border the right edge is texel 2 + 0.5397
                // * 252 = 138. Without one the share itself is the texture coordinate.
                const float share = (u * static_cast<float>(columns)) - static_cast<float>(c);
                return border ? (offset + share * inner) / width : share;
            };
            auto texV = [&](float v) {
                const float share = (v * static_cast<float>(rows)) - static_cast<float>(r);
                return border ? (offset + share * inner) / height : share;
            };
            const SUiRect dest{screenX(left), screenY(top), screenX(right), screenY(bottom)};
            if (dest.Width() <= 0 || dest.Height() <= 0)
                continue;
            const float uv[4] = {texU(left), texU(right), texV(top), texV(bottom)};
            CDrawPart* part = new CDrawPart(dest);
            part->Set(uv, m_texture, image, 0xFFFFFFFF, 0, (m_state & kPictureBorderless) == 0, false, 0, 0);
            block->m_frameQuads.Add(part);
            part->Release();
        }
    }
}

// ---- CVideoControl ----

CVideoControl::CVideoControl() : m_clock(&SystemClock()) {}

CVideoControl::~CVideoControl()
{
    // The texture's converter reads this control's decoder: let go of the texture first.
    DropTexture(m_texture);
    m_decoder.Close();
}

// Null goes back to the system clock. The start time is a reading of the clock in use at that
// moment, so elapsed time is meaningful only while the same clock stays set.
void CVideoControl::SetClock(IClock* clock) { m_clock = clock != nullptr ? clock : &SystemClock(); }

bool CVideoControl::Create(const char16_t* video, const char* sound, uint32_t style, uint32_t extendedStyle,
                           const SUiRect& rect, CDialog* owner, int32_t id)
{
    return CreateA(NarrowName(video).c_str(), sound, style, extendedStyle, rect, owner, id);
}

bool CVideoControl::CreateA(const char* video, const char* sound, uint32_t style, uint32_t extendedStyle,
                            const SUiRect& rect, CDialog* owner, int32_t id)
{
    const uint32_t pictureStyle = style & ~(kStyleDisabled | kPictureStyleScreenTiles);
    // The default part, 0xFFBF, is the full width and 191/255 of the height. It matters only until
    // a video is opened, since OpenVideo sets the part from the picture size.
    if (!CTextureImage::SetTexture(nullptr, pictureStyle, extendedStyle != 0 ? extendedStyle : 0xFFBF, rect, owner, id))
        return false;
    // Video tiles are whole 256 x 256 images, drawn edge to edge.
    m_state |= kPictureBorderless;
    TRefPtr<CToolkitTexture> texture =
        TRefPtr<CToolkitTexture>::Adopt(new CToolkitTexture("#video#", kTileSize, kTileSize, 1, &ConvertTile, this));
    SetImage(texture.Get(), nullptr, nullptr);
    if ((style & kVideoStyleLoop) != 0)
        m_state |= kVideoLoops;
    if (video != nullptr && video[0] != '\0') {
        if (!OpenVideo(video, sound)) {
            DropTexture(m_texture);
            return false;
        }
        StartSound();
    }
    return true;
}

bool CVideoControl::OpenVideo(const char* video, const char* sound)
{
    CRefString path;
    FormatResourcePath(&path, kVideoPattern, "", video != nullptr ? video : "");
    // The stream is opened before any member changes, so a file that cannot be opened leaves the
    // names, decoder and texture as they were.
    auto stream = std::make_unique<CFileStream>(&Toolkit().Files());
    if (stream->Open(path.GetText(), kStreamRead) == 0 || !stream->IsGood())
        return false;
    m_videoName = video != nullptr ? video : "";
    // A given sound name is used unchanged; without one, the name is derived from the video's.
    if (sound != nullptr && sound[0] != '\0')
        m_soundName = sound;
    else if (m_videoName.GetLength() > 0)
        FormatResourcePath(&m_soundName, kVideoSoundPattern, "", m_videoName.GetText());
    else
        m_soundName = "";
    m_decoder.Close();
    if (m_decoder.Open(std::move(stream)) == 0)
        return false;
    // Rounds up to whole tiles. A 640 x 480 video gets 3 columns and 2 rows, and the shown part
    // ends at 640/768 = 0.8333 and 480/512 = 0.9375, leaving out the unused texels of the edge
    // tiles.
    const int32_t columns = std::max(1, (m_decoder.GetWidth() + kTileSize - 1) / kTileSize);
    const int32_t rows = std::max(1, (m_decoder.GetHeight() + kTileSize - 1) / kTileSize);
    TRefPtr<CToolkitTexture> texture = TRefPtr<CToolkitTexture>::Adopt(
        new CToolkitTexture("#video#", kTileSize, kTileSize, columns * rows, &ConvertTile, this));
    const float rect[4] = {0.0f, static_cast<float>(m_decoder.GetWidth()) / static_cast<float>(kTileSize * columns),
                           0.0f, static_cast<float>(m_decoder.GetHeight()) / static_cast<float>(kTileSize * rows)};
    const int32_t grid[3] = {columns, rows, 1};
    SetImage(texture.Get(), rect, grid);
    m_shown = 0;
    m_endReported = false;
    m_startNs = m_clock->NowNs();
    return true;
}

void CVideoControl::StartSound()
{
    IVideoSoundTrack& sound = VideoSoundTrack();
    sound.ReleasePlaylist();
    if (m_soundName.GetLength() > 0) {
        sound.PlayVideoSound(m_soundName.GetText());
        m_soundPlaying = 1;
    } else {
        sound.StopMusic();
    }
    // Timing starts over once the sound has been requested, so that the time spent opening the
    // video and the sound does not count as playing time.
    m_startNs = m_clock->NowNs();
    m_shown = 0;
}

int CVideoControl::Restart()
{
    StartSound();
    m_endReported = false;
    return 1;
}

// Called by the texture with the control given at its creation. The image index becomes a pixel
// offset in the decoded picture: with 3 columns, image 4 starts at x = 256, y = 256. The grid must
// therefore be the one the texture was made for.
void CVideoControl::ConvertTile(void* control, int32_t image, int32_t format, void* destination)
{
    auto* self = static_cast<CVideoControl*>(control);
    const int32_t columns = self->m_grid[0];
    const int32_t x = (image % columns) * kTileSize, y = (image / columns) * kTileSize;
    ConvertYuvClipped(format, self->m_decoder, destination, kTileSize, kTileSize, 0, x, y, kTileSize, kTileSize);
}

void CVideoControl::ReportEnd()
{
    if (m_endReported)
        return;
    // Set before the message goes out, so that a handler leading back here does not report twice,
    // and one that calls Restart keeps the flag it cleared.
    m_endReported = true;
    SendToRoot(kVideoEndedMessage, 0);
}

void CVideoControl::Advance()
{
    if (!m_decoder.HasStream())
        return;
    const uint64_t elapsedMs = (m_clock->NowNs() - m_startNs) / kNsPerMs;
    // The picture rate is 16.16 fixed point. At 25 pictures a second it is 1638400, so 200 ms
    // gives 327680, shifted down to picture 5.
    const uint64_t due = (elapsedMs * m_decoder.GetPictureRate() / 1000) >> 16;
    if (due < static_cast<uint64_t>(m_shown))
        return;
    if (m_decoder.DecodePicture() != 0) {
        ++m_shown;
        const uint64_t behind = due > static_cast<uint64_t>(m_shown) ? due - static_cast<uint64_t>(m_shown) : 0;
        // Catches up by at most 3 skipped pictures per draw, so a long delay is made good over
        // several draws. If 10 is due and the decoded picture was the sixth, it is 4 behind: 2 are
        // skipped and the count becomes 8.
        const int32_t skips = behind > 6 ? 3 : behind > 3 ? 2 : behind > 1 ? 1 : 0;
        for (int32_t i = 0; i < skips; ++i) {
            m_decoder.SkipPicture();
            ++m_shown;
        }
        return;
    }
    // The end of the video.
    if (m_soundPlaying != 0) {
        VideoSoundTrack().StopMusic();
        m_soundPlaying = 0;
    }
    // Without looping the decoder keeps its stream, so later draws come here again; ReportEnd
    // sends its message just once.
    if ((m_state & kVideoLoops) == 0) {
        ReportEnd();
        return;
    }
    // Copies, because OpenVideo assigns both members while it still reads its arguments.
    const CRefString video = m_videoName, sound = m_soundName;
    m_decoder.Close();
    if (!OpenVideo(video.GetText(), sound.GetText())) {
        ReportEnd();
        return;
    }
    StartSound();
    // The first picture is decoded at once for the draw in progress. A video that yields none
    // reports its end here.
    if (m_decoder.DecodePicture() == 0)
        ReportEnd();
    else
        ++m_shown;
}

void CVideoControl::Draw(uint32_t flags)
{
    // A hidden video does not advance, but its clock runs on; when shown again it is behind and
    // catches up by skipping.
    if ((m_state & kControlHidden) != 0)
        return;
    Advance();
    CTextureImage::Draw(flags);
}
