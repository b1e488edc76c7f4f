/*
 * Answers the placement cursor's questions about buildings, units, bridges, tunnels and power
 * networks by passing them on to the game's objects and line planners. Most methods take a plain
 * game object, turn it into a CBuilding and fall back to a neutral answer such as 0, -1, false or
 * an empty list when it is not one. Rotations arrive as quarter turns and are multiplied by 64
 * where a building call wants a heading. Planned lines come back as build points and are copied
 * into the cursor's cell arrays, with each point's flag as the third value.
 */
#include "interface/placement/placement_objects.h"

#include "buildings/building.h"
#include "objects/system/object_creation.h"
#include "objects/system/object_services.h"
#include "players/player.h"
#include "players/race_table.h"
#include "players/world/world_player.h"
#include "units/builder/line_planning.h"
#include "units/unit.h"

namespace {

// The race record's flag word; bit 1 lets the player see its power network.
constexpr int kRaceFlagsValue = 40;
constexpr int32_t kRaceShowsNetwork = 0x2;

// The result holds whole tiles, not the finer units of an object's own position, which has 256 to
// a tile.
SMapPosition TileOf(const STilePosition& at) { return SMapPosition{at.x, at.y, at.layer}; }

void CopyPoints(const CBuildPointArray& points, CPositionArray& cells)
{
    // The old cells are removed first, so an empty plan leaves an empty array. The flag goes into
    // the third value, from which MarkBridgeCells and MarkTunnelCells choose their codes.
    cells.SetSize(0, -1, 1);
    for (const SBuildPoint& point : points)
        cells.Add(SMapPosition{uint16_t(point.x), uint16_t(point.y), uint16_t(point.flag)});
}

// The live entries of a list (entries of objects that are gone are dropped from it on the way;
// dying objects are skipped).
template <class Visit>
void ForEachLive(CObjectRefArray* list, Visit&& visit)
{
    // A null list ends the loop at once. No count is needed, because the first null entry marks
    // the end.
    for (int32_t i = 0; list != nullptr; ++i) {
        CGameObject* object = list->LiveAt(i);
        if (object == nullptr)
            return;
        if (object->HasFlags(ObjectFlag::Alive))
            visit(*object);
    }
}

// Both radii are taken from the template for every object, whether it was found as a store, a
// producer or a consumer.
void AddDisc(CGameObject& object, std::vector<SPowerDisc>& out)
{
    SPowerDisc disc;
    disc.x = int16_t(object.GetPosition().TileX());
    disc.y = int16_t(object.GetPosition().TileY());
    disc.layer = 0;
    disc.firstRadius = object.GetTemplateValue(BuildingValue::ConsumerReach);
    disc.secondRadius = object.GetTemplateValue(BuildingValue::PlantReach);
    out.push_back(disc);
}

} // namespace

// The caller receives the reference that came with the creation and has to release it.
CGameObject* CGamePlacementObjects::CreatePreview(int32_t templateRef, CWorldPlayer* owner)
{
    CGameObject* object = CreateObjectFromTemplate(templateRef, owner, 0);
    // A template that makes something other than a building is no use as a preview, so the new
    // object is released here and not leaked.
    if (object != nullptr && CBuilding::From(object) == nullptr) {
        object->Release();
        return nullptr;
    }
    return object;
}

// Only a building can name an extension template. For any other unit the answer is -1, meaning no
// template.
int32_t CGamePlacementObjects::UnitBuildingTemplate(CGameObject* unit)
{
    return CBuilding::From(unit) != nullptr ? unit->GetTemplateValue(BuildingValue::ExtensionTemplate) : -1;
}

void CGamePlacementObjects::GetFootprint(CGameObject* preview, int32_t x, int32_t y, int32_t rotation,
                                         SPlacementFootprint* out)
{
    *out = SPlacementFootprint{};
    // The heading is the quarter turn times 64, so rotation 3 becomes 192. Without a building the
    // record keeps the default values set above.
    if (CBuilding* building = CBuilding::From(preview))
        building->GetFootprintRecord(x, y, (rotation & 3) * 64, out->words);
}

// A null owner is ignored, so the preview keeps the owner it has.
void CGamePlacementObjects::SetOwner(CGameObject* preview, CWorldPlayer* owner)
{
    if (preview != nullptr && owner != nullptr)
        preview->SetOwner(owner);
}

bool CGamePlacementObjects::IsExtension(CGameObject* preview)
{
    const CBuilding* building = CBuilding::From(preview);
    return building != nullptr && IsExtensionKind(building->GetTemplateKind());
}

int32_t CGamePlacementObjects::CheckExtension(CGameObject* preview, const STilePosition& at)
{
    CBuilding* building = CBuilding::From(preview);
    return building != nullptr ? building->CanPlaceExtensionHere(TileOf(at)) : 0;
}

bool CGamePlacementObjects::IsOrderedWithoutBuilder(CGameObject* preview)
{
    const CBuilding* building = CBuilding::From(preview);
    return building != nullptr && building->IsTemplateFlagged();
}

int32_t CGamePlacementObjects::CheckWithBuilder(CGameObject* preview, const STilePosition& at, int32_t rotation,
                                                const STilePosition& builderTile)
{
    CBuilding* building = CBuilding::From(preview);
    // The rotation goes in as a quarter turn from 0 to 3, not as a heading. The builder's tile is
    // what sets this check apart from CanPlaceAt.
    return building != nullptr ? building->CheckPlacement(TileOf(at), rotation & 3, 0, 1, TileOf(builderTile), 0, 0)
                               : 0;
}

int32_t CGamePlacementObjects::CanPlaceAt(CGameObject* preview, const STilePosition& at, int32_t rotation)
{
    CBuilding* building = CBuilding::From(preview);
    return building != nullptr ? building->CanPlaceAt(TileOf(at), rotation & 3, 0) : 0;
}

// Asks the parent building whether the extension can stand on the tile. Both objects must be
// buildings, otherwise the answer is 0.
int32_t CGamePlacementObjects::IsTilePassable(CGameObject* unit, CGameObject* preview, const STilePosition& at)
{
    CBuilding* parent = CBuilding::From(unit);
    CBuilding* extension = CBuilding::From(preview);
    if (parent == nullptr || extension == nullptr)
        return 0;
    return parent->CanPlaceExtension(extension, at.x, at.y, at.layer, 0, 0);
}

bool CGamePlacementObjects::OverlapsPendingBuilding(CWorldPlayer* worldPlayer, int32_t x, int32_t y, int32_t layer,
                                                    const SPlacementFootprint& footprint)
{
    const CPlayer* player = worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
    // Pending buildings are kept by the player behind the world player. Without either of them
    // nothing can overlap.
    return player != nullptr && player->OverlapsPendingBuilding(worldPlayer, x, y, layer, footprint.words) != 0;
}

uint32_t CGamePlacementObjects::FootprintWord(CGameObject* building, int32_t rotation)
{
    // Any map object has a footprint word, so this accepts more than buildings. The class test has
    // to come before the static_cast, which checks nothing itself.
    CMapObject* object = building != nullptr && IsKind(building->GetClassId(), ClassId::MapObject)
                             ? static_cast<CMapObject*>(building)
                             : nullptr;
    // The fallback 0x8000 is a single cell at row 0, column 0 in the mask layout that
    // SFootprintBox::Has reads.
    return object != nullptr ? object->GetTypeFootprintWord((rotation & 3) * 64) : 0x8000;
}

// The -1 for anything but a building matches neither of the kinds that MarkFootprint treats
// specially.
int32_t CGamePlacementObjects::BuildingKind(CGameObject* building)
{
    const CBuilding* b = CBuilding::From(building);
    return b != nullptr ? b->GetTemplateKind() : -1;
}

CGameObject* CGamePlacementObjects::GetOrCreatePart(CGameObject* building)
{
    CBuilding* b = CBuilding::From(building);
    const CTemplateSource* templates = ObjectServices::TemplateSource();
    // The part is made from record 1 of the building's template table, so a table with only record
    // 0 has none.
    if (b == nullptr || b->GetTemplateKind() != eBuildingAirport || templates == nullptr ||
        templates->GetTableRecordCount(b->GetTemplateRef()) <= 1)
        return nullptr;
    // The part is created at the first request and kept by the building, so repeated drawing does
    // not create more objects.
    if (b->GetPartObject() == nullptr) {
        // Keeps the table in the upper 16 bits and selects record 1 in the lower ones: 0x00050000
        // becomes 0x00050001.
        const int32_t ref = int32_t((uint32_t(b->GetTemplateRef()) & 0xFFFF0000u) | 1u);
        CGameObject* made = CreateObjectFromTemplate(ref, b->GetOwner(), 0);
        b->SetPartObject(CBuilding::From(made));
        // Gives up the reference from the creation once the building has been handed the part. The
        // pointer returned below belongs to the building and is not for the caller to release.
        if (made != nullptr)
            made->Release();
    }
    return b->GetPartObject();
}

void CGamePlacementObjects::GetHookPosition(CGameObject* building, int32_t x, int32_t y, int32_t rotation,
                                            int32_t* hookX, int32_t* hookY, int32_t* hookRotation)
{
    *hookX = x;
    *hookY = y;
    *hookRotation = rotation & 3;
    // The outputs already hold the building's own tile and rotation, which is the answer for an
    // object that is not a building.
    CBuilding* b = CBuilding::From(building);
    if (b == nullptr)
        return;
    int heading = 0;
    // The heading comes back in 256 steps to a turn, and shifting by 6 makes it a quarter turn:
    // 192 becomes 3 and 130 becomes 2.
    b->GetHookPosition(x, y, (rotation & 3) * 64, hookX, hookY, &heading);
    *hookRotation = (heading >> 6) & 3;
}

void CGamePlacementObjects::GetMeshPointPair(CGameObject* building, int32_t x, int32_t y, int32_t rotation,
                                             int32_t out[4])
{
    // An x of -1 is what MarkFootprint takes as a missing point, so an object without mesh points
    // gets no such marks.
    out[0] = out[1] = out[2] = out[3] = -1;
    if (CBuilding* b = CBuilding::From(building))
        b->GetMeshPointPair(x, y, (rotation & 3) * 64, &out[0], &out[1], &out[2], &out[3]);
}

void CGamePlacementObjects::GetFrontTiles(CGameObject* building, const STilePosition& at, int32_t rotation,
                                          std::vector<STilePosition>& out)
{
    out.clear();
    CBuilding* b = CBuilding::From(building);
    if (b == nullptr)
        return;
    SMapPosition tiles[4];
    const int count = b->GetPassagePointsAt(at.x, at.y, at.layer, (rotation & 3) * 64, tiles, 1);
    // Bounded by the array as well as by the count, since there is room for four tiles. The layer
    // is taken from the asked position, not from the tiles found.
    for (int i = 0; i < count && i < 4; ++i)
        out.push_back(STilePosition{tiles[i].x, tiles[i].y, at.layer});
}

int32_t CGamePlacementObjects::CheckNeighbourJoin(uint8_t kind, const STilePosition& at, int32_t templateRef)
{
    // Bridge joins are looked for on layer 0 only.
    if (at.layer != 0)
        return 0;
    // Only the wide bridge has its own check; every other kind goes to CheckNeighbourJoinAny.
    return kind == ePlacementWideBridge ? CheckNeighbourJoinH(at.x, at.y, 0, templateRef)
                                        : CheckNeighbourJoinAny(at.x, at.y, 0, templateRef);
}

int32_t CGamePlacementObjects::FillBridgeRow(uint8_t kind, const STilePosition& a, const STilePosition& b,
                                             int32_t templateRef, CPositionArray& cells)
{
    CBuildPointArray points;
    // The planners require these two outputs, but the cursor has no use for them and they are
    // dropped.
    int level = 0, deck = 0;
    const int result = kind == ePlacementWideBridge
                           ? PlanWideBridge(a.x, a.y, a.layer, b.x, b.y, b.layer, templateRef, points, &level, &deck)
                           : PlanNarrowBridge(a.x, a.y, a.layer, b.x, b.y, b.layer, templateRef, points, &level, &deck);
    // The cells are replaced whatever the result is, so the cursor can also draw a line that was
    // turned down.
    CopyPoints(points, cells);
    return result;
}

int32_t CGamePlacementObjects::CanStartDigging(const STilePosition& at) { return CanTunnelJoinAt(at.x, at.y, at.layer); }

int32_t CGamePlacementObjects::FillTunnelLine(uint8_t kind, const STilePosition& a, const STilePosition& b,
                                              CPositionArray& cells)
{
    CBuildPointArray points;
    // ePlacementDiagonalTunnel uses PlanTunnelLine, and any other kind gets the narrow planner.
    const int result = kind == ePlacementDiagonalTunnel
                           ? PlanTunnelLine(a.x, a.y, a.layer, b.x, b.y, b.layer, points)
                           : PlanTunnelLineNarrow(a.x, a.y, a.layer, b.x, b.y, b.layer, points);
    CopyPoints(points, cells);
    return result;
}

bool CGamePlacementObjects::ShowsPowerNetwork(CWorldPlayer* worldPlayer)
{
    const CPlayer* player = worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
    const SParameterRecord* race = player != nullptr ? GetRaceRecord(player->race) : nullptr;
    // Tests a single bit of the flag word: a value of 6 shows the network, a value of 5 does not.
    // A missing player or race record counts as not shown.
    return race != nullptr && (race->GetValue(kRaceFlagsValue) & kRaceShowsNetwork) != 0;
}

void CGamePlacementObjects::CollectPowerDiscs(CWorldPlayer* worldPlayer, std::vector<SPowerDisc>& out)
{
    out.clear();
    if (worldPlayer == nullptr)
        return;
    // Each live store building gives a disc, followed by the producers and then the consumers of
    // its network. Nothing removes duplicates, so an object found in two lists gets two discs.
    ForEachLive(*worldPlayer->GetStoreBuildingList(), [&](CGameObject& root) {
        AddDisc(root, out);
        CBuilding* network = CBuilding::From(&root);
        if (network == nullptr)
            return;
        ForEachLive(network->NetworkProducers().get(), [&](CGameObject& member) { AddDisc(member, out); });
        ForEachLive(network->NetworkConsumers().get(), [&](CGameObject& member) { AddDisc(member, out); });
    });
}

int32_t CGamePlacementObjects::MineLayerValue(CGameObject* unit)
{
    if (unit == nullptr || !IsKind(unit->GetClassId(), 0x1300101))
        return -1;
    // Takes bits 3 to 5 of the template flags as a number from 0 to 7. Flags of 0x28 give 5, while
    // -1 is kept for units of another class.
    return (unit->GetTemplateValue(TemplateValue::Flags) >> 3) & 7;
}

bool CGamePlacementObjects::IsAloft(CGameObject* object)
{
    if (object == nullptr)
        return false;
    // For aircraft the landed state decides alone. Other objects must first prove to be air units,
    // so ground units are not aloft whatever IsLanded says.
    if (object->IsAircraft() != 0)
        return object->IsLanded() == 0;
    const auto* unit = dynamic_cast<const CUnit*>(object);
    return unit != nullptr && unit->IsAirUnit() != 0 && object->IsLanded() == 0;
}
