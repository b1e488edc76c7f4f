/*
 * Places passive map pieces, writes their footprint into the shared tile planes and takes it out
 * again when they leave. SetCellPosition is the main path: it settles the heading, enters the
 * cells through CMapObject, stamps the tiles, joins neighbours, and then shifts, sinks or snaps
 * the position within the tile. StampLayerField serves both directions, with 4 when a piece is
 * placed and 0 when it leaves, so tile and heading must be the same both times. Placement noise
 * comes from a fixed table indexed by the tile, which makes the same tile give the same result
 * again.
 */
#include "objects_passive/passive.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/containers/tables.h"
#include "core/io/streams/stream.h"
#include "objects/active/active_services.h"
#include "objects/system/class_registry.h"
#include "objects/system/random_streams.h"
#include "objects_passive/pieces/piece_grid.h"
#include "world/tiles/footprint.h"
#include "world/tiles/map_object_shape.h"
#include "world/tiles/map_object_tiles.h"
#include "world/terrain/terrain_height.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

namespace {

// Mesh points: 24-27 the approach points, 28-31 the departure points (28 also carries the
// attached effect).
constexpr int kApproachPoint = 24;
constexpr int kDeparturePoint = 28;
// An x offset with this value marks a mesh point that the mesh does not have.
constexpr int kAbsentPoint = -32768;
// As the low byte of GetMapMarkKind this means that the piece is not drawn on the world map.
constexpr uint8_t kNoMark = 255;
constexpr uint16_t kAllPlayers = 0xFFFF;

int GroundHeight(int tileX, int tileY) { return pieces::GroundAt(tileX, tileY); }
using pieces::WorldAt;

} // namespace

// Looks up the mesh height under one cell of the turned footprint. The mesh has a single 4 by 4
// height table, so the cell is turned back into it by quarter: row 0, column 0 reads index 3, 0,
// 12 or 15 for quarters 0 to 3. Without a mesh the height is 0.
int FootprintCellHeight(const IObjectMesh* mesh, int quarter, int row, int column)
{
    if (mesh == nullptr)
        return 0;
    int index;
    switch (quarter & 3) {
    case 0:
        index = 4 * column + 3 - row;
        break;
    case 1:
        index = 4 * row + column;
        break;
    case 2:
        index = 12 + row - 4 * column;
        break;
    default:
        index = 15 - 4 * row - column;
        break;
    }
    return mesh->GetTileHeight(index);
}

const std::array<uint8_t, 256>& PlacementNoiseTable() { return RandomByteTable; }

int CPassive::InitFromTemplate(int32_t templateRef)
{
    if (!CMapObject::InitFromTemplate(templateRef))
        return 0;
    const uint32_t mask = GetTypeFootprintWord(0) & 0xFFFF;
    // mask & (mask - 1) removes the lowest set bit, so 0 means at most one tile: 0x8000 gives 0,
    // while 0xC000 leaves 0x8000. An empty mask counts as a single tile too.
    SetSingleTile((mask & (mask - 1)) == 0 ? 1 : 0);
    SetSeenMask((PassiveFlags() & PassiveFlag::HiddenUntilSeen) ? 0 : kAllPlayers);
    return 1;
}

int CPassive::SetCellPosition(int tileX, int tileY, int layer, int heading, int flags)
{
    const uint32_t passiveFlags = PassiveFlags();
    // A state of 0 to 3 that was set beforehand, as PlaceWithState does, is kept. Otherwise it
    // comes from the heading passed in, before any random heading replaces it: heading 0x80 gives
    // state 2.
    if ((passiveFlags & PassiveFlag::CornerOrEdge) && (m_pieceState < 0 || m_pieceState > 3))
        m_pieceState = int8_t((heading & 0xFF) >> 6);
    // A random heading depends on the tile alone. It is taken before the object enters its cells
    // and stamps its tiles, so that the footprint it is listed and stamped with is the one it
    // keeps, and clears again when it leaves.
    if (GetTemplateValue(PassiveValue::Placement) & 0x4)
        heading = PlacementNoiseTable()[uint32_t((tileY + 1) * tileX + tileY) & 255];
    const int result = CMapObject::SetCellPosition(tileX, tileY, layer, heading, flags);
    // The top three bits of z hold the layer (8192 each) and the low 13 bits the height within it.
    m_position.z = uint16_t(layer * 8192 + (layer == 0 ? GroundHeight(tileX, tileY) : kFlatGround));
    if (flags & 1)
        StampLayerField(4, -1, -1, -1, -1);
    if (passiveFlags & PassiveFlag::Joinable)
        JoinNeighbours();
    Scatter(tileX, tileY);
    const int32_t placement = GetTemplateValue(PassiveValue::Placement);
    // This compares the whole value, not a bit, so a template with further placement bits does not
    // get the ground pose here.
    if (placement == 1)
        ComputeGroundPose(&m_position, &m_direction, 1, 0);
    if ((passiveFlags & PassiveFlag::TrackPiece) && (passiveFlags & PassiveFlag::Unstamped))
        ComputeGroundPose(&m_position, &m_direction, 0, 0);
    // Corner pieces sit on the corner of their quarter, edge pieces on the middle of its edge.
    static constexpr uint8_t kCorner[4][2] = {{0, 0}, {255, 0}, {255, 255}, {0, 255}};
    static constexpr uint8_t kEdge[4][2] = {{128, 0}, {255, 128}, {128, 255}, {0, 128}};
    if (m_pieceState >= 0 && m_pieceState <= 3 && (passiveFlags & PassiveFlag::CornerOrEdge)) {
        const uint8_t* snap = (passiveFlags & PassiveFlag::CornerPiece) ? kCorner[m_pieceState] : kEdge[m_pieceState];
        // Only the low byte, the place within the tile, is replaced, which also overrides what
        // Scatter did: 0x0A37 with a snap of 255 becomes 0x0AFF.
        m_position.x = uint16_t((m_position.x & 0xFF00) | snap[0]);
        m_position.y = uint16_t((m_position.y & 0xFF00) | snap[1]);
    }
    // Comes last because the effect is placed relative to the final position and heading.
    if ((passiveFlags & PassiveFlag::AttachedEffect) && GetTemplateValue(PassiveValue::AttachedEffect) != -1)
        AttachEffect();
    return result;
}

void CPassive::Scatter(int tileX, int tileY)
{
    const std::array<uint8_t, 256>& table = PlacementNoiseTable();
    const int32_t placement = GetTemplateValue(PassiveValue::Placement);
    // The same index as in SetCellPosition, so the heading set here equals the one the tiles were
    // stamped with. Tile (10, 3) gives (3 + 1) * 10 + 3 = 43.
    const uint32_t n = uint32_t((tileY + 1) * tileX + tileY);
    const uint32_t x = uint32_t(tileX);
    const uint32_t y = uint32_t(tileY);
    if (placement & 0x4)
        m_direction.heading = table[n & 255];
    static constexpr int kAmplitude[4] = {0, 16, 32, 64};
    // Bits 8 and 9 choose the amplitude a, and a table byte maps to an offset from -a to a. With a
    // = 32, byte 0 gives -32, 128 gives 0 and 255 gives 32. The index for y uses the already
    // shifted x, so the order of the two steps is part of the result.
    if (const int a = kAmplitude[(placement >> 8) & 3]) {
        m_position.x = uint16_t(m_position.x + table[n & 255] * 2 * a / 255 - a);
        const uint32_t px = m_position.x & 0xFF;
        m_position.y = uint16_t(m_position.y + table[(x * y + px + n * px + x + y) % 255] * 2 * a / 255 - a);
    }
    // The shift moved the point, so the ground has to be sampled again before the piece is sunk
    // into it.
    SampleGroundHeight(m_position);
    static constexpr int kSinkDivisor[4] = {0, 10, 3, 2};
    // Bits 4 and 5 choose how much of the mesh height may sink into the ground. A height of 60
    // with divisor 3 gives a depth of 20: byte 255 sinks the piece by 20, byte 0 not at all. A
    // result below 0 leaves z as it was, and the layer bits are kept.
    if (const int divisor = kSinkDivisor[(placement >> 4) & 3]) {
        const int depth = (GetMesh() ? GetMesh()->GetHeight() : 0) / divisor;
        const uint32_t pz = m_position.z & 0xFF;
        const int sunk = (m_position.z & 0x1FFF) - table[(x * y + pz + n * pz + x + y) % 255] * depth / 255;
        if (sunk >= 0)
            m_position.z = uint16_t((m_position.z & 0xE000) | sunk);
    }
}

void CPassive::AttachEffect()
{
    CMapObject* effect = WorldServices().objects->NewTargetedEffect();
    if (effect == nullptr)
        return;
    // When the set-up fails, the effect is released below without having been placed.
    if (effect->InitFromTemplate(GetTemplateValue(PassiveValue::AttachedEffect))) {
        effect->SetSeenMask(GetSeenMask());
        SMapPosition at = m_position;
        SMapOffset offset;
        // Without a mesh or this mesh point the effect sits at the piece's own position.
        if (GetMesh() && GetMesh()->GetSlotPositionAt(kDeparturePoint, m_direction.heading, &offset)) {
            at.x = uint16_t(at.x + offset.x);
            at.y = uint16_t(at.y + offset.y);
            at.z = uint16_t(at.z + offset.z);
        }
        effect->SetPosition(at, m_direction, 1);
    }
    effect->Release(); // the world holds it from here
}

void CPassive::PlaceWithState(int tileX, int tileY, int layer, int heading, int state)
{
    // Must be set before the placing call, which keeps a state of 0 to 3 and would otherwise
    // derive one from the heading.
    m_pieceState = int8_t(state);
    SetCellPosition(tileX, tileY, layer, heading, 1);
}

void CPassive::RegisterId()
{
    EnterIdRegistry();
    // No placing call runs here, so an object that is already placed gets its stamp and its coarse
    // grid count directly.
    if (HasFlags(ObjectFlag::Placed)) {
        StampLayerField(4, -1, -1, -1, -1);
        CountInCoarseGrid();
    }
}

void CPassive::OnStage(int stage)
{
    // The reference keeps the piece alive for the steps after the base call. The placed flag is
    // read first because the base call may clear it.
    AddRef();
    const bool wasPlaced = HasFlags(ObjectFlag::Placed);
    CMapObject::OnStage(stage);
    if (wasPlaced) {
        // The -1 arguments take the tile and heading from the piece, so these must still be the
        // ones it was stamped with.
        StampLayerField(0, -1, -1, -1, -1);
        // A bridge that was never on the map has no deck to fall from.
        if (PassiveFlags() & PassiveFlag::BridgeBits)
            CollapseDeck();
    }
    Release();
}

bool CPassive::SpawnRemains(int damage, uint32_t hitFlags)
{
    // Only bridges and lines leave their wreck by the rules below; other pieces use the map
    // object's way.
    if (!(PassiveFlags() & PassiveFlag::BridgeOrLine))
        return CMapObject::SpawnRemains(damage, hitFlags);
    const int32_t wreckRef = GetTemplateValue(PassiveValue::Wreck);
    if (wreckRef == -1)
        return false;
    CObjectWorld& world = ObjectServices::World();
    CGameObject* wreck = world.CreateObjectFromTemplate(wreckRef, GetOwner(), 1);
    if (wreck == nullptr)
        return false;
    const CTypeMask classId = wreck->GetClassId();
    if (IsKind(classId, ClassId::MapObject))
        static_cast<CMapObject*>(wreck)->SetSeenMask(GetSeenMask());
    if (IsKind(classId, ClassId::Passive)) {
        // The wreck of a bridge or line lies where the piece was, at its height.
        auto* piece = static_cast<CPassive*>(wreck);
        // The qualified call skips CPassive's placing, which would scatter the wreck or move it to
        // ground height. Height and line stamp are therefore set by hand in the next steps.
        piece->CMapObject::SetCellPosition(m_position.TileX(), m_position.TileY(), 0, m_direction.heading, 1);
        piece->m_position.z = m_position.z;
        piece->StampLine(4, m_position.TileX(), m_position.TileY(), m_direction.heading);
        // The damage is passed on to the wreck at once, with no source and no point index.
        if (damage > 0)
            piece->HitNoSource(m_position, -1, damage, 0, hitFlags);
    } else if (IsKind(classId, ClassId::BallisticFragment)) {
        world.PlaceBallisticFragment(wreck, m_position, m_direction.heading);
    } else {
        wreck->SetPosition(m_position, m_direction, 1);
    }
    wreck->Release();
    return true;
}

int CPassive::HitNoSource(const SMapPosition& position, int pointIndex, int damage, int electricDamage,
                          uint32_t hitFlags)
{
    // Only ordinary damage sets the time; a hit with electric damage alone leaves it unchanged.
    if (damage > 0)
        m_lastHitTick = int32_t(ObjectServices::World().GetGameTick());
    return CMapObject::HitNoSource(position, pointIndex, damage, electricDamage, hitFlags);
}

void CPassive::MarkSeen(uint16_t mask)
{
    // Bits are only added, so a player who has seen the piece keeps it. The map is repainted only
    // when the local player is in the new mask.
    SetSeenMask(uint16_t(GetVisibility() | mask));
    if (mask & ActiveServices::Get().GetLocalPlayerBit())
        PaintOnWorldMap(1);
}

int CPassive::CountsAsNeutralPresence()
{
    // The conditional covers the whole && expression: the result is 0 only for a piece visible to
    // all fifteen low bits that lacks the NeutralPresence flag. Bit 15 is not looked at.
    return (GetVisibility() & 0x7FFF) == 0x7FFF && !(PassiveFlags() & PassiveFlag::NeutralPresence) ? 0 : 1;
}

int CPassive::CountsAsTileOccupant(int includePieces)
{
    const uint32_t flags = PassiveFlags();
    if (!(flags & PassiveFlag::Unstamped))
        return 1;
    // This returns the flag bits themselves, not 1, so callers should test for nonzero.
    return includePieces ? int(flags & PassiveFlag::CornerOrEdge) : 0;
}

uint32_t CPassive::GetMapMarkKind() const
{
    // The result joins the flag bits with a mark number in the low byte: 0x800 gives 0x840. No
    // bit, or several at once, falls back to 80. Callers that want only the number mask with 0xFF.
    const uint32_t bits = PassiveFlags() & PassiveFlag::MapMarkBits;
    uint32_t kind = 80;
    switch (bits) {
    case 0x400:
        kind = kNoMark;
        break;
    case 0x800:
        kind = 64;
        break;
    case 0x1000:
        kind = 80;
        break;
    case 0x2000:
        kind = 96;
        break;
    case 0x4000:
        kind = 112;
        break;
    case 0x8000:
        kind = 128;
        break;
    default:
        break;
    }
    return bits | kind;
}

bool CPassive::IsSunkenTrack() const
{
    const uint32_t flags = PassiveFlags();
    if (!(flags & PassiveFlag::TrackPiece) || !(flags & PassiveFlag::Unstamped))
        return false;
    const int base = m_position.Layer() == 0 ? GroundHeight(m_position.TileX(), m_position.TileY()) : kFlatGround;
    // On layer 0 with the ground at 1000, a piece at 872 is sunken and one at 873 is not.
    return int(m_position.z) <= base - 128;
}

void CPassive::PaintOnWorldMap(int add)
{
    const int kind = int(GetMapMarkKind() & 0xFF);
    if (kind == kNoMark || IsSunkenTrack())
        return;
    const int layer = m_position.Layer();
    if (GetSingleTile()) {
        MarkOnWorldMap(kind, m_position.TileX(), m_position.TileY(), layer, add);
        return;
    }
    const uint32_t word = GetTypeFootprintWord(m_direction.heading);
    const int top = m_position.TileY() - FootprintRowOffset(word);
    const int left = m_position.TileX() - FootprintColumnOffset(word);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (word & (1u << (15 - 4 * r - c)))
                MarkOnWorldMap(kind, left + c, top + r, layer, add);
}

void CPassive::StampLayerField(int value, int tileX, int tileY, int layer, int heading)
{
    if (tileX == -1 || tileY == -1 || layer == -1) {
        tileX = m_position.TileX();
        tileY = m_position.TileY();
        layer = m_position.Layer();
    }
    if (heading == -1)
        heading = m_direction.heading;
    const uint32_t flags = PassiveFlags();
    // Bridges and lines have stamping routines of their own, which get no layer. The checks and
    // the world notice below are not run for them here.
    if (flags & PassiveFlag::BridgeBits) {
        StampBridge(value, tileX, tileY, heading);
        return;
    }
    if (flags & PassiveFlag::LinePieces) {
        StampLine(value, tileX, tileY, heading);
        return;
    }
    // The layer indexes the planes, so one out of range is dropped before any tile is touched.
    if (layer < 0 || layer >= kWorldLayers)
        return;
    const int kind = int(GetMapMarkKind() & 0xFF);
    const bool marks = kind != kNoMark && !IsSunkenTrack();
    CWorld* world = WorldAt(tileX, tileY);
    const bool displayed = world && WorldServices().worldMap->ShownWorld() == world;
    const IObjectMesh* mesh = GetMesh();
    const int quarter = (heading & 0xFF) >> 6;
    auto stamp = [&](int u, int w, int height) {
        if (!IsPlaneTile(u, w))
            return;
        // Unstamped pieces write no height, but the steps below can still change the ground class,
        // the blocked flag and the map mark.
        if (!(flags & PassiveFlag::Unstamped))
            SetTileLayerField(value, u, w, layer, height);
        uint32_t& word = Planes().tileWord[TileIndex(u, w)];
        // Where the water lies below the ground.
        if ((flags & PassiveFlag::ChangesGroundClass) && pieces::WaterAt(u, w) < GroundHeight(u, w)) {
            // Layer 0 keeps a class field, which is set for a placed piece and cleared when it
            // leaves. The layers above have one bit each with the opposite sense: cleared while
            // the piece stands, set again afterwards.
            if (layer == 0)
                word = (word & ~TileWord::kClassMask) | (value ? TileWord::kClassConditional : 0u);
            else if (value)
                word &= ~TileWord::LayerBit(layer);
            else
                word |= TileWord::LayerBit(layer);
            if (displayed)
                WorldServices().worldMap->UpdateTile(1, u, w, layer);
        }
        if (flags & PassiveFlag::TrackPiece) {
            uint8_t& marker = Planes().tileFlags[TileIndex(u, w)];
            marker = value ? uint8_t(marker | TileBlockedFlag(layer)) : uint8_t(marker & ~TileBlockedFlag(layer));
        }
        if (marks)
            MarkOnWorldMap(kind, u, w, layer, value != 0);
    };
    // Stands for a footprint of just row 0, column 0, so that FootprintRectAt also works for
    // single-tile pieces.
    uint32_t footprint = 0x8000;
    if (GetSingleTile()) {
        // A single tile takes the height of the whole mesh instead of a cell height.
        stamp(tileX, tileY, mesh ? mesh->GetHeight() : 0);
    } else {
        footprint = GetTypeFootprintWord(heading);
        const int top = tileY - FootprintRowOffset(footprint);
        const int left = tileX - FootprintColumnOffset(footprint);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (footprint & (1u << (15 - 4 * r - c)))
                    stamp(left + c, top + r, FootprintCellHeight(mesh, quarter, r, c));
    }
    // Pieces that write no heights and have none of the 0x380000 flags do not report a terrain
    // change.
    const bool unstampedOnly = (flags & PassiveFlag::Unstamped) && !(flags & 0x380000);
    if (!unstampedOnly && world) {
        STileRect changed = FootprintRectAt(footprint, tileX, tileY);
        changed.left -= 1;
        changed.top -= 1;
        changed.right += 1;
        changed.bottom += 1;
        world->OnTerrainChanged(changed, layer, 0);
    }
}

// Compares the four mesh points from first on and writes the position of the nearest to out. If
// none qualifies, or there is no mesh, the result is 0 and out is left untouched, so callers
// should set it beforehand. On equal distance the earlier point wins.
int CPassive::NearestMeshPoint(int first, bool skipAbsent, const SMapPosition& point, SMapPosition* out)
{
    const IObjectMesh* mesh = GetMesh();
    int best = INT_MAX;
    int bestIndex = 0;
    for (int i = 0; i < 4 && mesh; ++i) {
        SMapOffset offset{};
        const bool present = mesh->GetSlotPositionAt(first + i, m_direction.heading, &offset);
        if (skipAbsent && (!present || offset.x == kAbsentPoint))
            continue;
        const SMapPosition at{uint16_t(m_position.x + offset.x), uint16_t(m_position.y + offset.y),
                              uint16_t(m_position.z + offset.z)};
        const int dx = std::abs(int(at.x) - int(point.x));
        const int dy = std::abs(int(at.y) - int(point.y));
        // Approximates the distance without a square root: dx 30 and dy 40 give 40 + 15 = 55,
        // where the exact value is 50.
        const int distance = std::max(dx, dy) + std::min(dx, dy) / 2;
        if (distance < best) {
            best = distance;
            bestIndex = i;
            *out = at;
        }
    }
    return bestIndex;
}

int CPassive::NearestApproachPoint(const SMapPosition& point, SMapPosition* out)
{
    return NearestMeshPoint(kApproachPoint, true, point, out);
}

// Unlike the approach points, missing departure points are not skipped, so they can be chosen as
// well.
int CPassive::NearestDeparturePoint(const SMapPosition& point, SMapPosition* out)
{
    return NearestMeshPoint(kDeparturePoint, false, point, out);
}

void CPassive::UpdateNightLights()
{
    // A day is 16384 ticks; d runs 0..255 over it.
    const int d = int((ObjectServices::World().GetGameTick() >> 6) & 255);
    const uint8_t lights = GetLights();
    // True for a random number up to 3275: 32767 / 32760 is 1, while 3276 gives 32767 / 32770 = 0.
    // It stands behind && in both uses, so a piece that has already switched draws no number.
    auto switchesNow = [] { return 32767 / ((NextRandom() + 1) * 10) != 0; };
    // Lights are off from 81 to 194 and on from 206 through 69. In the spans of 11 steps between,
    // each piece switches at a random tick, and one that has not done so is forced at the end of
    // the span.
    if (d >= 81 && d <= 194)
        SetLights(0);
    else if (d >= 70 && d <= 80) {
        if (lights != 0 && switchesNow())
            SetLights(0);
    } else if (d >= 195 && d <= 205) {
        if (lights == 0 && switchesNow())
            SetLights(255);
    } else {
        SetLights(255);
    }
}

int CPassive::Save(CStream* stream)
{
    // The base part comes first, then the piece state and the last hit tick; Load reads them in
    // the same order.
    if (!CMapObject::Save(stream))
        return 0;
    stream->Write(&m_pieceState, 1);
    stream->Write(&m_lastHitTick, 4);
    return stream->IsGood() ? 1 : 0;
}

int CPassive::Load(CStream* stream)
{
    if (!CMapObject::Load(stream))
        return 0;
    stream->Read(&m_pieceState, 1);
    stream->Read(&m_lastHitTick, 4);
    return stream->IsGood() ? 1 : 0;
}

int HasPassiveBridgeBit(int32_t templateRef)
{
    if (templateRef == -1)
        return 0;
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    // The class is checked before the flags are read, because PassiveValue::Flags is an index
    // meant for passive templates.
    if (record == nullptr || !IsKind(uint32_t(record->GetValue(TemplateValue::ClassId)), ClassId::Passive))
        return 0;
    // Returns the masked flag itself, so the result is zero or nonzero rather than 0 or 1.
    return record->GetValue(PassiveValue::Flags) & int32_t(PassiveFlag::DeckOnTop);
}

namespace {
TClassRegistration<CPassive> s_passiveRegistration;
} // namespace

int CPassive::GetShadowKind()
{
    const int32_t tree = GetTemplateValue(PassiveValue::TreeShadow);
    // Tree values 1 to 4 become kinds 2 to 5; any other value gives the plain kind 1.
    return tree >= 1 && tree <= 4 ? 1 + tree : 1;
}
