/*
 * Paints the map of the shown world into a pixel buffer cut into square images and hands changed
 * images to a host. Group 3 holds the plain ground, group 0 the same ground with the view frame
 * lightened, group 1 object marks with state bits, group 2 signs and the mission outline. Drawing
 * needs an attached element, a shown world and a map player; whichever arrives last starts the
 * full rebuild. That picks scale and origin, paints ground, marks and signs, and ends in a flush.
 * Later tile and mark changes only write pixels and wait for the next flush.
 */
#include "world/world_map.h"

#include "core/app/service_seam.h"
#include "world/game/game_session.h"

#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream_values.h"
#include "world/game/game_record.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/services/player_objects.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

namespace {

// Bits of CWorld::flags that choose what is shown. The low three hold the colour mode: TileColour
// knows modes 1 to 5, while mode 0 has no ground colour and shows only resources, if their bit is
// set.
constexpr uint32_t kFlagMode = 7;
constexpr uint32_t kFlagResources = 1u << 3;
constexpr uint32_t kFlagHideOwnCells = 1u << 4;
constexpr uint32_t kFlagLayer0 = 1u << 5;
constexpr uint32_t kFlagLayer1 = 1u << 6;
constexpr int kFlagMaskShift = 8;
constexpr uint32_t kFlagUnowned = 1u << 12;
constexpr uint32_t kFlagKinds16To48 = 7u << 16;
constexpr uint32_t kFlagKind64 = 1u << 19;
constexpr uint32_t kFlagColourImage = 1u << 22;
constexpr uint32_t kFlagRebuilding = 1u << 31;

// A group 1 pixel carries more than a colour: bits 0 to 23 are the mark's colour, bits 24 to 26
// its state (0 none, 1 one mark, 2 overlapping marks), and bit 27 says that the view frame covers
// it.
constexpr uint32_t kViewFrameBit = 1u << 27;
constexpr uint32_t kMarkStateMask = 7u << 24;
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kSideColourAlpha = 240u << 24;
constexpr uint16_t kFlatTunnelHeight = 2048;
constexpr int kResourceOverlayThreshold = 112;
// The largest scale the zoom reaches: four pixels a tile.
constexpr int kMaxScale = 4;

// Column in a side's row of four colours, indexed by a mark's kind / 16: kind 32 gives column 1,
// kind 64 column 2.
constexpr int kSideColumns[9] = {0, 0, 1, 0, 2, 0, 0, 1, 2};

int LargestPowerOfTwoAtMost(int k) { return k < 1 ? 1 : static_cast<int>(std::bit_floor(static_cast<unsigned>(k))); }

// Adds 64 to each channel and keeps the alpha: 0xFF2060F0 becomes 0xFF60A0FF. Without the cap at
// 255 a channel would carry into the next one.
uint32_t Lighten(uint32_t c)
{
    uint32_t out = c & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= std::min<uint32_t>(((c >> shift) & 0xFF) + 64, 255) << shift;
    return out;
}

// The world's playable rectangle: its tile rectangle less the margin on every side.
STileRect Playable(const CWorld& w)
{
    return {w.rect.left + w.margin, w.rect.top + w.margin, w.rect.right - w.margin, w.rect.bottom - w.margin};
}

struct SColourSum {
    uint32_t r = 0, g = 0, b = 0, count = 0;
    void Add(uint32_t c)
    {
        r += (c >> 16) & 0xFF;
        g += (c >> 8) & 0xFF;
        b += c & 0xFF;
        ++count;
    }
    // Half the count is added to round to the nearest: channels 10 and 13 give (23 + 1) / 2 = 12.
    // An empty sum gives opaque black.
    uint32_t Average() const
    {
        if (count == 0)
            return kOpaque;
        const uint32_t h = count / 2;
        return kOpaque | ((r + h) / count) << 16 | ((g + h) / count) << 8 | (b + h) / count;
    }
};

void WriteRect(CStream& s, const STileRect& r)
{
    for (int32_t v : {r.left, r.top, r.right, r.bottom})
        WriteValue(s, v);
}

bool ReadRect(CStream& s, STileRect& r)
{
    bool ok = true;
    for (int32_t* v : {&r.left, &r.top, &r.right, &r.bottom})
        ok = ReadValue(s, *v) && ok;
    return ok;
}

} // namespace

uint16_t IWorldMapHost::PlayerMask(CPlayer& player, int which)
{
    const SPlayerFacts facts = PlayerObjects::Get().GetFacts(&player);
    return which == 0 ? facts.bit : which == 1 ? facts.allyMask : 0;
}

CWorldMap& WorldMap() { return CurrentGameSession().WorldMap(); }

// Pixel and MarkChanged index without a range check, and drawing dereferences the world and the
// player, so the drawing methods test this first.
bool CWorldMap::Ready() const
{
    return m_attached && m_shownWorld != nullptr && m_mapPlayer != nullptr && !m_pixels.empty();
}

// Positive is pixels a tile, negative is tiles a pixel, 0 is not chosen yet. The value lives in
// the world, so each world keeps its own zoom while another is shown.
int CWorldMap::Scale() const { return m_shownWorld != nullptr ? m_shownWorld->worldMapValues[0] : 0; }

// Images lie group after group and, inside a group, row by row; pixels are contiguous only within
// one image's row. The coordinates must lie inside the picture, so callers clip with TileBlock or
// test them first.
uint32_t* CWorldMap::Pixel(int group, int px, int py)
{
    const int image = group * m_side * m_side + (py / kMapImageSide) * m_side + px / kMapImageSide;
    return &m_pixels[static_cast<size_t>(image) * kMapImagePixels + (py % kMapImageSide) * kMapImageSide +
                     px % kMapImageSide];
}

uint32_t CWorldMap::PixelAt(int group, int px, int py) const
{
    if (m_pixels.empty() || px < 0 || py < 0 || px >= m_side * kMapImageSide || py >= m_side * kMapImageSide)
        return 0;
    return *const_cast<CWorldMap*>(this)->Pixel(group, px, py);
}

void CWorldMap::MarkChanged(int group, int px, int py)
{
    m_changed[static_cast<size_t>(group * m_side * m_side + (py / kMapImageSide) * m_side + px / kMapImageSide)] = 1;
}

void CWorldMap::SetPixel(int group, int px, int py, uint32_t value)
{
    uint32_t* p = Pixel(group, px, py);
    if (*p != value) {
        *p = value;
        MarkChanged(group, px, py);
    }
}

// Bit g of groupMask selects group g, so 1 | 2 | 8 means groups 0, 1 and 3. Groups 1 and 2 are
// filled with 0 whatever the value, because 0 there means no mark and no sign.
void CWorldMap::ClearImages(int groupMask, uint32_t value)
{
    const size_t perGroup = static_cast<size_t>(m_side) * m_side;
    for (int g = 0; g < kMapGroups; ++g) {
        if (!(groupMask & (1 << g)))
            continue;
        const uint32_t fill = g == 1 || g == 2 ? 0 : value;
        std::fill(m_pixels.begin() + static_cast<std::ptrdiff_t>(g * perGroup * kMapImagePixels),
                  m_pixels.begin() + static_cast<std::ptrdiff_t>((g + 1) * perGroup * kMapImagePixels), fill);
        std::fill(m_changed.begin() + static_cast<std::ptrdiff_t>(g * perGroup),
                  m_changed.begin() + static_cast<std::ptrdiff_t>((g + 1) * perGroup), 1);
    }
}

// Tries both files even if the first fails and returns 1 only if both gave an image. A legend
// image shorter than kSize leaves the remaining entries as they were.
int CWorldMap::LoadWorldMapPalettes(const char* legend, const char* sideColours)
{
    std::vector<SMapImage> images;
    int ok = 1;
    if (m_host->LoadImages(legend, &images) && !images.empty()) {
        const std::vector<uint32_t>& px = images[0].pixels;
        std::copy_n(px.begin(), std::min<size_t>(px.size(), MapLegend::kSize), m_legend);
    } else {
        ok = 0;
    }
    images.clear();
    m_sideColours.clear();
    if (m_host->LoadImages(sideColours, &images) && !images.empty()) {
        for (uint32_t c : images[0].pixels)
            m_sideColours.push_back((c & 0x00FFFFFFu) | kSideColourAlpha);
    } else {
        ok = 0;
    }
    return ok;
}

// Drops the picture but keeps m_attached, the shown world and the map player, so AttachWorldMap
// can start with this call and then rebuild for the same world.
int CWorldMap::FreeWorldMap()
{
    m_signImages.clear();
    m_colourImage = nullptr;
    if (!m_pixels.empty())
        m_host->FreePicture();
    m_pixels.clear();
    m_changed.clear();
    m_markQueue.clear();
    m_side = 0;
    m_signsDrawn = false;
    m_signLayerVisible = false;
    m_hasViewFrame = false;
    return 1;
}

int CWorldMap::AttachWorldMap()
{
    FreeWorldMap();
    m_attached = true;
    m_width = m_host->ElementWidth();
    m_height = m_host->ElementHeight();
    m_host->LoadImages(m_width > 128 ? "Interface\\MapSignBig.tex" : "Interface\\MapSign.tex", &m_signImages);
    m_side = std::max((m_width + kMapImageSide - 1) / kMapImageSide, (m_height + kMapImageSide - 1) / kMapImageSide);
    const size_t images = static_cast<size_t>(kMapGroups) * m_side * m_side;
    m_pixels.assign(images * kMapImagePixels, 0);
    m_changed.assign(images, 0);
    std::fill(m_changed.begin(), m_changed.begin() + static_cast<std::ptrdiff_t>(3 * m_side * m_side), 1);
    m_host->CreatePicture(static_cast<int>(images));
    m_hasViewFrame = false;
    if (m_shownWorld != nullptr && m_mapPlayer != nullptr)
        RebuildWorldMap(1, m_shownWorld->worldMapValues[1], m_shownWorld->worldMapValues[2]);
    return 1;
}

// Clears only the flag; the pixels stay until FreeWorldMap. StoreScrollPositions does nothing once
// detached, so a world that should keep its scroll position must be hidden before this call.
void CWorldMap::DetachWorldMap() { m_attached = false; }

void CWorldMap::StoreScrollPositions(CWorld* world)
{
    if (world == nullptr || !m_attached)
        return;
    int x = -1, y = -1;
    m_host->GetScrollPositions(&x, &y);
    world->worldMapValues[1] = x;
    world->worldMapValues[2] = y;
}

// The world being left has its scroll position stored before m_shownWorld changes. Showing the
// same world again skips that and rebuilds from the values stored earlier.
int CWorldMap::ShowWorldOnMap(CWorld* world)
{
    if (m_shownWorld != nullptr && m_shownWorld != world)
        StoreScrollPositions(m_shownWorld);
    m_colourImage = nullptr;
    m_shownWorld = world;
    if (world != nullptr && m_attached && m_mapPlayer != nullptr)
        RebuildWorldMap(1, world->worldMapValues[1], world->worldMapValues[2]);
    return 1;
}

int CWorldMap::HideWorldMap(CWorld* world)
{
    if (world != nullptr && world != m_shownWorld)
        return 1;
    StoreScrollPositions(m_shownWorld);
    m_shownWorld = nullptr;
    return 1;
}

int CWorldMap::SelectMapWorld(CWorld* world)
{
    if (world != nullptr && world == m_shownWorld)
        return 1;
    if (world == nullptr) {
        int shown = -1;
        for (int slot = 0; slot < kWorldSlots; ++slot)
            if (m_session.WorldSlots().slots[slot] == m_shownWorld && m_shownWorld != nullptr)
                shown = slot;
        // Takes the next occupied slot after the shown one, wrapping round: from slot 2 the order
        // is 3, 0, 1, 2. With no world shown the search starts at (-1 + 1 + 4) % 4 = 0. Arriving
        // back at the shown world means there is no other, and nothing changes.
        for (int step = 1; step <= kWorldSlots && world == nullptr; ++step)
            world = m_session.WorldSlots().slots[(shown + step + kWorldSlots) % kWorldSlots];
        if (world == nullptr || world == m_shownWorld)
            return 1;
    }
    return ShowWorldOnMap(world);
}

// Rebuilds without a scroll position, so the view returns to the middle of the world.
int CWorldMap::SetWorldMapPlayer(CPlayer* player)
{
    m_mapPlayer = player;
    if (m_attached && m_shownWorld != nullptr && player != nullptr)
        RebuildWorldMap(1, -1, -1);
    return 1;
}

int CWorldMap::ClearWorldMapPlayer()
{
    m_mapPlayer = nullptr;
    m_combinedMask = 0;
    return 1;
}

int CWorldMap::RefreshWorldMap()
{
    if (!Ready())
        return 1;
    CCurrentWorldScope current(m_shownWorld);
    RebuildWorldMap(0, -1, -1);
    return 1;
}

void CWorldMap::ComputeMasks()
{
    m_ownMask = m_host->PlayerMask(*m_mapPlayer, 0);
    m_combinedMask = 0;
    for (int i = 0; i < 4; ++i)
        if (m_shownWorld->flags & (1u << (kFlagMaskShift + i)))
            m_combinedMask |= m_host->PlayerMask(*m_mapPlayer, i);
}

void CWorldMap::RebuildWorldMap(int full, int x, int y)
{
    if (!Ready())
        return;
    ComputeMasks();
    m_colourImage = (m_shownWorld->flags & kFlagColourImage) ? m_shownWorld->terrainTextures : nullptr;
    if (full) {
        const int old = m_shownWorld->worldMapValues[0];
        // Cleared because SetWorldMapScale returns early when asked for the scale it already has.
        // With 0 it also ignores the old origin and centres on x and y or, failing these, on the
        // middle of the world.
        m_shownWorld->worldMapValues[0] = 0;
        SetWorldMapScale(old, x, y);
    } else {
        RedrawWorldMapRect(-1, 0, 0, 0, -1, 1);
    }
    AnimateWorldMapSigns(full, 0);
    FlushWorldMap();
}

// Works out a power of two from the playable size. A world of 100 by 100 tiles in a 256 by 256
// element gives 256 / 100 = 2 pixels a tile; 512 by 512 tiles in 128 by 128 give k = 4 and so -4.
// A world larger than the element has k of at least 2, which leaves -1 free to mean that nothing
// could be computed.
int CWorldMap::GetFitScale()
{
    if (m_shownWorld == nullptr || !m_attached || m_width <= 0 || m_height <= 0)
        return -1;
    const STileRect p = Playable(*m_shownWorld);
    const int ww = std::max(p.right - p.left, 1);
    const int wh = std::max(p.bottom - p.top, 1);
    if (ww <= m_width && wh <= m_height)
        return LargestPowerOfTwoAtMost(std::min(m_width / ww, m_height / wh));
    const int k = std::max((ww + m_width - 1) / m_width, (wh + m_height - 1) / m_height);
    return -LargestPowerOfTwoAtMost(k);
}

// Sets the zoom and places the view around a centre tile. The origin changes its unit with the
// scale: at 1 and above it counts map pixels, below 0 it counts tiles. The centre therefore has to
// be found with the old scale c before the origin is overwritten.
int CWorldMap::SetWorldMapScale(int s, int x, int y)
{
    if (m_shownWorld == nullptr || !m_attached || m_pixels.empty())
        return 0;
    CWorld& w = *m_shownWorld;
    if (s == 0)
        s = GetFitScale();
    // Minus one and 1 both mean one pixel a tile; using 1 keeps the origin in pixels for that
    // case.
    if (s == -1)
        s = 1;
    const int c = w.worldMapValues[0];
    if (s == c && c != 0)
        return 1;
    const STileRect p = Playable(w);
    const int L = p.left, T = p.top, R = p.right, B = p.bottom;
    int ex = m_width, ey = m_height;

    int cx = 0, cy = 0;
    // A given position counts tiles from the playable corner, like the host's scroll positions,
    // and is used at positive scales only.
    if (x != -1 && y != -1 && s >= 1) {
        m_originX = (L + x) * s;
        m_originY = (T + y) * s;
        cx = (m_originX + ex / 2) / s;
        cy = (m_originY + ey / 2) / s;
    } else if (c >= 1) {
        cx = (m_originX + ex / 2) / c;
        cy = (m_originY + ey / 2) / c;
    } else if (c < 0) {
        cx = m_originX - c * (ex / 2) - c / 2;
        cy = m_originY - c * (ey / 2) - c / 2;
    } else {
        cx = (L + R) / 2;
        cy = (T + B) / 2;
    }

    if (s < 1) {
        m_host->SetScrollRanges(0, 0);
        ex = m_host->ElementWidth() > 0 ? m_host->ElementWidth() : ex;
        ey = m_host->ElementHeight() > 0 ? m_host->ElementHeight() : ey;
        // s is negative, so this steps back from the centre by half the element, and ox - s * ex
        // is the tile at the right edge. The right limit comes before the left one, so a world too
        // small for the element starts at its left edge before it is centred.
        int ox = cx + s * ex / 2, oy = cy + s * ey / 2;
        if (ox - s * ex > R)
            ox = R + s * ex;
        if (oy - s * ey > B)
            oy = B + s * ey;
        ox = std::max(ox, L);
        oy = std::max(oy, T);
        // A world narrower than the element is centred in it.
        if (ox - s * ex >= R)
            ox += ((ex - (L - R + 1 + s) / s) * s) / 2;
        // The world's height in pixels is rounded up. With T = 0, B = 512, s = -4 and ey = 200 it
        // is (0 - 512 + 1 - 4) / -4 = 128; the 72 spare pixels move the origin to 72 * -4 / 2 =
        // -144 tiles, a margin of 36 pixels.
        if (oy - s * ey >= B)
            oy += ((ey - (T - B + 1 + s) / s) * s) / 2;
        m_originX = ox;
        m_originY = oy;
    } else {
        const int horizontal = (R - L) * s > ex ? R - ex / s - L : 0;
        const int vertical = (B - T) * s > ey ? B - ey / s - T : 0;
        // The element's size is read back after setting the ranges, as the host may then report
        // another one; a size of 0 or less is ignored. The ranges count tiles, not pixels.
        for (int pass = 0; pass < 2; ++pass) {
            m_host->SetScrollRanges(std::max(horizontal, 0), std::max(vertical, 0));
            ex = m_host->ElementWidth() > 0 ? m_host->ElementWidth() : ex;
            ey = m_host->ElementHeight() > 0 ? m_host->ElementHeight() : ey;
        }
        int tx = cx - (ex / s) / 2, ty = cy - (ey / s) / 2;
        if (tx * s + ex > R * s)
            tx = (R * s - ex) / s;
        if (ty * s + ey > B * s)
            ty = (B * s - ey) / s;
        tx = std::max(tx, L);
        ty = std::max(ty, T);
        m_originX = tx * s;
        m_originY = ty * s;
        // Half of the spare pixels go before the world: 100 tiles at scale 2 in 256 pixels leave
        // 56, so the origin moves back by 28.
        if ((R - L) * s < ex)
            m_originX -= (ex - (R - L) * s) / 2;
        if ((B - T) * s < ey)
            m_originY -= (ey - (B - T) * s) / 2;
        m_host->SetScrollPositions(tx - L, ty - T);
    }
    m_width = ex;
    m_height = ey;
    m_boundsX = m_originX + ex;
    m_boundsY = m_originY + ey;
    // Stored before the redraw because TileBlock reads the scale from the world.
    w.worldMapValues[0] = s;
    RedrawWorldMapRect(-1, 0, 0, 0, -1, 1);
    int32_t rect[4];
    m_signLayerVisible = w.signs.GetCount() > 0 || MissionRect(rect);
    m_host->ShowPicture(m_side, m_signLayerVisible ? 3 : 2);
    return 1;
}

void CWorldMap::ZoomWorldMapIn()
{
    const int s = Scale();
    if (s >= kMaxScale || m_shownWorld == nullptr)
        return;
    // Halving a negative scale zooms in: -8 becomes -4, and -2 becomes -1, which SetWorldMapScale
    // turns into 1.
    SetWorldMapScale(s <= 0 ? s / 2 : s * 2, -1, -1);
    AnimateWorldMapSigns(1, 0);
    FlushWorldMap();
}

void CWorldMap::ZoomWorldMapOut()
{
    const int s = Scale();
    if (m_shownWorld == nullptr || GetFitScale() >= s)
        return;
    // From scale 1 the halving gives 0, which SetWorldMapScale takes as the fit scale, so the view
    // jumps straight there.
    SetWorldMapScale(s / 2, -1, -1);
    AnimateWorldMapSigns(1, 0);
    FlushWorldMap();
}

// a counts doublings from the fit scale: fit 2 with a = 1 gives exponent 2 and scale 4, fit -4
// with a = 1 gives p = 1 and scale -2. A negative exponent yields 0, the fit scale, and the shifts
// are capped to keep the result between -256 and kMaxScale.
int CWorldMap::ScaleCommand(int a)
{
    const int f = GetFitScale();
    if (m_shownWorld == nullptr || !m_attached)
        return -1;
    int scale = 0;
    if (f > 0) {
        const int e = static_cast<int>(std::trunc(std::log2(static_cast<double>(f)) + 0.5)) + a;
        scale = e < 0 ? 0 : 1 << std::min(e, 2);
    } else {
        const double e = std::log2(static_cast<double>(-f));
        if (e - a > 0) {
            const int p = static_cast<int>(std::trunc(e + 0.5)) - a;
            scale = p < 0 ? 0 : -(1 << std::min(p, 8));
        } else {
            const int p = static_cast<int>(std::trunc(e + a - 1.5));
            scale = p < 0 ? 0 : 1 << std::min(p, 2);
        }
    }
    SetWorldMapScale(scale, -1, -1);
    AnimateWorldMapSigns(1, 0);
    FlushWorldMap();
    return Scale();
}

// Gives the picture pixels a tile covers, right and bottom exclusive, clipped to the element and
// the picture; false if nothing is left, so callers may pass tiles out of view. At scale 4 a tile
// is a 4 by 4 block. At scale -4 with origin 0, tile 9 falls on pixel -9 / -4 = 2, shared with
// tiles 8 to 11.
bool CWorldMap::TileBlock(int x, int y, int* x0, int* y0, int* x1, int* y1) const
{
    const int s = Scale();
    if (s == 0 || m_side == 0)
        return false;
    if (s >= 1) {
        *x0 = x * s - m_originX;
        *y0 = y * s - m_originY;
        *x1 = *x0 + s;
        *y1 = *y0 + s;
    } else {
        // Tiles before the origin would share the first pixel through the division's rounding.
        if (x < m_originX || y < m_originY)
            return false;
        *x0 = (m_originX - x) / s;
        *y0 = (m_originY - y) / s;
        *x1 = *x0 + 1;
        *y1 = *y0 + 1;
    }
    const int limitX = std::min(m_width, m_side * kMapImageSide);
    const int limitY = std::min(m_height, m_side * kMapImageSide);
    *x0 = std::max(*x0, 0);
    *y0 = std::max(*y0, 0);
    *x1 = std::min(*x1, limitX);
    *y1 = std::min(*y1, limitY);
    return *x0 < *x1 && *y0 < *y1;
}

// Returns the image holding the block's first pixel, counted inside a group, or -1 if the tile is
// out of view. local affects only x and y; right and bottom stay picture pixels.
int CWorldMap::TileToMapPixels(int* x, int* y, int* right, int* bottom, int local)
{
    int x0, y0, x1, y1;
    if (!TileBlock(*x, *y, &x0, &y0, &x1, &y1))
        return -1;
    const int image = (y0 / kMapImageSide) * m_side + x0 / kMapImageSide;
    *right = x1;
    *bottom = y1;
    *x = local ? x0 % kMapImageSide : x0;
    *y = local ? y0 % kMapImageSide : y0;
    return image;
}

// At a negative scale this gives the first tile of the pixel's block. The outermost ring of the
// world's tiles does not count as a hit.
bool CWorldMap::MapPixelToTiles(int px, int py, int* x, int* y)
{
    const int s = Scale();
    if (m_shownWorld == nullptr || s == 0)
        return false;
    if (s >= 1) {
        *x = (m_originX + px) / s;
        *y = (m_originY + py) / s;
    } else {
        *x = m_originX - px * s;
        *y = m_originY - py * s;
    }
    const STileRect& r = m_shownWorld->rect;
    return *x > r.left && *y > r.top && *x < r.right - 1 && *y < r.bottom - 1;
}

// Averages up to two legend colours, the mode's ground and the resource. In mode 0 the resource
// colour stands alone and liquid hides it; in other modes only resource values above the threshold
// are mixed in.
uint32_t CWorldMap::TileColour(const CWorld& world, int x, int y, int layer, int mode, bool resources) const
{
    const SWorldPlanes& p = m_session.Planes();
    const int i = TileIndex(x, y);
    const int liquid = std::min<int>(world.levelInfo.waterKind, 2);
    const int t = layer == 1 ? kFlatTunnelHeight : p.groundHeight[i];
    const int v = p.waterHeight[i] & 0x1FFF;
    const bool water = t < v;
    const int resource = p.resources[i];
    SColourSum sum;
    switch (mode) {
    case 1:
        sum.Add(m_legend[MapLegend::kTileClass + (p.tileWord[i] & TileWord::kClassMask)]);
        break;
    case 2:
    case 3: {
        const int offset = mode == 3 ? MapLegend::kSecondRange : 0;
        // Heights are divided into bands of at least 1, which avoids a division by zero, and the
        // band is capped at 127 to stay in its legend range. With a band of 16, ground 2000 and
        // water 2100, the depth entry is 100 / 16 = 6. Dry ground below waterLevel has a negative
        // j and uses a range of its own.
        const int band = std::max(world.heightScale, 1);
        if (water) {
            sum.Add(liquid > 1 ? m_legend[1015] : m_legend[offset + MapLegend::kWater + std::min((v - t) / band, 127)]);
        } else {
            const int j = (t - world.waterLevel) / band;
            sum.Add(j < 0 ? m_legend[offset + MapLegend::kBelowBase + std::min(-j, 127)]
                          : m_legend[offset + std::min(j, 127)]);
        }
        break;
    }
    case 4:
        sum.Add(water ? m_legend[MapLegend::kLiquid + liquid]
                      : m_legend[MapLegend::kTerrainType + (p.terrainKind[i] & 7)]);
        break;
    case 5:
        sum.Add(m_legend[(p.tileWord[i] & TileWord::kTunnel) ? MapLegend::kTunnelFloor : MapLegend::kNoTunnelFloor]);
        break;
    default:
        break;
    }
    if (resources) {
        if (mode == 0) {
            sum.Add(water           ? m_legend[MapLegend::kLiquid + liquid]
                    : resource == 0 ? m_legend[MapLegend::kNoResource]
                                    : m_legend[MapLegend::kResources + resource / 2]);
        } else if (resource > kResourceOverlayThreshold) {
            sum.Add(m_legend[MapLegend::kResources + resource / 2]);
        }
    }
    return sum.Average();
}

// Repaints one tile's pixels in groups 3 and 0 and returns 1 if it did. kinds says what changed: 1
// the tile word, 2 heights, 4 resources, 8 the terrain kind. Changes the present mode does not
// show are dropped before a colour is computed. Heights matter to mode 0 with resources too, since
// TileColour shows liquid there in place of the resource.
int CWorldMap::UpdateWorldMapAt(int kinds, int x, int y, int layer)
{
    if (!Ready() || Scale() == 0 || (m_shownWorld->flags & kFlagRebuilding))
        return 0;
    CWorld& w = *m_shownWorld;
    if (!w.rect.Contains(x, y) || layer < 0 || layer > 1)
        return 0;
    if ((w.flags & kFlagHideOwnCells) && (m_session.Planes().playerMask[CellIndex(x >> 2, y >> 2)] & m_ownMask))
        return 0;
    const int mode = static_cast<int>(w.flags & kFlagMode);
    const bool resources = (w.flags & kFlagResources) != 0;
    if (layer == 1 ? mode != 5 : !(resources || (mode >= 1 && mode <= 4)))
        return 0;
    // A change counts only when the picture shows what changed.
    const bool shown = ((kinds & 1) && (mode == 1 || mode == 5)) || ((kinds & 2) && (mode == 2 || mode == 3)) ||
                       ((kinds & 4) && resources) || ((kinds & 8) && mode == 4) ||
                       ((kinds & 2) && resources && mode == 0);
    if (!shown)
        return 0;
    int x0, y0, x1, y1;
    if (!TileBlock(x, y, &x0, &y0, &x1, &y1))
        return 0;

    const int s = Scale();
    SColourSum sum;
    uint32_t texel = 0;
    const bool colourImage = (w.flags & kFlagColourImage) && !(w.flags & kFlagLayer1) && (mode == 2 || mode == 3) &&
                             m_host->TerrainColour(w, x, y, &texel);
    if (s >= 1) {
        if (colourImage)
            sum.Add(resources && m_session.Planes().resources[TileIndex(x, y)] > kResourceOverlayThreshold
                        ? m_legend[MapLegend::kResources + m_session.Planes().resources[TileIndex(x, y)] / 2]
                        : texel);
        else
            sum.Add(TileColour(w, x, y, layer, mode, resources));
    } else {
        // One pixel stands for the block of tiles that maps to it.
        const int n = -s;
        // First tile of the block. At scale -4 the pixel averages up to 16 tiles, those inside the
        // world, so a change to one tile means reading them all again.
        const int bx = m_originX + x0 * n, by = m_originY + y0 * n;
        for (int ty = by; ty < by + n; ++ty) {
            for (int tx = bx; tx < bx + n; ++tx) {
                if (!w.rect.Contains(tx, ty))
                    continue;
                if (colourImage && m_host->TerrainColour(w, tx, ty, &texel))
                    sum.Add(texel);
                else
                    sum.Add(TileColour(w, tx, ty, layer, mode, resources));
            }
        }
    }
    const uint32_t base = sum.Average();
    const bool resourceColour = resources && m_session.Planes().resources[TileIndex(x, y)] > kResourceOverlayThreshold;
    if (colourImage && s >= 2 && !resourceColour) {
        ShadeTileBlock(w, x, y, texel, x0, y0, x1, y1);
        return 1;
    }
    for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) {
            // Group 3 keeps the plain colour so that the view frame can be taken off again; group
            // 0 holds what is shown.
            SetPixel(3, px, py, base);
            SetPixel(0, px, py, (*Pixel(1, px, py) & kViewFrameBit) ? Lighten(base) : base);
        }
    }
    return 1;
}

// Blends the tile's texel with those of its right, lower and lower right neighbours across the
// block. u and v count from the unclipped block, so a tile cut by the picture's edge keeps the
// matching part of the blend. The weights add up to s * s: s = 4, u = 1, v = 0 gives 12, 4, 0 and
// 0 sixteenths.
void CWorldMap::ShadeTileBlock(CWorld& w, int x, int y, uint32_t texel, int x0, int y0, int x1, int y1)
{
    // The neighbours' texels; the world's last column and row repeat their own.
    auto neighbour = [&](int tx, int ty) {
        uint32_t c = 0;
        if (!w.rect.Contains(tx, ty) || !m_host->TerrainColour(w, tx, ty, &c))
            return texel;
        return c;
    };
    const uint32_t c00 = texel, c10 = neighbour(x + 1, y), c01 = neighbour(x, y + 1), c11 = neighbour(x + 1, y + 1);
    const int s = Scale();
    const int blockX = x * s - m_originX, blockY = y * s - m_originY;
    const int area = s * s;
    for (int py = y0; py < y1; ++py) {
        const int v = py - blockY;
        for (int px = x0; px < x1; ++px) {
            const int u = px - blockX;
            // Weights in s * s parts: (s - u)(s - v), u (s - v), (s - u) v, u v.
            const int w00 = (s - u) * (s - v), w10 = u * (s - v), w01 = (s - u) * v, w11 = u * v;
            uint32_t colour = kOpaque;
            for (int shift = 0; shift < 24; shift += 8) {
                const int channel = int((c00 >> shift) & 0xFF) * w00 + int((c10 >> shift) & 0xFF) * w10 +
                                    int((c01 >> shift) & 0xFF) * w01 + int((c11 >> shift) & 0xFF) * w11;
                colour |= uint32_t((channel + area / 2) / area) << shift;
            }
            SetPixel(3, px, py, colour);
            SetPixel(0, px, py, (*Pixel(1, px, py) & kViewFrameBit) ? Lighten(colour) : colour);
        }
    }
}

// Repaints an inclusive tile rectangle, or the whole world if x1 is -1. A rectangle grows to whole
// four-tile cells: 5 to 6 becomes 4 up to 8, exclusive. Old marks are wiped first, because
// DrawWorldMapMark would take a redrawn mark on top of them for an overlap. With clear 0 a
// rectangle keeps its ground and has only its marks redrawn.
int CWorldMap::RedrawWorldMapRect(int x1, int y1, int x2, int y2, int, int clear)
{
    if (!Ready())
        return 0;
    CWorld& w = *m_shownWorld;
    const uint32_t background = m_legend[MapLegend::kBackground];
    STileRect r;
    if (x1 == -1) {
        ClearImages(1 | 2 | 8, background);
        // The frame bits went with group 1, so no old frame is left to take off; the next
        // UpdateViewFrame draws it anew.
        m_hasViewFrame = false;
        r = w.rect;
        clear = 1;
    } else {
        r = {x1 & ~3, y1 & ~3, (x2 | 3) + 1, (y2 | 3) + 1};
        r = {std::max(r.left, w.rect.left), std::max(r.top, w.rect.top), std::min(r.right, w.rect.right),
             std::min(r.bottom, w.rect.bottom)};
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                int px0, py0, px1, py1;
                if (!TileBlock(x, y, &px0, &py0, &px1, &py1))
                    continue;
                for (int py = py0; py < py1; ++py) {
                    for (int px = px0; px < px1; ++px) {
                        if (clear) {
                            SetPixel(0, px, py, background);
                            SetPixel(3, px, py, background);
                            SetPixel(1, px, py, 0);
                        } else {
                            SetPixel(1, px, py, *Pixel(1, px, py) & kViewFrameBit);
                        }
                    }
                }
            }
        }
    }
    if (r.left >= r.right || r.top >= r.bottom)
        return 1;
    if (w.flags & kFlagLayer0) {
        m_host->DrawObjectMarks(w, r, 0);
        if (clear)
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    UpdateWorldMapAt(15, x, y, 0);
    }
    if (w.flags & kFlagLayer1) {
        m_host->DrawObjectMarks(w, r, 1);
        if (clear)
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    UpdateWorldMapAt(3, x, y, 1);
    }
    return 1;
}

// Adds or removes one object mark in group 1. Adding gives state 1 on an empty spot and 2 on an
// occupied one, so the exact number of marks is not kept. Removing clears a single mark at once;
// under state 2 it is not known what should remain, so the tile is queued and FlushWorldMap
// redraws its cell.
int CWorldMap::DrawWorldMapMark(const SMapMark& mark)
{
    if (!Ready())
        return 0;
    const uint32_t flags = m_shownWorld->flags;
    if ((mark.ownerMask == 0 && !(flags & kFlagUnowned)) || (mark.layer == 0 && !(flags & kFlagLayer0)) ||
        (mark.layer == 1 && !(flags & kFlagLayer1)) || (mark.kind == 64 && !(flags & kFlagKind64)) ||
        (mark.kind >= 16 && mark.kind <= 48 && !(flags & kFlagKinds16To48)))
        return 0;
    int x0, y0, x1, y1;
    if (!TileBlock(mark.x, mark.y, &x0, &y0, &x1, &y1))
        return 0;
    const int column = kSideColumns[std::clamp(mark.kind >> 4, 0, 8)];
    // Side colour 3 with kind 64 is entry 3 * 4 + 2 = 14. An entry past the loaded table gives
    // black.
    const size_t entry = static_cast<size_t>(std::max(mark.sideColour, 0)) * 4 + static_cast<size_t>(column);
    const uint32_t colour = entry < m_sideColours.size() ? m_sideColours[entry] & 0x00FFFFFFu : 0;
    const uint32_t p = *Pixel(1, x0, y0);
    const uint32_t state = (p & kMarkStateMask) >> 24;
    uint32_t value = 0;
    if (mark.add) {
        value = (p & kViewFrameBit) | (state != 0 ? 2u : 1u) << 24 | colour;
    } else {
        if (state == 0)
            return 1;
        if (state != 1) {
            // Overlapping marks: the next flush redraws the tile's cell.
            const uint32_t key = static_cast<uint32_t>(mark.x) | static_cast<uint32_t>(mark.y) << 8 |
                                 static_cast<uint32_t>(mark.x >> 2) << 16 | static_cast<uint32_t>(mark.y >> 2) << 22;
            // The key holds x in bits 0 to 7, y in 8 to 15, the cell's x in 16 to 21 and its y in
            // 22 to 27, so coordinates must not exceed 255. Sorting puts the tiles of one cell
            // side by side, as the flush needs.
            m_markQueue.insert(std::upper_bound(m_markQueue.begin(), m_markQueue.end(), key), key);
            return 1;
        }
        value = p & kViewFrameBit;
    }
    for (int py = y0; py < y1; ++py)
        for (int px = x0; px < x1; ++px)
            SetPixel(1, px, py, (value & ~kViewFrameBit) | (*Pixel(1, px, py) & kViewFrameBit));
    return 1;
}

// Returns 1 when the tiles lie on different pixels, and 0 when they share one, are the same tile
// or no world is shown. At scale -4 with origin 0, tiles 8 and 11 of one row both give 2, hence 0.
int CWorldMap::TilesShareMapPixel(int x1, int y1, int x2, int y2)
{
    if (m_shownWorld == nullptr || (x1 == x2 && y1 == y2))
        return 0;
    const int s = Scale();
    if (s >= 0)
        return 1;
    const bool same = (m_originX - x1) / s == (m_originX - x2) / s && (m_originY - y1) / s == (m_originY - y2) / s;
    return same ? 0 : 1;
}

void CWorldMap::RestoreViewFrameTile(int x, int y)
{
    int x0, y0, x1, y1;
    if (!TileBlock(x, y, &x0, &y0, &x1, &y1))
        return;
    for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) {
            SetPixel(1, px, py, *Pixel(1, px, py) & ~kViewFrameBit);
            SetPixel(0, px, py, *Pixel(3, px, py));
        }
    }
}

// Moves the lightened area to the tiles the terrain view covers now. Tiles of the old frame
// outside the new rectangle are restored first; those inside are then lightened or, if the terrain
// view did not draw them, restored. Lightening starts from group 3, so repeated calls do not make
// a tile brighter each time.
void CWorldMap::UpdateViewFrame()
{
    if (!Ready())
        return;
    STileRect r;
    const bool shown = m_host->TerrainViewRect(*m_shownWorld, &r);
    if (shown) {
        const STileRect& w = m_shownWorld->rect;
        r = {std::max(r.left, w.left), std::max(r.top, w.top), std::min(r.right, w.right),
             std::min(r.bottom, w.bottom)};
    }
    if (m_hasViewFrame) {
        for (int y = m_viewFrame.top; y < m_viewFrame.bottom; ++y)
            for (int x = m_viewFrame.left; x < m_viewFrame.right; ++x)
                if (!shown || !r.Contains(x, y))
                    RestoreViewFrameTile(x, y);
    }
    m_hasViewFrame = shown && r.left < r.right && r.top < r.bottom;
    if (!m_hasViewFrame)
        return;
    m_viewFrame = r;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if (!m_host->IsTileDrawn(x, y)) {
                RestoreViewFrameTile(x, y);
                continue;
            }
            int x0, y0, x1, y1;
            if (!TileBlock(x, y, &x0, &y0, &x1, &y1))
                continue;
            for (int py = y0; py < y1; ++py) {
                for (int px = x0; px < x1; ++px) {
                    SetPixel(1, px, py, *Pixel(1, px, py) | kViewFrameBit);
                    SetPixel(0, px, py, Lighten(*Pixel(3, px, py)));
                }
            }
        }
    }
}

// Redraws the queued cells, updates the view frame, then uploads the changed images. The upload
// comes last because the first two steps change pixels themselves.
void CWorldMap::FlushWorldMap()
{
    if (m_pixels.empty())
        return;
    // Queued tiles of one cell are redrawn together.
    size_t i = 0;
    std::vector<uint32_t> queue;
    // Emptied first, so marks queued during the redraw wait for the next flush and do not alter
    // the list being walked.
    queue.swap(m_markQueue);
    while (i < queue.size()) {
        const uint32_t cell = queue[i] & 0x0FFF0000u;
        int left = 255, top = 255, right = 0, bottom = 0;
        for (; i < queue.size() && (queue[i] & 0x0FFF0000u) == cell; ++i) {
            const int x = static_cast<int>(queue[i] & 0xFF), y = static_cast<int>(queue[i] >> 8 & 0xFF);
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
        RedrawWorldMapRect(left, top, right, bottom, -1, 0);
    }
    UpdateViewFrame();
    for (size_t image = 0; image < m_changed.size(); ++image) {
        if (m_changed[image]) {
            m_host->UploadImage(static_cast<int>(image), ImagePixels(static_cast<int>(image)));
            m_changed[image] = 0;
        }
    }
}

// The first colour put on a pixel stays: earlier signs cover later ones, and the outline, drawn
// after the signs, passes beneath them. Group 2 must therefore be cleared before a new drawing. A
// colour with no red, green or blue counts as transparent.
void CWorldMap::PutSignPixel(int px, int py, uint32_t colour)
{
    if (px < 0 || py < 0 || px >= std::min(m_width, m_side * kMapImageSide) ||
        py >= std::min(m_height, m_side * kMapImageSide))
        return;
    if ((colour & 0x00FFFFFFu) != 0 && *Pixel(2, px, py) == 0)
        SetPixel(2, px, py, colour);
}

void CWorldMap::DrawSigns(bool perTick)
{
    CWorld& w = *m_shownWorld;
    const uint32_t tick = m_session.Record().tickCount;
    const bool tunnels = (w.flags & kFlagLayer1) != 0;
    for (int32_t i = 0; i < w.signs.GetCount(); ++i) {
        SMapSign& sign = w.signs[i];
        if (m_signImages.empty())
            break;
        const SMapImage& image =
            m_signImages[static_cast<size_t>(std::clamp(sign.image, 0, int(m_signImages.size()) - 1))];
        // An image is a column of square frames: its width is the frame size n, and height / n is
        // the frame count k.
        const int n = std::max(image.width, 1);
        const int k = std::max(image.height / n, 1);
        const int e = sign.step;
        // A ping-pong image runs up and back without repeating its ends: k = 4 has 2 * 4 - 2 = 6
        // steps, showing frames 0, 1, 2, 3, 2, 1.
        const int frame = std::clamp(e < k ? e : 2 * k - e - 2, 0, k - 1);
        if ((sign.layer != 0) == tunnels) {
            int x0, y0, x1, y1;
            if (TileBlock(sign.x, sign.y, &x0, &y0, &x1, &y1)) {
                const int s = Scale();
                const int mx = s >= 1 ? x0 + (s - 1) / 2 : x0;
                const int my = s >= 1 ? y0 + (s - 1) / 2 : y0;
                for (int fy = 0; fy < n && fy < image.height; ++fy)
                    for (int fx = 0; fx < n; ++fx)
                        PutSignPixel(mx - image.hotX + fx, my - image.hotY + fy,
                                     image.pixels[static_cast<size_t>((frame * n + fy) * image.width + fx)]);
            }
        }
        // Signs of the layer not shown advance here too. In a paused game the steps go on but
        // remaining stands still, and a sign at -1 is not counted down.
        if (perTick && tick % static_cast<uint32_t>(std::max(image.period, 1)) == 0) {
            if (sign.remaining > 0 && !m_host->IsGamePaused())
                --sign.remaining;
            const int cycle = image.pingPong ? std::max(2 * k - 2, 1) : k;
            sign.step = (sign.step + 1) % cycle;
        }
    }
}

// Gives the list the frame counts of the loaded sign images, worked out as in DrawSigns, for at
// most 64 images. With none loaded the sign is stored with image 0.
void CWorldMap::AddSign(CWorld& world, int x, int y, int image, int layer, int steps)
{
    int frames[64];
    const int count = static_cast<int>(std::min<size_t>(m_signImages.size(), 64));
    for (int i = 0; i < count; ++i) {
        const SMapImage& picture = m_signImages[static_cast<size_t>(i)];
        frames[i] = std::max(picture.height / std::max(picture.width, 1), 1);
    }
    world.signs.AddSign(x, y, layer, image, steps, count, count > 0 ? frames : nullptr);
}

// rect is zeroed first, so OnWorldMapClick can use it even when the result is false. True needs a
// right or bottom above 0; left and top alone make no outline.
bool CWorldMap::MissionRect(int32_t rect[4]) const
{
    rect[0] = rect[1] = rect[2] = rect[3] = 0;
    if (m_shownWorld == nullptr || !m_shownWorld->missionScript)
        return false;
    m_shownWorld->missionScript->GetGameRect(rect);
    return rect[2] > 0 || rect[3] > 0;
}

void CWorldMap::TileMiddle(int x, int y, int* px, int* py) const
{
    const int s = Scale();
    if (s >= 1) {
        *px = x * s - m_originX + (s - 1) / 2;
        *py = y * s - m_originY + (s - 1) / 2;
    } else {
        *px = (m_originX - x) / s;
        *py = (m_originY - y) / s;
    }
}

bool CWorldMap::DrawOutline()
{
    int32_t rect[4];
    if (!MissionRect(rect))
        return false;
    const CWorld& w = *m_shownWorld;
    // A right or bottom of 0 leaves that side open: the outline runs along the world's edge.
    const int right = (rect[2] > 0 ? rect[2] : w.rect.right) - 1;
    const int bottom = (rect[3] > 0 ? rect[3] : w.rect.bottom) - 1;
    int x0, y0, x1, y1;
    TileMiddle(rect[0], rect[1], &x0, &y0);
    TileMiddle(right, bottom, &x1, &y1);
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    // One pixel wide, clipped to the element; long sides are walked only over the picture.
    const int limitX = std::min(m_width, m_side * kMapImageSide);
    const int limitY = std::min(m_height, m_side * kMapImageSide);
    const uint32_t colour = m_legend[MapLegend::kOutline];
    // The loop is clipped along the side; PutSignPixel drops a side that lies wholly above or
    // below the picture.
    for (int px = std::max(x0, 0); px <= std::min(x1, limitX - 1); ++px) {
        PutSignPixel(px, y0, colour);
        PutSignPixel(px, y1, colour);
    }
    for (int py = std::max(y0, 0); py <= std::min(y1, limitY - 1); ++py) {
        PutSignPixel(x0, py, colour);
        PutSignPixel(x1, py, colour);
    }
    return true;
}

// The full form of AnimateWorldMapSigns can show the sign layer but not hide it, so it is hidden
// here once neither signs nor a rectangle are left.
void CWorldMap::OnGameRectChanged(CWorld& world)
{
    if (&world != m_shownWorld || !Ready())
        return;
    AnimateWorldMapSigns(1, 1);
    int32_t rect[4];
    if (!m_signsDrawn && !MissionRect(rect) && m_signLayerVisible) {
        m_signLayerVisible = false;
        m_host->ShowPicture(m_side, 2);
    }
    FlushWorldMap();
}

// With full, repaints the sign group as it stands and leaves the upload to the caller's
// FlushWorldMap. Without it, does the work of one tick: removes ended signs and, if a sign's
// period divides the tick, redraws, advances and uploads the sign group itself.
void CWorldMap::AnimateWorldMapSigns(int full, int force)
{
    if (!Ready())
        return;
    CWorld& w = *m_shownWorld;
    if (full) {
        if (m_signsDrawn || m_signLayerVisible || force)
            ClearImages(4, 0);
    } else {
        const uint32_t tick = m_session.Record().tickCount;
        bool due = false;
        for (int32_t i = w.signs.GetCount() - 1; i >= 0; --i) {
            const SMapSign& sign = w.signs[i];
            const int period =
                m_signImages.empty()
                    ? 1
                    : std::max(
                          m_signImages[static_cast<size_t>(std::clamp(sign.image, 0, int(m_signImages.size()) - 1))]
                              .period,
                          1);
            if (tick % static_cast<uint32_t>(period) != 0)
                continue;
            due = true;
            // A sign whose count reaches 0 in DrawSigns is removed here at its next due tick, so
            // it is drawn until then.
            if (sign.remaining == 0)
                w.signs.RemoveAt(i);
        }
        int32_t rect[4];
        // m_signsDrawn still describes the last drawing, so the call that removes the last sign
        // goes on to clear its pixels, and a later one hides the layer.
        if (w.signs.GetCount() == 0 && m_signLayerVisible && !m_signsDrawn && !MissionRect(rect)) {
            m_signLayerVisible = false;
            m_host->ShowPicture(m_side, 2);
        }
        if (!due)
            return;
        ClearImages(4, 0);
    }
    DrawSigns(!full);
    m_signsDrawn = w.signs.GetCount() > 0;
    const bool outline = DrawOutline();
    if ((m_signsDrawn || outline) && !m_signLayerVisible) {
        m_signLayerVisible = true;
        m_host->ShowPicture(m_side, 3);
    }
    if (!full) {
        const size_t perGroup = static_cast<size_t>(m_side) * m_side;
        for (size_t image = 2 * perGroup; image < 3 * perGroup; ++image) {
            if (m_changed[image]) {
                m_host->UploadImage(static_cast<int>(image), ImagePixels(static_cast<int>(image)));
                m_changed[image] = 0;
            }
        }
    }
}

void CWorldMap::MovePixels(int group, int dx, int dy)
{
    // Picture pixel (px, py) takes the pixel (px + dx, py + dy); rows are read before they are
    // overwritten (top down when moving up, bottom up otherwise) through one row buffer, and the
    // pixels with no source keep what they had until the strips are redrawn.
    const int picture = m_side * kMapImageSide;
    std::vector<uint32_t> row(static_cast<size_t>(picture));
    auto rowSegment = [&](int py, int column) { return Pixel(group, column * kMapImageSide, py); };
    for (int i = 0; i < picture; ++i) {
        const int py = dy >= 0 ? i : picture - 1 - i;
        const int sy = py + dy;
        if (sy < 0 || sy >= picture)
            continue;
        for (int column = 0; column < m_side; ++column)
            std::copy_n(rowSegment(sy, column), kMapImageSide, row.begin() + column * kMapImageSide);
        // Columns whose source lies inside the row: dx = 5 leaves out the last 5, dx = -5 the
        // first 5.
        const int from = std::max(0, -dx), to = std::min(picture, picture - dx);
        for (int column = 0; column < m_side; ++column) {
            uint32_t* out = rowSegment(py, column);
            for (int k = 0; k < kMapImageSide; ++k) {
                const int px = column * kMapImageSide + k;
                if (px >= from && px < to)
                    out[k] = row[static_cast<size_t>(px + dx)];
            }
        }
    }
}

// Moves the view to a tile position counted from the playable corner, at positive scales only.
// What stays in view is copied and only the new strips are painted. The frame bits move with group
// 1 while m_viewFrame counts tiles, so the two still agree. With upload 0 the signs keep their old
// place and nothing is sent until a later call.
void CWorldMap::ScrollWorldMap(int x, int y, int upload)
{
    const int s = Scale();
    if (!Ready() || s < 1)
        return;
    const STileRect p = Playable(*m_shownWorld);
    const int dx = (p.left + x) * s - m_originX;
    const int dy = (p.top + y) * s - m_originY;
    m_originX += dx;
    m_originY += dy;
    m_boundsX = m_originX + m_width;
    m_boundsY = m_originY + m_height;
    const int picture = m_side * kMapImageSide;
    if (std::abs(dx) >= std::min(picture, m_width) || std::abs(dy) >= std::min(picture, m_height)) {
        RedrawWorldMapRect(-1, 0, 0, 0, -1, 1);
    } else if (dx != 0 || dy != 0) {
        for (int group : {0, 1, 3})
            MovePixels(group, dx, dy);
        // The strips that came into view, in tiles of the new origin.
        const int width = std::min(m_width, picture), height = std::min(m_height, picture);
        auto redraw = [&](int px0, int py0, int px1, int py1) {
            if (px0 < px1 && py0 < py1)
                RedrawWorldMapRect((m_originX + px0) / s, (m_originY + py0) / s, (m_originX + px1 - 1) / s,
                                   (m_originY + py1 - 1) / s, -1, 1);
        };
        if (dx > 0)
            redraw(width - dx, 0, width, height);
        else if (dx < 0)
            redraw(0, 0, -dx, height);
        if (dy > 0)
            redraw(0, height - dy, width, height);
        else if (dy < 0)
            redraw(0, 0, width, -dy);
        const size_t perGroup = static_cast<size_t>(m_side) * m_side;
        // MovePixels writes without SetPixel, so the images of groups 0 and 1 are flagged by hand.
        std::fill(m_changed.begin(), m_changed.begin() + static_cast<std::ptrdiff_t>(2 * perGroup), 1);
    }
    if (upload) {
        AnimateWorldMapSigns(1, 0);
        FlushWorldMap();
    }
}

void CWorldMap::OnWorldMapClick(int px, int py)
{
    int x = 0, y = 0;
    if (!MapPixelToTiles(px, py, &x, &y) || m_host->IsAutoFlip())
        return;
    const int s = Scale();
    // Moves from the first tile of the pixel's block to its middle, 2 tiles on at scale -4.
    if (s < 0) {
        x += -s / 2;
        y += -s / 2;
    }
    // Outside the mission's playable rectangle (an open right or bottom side limits nothing).
    int32_t rect[4];
    MissionRect(rect);
    if (x < rect[0] || y < rect[1] || (rect[2] != 0 && x >= rect[2]) || (rect[3] != 0 && y >= rect[3]))
        return;
    m_host->MoveCamera(*m_shownWorld, x, y);
}

void CWorldMap::OnWorldMapCommand(int px, int py, int button)
{
    int x = 0, y = 0;
    if (!MapPixelToTiles(px, py, &x, &y))
        return;
    // A tile is 256 units wide and 127 is about its middle: tile 10 gives 2687.
    m_host->CommandAtMapPoint(x * 256 + 127, y * 256 + 127, 0, button);
}

// LoadState must read the fields in this order; IWorldMapServices writes the same sequence with
// empty values.
void CWorldMap::SaveState(CStream& s)
{
    WriteRect(s, m_viewFrame);
    WriteValue(s, m_combinedMask);
    WriteValue(s, m_ownMask);
    WriteValue(s, static_cast<int32_t>(m_side));
    WriteRect(s, {m_originX, m_originY, m_boundsX, m_boundsY});
    WriteObjectReference(&s, PlayerObjects::Get().AsPersistent(m_mapPlayer));
    WriteObjectReference(&s, m_shownWorld);
}

void CWorldMap::LoadState(CStream& s)
{
    if (!ReadRect(s, m_viewFrame))
        s.SetError(kStreamRefused);
    ReadValue(s, m_combinedMask);
    ReadValue(s, m_ownMask);
    int32_t side = 0;
    ReadValue(s, side);
    STileRect origin;
    if (!ReadRect(s, origin))
        s.SetError(kStreamRefused);
    m_originX = origin.left;
    m_originY = origin.top;
    m_boundsX = origin.right;
    m_boundsY = origin.bottom;
    // The picture itself is made again when the interface attaches it; its side follows the
    // element, not the file.
    m_hasViewFrame = false;
    // A null link is accepted, but an object that turns out not to be a player refuses the stream.
    CRefPersistent* mapPlayer = ReadLinkedObject<CRefPersistent>(&s);
    m_mapPlayer = PlayerObjects::Get().AsPlayer(mapPlayer);
    if (mapPlayer != nullptr && m_mapPlayer == nullptr)
        s.SetError(kStreamRefused);
    m_shownWorld = ReadLinkedObject<CWorld>(&s);
}

void IWorldMapServices::SaveState(CStream& s)
{
    WriteRect(s, {});
    WriteValue(s, uint16_t(0));
    WriteValue(s, uint16_t(0));
    WriteValue(s, int32_t(0));
    WriteRect(s, {});
    WriteObjectReference(&s, nullptr);
    WriteObjectReference(&s, nullptr);
}

// Reads the fields and discards them, so that whatever follows in the stream is found at its
// place.
void IWorldMapServices::LoadState(CStream& s)
{
    STileRect r;
    if (!ReadRect(s, r))
        s.SetError(kStreamRefused);
    uint16_t mask = 0;
    ReadValue(s, mask);
    ReadValue(s, mask);
    int32_t side = 0;
    ReadValue(s, side);
    if (!ReadRect(s, r))
        s.SetError(kStreamRefused);
    CRefPersistent* link = nullptr;
    ReadObjectLink(&s, &link);
    ReadObjectLink(&s, &link);
}

int32_t WorldMapScaleCommand(int32_t steps) { return WorldMap().ScaleCommand(steps); }

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_worldMapHostSeam{
    "IWorldMapHost", [] { return FindCurrentGameSession() != nullptr && IsRealService(&WorldMap().Host()); }};
} // namespace
