// The building's tick, its end countdowns (autodestruction, sale, chain destruction, collapse),
// the death routine that takes its dependants and held objects with it, and the removal stage.

#include "buildings/building.h"

#include "objects/active/active_services.h"
#include "objects/sight/sight_local.h"
#include "objects/system/random_streams.h"
#include "objects_special/collapsible_passive.h"
#include "objects_special/targeted_effect.h"
#include "players/world/world_player.h"
#include "world/game/game_services.h"
#include "world/tiles/footprint.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_queries.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

// The layer field that a wreck stamps. Buildings that leave the map stamp field 0 instead.
constexpr int kLayerField = 4;
// Height of the ground above layer 0, where the building sinks to.
constexpr int kUpperGround = 2048;
// Exclusive upper bound of the random delay: a dependant waits 0 to 239 ticks.
constexpr int kChainCountdownTicks = 240;
// Half of the 256 position steps in a tile.
constexpr uint16_t kTileCentre = 0x80;

// Ticks per second, raised to 1 when the pacing reports 0, because TickEndCountdown divides by it.
uint32_t GameRate()
{
    const uint32_t rate = GameServices().pacing->GameRate();
    return rate != 0 ? rate : 1;
}

// The world the building's owner plays in; the current world without an owner.
CWorld* WorldOf(CGameObject& object)
{
    CWorldPlayer* owner = object.GetOwner();
    CWorld* world = owner != nullptr ? ObjectServices::World().GetPlayerWorld(owner) : nullptr;
    // Also reached when the owner is known but has no world.
    return world != nullptr ? world : CurrentWorld();
}

// The rectangle whose terrain changes when a footprint goes: widened by 2 tiles left and up and
// 3 right and down.
STileRect WidenedForTerrain(STileRect r)
{
    // Left and top 10 become 8, while right and bottom 12 become 15.
    r.left -= 2;
    r.top -= 2;
    r.right += 3;
    r.bottom += 3;
    return r;
}

// The smallest rectangle around both, including any gap: {4,4,6,6} and {8,5,10,7} give {4,4,10,7}.
STileRect Join(const STileRect& a, const STileRect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Callers pass the bare footprint; the widening happens here and must not be done twice.
void ReportTerrainChanged(CGameObject& object, const STileRect& r, int layer)
{
    if (CWorld* world = WorldOf(object))
        world->OnTerrainChanged(WidenedForTerrain(r), layer, 0);
}

// Accepts null, so held and linked objects can be tested directly.
bool IsPlaced(const CGameObject* object) { return object != nullptr && object->HasFlags(ObjectFlag::Placed); }

} // namespace

// --- the tick -------------------------------------------------------------------------------------

int CBuilding::Tick(uint32_t tickFlags)
{
    SBuildingData& d = m_data;
    // Any bit outside Marks starts the end: the countdown then replaces the whole tick, and
    // animation requests, power retries and the kind's handler rest. A building with just Marks
    // bits ticks on normally.
    if ((d.endFlags & ~EndFlag::Marks) != 0)
        return TickEndCountdown(tickFlags);
    if (d.animationRequests != 0)
        StepAnimationRequests();
    // A building that is on takes the full active tick. One that is off gets the plain building
    // part and has its running flag cleared. A 0 from either ends this tick at once.
    if (IsOn()) {
        if (!CActive::Tick(tickFlags))
            return 0;
    } else {
        if (!TickBuilding(tickFlags))
            return 0;
        StopRunning();
    }
    if (d.awaitingPower) {
        if (!d.switchedOn)
            return 1;
        // A countdown of 3 lets three ticks pass and retries on the fourth.
        if (d.powerRetryCountdown >= 1)
            --d.powerRetryCountdown;
        else
            RetryPowerConnection();
    }
    // Asked again here, since the calls above may have changed the state.
    if (IsOn() && m_tickHandler != nullptr)
        m_tickHandler(*this);
    return 1;
}

void CBuilding::StopRunning()
{
    // Makes repeated calls cheap, as Tick comes here on every tick while the building is off.
    if (GetActiveFlag() == 0)
        return;
    SetActiveFlag(0);
    // The partner shows the same running state, so both parts stop together.
    if (m_partner != nullptr)
        m_partner->SetActiveFlag(GetActiveFlag());
}

int CBuilding::TickEndCountdown(uint32_t tickFlags)
{
    SBuildingData& d = m_data;
    // The result is ignored: the countdown must go on whatever the building part answers.
    TickBuilding(tickFlags);
    if (!IsOn())
        StopRunning();
    // Tested before the decrement, so a countdown of 0 finishes on this tick and one of 5 on the
    // sixth.
    if (d.endCountdown == 0) {
        FinishEndCountdown();
        return 0;
    }
    if (d.endFlags & EndFlag::Collapsing) {
        constexpr uint8_t kOtherEnds =
            EndFlag::Autodestruction | EndFlag::ChainDestruction | EndFlag::Replaced | EndFlag::Converted;
        // The countdown meets `timer` once, when the standing time is over and the sinking begins.
        // With 50 ticks of standing and 30 of sinking it starts at 80, and the remains appear at
        // 30. A building that also has another end bit set leaves none. The two arguments unpack
        // what Destroyed stored in levelStep.
        if (d.endCountdown == d.timer && (d.endFlags & kOtherEnds) == 0)
            SpawnRemains(int(int16_t(d.levelStep & 0xFFFF)), uint32_t(d.levelStep) >> 16);
        // Holds from the moment the sinking begins until the countdown runs out.
        if (d.timer >= d.endCountdown)
            SinkAndShake();
    }
    const uint32_t rate = GameRate();
    // `old` keeps the value before the decrement. At a rate of 20, going from 40 to 39 changes the
    // whole seconds from 2 to 1 and triggers a refresh; 39 to 38 does not.
    const uint16_t old = d.endCountdown--;
    // The interface shows the whole seconds left.
    if (old / rate != d.endCountdown / rate)
        SetFlagBits(BuildingObjectFlag::Refresh);
    return 1;
}

// Runs once per tick of the sinking phase: lowers the building by an even step and jolts it
// sideways around the tile centre.
void CBuilding::SinkAndShake()
{
    const SBuildingData& d = m_data;
    SMapPosition p = m_position;
    const int ground = p.z > 0x1FFF ? kUpperGround : Planes().groundHeight[TileIndex(p.TileX(), p.TileY())];
    // The low 13 bits of z are height; the bits above them are carried over, so the floor lies in
    // the same range as the position.
    const int floor = ground + (p.z & ~0x1FFF);
    if (d.timer > 0 && floor < int(d.topPoint.z)) {
        // The height of the top above the floor is spread over the sinking time: 600 - 300 over 30
        // ticks gives 10 per tick. `timer` stays fixed during the sinking, so the step does not
        // shrink.
        const int step = (int(d.topPoint.z) - floor) / d.timer;
        // z is unsigned; without the stop at 0 a last large step would wrap to a great height.
        p.z = step < int(p.z) ? uint16_t(p.z - step) : 0;
    }
    // Jolt and return take turns: off the centre it snaps back, on the centre it moves by -16 to
    // 15 on each axis. From 0x80 that reaches 0x70 to 0x8F, so the building stays in its tile.
    if ((p.x & 0x7F) != 0 || (p.y & 0x7F) != 0) {
        p.x = uint16_t((p.x & 0xFF00) | kTileCentre);
        p.y = uint16_t((p.y & 0xFF00) | kTileCentre);
    } else {
        p.x = uint16_t(p.x + (NextRandom() & 31) - 16);
        p.y = uint16_t(p.y + (NextRandom() & 31) - 16);
    }
    AssignPosition(p);
}

// Undoes a jolt left over from SinkAndShake, so the building leaves the map from its tile centre.
void CBuilding::CentreOnTile()
{
    SMapPosition p = m_position;
    if ((p.x & 0x7F) == 0 && (p.y & 0x7F) == 0)
        return;
    p.x = uint16_t((p.x & 0xFF00) | kTileCentre);
    p.y = uint16_t((p.y & 0xFF00) | kTileCentre);
    AssignPosition(p);
}

void CBuilding::FinishEndCountdown()
{
    SBuildingData& d = m_data;
    // Keeps the building alive to the end of the method, as the removal or the hit may drop the
    // last other reference.
    AddRef();
    if (d.endFlags & EndFlag::Collapsing) {
        CentreOnTile();
        OnStage(0);
        // Follows OnStage, which stamps field 0 for the departing building; the wreck's own field
        // comes afterwards.
        StampWreckLayerField();
    } else if (d.endFlags & EndFlag::Selling) {
        FinishSale();
    } else if ((d.endFlags & EndFlag::Marks) == 0) {
        // Autodestruction uses the fixed destroying damage. Otherwise the damage is 10 above what
        // is left, so 50 hit points receive 60.
        const int damage = (d.endFlags & EndFlag::Autodestruction) ? kDestroyed : GetHitPoints() + 10;
        Hit(nullptr, m_position, -1, damage, 0, 0, nullptr, 0);
        // The owner lost it to its own countdown: counted as destroyed under its own number.
        CWorldPlayer* owner = GetOwner();
        // The index range guards the statistics array, and extensions are not counted.
        if (owner != nullptr && !IsExtensionTemplate() && owner->playerIndex >= 0 && owner->playerIndex < 16)
            ++owner->statistics.words[BuildingStatistic::FirstKill + owner->playerIndex];
        // Destroyed clears Alive when it starts a collapse, and such a building must stay to sink.
        // One that is still alive after the hit is taken off directly.
        if (HasFlags(ObjectFlag::Alive))
            OnStage(0);
    }
    Release();
}

void CBuilding::StampWreckLayerField()
{
    const int32_t wreck = GetTemplateValue(BuildingValue::Wreck);
    const int tileX = m_position.TileX();
    const int tileY = m_position.TileY();
    const int layer = m_position.Layer();
    bool found = false;
    // Cells are 1024 position steps wide, which is four tiles, so the tile and layer must still be
    // compared for each entry.
    ForEachLiveInCell(m_position.x >> 10, m_position.y >> 10, [&](CGameObject& entry) {
        if (found || !IsKind(entry.GetClassId(), ClassId::Passive) || entry.GetTemplateRef() != wreck)
            return;
        const SMapPosition& p = entry.GetPosition();
        if (p.TileX() != tileX || p.TileY() != tileY || p.Layer() != layer)
            return;
        // Set before the class test: a timed passive ends the search but receives no stamp.
        found = true;
        if (!IsKind(entry.GetClassId(), ClassId::PassiveTimed))
            static_cast<CMapObject&>(entry).StampLayerField(kLayerField, -1, -1, -1, -1);
    });
}

// Adds the bit to those already set, but replaces any countdown that is running.
void CBuilding::StartEndCountdown(uint8_t bit, uint16_t ticks)
{
    m_data.endFlags |= bit;
    m_data.endCountdown = ticks;
}

// --- chain destruction ----------------------------------------------------------------------------

void CBuilding::StartChainDestruction(CBuilding& dependant)
{
    // Each dependant draws its own delay, so they go one after another: a draw of 500 gives 500 %
    // 240 = 20 ticks.
    const int r = NextRandom();
    dependant.m_data.endFlags |= EndFlag::ChainDestruction;
    dependant.m_data.endCountdown = uint16_t(r % kChainCountdownTicks);
    dependant.ResetMountedWeapons();
}

// Gives a countdown to what depends on this building: attached extensions, and those in the
// owner's lists that name it as parent.
void CBuilding::ChainDestroyDependants()
{
    AddRef();
    for (int32_t i = 0; i < m_extensions.GetCount(); ++i)
        if (CBuilding* extension = From(m_extensions[i]))
            StartChainDestruction(*extension);
    if (CWorldPlayer* owner = GetOwner()) {
        // The extensions on their way, and the buildings still being built for this one.
        if (CObjectRefArray* list = *owner->GetSecondaryBuildingList()) {
            for (int32_t i = 0; CGameObject* entry = list->LiveAt(i); ++i) {
                CBuilding* extension = From(entry);
                if (extension != nullptr && extension->m_parent == this)
                    StartChainDestruction(*extension);
            }
        }
        if (CObjectRefArray* list = *owner->GetKind12BuildingList()) {
            for (int32_t i = 0; CGameObject* entry = list->LiveAt(i); ++i) {
                CBuilding* copula = From(entry);
                CBuilding* linked = copula != nullptr ? copula->m_linkedBuilding : nullptr;
                if (linked == nullptr || linked->m_parent != this)
                    continue;
                // A building that is already on the map gets the countdown itself; before that,
                // its copula stands there and takes it.
                StartChainDestruction(IsPlaced(linked) ? *linked : *copula);
            }
        }
    }
    Release();
}

void CBuilding::ResetMountedWeapons()
{
    // Both places of a slot are searched, and objects other than weapons are left alone.
    for (int slot = 0; slot < kMountSlots; ++slot)
        for (CGameObject* object : {GetMountedObject(slot, 0), GetSubObject(slot)})
            if (object != nullptr && IsKind(object->GetClassId(), ClassId::Weapon))
                object->OnRemoved(0);
}

// --- death ----------------------------------------------------------------------------------------

void CBuilding::OnRemoved(int killed)
{
    SBuildingData& d = m_data;
    AddRef();
    if (d.kind == eBuildingCarried)
        d.working = 0;
    DisconnectFromNetwork();
    // Taken once for the whole decision: a building with a Marks bit leaves its dependants
    // standing.
    const bool marked = (d.endFlags & EndFlag::Marks) != 0;
    if (!marked && ((d.kind == eBuildingPowerPlant && GetTemplateValue(BuildingValue::ExtensionTemplate) != -1) ||
                    d.kind == eBuildingBallisticControl))
        ChainDestroyDependants();
    // Without a parent, an extension that goes later skips LeaveParent and does not reach back to
    // this building.
    for (int32_t i = 0; i < m_extensions.GetCount(); ++i)
        if (CBuilding* extension = From(m_extensions[i]))
            extension->SetParent(nullptr);
    RemoveHeld(m_dockedUnit, killed);
    RemoveHeld(m_carrierObject, killed);
    LosePartners(killed);
    // A copula takes its linked building along if that one stands on the map: by a destroying hit
    // when killed, quietly otherwise.
    if (d.kind == eBuildingCopula && m_linkedBuilding != nullptr) {
        CBuilding* linked = m_linkedBuilding;
        linked->AddRef();
        if (IsPlaced(linked)) {
            if (killed) {
                linked->Hit(nullptr, linked->GetPosition(), -1, kDestroyed, 0, 0, nullptr, 0);
            } else {
                linked->OnRemoved(0);
                linked->OnStage(0);
            }
        }
        linked->Release();
    }
    // The second part is left out, so a two-part building counts as one loss.
    if (!IsSecondPart())
        CountStatistic(BuildingStatistic::Lost, BuildingStatistic::ExtensionsLost, 1);
    CActive::OnRemoved(killed);
    Release();
}

// Takes a held object off the map in the same manner as its holder. The holder's pointer is not
// cleared here.
void CBuilding::RemoveHeld(CGameObject* object, int killed)
{
    if (!IsPlaced(object))
        return;
    object->AddRef();
    if (killed) {
        if (CMapObject* held = sight::AsMapObject(object))
            held->Hit(nullptr, held->GetPosition(), -1, kDestroyed, 0, 0, nullptr, 0);
    } else {
        object->OnRemoved(0);
        object->OnStage(0);
    }
    object->Release();
}

void CBuilding::LosePartners(int killed)
{
    SBuildingData& d = m_data;
    if ((d.kind != eBuildingCopula && d.kind != eBuildingAirport) || m_partner == nullptr)
        return;
    CBuilding* partner = m_partner;
    if ((d.endFlags & EndFlag::Marks) || (partner->m_data.endFlags & EndFlag::Marks))
        return;
    partner->AddRef();
    // Read before OnPartnerLost, which may take the partner off the map.
    const bool partnerOnMap = IsPlaced(partner);
    // OnPartnerLost clears the partner's own link first, so its removal does not come back to this
    // building.
    partner->OnPartnerLost(this, d.endFlags, killed);
    SetPartner(nullptr);
    if (d.kind == eBuildingCopula || partnerOnMap) {
        if (d.kind == eBuildingCopula) {
            // Either copula of the pair may supply the link to the building pair, whose two parts
            // then lose each other as well.
            CBuilding* linked = m_linkedBuilding != nullptr ? m_linkedBuilding : partner->m_linkedBuilding;
            if (linked != nullptr && linked->m_partner != nullptr) {
                CBuilding* other = linked->m_partner;
                linked->AddRef();
                other->AddRef();
                other->OnPartnerLost(linked, linked->m_data.endFlags, killed);
                linked->OnPartnerLost(other, other->m_data.endFlags, killed);
                other->Release();
                linked->Release();
            }
        }
    } else {
        // The airport's partner is still being built: the copula at the hook tile loses its
        // partner too.
        int hookX = 0, hookY = 0, hookHeading = 0;
        GetHookPosition(m_position.TileX(), m_position.TileY(), GetHeading(), &hookX, &hookY, &hookHeading);
        CMapObject* occupant = nullptr;
        GetTileOccupant(hookX, hookY, m_position.Layer(), &occupant, this);
        // The occupant of the hook tile counts only if it is the copula that builds this very
        // partner.
        CBuilding* copula = From(occupant);
        if (copula != nullptr && copula->m_data.kind == eBuildingCopula && copula->m_linkedBuilding == partner &&
            copula->m_partner != nullptr)
            copula->OnPartnerLost(copula->m_partner, copula->m_partner->m_data.endFlags, killed);
    }
    partner->Release();
}

void CBuilding::Destroyed(int overkill, uint32_t hitFlags)
{
    SBuildingData& d = m_data;
    // With a landing height of 200, a building at 231 falls and one at 230 is destroyed in the
    // usual way.
    if (d.kind == eBuildingCarried && d.levelAltitude + 30 < int(m_position.z)) {
        // Still high above its landing place: it falls instead.
        d.state = BuildingState::Falling;
        d.timer = 0;
        d.working = 1;
        ClearFlagBits(ObjectFlag::Alive);
        return;
    }
    const CTemplateRecord* effect = ObjectServices::GetRecord(GetTemplateValue(BuildingValue::DeathEffect));
    // Without an enabled spawn sequence as death effect there is no collapse, and the base class
    // handles the death.
    if (effect == nullptr || !IsKind(CTypeMask(effect->GetValue(TemplateValue::ClassId)), ClassId::SpawnSequence) ||
        effect->GetValue(CollapseValue::Enabled) == 0) {
        CActive::Destroyed(overkill, hitFlags);
        return;
    }
    // A further death during the collapse must not restart its countdown.
    if (d.endFlags & EndFlag::Collapsing)
        return;
    ClearFlagBits(ObjectFlag::Alive);
    ResetMountedWeapons();
    SpawnDestroyEffect();
    if (d.endFlags & EndFlag::Selling) {
        // A sale under way is cancelled.
        d.endFlags &= uint8_t(~(EndFlag::Collapsing | EndFlag::Selling));
        SetFlagBits(BuildingObjectFlag::RefreshOffer);
    }
    d.endFlags |= EndFlag::Collapsing;
    const uint16_t delay = uint16_t(effect->GetValue(CollapseValue::StandTime));
    const uint16_t sinkTime = uint16_t(effect->GetValue(CollapseValue::SinkTime));
    // The standing time comes first and the sinking last; `timer` marks the border between them.
    d.endCountdown = uint16_t(delay + sinkTime);
    d.timer = sinkTime;
    // Packs both values for SpawnRemains: overkill 5 with flags 2 becomes 0x20005. Just the low 16
    // bits of each survive.
    d.levelStep = int32_t(hitFlags << 16 | (uint32_t(overkill) & 0xFFFF));
    if (d.kind == eBuildingCarried) {
        // A carried building has moved, so its top is worked out anew over the ground below it.
        // Without a mesh the top equals that ground height.
        const int ground = Planes().groundHeight[TileIndex(m_position.TileX(), m_position.TileY())];
        d.topPoint = {m_position.x, m_position.y,
                      uint16_t(ground + (GetMesh() != nullptr ? GetMesh()->GetTileHeight(0) : 0))};
    }
}

// --- removal --------------------------------------------------------------------------------------

void CBuilding::LeaveParent()
{
    CBuilding* parent = m_parent;
    if (parent == nullptr)
        return;
    // Removal from the parent's list may drop a reference, so the extension holds itself
    // meanwhile.
    AddRef();
    const int32_t index = parent->m_extensions.IndexOf(this);
    // An extension still on its way has a parent but is not in its list; then just the link is
    // cleared.
    if (index >= 0) {
        SetWorking(0);
        parent->m_extensions.RemoveAt(index);
        if (m_data.kind == eBuildingGenerator)
            RemoveGeneratorOutput(parent, this);
        parent->SetFlagBits(BuildingObjectFlag::RefreshOffer);
    }
    SetParent(nullptr);
    Release();
}

// Uses the building's type but the caller's tile and heading, so it also serves places where the
// building does not stand.
STileRect CBuilding::FootprintAt(CBuilding& building, int tileX, int tileY, int heading)
{
    return FootprintRectAt(building.GetTypeFootprintWord(heading), tileX, tileY);
}

void CBuilding::OnStage(int stage)
{
    SBuildingData& d = m_data;
    // Taken by reference, so that Hold empties the slot itself and not a copy of the pointer.
    for (CGameObject*& effect : m_slotEffects) {
        if (effect != nullptr && IsKind(effect->GetClassId(), ClassId::TargetedEffect))
            static_cast<CTargetedEffect*>(effect)->SetIdle();
        Hold<CGameObject>(effect, nullptr);
    }
    Unregister(0, 0);
    // The owner's other supply centers take over the units this one served.
    if (d.kind == eBuildingSupplyCenter)
        HandOverAssignedUnits(GetOwner());
    // Must precede the loss of the parent link, as the parent still lists this extension.
    if ((d.kind == eBuildingSilo || d.kind == eBuildingGenerator) && m_parent != nullptr)
        LeaveParent();
    if (d.kind == eBuildingSilo)
        Hold<CGameObject>(m_missile, nullptr);
    // Out of the owner's kind-12 list, the virtual factory, which also keeps sold storable
    // buildings that wait for a lifter.
    if (CWorldPlayer* owner = GetOwner())
        owner->RemoveKind12Building(this);
    const bool carriedCopula = d.kind == eBuildingCarried && GetTemplateKind() == eBuildingCopula;
    if (d.kind == eBuildingCopula && d.timer > 0 && m_linkedBuilding != nullptr)
        ReportTerrainChanged(*this,
                             FootprintAt(*m_linkedBuilding, m_position.TileX(), m_position.TileY(), GetHeading()),
                             m_position.Layer());
    // A converted building lives on in its mobile unit and keeps its place in the limit count.
    if (!(d.endFlags & EndFlag::Converted))
        ReleaseLimitCount();
    if (d.kind == eBuildingGate && d.state != BuildingState::GateOpen)
        SetGatePassage(0);

    AddRef();
    // Remembered now, because the base removal below changes the placement.
    const bool wasPlaced = HasFlags(ObjectFlag::Placed);
    if (d.kind == eBuildingCarried) {
        bool cleared = false;
        STileRect rect;
        // A carried building may hold a reserved landing place. Its marks are cleared at the
        // reserved tile and heading, which can differ from where the building is now.
        if (HasFlags(BuildingObjectFlag::FootprintReserved)) {
            const int x = d.reservedTile.x;
            const int y = d.reservedTile.y;
            MarkReservedFootprint(0, x, y, d.reservedHeading);
            ClearFlagBits(BuildingObjectFlag::FootprintReserved);
            cleared = true;
            rect = FootprintAt(*this, x, y, d.reservedHeading);
            if (carriedCopula && m_linkedBuilding != nullptr && d.buildTime != -1)
                rect = Join(rect, LinkedFootprintAtReservation());
        }
        CActive::OnStage(stage);
        // Reported after the base removal, so listeners find the building gone. Without a
        // reservation, a replaced building clears its stamp where it stood.
        if (cleared)
            ReportTerrainChanged(*this, rect, 0);
        else if ((d.endFlags & EndFlag::Replaced) && wasPlaced)
            StampLayerField(0, -1, -1, -1, -1);
    } else {
        CActive::OnStage(stage);
        if (wasPlaced) {
            StampLayerField(0, -1, -1, -1, -1);
            UpdateWallJoints(0);
        }
    }
    Release();
}

STileRect CBuilding::LinkedFootprintAtReservation()
{
    // The caller must have checked that there is a linked building.
    const SBuildingData& d = m_data;
    CBuilding& linked = *m_linkedBuilding;
    int x = d.reservedTile.x;
    int y = d.reservedTile.y;
    // A copula that stands for the building while it is carried sits at the building's slot 44.
    if (linked.GetTemplateValue(BuildingValue::CarriedTemplate) == GetTemplateRef() && linked.GetMesh() != nullptr) {
        SMapOffset offset;
        if (linked.GetMesh()->GetSlotPositionAt(BuildingSlot::CopulaOffset, d.reservedHeading, &offset) &&
            offset.x != -32768) {
            // The building stands that far back from the copula (the reservation marks agree).
            x = (x * 256 - offset.x + 128) >> 8;
            // Adding 128 before the shift rounds to the nearest tile: tile 10 with an offset of
            // 384 gives 2304 >> 8 = 9.
            y = (y * 256 - offset.y + 128) >> 8;
        }
    }
    STileRect r = FootprintAt(linked, x, y, d.reservedHeading);
    if (linked.GetTemplateKind() == eBuildingAirport) {
        // A two-part airport reaches over the side of the reserved heading to its second part.
        const int width = r.right - r.left;
        const int height = r.bottom - r.top;
        // Doubles the rectangle towards one side: at heading 64, left 4 and right 6 become left 4
        // and right 8.
        switch ((d.reservedHeading >> 6) & 3) {
        case 0:
            r.top -= height;
            break;
        case 1:
            r.right += width;
            break;
        case 2:
            r.bottom += height;
            break;
        default:
            r.left -= width;
            break;
        }
    }
    return r;
}
