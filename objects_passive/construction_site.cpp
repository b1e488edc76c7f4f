/*
 * Runs a building site through opening, building and closing, one step per Tick. Start takes a
 * reference on the finished object and derives the instalment from its price and build time;
 * BuildStep then collects money through Pay, lets the time run and at the end calls PlaceFinished.
 * Counter byte 0 is the opening frame, counted up while opening and down while closing; counter
 * byte 1 is the building frame. The footprint in the shared tile planes passes from the site to
 * the finished object, so clearing it depends on the state and on whether that object stands.
 */
#include "objects_passive/construction_site.h"

#include <algorithm>

#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream.h"
#include "objects/active/active_services.h"
#include "objects/system/class_registry.h"
#include "world/tiles/footprint.h"
#include "world/tiles/map_object_tiles.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_services.h"
#include "world/game/world_slots.h"

namespace {

constexpr uint8_t kNoMapMark = 255;
// Payer talk message when an instalment cannot be paid in full.
constexpr int kTalkCannotPay = 1;
// The last payment ticks before the end: from here on the whole rest of the price is due.
constexpr int kFinalPaymentTicks = 19;

int FrameCountOf(const IObjectMesh* mesh, int animation)
{
    // A missing mesh or an empty animation counts as one frame, so the opening ends after one tick
    // and frames - 1 is never negative.
    const int frames = mesh ? mesh->GetAnimationLength(animation) : 0;
    return frames > 0 ? frames : 1;
}

} // namespace

CConstructionSite::~CConstructionSite() { DropFinished(); }

void CConstructionSite::DropFinished()
{
    if (m_finished)
        m_finished->Release();
    m_finished = nullptr;
}

void CConstructionSite::DropObjectLinks()
{
    DropFinished();
    m_payer = nullptr;
    CPassive::DropObjectLinks();
}

int CConstructionSite::InitFromTemplate(int32_t templateRef)
{
    if (!CPassive::InitFromTemplate(templateRef))
        return 0;
    SetLights(0);
    return 1;
}

void CConstructionSite::ReleaseLinks(int stage)
{
    CPassive::ReleaseLinks(stage);
    DropFinished();
}

void CConstructionSite::Start(CGameObject* finished)
{
    // The new reference is taken before the old one is dropped, so that starting again with the
    // object already held cannot release its last reference.
    if (finished)
        finished->AddRef();
    DropFinished();
    m_finished = finished;
    m_total = m_remaining = finished ? finished->GetTemplateValue(SiteValue::BuildTime) : 0;
    m_state = eOpening;
    SetCounterByte(0, 0);
    SetCounterByte(1, 0);
    MarkStateFlags(2);
    m_paymentCountdown = 0;
    m_paid = 0;
    m_price = finished ? finished->GetTemplateValue(SiteValue::Price) : 0;
    const int32_t payments = m_total / kPaymentInterval;
    // The added 1 makes up for the rounding down. Build time 200 and price 1000 give 10 payments
    // of 101; after nine of them 909 is paid and BuildStep cuts the tenth to 91. A build time
    // below 20 gives no payments and an instalment of 0, which leaves the whole price to the final
    // payment.
    m_instalment = payments != 0 ? m_price / payments + 1 : 0;
}

int CConstructionSite::SetCellPosition(int tileX, int tileY, int layer, int heading, int flags)
{
    // Calls the map object's version directly, so the random heading, scatter and corner snapping
    // of CPassive do not touch the site.
    CMapObject::SetCellPosition(tileX, tileY, layer, heading, flags);
    if (IsBridgeKind())
        m_position.z = uint16_t(m_storedHeight);
    else if (layer == 0)
        m_position.z = uint16_t(Planes().groundHeight[TileIndex(m_position.TileX(), m_position.TileY())] & 0x1FFF);
    else
        m_position.z = uint16_t(layer * 8192 + kFlatGround);
    if (flags & 1)
        MarkFootprint(4, -1, -1, -1, -1);
    // A site of a joinable piece joins the pieces around it at once.
    if (PassiveFlags() & PassiveFlag::Joinable)
        JoinNeighbours();
    return 1;
}

void CConstructionSite::MarkFootprint(int value, int tileX, int tileY, int layer, int heading)
{
    MarkTiles(value, tileX, tileY, layer, heading, true);
}

void CConstructionSite::MarkTiles(int value, int tileX, int tileY, int layer, int heading, bool writeTiles)
{
    // BuildStep places the finished object before it sets eClosing, so from then on clearing the
    // tiles would wipe out that object's marks.
    if (value == 0 && m_state == eClosing)
        return;
    // One -1 among the three replaces all three, so a tile cannot be combined with the site's own
    // layer.
    if (tileX == -1 || tileY == -1 || layer == -1) {
        tileX = m_position.TileX();
        tileY = m_position.TileY();
        layer = m_position.Layer();
    }
    if (heading == -1)
        heading = m_direction.heading;
    if (layer < 0 || layer >= kWorldLayers)
        return;
    const uint32_t word = GetTypeFootprintWord(heading);
    const int quarter = (heading & 0xFF) >> 6;
    const int top = tileY - FootprintRowOffset(word);
    const int left = tileX - FootprintColumnOffset(word);
    const bool bridge = IsBridgeKind();
    const bool mapped = (GetMapMarkKind() & 0xFF) != kNoMapMark;
    CWorld* world = WorldAtTile(tileX, tileY);
    IWorldMapServices& map = *WorldServices().worldMap;
    // With writeTiles false the tiles stay as they are, but the world is still told of the change
    // below.
    for (int r = 0; r < 4 && writeTiles; ++r) {
        for (int c = 0; c < 4; ++c) {
            const int x = left + c;
            const int y = top + r;
            // Bit 15 is row 0, column 0, and the bits run row by row: row 1, column 2 is bit 9.
            if (!(word & (1u << (15 - 4 * r - c))) || !IsPlaneTile(x, y))
                continue;
            const int cellHeight = FootprintCellHeight(GetMesh(), quarter, r, c);
            uint16_t& tileTop = Planes().topHeight[layer][TileIndex(x, y)];
            // Bridge kinds write the top height themselves: the stored height, plus the cell's own
            // height for wide bridges. Taking them off puts back the ground height on layer 0 and
            // kFlatGround above it.
            if (value != 0 && !bridge)
                SetTileLayerField(value, x, y, layer, cellHeight);
            else if (value != 0)
                tileTop =
                    uint16_t((PassiveFlags() & PassiveFlag::WideBridge) ? cellHeight + m_storedHeight : m_storedHeight);
            else if (bridge)
                tileTop = layer > 0 ? kFlatGround : uint16_t(Planes().groundHeight[TileIndex(x, y)] & 0x1FFF);
            else
                SetTileLayerField(0, x, y, layer, cellHeight);
            if (mapped && world && map.ShownWorld() == world)
                map.UpdateAt(x, y);
        }
    }
    if (world) {
        STileRect changed = FootprintRectAt(word, tileX, tileY);
        changed.left -= 1;
        changed.top -= 1;
        changed.right += 1;
        changed.bottom += 1;
        world->OnTerrainChanged(changed, layer, 0);
    }
}

void CConstructionSite::OnStage(int stage)
{
    // Keeps the site alive to the end of this method, since leaving the world may drop the last
    // other reference.
    AddRef();
    const bool placed = HasFlags(ObjectFlag::Placed);
    // The tiles belong to the finished object once it stands; without one nothing follows.
    const bool deferred = m_finished == nullptr || m_finished->HasFlags(ObjectFlag::Placed);
    // Passes over CPassive::OnStage, which would clear the footprint without asking whether the
    // finished object has taken it over.
    CMapObject::OnStage(stage);
    if (placed)
        MarkTiles(0, -1, -1, -1, -1, !deferred);
    Release();
}

bool CConstructionSite::Pay(int32_t amount)
{
    CActiveWorld& players = ActiveServices::Get();
    const int32_t money = players.GetMoney(m_payer);
    // A negative balance counts as 0. With 60 in hand and 101 due, 60 is taken and added to
    // m_paid, and the result is false; an amount of 0 is always paid in full.
    const int32_t taken = std::max(0, std::min(money, amount));
    if (taken > 0) {
        players.AddMoney(m_payer, -taken);
        players.AddSpending(m_payer, false, taken);
        m_paid += taken;
    }
    return taken == amount;
}

int CConstructionSite::BuildStep()
{
    // The countdown is tested before it is lowered. A payment on the first call sets it to 20, so
    // the next one falls on call 22.
    const bool paymentDue = m_paymentCountdown-- <= 0;
    // While money is lacking the build time stands still between payment ticks.
    if (!paymentDue && m_waiting)
        return 0;
    if (paymentDue) {
        m_paymentCountdown = kPaymentInterval;
        if (m_paid >= m_price) {
            m_waiting = 0;
        } else {
            bool paid = Pay(std::min(m_instalment, m_price - m_paid));
            // Close to the end the instalment alone is not enough: the rest of the price is asked
            // for in the same tick, and failing that the site waits like after any short payment.
            if (paid && m_remaining < kFinalPaymentTicks && m_paid < m_price)
                paid = Pay(m_price - m_paid);
            if (!paid) {
                m_waiting = 1;
                ActiveServices::Get().PlayTalk(m_payer, kTalkCannotPay, 0);
                return 0;
            }
            m_waiting = 0;
        }
    }
    --m_remaining;
    const int frames = FrameCountOf(GetMesh(), 2);
    // Scales the elapsed time to the frames: total 200, remaining 100 and 11 frames give 100 * 10
    // / 200 = frame 5.
    const int frame = m_total > 0 ? (m_total - m_remaining) * (frames - 1) / m_total : 0;
    if (frame < frames)
        SetCounterByte(1, uint8_t(frame));
    if (m_remaining > 0)
        return 0;
    // The time is up but the price is not paid. Remaining is held at 0, which is below
    // kFinalPaymentTicks, so the next payment tick asks for all that is still due.
    if (m_paid < m_price) {
        m_remaining = 0;
        return 0;
    }
    PlaceFinished();
    m_state = eClosing;
    SetCounterByte(1, 0);
    ClearStateFlags(kBuildingState);
    MarkStateFlags(kFinishedEvent);
    return 1;
}

void CConstructionSite::PlaceFinished()
{
    if (m_finished == nullptr)
        return;
    if (IsKind(m_finished->GetClassId(), ClassId::MapObject))
        static_cast<CMapObject*>(m_finished)->SetSeenMask(GetSeenMask());
    const int tileX = m_position.TileX();
    const int tileY = m_position.TileY();
    if (IsBridgeKind() && IsKind(m_finished->GetClassId(), ClassId::Passive)) {
        auto* piece = static_cast<CPassive*>(m_finished);
        piece->PlaceWithState(tileX, tileY, m_position.Layer(), m_direction.heading, m_storedState);
        // Placing a passive object derives its height from the ground, so the stored height has to
        // be set afterwards.
        piece->SetHeight(uint16_t(m_storedHeight));
    } else {
        m_finished->SetCellPosition(tileX, tileY, m_position.Layer(), m_direction.heading, 1);
    }
}

int CConstructionSite::Tick(uint32_t tickFlags)
{
    CGameObject::Tick(tickFlags);
    if (PassiveFlags() & PassiveFlag::NightLights)
        UpdateNightLights();
    switch (m_state) {
    case eOpening: {
        const int32_t effect = GetTemplateValue(SiteValue::OpeningEffect);
        if (GetCounterByte(0) == 0 && effect != -1)
            ObjectServices::World().StartAnimatedEffect(effect, m_position, m_direction.heading, GetSeenMask());
        // With 5 frames the counter climbs to 4 and the fifth tick starts the building. It stays
        // at 4 until closing, which counts it down in four ticks and leaves the world on the
        // fifth.
        const int next = GetCounterByte(0) + 1;
        if (next >= FrameCountOf(GetMesh(), 1)) {
            m_state = eBuilding;
            SetStateFlags(kBuildingState);
        } else {
            SetCounterByte(0, uint8_t(next));
        }
        return 1;
    }
    case eBuilding:
        return BuildStep();
    default:
        if (GetCounterByte(0) == 0)
            OnStage(0);
        else
            SetCounterByte(0, uint8_t(GetCounterByte(0) - 1));
        return 1;
    }
}

int CConstructionSite::Save(CStream* stream)
{
    if (!CPassive::Save(stream))
        return 0;
    // The order and sizes written here are the stream format; Load must read the same fields in
    // the same order.
    WriteObjectReference(stream, ActiveServices::Get().AsPersistent(m_payer));
    WriteObjectReference(stream, m_finished);
    stream->Write(&m_remaining, 4);
    stream->Write(&m_total, 4);
    stream->Write(&m_state, 1);
    for (const int32_t* field : {&m_paymentCountdown, &m_waiting, &m_instalment, &m_paid, &m_price, &m_storedHeight})
        stream->Write(field, 4);
    stream->Write(&m_storedState, 1);
    return stream->IsGood() ? 1 : 0;
}

int CConstructionSite::Load(CStream* stream)
{
    if (!CPassive::Load(stream))
        return 0;
    CRefPersistent* payer = nullptr;
    ReadObjectLink(stream, &payer);
    m_payer = ActiveServices::Get().AsWorldPlayer(payer);
    // A site without a payer loads, but a stored payer that is not a world player refuses the
    // stream.
    if (payer && !m_payer) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    DropFinished();
    m_finished = ReadHeldObject<CGameObject>(stream, this);
    stream->Read(&m_remaining, 4);
    stream->Read(&m_total, 4);
    stream->Read(&m_state, 1);
    for (int32_t* field : {&m_paymentCountdown, &m_waiting, &m_instalment, &m_paid, &m_price, &m_storedHeight})
        stream->Read(field, 4);
    stream->Read(&m_storedState, 1);
    // Tick would treat any larger value as closing, so an unknown state is refused here.
    if (m_state > eClosing) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    return stream->IsGood() ? 1 : 0;
}

namespace {
TClassRegistration<CConstructionSite> s_constructionSiteRegistration;
} // namespace
