/*
 * Places, links, saves and removes the two ends of a passage and marks the map tiles around them.
 * SetCellPosition drives it: after the passive placement it looks for an end on the other layer or
 * creates one, and that new end runs through the same method once more. Each end then holds a
 * counted reference to the other, a cycle that the destructor cannot end by itself, so DropLinks
 * or OnRemoved has to break it. The tile marks depend on the entry and exit points, which follow
 * position and heading, so an end must be placed before they are worked out.
 */
#include "objects_special/tunnel_entrance.h"

#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream.h"
#include "objects/system/class_registry.h"
#include "objects/system/object_services.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/footprint.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

CTunnelEntrance::~CTunnelEntrance() { DropLinks(); }

// Each field is cleared before its Release, because a release can destroy the other object, whose
// own DropLinks may then release this end. A second call finds null and does nothing. The
// partner's link back is not touched here.
void CTunnelEntrance::DropLinks()
{
    if (m_partner != nullptr) {
        CTunnelEntrance* partner = m_partner;
        m_partner = nullptr;
        partner->Release();
    }
    if (m_carried != nullptr) {
        CGameObject* carried = m_carried;
        m_carried = nullptr;
        carried->Release();
    }
}

void CTunnelEntrance::ReleaseLinks(int stage)
{
    DropLinks();
    CPassive::ReleaseLinks(stage);
}

void CTunnelEntrance::DropObjectLinks()
{
    DropLinks();
    CPassive::DropObjectLinks();
}

void CTunnelEntrance::OnRemoved(int killed)
{
    constexpr int kDestroy = 0x7FFF;
    constexpr uint32_t kIgnoreArmour = 1;
    // The partner may hold the last reference to this end, and LinkPartner(nullptr) below gives it
    // up. This extra count keeps the object alive until the last line.
    AddRef();
    if (CGameObject* carried = m_carried) {
        carried->AddRef();
        auto* unit = static_cast<CMapObject*>(carried);
        // A unit inside the passage is alive but not placed, so it is sent toward the exit point
        // before it is hit. The flags are tested again afterwards because LeaveToward may have
        // changed them.
        if (!unit->HasFlags(ObjectFlag::Placed) && unit->HasFlags(ObjectFlag::Alive)) {
            SMapPosition exit;
            int heading = 0;
            GetExitPoint(&exit, &heading);
            unit->LeaveToward(this, exit);
        }
        if (unit->HasFlags(ObjectFlag::Placed) || unit->HasFlags(ObjectFlag::Alive))
            unit->Hit(nullptr, unit->GetPosition(), -1, kDestroy, 0, kIgnoreArmour, nullptr, 0);
        carried->Release();
    }
    if (CTunnelEntrance* partner = m_partner) {
        partner->AddRef();
        // The partner goes back to idle only if this end reserved it and it is still waiting. In
        // another state, such as arriving, it is busy with a unit of its own.
        if (m_reservedPartner != 0 && partner->m_tunnelState == kReserved)
            partner->m_tunnelState = kIdle;
        m_reservedPartner = 0;
        // The link back is cut before Kill, so an OnRemoved run for the partner finds no partner
        // and cannot kill this end in return.
        if (partner->m_partner == this)
            partner->LinkPartner(nullptr);
        if (partner->HasFlags(ObjectFlag::Placed) && partner->HasFlags(ObjectFlag::Alive))
            partner->Kill(0, 0);
        partner->Release();
    }
    CPassive::OnRemoved(killed);
    Release();
}

// Links one way only, so a full pair needs a call on each end. The new partner is counted before
// the old one is released, and null simply drops the link.
void CTunnelEntrance::LinkPartner(CTunnelEntrance* partner)
{
    if (partner == m_partner)
        return;
    if (partner != nullptr)
        partner->AddRef();
    if (m_partner != nullptr)
        m_partner->Release();
    m_partner = partner;
}

CTunnelEntrance* FindTunnelEntrance(int tileX, int tileY, int layer, const CGameObject* excluded)
{
    CTunnelEntrance* found = nullptr;
    // A cell covers 4 by 4 tiles: tile 13 falls in cell 3, which holds tiles 12 to 15. The exact
    // tile and layer therefore have to be compared as well. The walk cannot be stopped early, so
    // later objects are skipped once one is found.
    ForEachLiveInCell(tileX >> 2, tileY >> 2, [&](CGameObject& object) {
        if (found != nullptr || &object == excluded || !IsKind(object.GetClassId(), CTunnelEntrance::kClassId))
            return;
        auto& entrance = static_cast<CTunnelEntrance&>(object);
        const SMapPosition& at = entrance.GetPosition();
        if (entrance.IsEntrance() && entrance.HasFlags(ObjectFlag::Placed) && at.TileX() == tileX &&
            at.TileY() == tileY && at.Layer() == layer)
            found = &entrance;
    });
    return found;
}

int CTunnelEntrance::SetCellPosition(int tileX, int tileY, int layer, int heading, int flags)
{
    if (FindTunnelEntrance(tileX, tileY, layer, this) != nullptr)
        return 0;
    if (!CPassive::SetCellPosition(tileX, tileY, layer, heading, flags))
        return 0;
    // An end made by its partner comes linked already.
    if (!IsEntrance())
        return 1;
    FindExitTile();
    if (layer == 1)
        DigFloor(tileX, tileY, m_direction.heading);
    if (m_partner != nullptr)
        return 1;
    const int other = layer == 0 ? 1 : 0;
    if (CTunnelEntrance* partner = FindTunnelEntrance(tileX, tileY, other, this)) {
        LinkPartner(partner);
        partner->LinkPartner(this);
        return 1;
    }
    // The upper half of the reference names the record type and the lower half the record, so
    // 0x00050000 placed on layer 0 asks for 0x00050001. When that record does not exist, this end
    // stays placed without a partner.
    const int32_t otherRef = int32_t(uint32_t(GetTemplateRef()) & 0xFFFF0000u) | other;
    if (ObjectServices::GetRecord(otherRef) == nullptr)
        return 1;
    CGameObject* made = ObjectServices::World().CreateObjectFromTemplate(otherRef, nullptr, 1);
    if (made == nullptr)
        return 1;
    if (made->GetClassId() == kClassId) {
        auto* partner = static_cast<CTunnelEntrance*>(made);
        partner->SetSeenMask(GetSeenMask());
        // The new end is linked before it is placed. Its own SetCellPosition then stops at the
        // partner test instead of searching for or creating another end.
        partner->LinkPartner(this);
        // This end links back only to a partner that really stands on the map. Otherwise the
        // partner drops its count on this end, so no half pair remains.
        if (partner->SetCellPosition(tileX, tileY, other, heading, flags) && partner->HasFlags(ObjectFlag::Placed))
            LinkPartner(partner);
        else
            partner->DropLinks();
    }
    made->Release(); // the world holds it
    return 1;
}

namespace {

constexpr int kTunnelDigDepth = 512;
constexpr uint8_t kUndiggable = 65; // the tunnel texture byte of rock no tunnel goes through
constexpr uint32_t kEntranceMark = TileWord::LayerBit(0);

// The first world whose rectangle holds the tile, else the current world.
CWorld* WorldOfTile(int tileX, int tileY)
{
    for (int slot = 0; slot < kWorldSlots; ++slot)
        if (CWorld* world = GetWorldSlot(slot); world && world->rect.Contains(tileX, tileY))
            return world;
    return CurrentWorld();
}

} // namespace

void CTunnelEntrance::DigFloor(int tileX, int tileY, int heading)
{
    const int32_t base = GetTemplateValue(kFloorTextureValue);
    if (base == -1)
        return;
    const STileRect r = FootprintRectAt(GetSingleTile() ? 0x8000u : GetTypeFootprintWord(heading), tileX, tileY);
    CWorld* world = WorldOfTile(tileX, tileY);
    const bool shown = world != nullptr && WorldServices().worldMap->ShownWorld() == world;
    SWorldPlanes& planes = Planes();
    int t = 1;
    // The loops take in the footprint and one tile around it: a rectangle from 10 to 11 both ways
    // gives tiles 9 to 11, nine in all.
    for (int y = r.top - 1; y <= r.bottom; ++y)
        for (int x = r.left - 1; x <= r.right; ++x) {
            if (!IsPlaneTile(x, y))
                continue;
            const int i = TileIndex(x, y);
            // Tiles that are tunnel already are left alone, otherwise overlapping digs would lower
            // the same floor twice.
            if ((planes.tileWord[i] & TileWord::kTunnel) != 0 || planes.tunnelCode[i] == kUndiggable)
                continue;
            planes.tileWord[i] |= TileWord::kTunnel;
            planes.topHeight[1][i] = uint16_t(planes.topHeight[1][i] - kTunnelDigDepth);
            if (shown)
                WorldServices().worldMap->UpdateTile(1, x, y, 1);
            const bool corner = (x == r.left - 1 || x == r.right) && (y == r.top - 1 || y == r.bottom);
            if (corner) {
                planes.tunnelCode[i] = uint8_t(base);
            } else {
                planes.tunnelCode[i] = uint8_t(base + t);
                // Tiles off the corners cycle through base + 1, + 2 and + 3. In a fresh 3 by 3
                // dig, the five of them get 1, 2, 3, 1, 2 in row order. Skipped tiles do not
                // advance the cycle.
                t = t % 3 + 1;
            }
        }
    if (world != nullptr)
        world->OnTerrainChanged(STileRect{r.left - 3, r.top - 3, r.right + 2, r.bottom + 2}, 1, 0);
}

void CTunnelEntrance::MarkEntryTile(bool set)
{
    SMapPosition entry;
    int heading = 0;
    GetEntryPoint(&entry, &heading);
    // The entry point is offset from the object and can fall outside the planes, so it is tested
    // before it is used as an index.
    if (!IsPlaneTile(entry.TileX(), entry.TileY()))
        return;
    uint32_t& word = Planes().tileWord[TileIndex(entry.TileX(), entry.TileY())];
    word = set ? (word | kEntranceMark) : (word & ~kEntranceMark);
}

CGameObject* CTunnelEntrance::GetPassageExit()
{
    if (m_partner == nullptr || !m_partner->HasFlags(ObjectFlag::Initialised | ObjectFlag::Alive))
        return nullptr;
    return m_partner;
}

void CTunnelEntrance::CollectPassageEntrances(CGameObjectRefArray& entrances)
{
    entrances.SetSize(0, -1, 1);
    if (CGameObject* partner = GetPassageExit())
        entrances.Add(partner);
}

void CTunnelEntrance::RegisterId()
{
    CPassive::RegisterId();
    if (m_partner != nullptr)
        MarkEntryTile(true);
}

void CTunnelEntrance::StampLayerField(int value, int tileX, int tileY, int layer, int heading)
{
    CPassive::StampLayerField(value, tileX, tileY, layer, heading);
    MarkEntryTile(value != 0);
}

void CTunnelEntrance::CloseFootprintEdges()
{
    CPassive::CloseFootprintEdges();
    if (!IsEntrance())
        return;
    SMapPosition entry, exit;
    int entryHeading = 0, exitHeading = 0;
    GetEntryPoint(&entry, &entryHeading);
    GetExitPoint(&exit, &exitHeading);
    const int layer = entry.Layer();
    if (layer >= kWorldLayers)
        return;
    const int a = entryHeading & 0xFF;
    // Headings run from 0 to 255 and are sorted into four quarters: 0 is toward smaller y, 64
    // toward larger x, 128 toward larger y and 192 toward smaller x. A heading of 96 still counts
    // as 1, while 97 counts as 2.
    const int c = (a > 224 || a < 33) ? 0 : a <= 96 ? 1 : a <= 160 ? 2 : 3;
    const uint32_t bit = 1u << (4 * layer + (c == 0 || c == 2 ? 4 : 5));
    static constexpr int kStep[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    int j = entry.TileX(), i = entry.TileY();
    for (int step = 0; step < 4; ++step) {
        // An edge is stored on the tile with the larger coordinate. Going from x 10 to 11 and
        // going from 11 to 10 both set the bit on tile 11.
        const int u = c == 1 ? j + 1 : j;
        const int v = c == 2 ? i + 1 : i;
        if (IsPlaneTile(u, v))
            Planes().tileWord[TileIndex(u, v)] |= bit;
        j += kStep[c][0];
        i += kStep[c][1];
        // Tested after the step, so the edge in front of the entry tile is opened in any case. If
        // the exit is not met, the walk ends after four edges.
        if (j == exit.TileX() && i == exit.TileY())
            break;
    }
}

int CTunnelEntrance::Save(CStream* stream)
{
    if (!CPassive::Save(stream))
        return 0;
    // Order and sizes must stay the same as in Load, since the fields carry no tags.
    stream->Write(&m_tunnelState, 4);
    WriteObjectReference(stream, m_partner);
    stream->Write(&m_reservedPartner, 4);
    WriteObjectReference(stream, m_carried);
    stream->Write(&m_exitOrderPending, 4);
    stream->Write(m_exitTile, 6);
    return stream->IsGood() ? 1 : 0;
}

int CTunnelEntrance::Load(CStream* stream)
{
    if (!CPassive::Load(stream))
        return 0;
    // The reads below overwrite both pointers without a Release, so references held from before
    // must be given up first.
    DropLinks();
    stream->Read(&m_tunnelState, 4);
    m_partner = ReadHeldObject<CTunnelEntrance>(stream, this);
    stream->Read(&m_reservedPartner, 4);
    m_carried = ReadHeldObject<CGameObject>(stream, this);
    stream->Read(&m_exitOrderPending, 4);
    stream->Read(m_exitTile, 6);
    return stream->IsGood() ? 1 : 0;
}

namespace {
TClassRegistration<CTunnelEntrance> s_tunnelEntranceRegistration;
} // namespace
