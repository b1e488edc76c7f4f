// How copulas start and how a construction progresses: a paid construction (with the second part
// of a two-part airport and its own copula), deployments without cost (from a lifter's cargo, a
// copula set down by a lifter, a mobile unit turning back into its building), a building placed
// at once, the corner and edge pieces a new footprint displaces, and the per-tick progress that
// pays the price in instalments, levels the site and finally puts the building in its place.
//
// Two ends the progress leaves open are closed here. A construction whose instalments left part
// of the price unpaid when its time ran out keeps collecting the rest (all of it at once, then
// every 21 ticks while the money is short) and finishes once the whole price is paid. A copula
// that has lost its building ends and gives back what it was paid.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "buildings/building.h"
#include "buildings/copula/copula_frames.h"
#include "objects/active/active_services.h"
#include "objects/system/object_creation.h"
#include "objects/system/object_services.h"
#include "objects_passive/passive.h"
#include "players/world/world_player.h"
#include "world/game/world_slots.h"
#include "world/terrain/slope_tests.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/footprint.h"
#include "world/tiles/map_object_tiles.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_services.h"

using namespace copula;

namespace {

// Instalments fall due every 21 ticks: the countdown restarts at 20 and the instalment is due on
// the tick that finds it at 0 or below.
constexpr int32_t kInstalmentRestart = 20;
// From this many remaining ticks on, an instalment takes the whole rest of the price.
constexpr int32_t kFinalInstalmentTicks = 19;
// A waiting copula counts this much beyond its delay.
constexpr int32_t kWaitingExtra = 40;
// The altitude of the tunnel floor, which an underground site counts with.
constexpr int kTunnelFloor = 2048;
// The talk notice of a building placed for the first time.
constexpr int kPlacedNotice = 4;

CBuilding* SecondPartOf(CBuilding& building)
{
    const int32_t ref = building.GetTemplateRef();
    if (ref == -1 || (ref & 0xFFFF) != 0 || building.GetTemplateKind() != eBuildingAirport)
        return nullptr;
    return ObjectServices::GetTableRecordCount(ref) > 1 ? &building : nullptr;
}

// Whether the building is an airport with a second part.
bool HasSecondPart(CBuilding* building) { return building != nullptr && SecondPartOf(*building) != nullptr; }

// The spending statistics of a construction: buildings, or generators and silos apart (by the
// building erected, which the copula remembers for when that is gone), and the total.
void CountSpending(CBuilding& copula, int32_t amount)
{
    SBuildingData& d = copula.Data();
    if (CBuilding* building = copula.GetLinkedBuilding())
        d.erectsExtension = building->IsExtensionTemplate() ? 1 : 0;
    if (CWorldPlayer* owner = copula.GetOwner()) {
        owner->statistics.words[d.erectsExtension != 0 ? BuildingStatistic::SpentOnExtensions
                                                       : BuildingStatistic::SpentOnBuildings] += amount;
        owner->statistics.words[BuildingStatistic::SpentTotal] += amount;
    }
}

// Pays g from the owner's money: the spending statistics and the copula's `paid` grow with it.
void Pay(CBuilding& copula, int32_t amount)
{
    if (amount <= 0)
        return;
    ActiveServices::Get().AddMoney(copula.GetOwner(), -amount);
    CountSpending(copula, amount);
    copula.Data().paid += amount;
}

// Short of money: what there is goes to the construction, which then waits; the owner hears of
// it. Always 0 (the progress stops for this tick).
int Shortage(CBuilding& copula)
{
    const int32_t money = ActiveServices::Get().GetMoney(copula.GetOwner());
    Pay(copula, std::max(0, money));
    copula.Data().moneyShort = 1;
    copula.SignalOwner();
    return 0;
}

// Pays `amount` when the money covers it; false (after the shortage) when it does not.
bool PayInFull(CBuilding& copula, int32_t amount)
{
    if (ActiveServices::Get().GetMoney(copula.GetOwner()) < amount) {
        Shortage(copula);
        return false;
    }
    Pay(copula, amount);
    return true;
}

// The instalment that falls due; false when the money was short.
bool PayInstalment(CBuilding& copula)
{
    SBuildingData& d = copula.Data();
    d.instalmentCountdown = kInstalmentRestart;
    if (d.paid >= d.paymentTotal) {
        d.moneyShort = 0;
        return true;
    }
    if (!PayInFull(copula, std::min(d.instalment, d.paymentTotal - d.paid)))
        return false;
    d.moneyShort = 0;
    if (d.timer < kFinalInstalmentTicks && d.paid < d.paymentTotal)
        return PayInFull(copula, d.paymentTotal - d.paid);
    return true;
}

// One step of levelling: every corner of the site (rows top to bottom, each left to right) moves
// toward the level altitude by at most `levelStep`. The surface keeps its ground altitude in the
// corner grid; a site below it (the tunnel floor at 2048) changes only its layer's height grid.
void LevelStep(CBuilding& copula)
{
    SBuildingData& d = copula.Data();
    SWorldPlanes& planes = Planes();
    const int layer = copula.GetLayer();
    const int target = d.levelAltitude & 0x1FFF;
    CWorld* world = WorldAtTile(copula.GetTileX(), copula.GetTileY());
    IWorldMapServices* map = WorldServices().worldMap;
    const bool shown = world != nullptr && map != nullptr && map->ShownWorld() == world;
    bool changed = false;
    for (int y = d.levelRect[1]; y <= d.levelRect[3]; ++y)
        for (int x = d.levelRect[0]; x <= d.levelRect[2]; ++x) {
            if (!IsPlaneTile(x, y))
                continue;
            const int i = TileIndex(x, y);
            const int current = layer == 0 ? planes.groundHeight[i] : planes.topHeight[layer][i];
            if (current == target)
                continue;
            const int difference = target - current;
            const int next = std::abs(difference) < d.levelStep ? target
                             : difference < 0                   ? current - d.levelStep
                                                                : current + d.levelStep;
            if (next == current)
                continue;
            if (layer == 0)
                planes.groundHeight[i] = uint16_t(next);
            if (shown)
                map->UpdateTile(2, x, y, 0);
            const uint32_t word = planes.tileWord[i];
            if (TileWord::Occupant(word, layer) == 0 &&
                (layer != 0 || (word & TileWord::kClassMask) != TileWord::kClassBridge))
                planes.topHeight[layer][i] = uint16_t(next);
            changed = true;
        }
    // The terrain passes and drawing follow the corners that moved.
    if (changed && world != nullptr)
        world->OnTerrainChanged(
            STileRect{d.levelRect[0] - 1, d.levelRect[1] - 1, d.levelRect[2] + 1, d.levelRect[3] + 1}, layer, 0);
}

// The copula puts its building in its place, inert while the copula closes.
int Finish(CBuilding& copula)
{
    SBuildingData& d = copula.Data();
    CBuilding& building = *copula.GetLinkedBuilding();
    d.state = State::Finished;
    copula.StampLayerField(0, copula.GetTileX(), copula.GetTileY(), copula.GetLayer(), copula.GetHeading());
    building.Data().kind = eBuildingInert;
    building.SelectTickHandler();
    building.SetFlagBits(BuildingObjectFlag::RefreshOffer);
    building.Data().levelAltitude = copula.GetPosition().z;
    building.SetSeenMask(copula.GetVisibility());
    const int maximum = copula.GetMaxHitPoints();
    if (maximum > 0 && copula.GetHitPoints() < maximum)
        building.SetHitPoints(int(int64_t(building.GetMaxHitPoints()) * copula.GetHitPoints() / maximum));
    const bool firstTime = building.GetPosition().x == 0;
    building.SetCellPosition(d.sitePosition.x, d.sitePosition.y, copula.GetLayer(), d.siteHeading, 1);
    if (firstTime && !building.IsSecondPart())
        building.NotifyOwner(kPlacedNotice, &building.GetPosition(), 0);
    building.SetOverlayLevel(copula.GetOverlayLevel());
    d.state = State::Closing;
    copula.ClearStateFlags(kWorkingMark);
    copula.MarkStateFlags(kClosingEvent);
    return 1;
}

// A copula without its building ends: it gives back what it was paid and closes.
int EndWithoutBuilding(CBuilding& copula)
{
    SBuildingData& d = copula.Data();
    if (d.paid > 0) {
        CActiveWorld& players = ActiveServices::Get();
        players.AddMoney(copula.GetOwner(), d.paid);
        CountSpending(copula, -d.paid);
        d.paid = 0;
    }
    d.moneyShort = 0;
    d.timer = 0;
    d.state = State::Closing;
    copula.StampLayerField(0, copula.GetTileX(), copula.GetTileY(), copula.GetLayer(), copula.GetHeading());
    copula.ClearStateFlags(kWorkingMark);
    copula.MarkStateFlags(kClosingEvent);
    return 1;
}

// The time has run out: the rest of the price is due at once, and then every 21 ticks while the
// money is short; the building is put in its place once the whole price is paid.
int CollectRest(CBuilding& copula, bool due)
{
    SBuildingData& d = copula.Data();
    if (copula.GetLinkedBuilding() == nullptr)
        return EndWithoutBuilding(copula);
    if (d.paid < d.paymentTotal) {
        if (!due)
            return 0;
        d.instalmentCountdown = kInstalmentRestart;
        if (!PayInFull(copula, d.paymentTotal - d.paid))
            return 0;
    }
    d.moneyShort = 0;
    return Finish(copula);
}

// The airport's second part and its copula, started beside the first at the airport's hook
// point. `start` runs the second copula's start (construction or waiting) at the hook tile.
template <class Start>
void SetUpSecondPart(CBuilding& copula, CBuilding& airport, int tileX, int tileY, int heading, Start start)
{
    int hookX = tileX, hookY = tileY, hookHeading = heading;
    airport.GetHookPosition(tileX, tileY, heading, &hookX, &hookY, &hookHeading);
    CBuilding* part = CBuilding::From(CreateObjectFromTemplate(airport.GetTemplateRef() | 1, copula.GetOwner(), 1));
    if (part == nullptr)
        return;
    airport.SetPartner(part);
    part->SetPartner(&airport);
    CBuilding* second = CBuilding::From(
        CreateObjectFromTemplate(part->GetTemplateValue(BuildingValue::CopulaTemplate), copula.GetOwner(), 1));
    if (second != nullptr) {
        copula.SetPartner(second);
        second->SetPartner(&copula);
        second->SetSeenMask(copula.GetVisibility());
        start(*second, *part, hookX, hookY, hookHeading);
        second->Release();
    }
    part->Release();
}

} // namespace

void CBuilding::StartConstruction(CBuilding* building, const SMapPosition& site, int heading, int levelGround, int part)
{
    SBuildingData& d = m_data;
    SetLinkedBuilding(building);
    d.buildTime = d.timer = building != nullptr ? building->GetTemplateValue(BuildingValue::BuildTime) : 0;
    d.sitePosition = site;
    d.siteHeading = heading;
    d.levelGround = levelGround;
    d.state = State::Opening;
    SetFrame(*this, kOpening, 0);
    SetFrame(*this, kBuilding, 0);
    MarkStateFlags(kOpeningEvent);
    d.instalmentCountdown = 0;
    d.paymentTotal = building != nullptr ? building->GetTemplateValue(BuildingValue::Cost) : 0;
    d.paid = 0;
    d.instalment = d.buildTime > 20 ? d.paymentTotal / (d.buildTime / 20) + 1 : d.paymentTotal;
    if (part == 0 && HasSecondPart(building)) {
        // The second copula levels to the altitude found for the airport's own footprint, from the
        // ground altitude of the site tile on.
        int altitude = IsPlaneTile(site.x, site.y) ? Planes().groundHeight[TileIndex(site.x, site.y)] : 0;
        const IObjectMesh* mesh = building->GetMesh();
        const uint32_t word = mesh != nullptr ? mesh->GetFootprintWord((heading >> 6) & 3) : 0x8000;
        const STileRect footprint = FootprintRectAt(word, site.x, site.y);
        int unused = 0;
        if (const CWorld* world = WorldAtTile(site.x, site.y))
            FindAreaLevelAltitude(footprint.left, footprint.top, footprint.right, footprint.bottom, world->rect,
                                  &altitude, &unused);
        SetUpSecondPart(*this, *building, site.x, site.y, heading,
                        [&](CBuilding& second, CBuilding& secondPart, int x, int y, int h) {
                            second.StartConstruction(&secondPart, SMapPosition{uint16_t(x), uint16_t(y), site.z}, h,
                                                     levelGround, 1);
                            second.Data().levelAltitude = altitude;
                        });
    }
}

void CBuilding::StartDeploySite(CBuilding* building, const SMapPosition& position, int heading)
{
    SBuildingData& d = m_data;
    SetLinkedBuilding(building);
    d.buildTime = 0;
    d.timer = DeploymentTime(*this);
    d.sitePosition = position;
    d.siteHeading = heading;
    d.levelGround = 1;
    d.instalmentCountdown = d.paymentTotal = d.paid = d.instalment = 0;
}

void CBuilding::StartWaitingSite(CBuilding* building, int tileX, int tileY, int heading, int delay)
{
    StartDeploySite(building, SMapPosition{uint16_t(tileX), uint16_t(tileY), 0}, heading);
    SetCellPosition(tileX, tileY, 0, heading, 1);
    m_data.state = State::Waiting;
    m_data.timer = delay + kWaitingExtra;
}

void CBuilding::SetDownSite(int tileX, int tileY, int heading, int delay)
{
    SBuildingData& d = m_data;
    if (HasFlags(BuildingObjectFlag::FootprintReserved)) {
        MarkReservedFootprint(0, d.reservedTile.x, d.reservedTile.y, d.reservedHeading);
        ClearFlagBits(BuildingObjectFlag::FootprintReserved);
    }
    d.kind = GetTemplateKind();
    SelectTickHandler();
    RegenerationOn();
    SetFlagBits(BuildingObjectFlag::RefreshOffer);
    MarkStateFlags(0x08);
    CBuilding* building = m_linkedBuilding;
    const auto startWaiting = [delay](CBuilding& second, CBuilding& part, int x, int y, int h) {
        second.StartWaitingSite(&part, x, y, h, delay);
    };
    if (building != nullptr && building->GetTemplateValue(BuildingValue::CarriedTemplate) == GetTemplateRef() &&
        building->GetTemplateValue(BuildingValue::CopulaTemplate) != -1) {
        // The carried copula stands for the building only on its way: the building's own copula
        // erects it.
        CBuilding* site =
            From(CreateObjectFromTemplate(building->GetTemplateValue(BuildingValue::CopulaTemplate), GetOwner(), 1));
        if (site != nullptr) {
            site->SetSeenMask(GetVisibility());
            site->StartWaitingSite(building, tileX, tileY, heading, delay);
            site->ClearPiecesUnder(tileX, tileY, 0, heading);
            const int maximum = GetMaxHitPoints();
            if (maximum > 0)
                site->SetHitPoints(int(int64_t(site->GetMaxHitPoints()) * GetHitPoints() / maximum));
            site->SetOverlayLevel(GetOverlayLevel());
            if (HasSecondPart(building)) {
                const int32_t altitude = site->Data().levelAltitude;
                SetUpSecondPart(*site, *building, tileX, tileY, heading,
                                [&](CBuilding& second, CBuilding& part, int x, int y, int h) {
                                    second.Data().levelAltitude = altitude;
                                    startWaiting(second, part, x, y, h);
                                });
            }
            site->Release();
        }
        SetLinkedBuilding(nullptr);
        return;
    }
    SetCellPosition(GetTileX(), GetTileY(), 0, heading, 1);
    ClearPiecesUnder(GetTileX(), GetTileY(), 0, heading);
    d.state = State::Waiting;
    d.timer = delay + kWaitingExtra;
    if (HasSecondPart(building))
        SetUpSecondPart(*this, *building, tileX, tileY, heading, startWaiting);
}

void CBuilding::LinkDeploySite(CBuilding* building)
{
    SBuildingData& d = m_data;
    SetLinkedBuilding(building);
    d.buildTime = 0;
    d.timer = DeploymentTime(*this);
    d.levelGround = 1;
    d.levelAltitude = 0;
    d.instalmentCountdown = d.paymentTotal = d.paid = d.instalment = 0;
}

// The building a mobile unit turns back into, made alive at the tile: on the tunnel floor or on
// the ground.
static void ReviveAt(CBuilding& building, int tileX, int tileY, int upperLayer, int heading)
{
    building.SetFlagBits(ObjectFlag::Alive);
    SMapPosition at{uint16_t(TileCentre(tileX)), uint16_t(TileCentre(tileY)), 0};
    at.z = uint16_t(upperLayer ? kTunnelFloor
                               : (IsPlaneTile(tileX, tileY) ? Planes().groundHeight[TileIndex(tileX, tileY)] : 0));
    SDirection direction = building.GetDirection();
    direction.heading = uint8_t(heading);
    building.CGameObject::SetPosition(at, direction, 0);
    building.Data().endFlags = 0;
}

void CBuilding::StartDeployFromMobile(int tileX, int tileY, int upperLayer, int heading)
{
    SBuildingData& d = m_data;
    SetFlagBits(ObjectFlag::Alive);
    CBuilding* building = m_linkedBuilding;
    if (building != nullptr)
        ReviveAt(*building, tileX, tileY, upperLayer, heading);
    d.endFlags = 0;
    d.buildTime = 0;
    d.timer = DeploymentTime(*this);
    d.sitePosition = SMapPosition{uint16_t(tileX), uint16_t(tileY), uint16_t(upperLayer)};
    d.siteHeading = heading;
    d.levelGround = 1;
    d.levelAltitude = 0;
    d.instalmentCountdown = d.paymentTotal = d.paid = d.instalment = 0;
    d.state = State::Opening;
    SetFrame(*this, kOpening, 0);
    SetFrame(*this, kBuilding, 0);
    MarkStateFlags(kOpeningEvent);
    const int layer = upperLayer ? 1 : 0;
    SetCellPosition(tileX, tileY, layer, heading, 1);
    ClearPiecesUnder(tileX, tileY, layer, heading);
    if (HasSecondPart(building))
        SetUpSecondPart(*this, *building, tileX, tileY, heading,
                        [](CBuilding& second, CBuilding& part, int x, int y, int h) {
                            second.StartWaitingSite(&part, x, y, h, 0);
                        });
}

void CBuilding::PlaceDeployed(int tileX, int tileY, int upperLayer, int heading)
{
    ReviveAt(*this, tileX, tileY, upperLayer, heading);
    const int layer = upperLayer ? 1 : 0;
    SetCellPosition(tileX, tileY, layer, heading, 1);
    ClearPiecesUnder(tileX, tileY, layer, heading);
    if (HasSecondPart(this))
        PlaceSecondPart(tileX, tileY, layer, heading, false);
}

CBuilding* CBuilding::PlaceSecondPart(int tileX, int tileY, int layer, int heading, bool shareVisibility)
{
    int hookX = tileX, hookY = tileY, hookHeading = heading;
    GetHookPosition(tileX, tileY, heading, &hookX, &hookY, &hookHeading);
    const int32_t ref = int32_t((uint32_t(GetTemplateRef()) & 0xFFFF0000u) | 1u);
    CBuilding* part = From(ObjectServices::World().CreateObjectFromTemplate(ref, GetOwner(), 1));
    if (part == nullptr)
        return nullptr;
    SetPartner(part);
    part->SetPartner(this);
    part->SetLevelAltitude(m_position.z & 0x1FFF);
    if (shareVisibility)
        part->SetSeenMask(GetVisibility());
    part->SetCellPosition(hookX, hookY, layer, hookHeading, 1);
    // The partner link holds the part from here.
    part->Release();
    return part;
}

int CBuilding::ProgressConstruction()
{
    SBuildingData& d = m_data;
    if (d.timer <= 0) {
        // Time is up but the price is not all paid (or the building is gone): the rest falls due
        // on the instalment ticks.
        const bool due = d.instalmentCountdown-- <= 0;
        return CollectRest(*this, due);
    }
    if (d.instalmentCountdown-- > 0) {
        if (d.moneyShort)
            return 0;
    } else if (!PayInstalment(*this)) {
        return 0;
    }
    if (d.levelGround)
        LevelStep(*this);
    --d.timer;
    const int frames = FrameCount(*this, kBuilding);
    const int64_t frame = d.buildTime > 0 ? int64_t(d.buildTime - d.timer) * (frames - 1) / d.buildTime
                                          : int64_t(Frame(*this, kBuilding)) + 1;
    if (frame < frames)
        SetFrame(*this, kBuilding, int(frame));
    if (d.timer > 0)
        return 0;
    // The last tick: a rest the instalments left is due now.
    return CollectRest(*this, true);
}

void CBuilding::ClearPiecesUnder(int tileX, int tileY, int layer, int heading)
{
    const IObjectMesh* mesh = GetMesh();
    const uint32_t word = mesh != nullptr ? mesh->GetFootprintWord((heading >> 6) & 3) : 0x8000;
    const STileRect rect = FootprintRectAt(word, tileX, tileY);
    const int any = HasSecondPart(this) || HasSecondPart(m_linkedBuilding) ? 1 : 0;
    std::vector<CGameObject*> displaced;
    for (int cy = rect.top >> 2; cy <= (rect.bottom - 1) >> 2; ++cy)
        for (int cx = rect.left >> 2; cx <= (rect.right - 1) >> 2; ++cx) {
            displaced.clear();
            ForEachLiveInCell(cx, cy, [&](CGameObject& object) {
                if (!IsKind(object.GetClassId(), CPassive::kClassId))
                    return;
                auto& piece = static_cast<CPassive&>(object);
                const uint32_t flags = piece.PassiveFlags();
                if ((flags & PassiveFlag::CornerOrEdge) == 0 || piece.GetLayer() != layer)
                    return;
                const int state = piece.GetPieceState();
                if (state < 0 || state > 3)
                    return;
                const int x = piece.GetTileX(), y = piece.GetTileY();
                int32_t points[8];
                int count = 0;
                if (flags & PassiveFlag::CornerPiece) {
                    static const int kCorner[4][6] = {
                        {-1, 0, -1, -1, 0, -1}, {0, -1, 1, -1, 1, 0}, {1, 0, 1, 1, 0, 1}, {0, 1, -1, 1, -1, 0}};
                    points[count++] = x;
                    points[count++] = y;
                    for (int k = 0; k < 6; k += 2) {
                        points[count++] = x + kCorner[state][k];
                        points[count++] = y + kCorner[state][k + 1];
                    }
                } else {
                    static const int kAcross[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
                    points[count++] = x;
                    points[count++] = y;
                    points[count++] = x + kAcross[state][0];
                    points[count++] = y + kAcross[state][1];
                }
                const bool covered = any ? FootprintCoversAnyPoint(*this, tileX, tileY, heading, points, count / 2)
                                         : FootprintCoversAllPoints(*this, tileX, tileY, heading, points, count / 2);
                if (covered) {
                    object.AddRef();
                    displaced.push_back(&object);
                }
            });
            for (CGameObject* piece : displaced) {
                piece->OnStage(0);
                piece->Release();
            }
        }
}
