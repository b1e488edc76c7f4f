// What the world player tells its computer player: units and buildings that join or leave it,
// objects registered in its third list and builder jobs that end. A computer player files new
// units into its role lists and pools, drops plans that are done or failed, gives every building
// its building-slot word and acts at once on new buildings; a person's computer player only keeps
// the units that arrive from a source and the buildings' slot words. The world's mission script
// hears of buildings that join and of units and buildings that leave (its events 12, 13, 14).

#include "ai/base/ai_building_slots.h"
#include "ai/ai_command_log.h"
#include "ai/ai_player.h"

#include "buildings/building.h"
#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "objects/game_object.h"
#include "players/mission/mission_script.h"
#include "players/mission/world_mission.h"
#include "players/player.h"
#include "players/tech/sorted_int_list.h"
#include "players/world/world_player.h"
#include "units/repairer/repairer.h"
#include "units/repairer/repairer_tool.h"
#include "units/unit.h"
#include "world/world.h"

namespace {

constexpr uint16_t kSetLights = 51;
constexpr uint16_t kSelfDestruct = 301;
constexpr uint16_t kTransportCommand = 40;

bool HasClass(CGameObject* object, uint32_t classId)
{
    return object != nullptr && (object->GetClassId() & classId) == classId;
}

// Null stands for no world, no script or a script of another class, so callers need only this one
// test. The pointer leads into the world's own script object and must not be kept beyond it.
CMissionScript* MissionOf(CWorld* world)
{
    auto* mission = world != nullptr ? dynamic_cast<CWorldMission*>(world->missionScript.get()) : nullptr;
    return mission != nullptr ? &mission->Mission() : nullptr;
}

void Execute(CGameObject* object, uint16_t number)
{
    // The static_cast below relies on this kind test; objects of other kinds are passed over
    // without a log entry.
    if (object == nullptr || !IsKind(object->GetClassId(), ClassId::Active))
        return;
    CCommand* command = new CCommand(number);
    // Logged before it is run, so that commands given as a consequence of this one come after it
    // in the log.
    LogAICommandTo(*command, object);
    static_cast<CActive*>(object)->ExecuteCommand(command);
    command->Release();
}

// The converter's two capability queries: whether its arm converts units (disabled ones or
// any), whether it converts buildings.
bool CanConvert(CGameObject* unit)
{
    // The cast gives null for null and for units of other classes, so any unit may be passed. One
    // of the four abilities is enough.
    auto* converter = dynamic_cast<CRepairer*>(unit);
    CRepairerTool* tool = converter != nullptr ? converter->GetTool() : nullptr;
    if (tool == nullptr)
        return false;
    const bool units = tool->CanConvertUnits() != 0 || tool->CanConvertDisabledUnits() != 0;
    const bool buildings = tool->CanConvertBuildings() != 0 || tool->CanConvertDisabledBuildings() != 0;
    return units || buildings;
}

// The list's counted reference goes with the entry, so the caller needs another one if it uses the
// unit afterwards.
int RemoveFromList(CAIObjectList& list, CGameObject* unit)
{
    const int32_t at = IndexOfObject(list, unit);
    if (at < 0)
        return 0;
    list.RemoveAt(at);
    return 1;
}

} // namespace

void CAIPlayer::PrepareMaps()
{
    if (mapPreparedThisTick != 0)
        return;
    // Both maps are rebuilt from the standing buildings and the plans, so that what they hold is
    // never older than this tick.
    buildingMap.fill(0);
    reservedTilesPreparedThisTick = 0;
    RebuildReservedTiles();
    MarkAllBuildingSurroundings();
    // Further calls return at once until AIPlayerTick clears this flag, so several notifications
    // between two main ticks share one rebuild.
    mapPreparedThisTick = 1;
}

void CAIPlayer::OnUnitAdded(CGameObject* unit, CGameObject* source)
{
    // While a rescan is due, new units are ignored: RescanUnits will pass every live unit of the
    // player's list through this method, and filing them now would enter them twice.
    if (unit == nullptr || (features2 & AIFeature2::RescanUnits) != 0)
        return;
    if (IsNotComputerControlled() != 0) {
        if (source != nullptr) {
            // Append takes the pointer over without counting it, so the reference has to be added
            // first. The keep helper below follows the same rule.
            unit->AddRef();
            unitsFromSources.Append(SAIObjectEntry{unit});
        }
        return;
    }
    if ((features2 & AIFeature2::InactiveIntake) != 0 && IsKind(unit->GetClassId(), ClassId::Active))
        static_cast<CActive*>(unit)->SetActiveFlag(0);

    const auto keep = [unit](CAIObjectList& list) {
        unit->AddRef();
        list.Append(SAIObjectEntry{unit});
    };
    const int movement = MovementWord::Class(unit->GetTemplateValue(UnitValue::Movement));
    const bool flies = MovementWord::IsAirClass(movement);
    CGameObject* firstMount = unit->GetMountedObject(0, 0);
    // The first matching class decides, so each unit is filed at most once and the order of the
    // tests matters for units that carry the bits of several classes.
    if (HasClass(unit, kBuilderClass)) {
        keep(builderUnits);
    } else if (HasClass(unit, kConverterClass)) {
        // A converter whose arm can take units or buildings over joins the pools the converter
        // orders draw from; one that can do neither waits in its own list.
        if (CanConvert(unit))
            AppendToPool(unit, flies ? 103 : 12);
        else
            keep(converterUnits);
    } else if (HasClass(unit, kMineLayerClass)) {
        keep(mineLayerUnits);
    } else if (HasClass(unit, kCarrierClass)) {
        keep(class700101Units);
    } else if (HasClass(unit, kTransporterClass)) {
        keep(class4300101Units);
    } else if (HasClass(unit, kSlot21Class)) {
        // Goes to ground pool 12 however it moves; RequestContinuousProduction counts these units
        // there before it asks for another.
        AppendToPool(unit, 12);
    } else if (HasClass(firstMount, kAbilityClass)) {
        // Stricter than the branch below: a unit whose movement is neither class 0 or 1 nor an air
        // class stays unfiled here, while below it would go to pool c.
        const int c = UnitCategory(unit);
        if (c >= 0 && (movement == 0 || movement == 1))
            AppendToPool(unit, c);
        else if (c >= 0 && flies)
            AppendToPool(unit, 100 + c % 100);
    } else if ((unit->GetTemplateValue(UnitValue::Movement) & MovementWord::PassableEverywhere) == 0) {
        // A negative category leaves the unit unfiled. Flying units get pool numbers from 100 up:
        // category 7 becomes 107, and 107 stays 107.
        const int c = UnitCategory(unit);
        if (c >= 0)
            AppendToPool(unit, flies ? 100 + c % 100 : c);
    }
    // One arrival settles one order, so only the first entry with this source goes; a factory with
    // two orders keeps the second.
    for (int32_t i = 0; i < pendingUnits.Count(); ++i)
        if (pendingUnits[i].source == source) {
            pendingUnits.RemoveAt(i);
            break;
        }
}

int CAIPlayer::RemoveFromTeams(CGameObject* unit)
{
    // Stops at the first team that gives the unit up, which relies on a unit belonging to one team
    // at most.
    for (int l = 0; l < kTickedTeamLists; ++l)
        for (SAITeamEntry& entry : teamLists[l])
            if (entry.team != nullptr && entry.team->RemoveMember(unit) != 0)
                return 1;
    return 0;
}

// Tries list after list and stops at the first hit, so a unit must never be filed in two of them.
int CAIPlayer::RemoveFromPools(CGameObject* unit)
{
    for (CAIObjectList& pool : groundPools)
        if (RemoveFromList(pool, unit))
            return 1;
    for (CAIObjectList& pool : airPools)
        if (RemoveFromList(pool, unit))
            return 1;
    if (RemoveFromList(mineLayerUnits, unit) || RemoveFromList(class700101Units, unit))
        return 1;
    if (IndexOfObject(class4300101Units, unit) >= 0) {
        // A transporter on its way to grab an enemy unit lets go of that target.
        auto* active = IsKind(unit->GetClassId(), ClassId::Active) ? static_cast<CActive*>(unit) : nullptr;
        CCommand* current = active != nullptr ? active->GetCurrentCommand() : nullptr;
        if (current != nullptr && current->GetNumber() == kTransportCommand && current->GetTarget() != nullptr &&
            grabTargets != nullptr) {
            RemoveFromList(*grabTargets, current->GetTarget());
            // An empty target list is deleted and the pointer set to null, so users of grabTargets
            // must test it for null before reading it.
            if (grabTargets->Count() == 0) {
                delete grabTargets;
                grabTargets = nullptr;
            }
        }
        return RemoveFromList(class4300101Units, unit);
    }
    return RemoveFromList(converterUnits, unit) || RemoveFromList(builderUnits, unit) ? 1 : 0;
}

void CAIPlayer::OnUnitRemoved(CGameObject* unit)
{
    if (unit == nullptr)
        return;
    // Told before the test for a person's player, so the script hears of losses on both kinds of
    // player.
    if (CMissionScript* mission = MissionOf(World()))
        mission->OnUnitRemoved(unit);
    if (IsNotComputerControlled() != 0) {
        const int32_t at = IndexOfObject(unitsFromSources, unit);
        // TakeSwapLast hands the list's reference to the caller, and ReleaseRefs gives it back;
        // without that call the unit would never be freed.
        if (at >= 0)
            unitsFromSources.TakeSwapLast(at).ReleaseRefs();
        return;
    }
    // A unit found in a team is taken to be in no pool and to have no building job, so the rest is
    // skipped.
    if (RemoveFromTeams(unit) != 0)
        return;
    RemoveFromPools(unit);
    // Runs backwards so that a removal does not shift entries still to be visited. Plans of other
    // builders that are no longer alive go too, while plans without a builder stay.
    for (int32_t i = plannedBuildings.Count() - 1; i >= 0; --i) {
        CGameObject* builder = plannedBuildings[i].builder;
        if (builder == unit || (builder != nullptr && !builder->HasFlags(ObjectFlag::Alive)))
            plannedBuildings.RemoveAt(i);
    }
}

void CAIPlayer::OnBuildingAdded(CGameObject* object, int captured)
{
    CBuilding* building = CBuilding::From(object);
    if (building == nullptr)
        return;
    if ((features & 0x8) == 0)
        if (CMissionScript* mission = MissionOf(World()))
            mission->OnBuildingAdded(building);
    if (IsNotComputerControlled() != 0) {
        AssignBuildingSlot(building->GetTileX(), building->GetTileY(), building);
        return;
    }
    PrepareMaps();
    Execute(building, kSetLights);
    // A captured building gets no slot word here. Mines and power plants are kept; the other kinds
    // are ordered to destroy themselves.
    if (captured != 0) {
        if (building->GetKind() != eBuildingMine && building->GetKind() != eBuildingPowerPlant)
            Execute(building, kSelfDestruct);
    } else {
        AssignBuildingSlot(building->GetTileX(), building->GetTileY(), building);
    }
    RunSeam(EAIStep::UpdateBasePoint);
}

// A plan for the same tile supplies the slot word and is used up by that. Without one, the
// building's kind gives the slot, and the low half of the word counts up to a value no other
// building of the player has.
void CAIPlayer::AssignBuildingSlot(int x, int y, CGameObject* object)
{
    CBuilding* building = CBuilding::From(object);
    if (building == nullptr)
        return;
    if (IsComputerPlayer()) {
        for (int32_t i = 0; i < plannedBuildings.Count(); ++i) {
            const SAISite& site = plannedBuildings[i];
            if (site.tile.x == x && site.tile.y == y) {
                // Read before RemoveAt, since site refers to the list element itself. The mask
                // keeps the slot in the upper half and clears the lower half.
                building->Data().reservedWord = uint32_t(site.slotWord) & 0xFFFF0000u;
                plannedBuildings.RemoveAt(i);
                return;
            }
        }
    }
    const int slot = BuildingSlotOfKind(building->GetTemplateKind(), building->GetTemplateValue(AIBuildingValue::SubKind));
    // A word that is already set is kept, so a second call does not renumber the building.
    if (slot < 0 || building->Data().reservedWord != 0 || worldPlayer == nullptr)
        return;
    uint32_t word = uint32_t(slot) << 16;
    CObjectRefArray** list = worldPlayer->GetBuildingList();
    // The list is in no particular order, so each clash raises the word and starts the search
    // again. For slot 3 with 0x30000 and 0x30001 taken, the third pass finds no clash and 0x30002
    // is used.
    for (bool again = true; again;) {
        again = false;
        for (int32_t i = -1; NextLiveObject(list, &i);) {
            CBuilding* other = CBuilding::From((**list)[i]);
            if (other != nullptr && other != building && other->Data().reservedWord == word) {
                ++word;
                again = true;
                break;
            }
        }
    }
    building->Data().reservedWord = word;
}

void CAIPlayer::DropPlannedBuildingAt(int x, int y)
{
    if (!IsComputerPlayer())
        return;
    for (int32_t i = 0; i < plannedBuildings.Count(); ++i)
        if (plannedBuildings[i].tile.x == x && plannedBuildings[i].tile.y == y) {
            plannedBuildings.RemoveAt(i);
            return;
        }
}

void CAIPlayer::OnBuildingRemoved(CGameObject* object)
{
    CBuilding* building = CBuilding::From(object);
    if (building == nullptr)
        return;
    if (CMissionScript* mission = MissionOf(World()))
        mission->OnBuildingRemoved(building);
    if (IsNotComputerControlled() != 0)
        return;
    PrepareMaps();
    DropPlannedBuildingAt(building->GetTileX(), building->GetTileY());
    // Units ordered from this building can no longer arrive, so their entries go, and with them
    // the references they hold on it.
    for (int32_t i = pendingUnits.Count() - 1; i >= 0; --i)
        if (pendingUnits[i].source == building)
            pendingUnits.RemoveAt(i);
    RunSeam(EAIStep::UpdateBasePoint);
    if ((features & AIFeature::MainTick) == 0 || (features2 & AIFeature2::RebuildMode) == 0 || worldPlayer == nullptr)
        return;
    const int slot = int(building->Data().reservedWord >> 16);
    const int32_t type = GetBuildingSlotType(slot);
    const CSortedIntList* available = worldPlayer->GetWorldTypeList();
    // Only buildings whose type is still in the player's type list are noted for rebuilding. The
    // heading's low byte is reduced to a quarter turn from 0 to 3: 192 / 64 = 3, and 130 / 64 = 2.
    if (slot <= 21 && type != -1 && available != nullptr && available->BinarySearchSorted(type) != -1)
        rebuildList.Append(SAIRebuild{slot, building->GetTileX(), building->GetTileY(), (building->GetHeading() & 0xFF) / 64});
}

void CAIPlayer::OnStructureAdded(CGameObject* /*building*/, CGameObject* object)
{
    if (!IsComputerPlayer() || object == nullptr)
        return;
    // A tile is 256 position units wide, so x = 2600 lies on tile 10; plans are stored in tiles.
    const int x = object->GetPosition().x / 256, y = object->GetPosition().y / 256;
    for (int32_t i = 0; i < plannedStructures.Count(); ++i)
        if (plannedStructures[i].tile.x == x && plannedStructures[i].tile.y == y) {
            plannedStructures.RemoveAt(i);
            return;
        }
}

void CAIPlayer::OnBuildJobEnded(int x, int y, int /*z*/, int /*direction*/, int32_t /*type*/, CGameObject* /*object*/)
{
    if (!IsComputerPlayer())
        return;
    // The plan goes first, so that a rebuild started by the next call no longer reserves its
    // tiles.
    DropPlannedBuildingAt(x, y);
    PrepareMaps();
}
