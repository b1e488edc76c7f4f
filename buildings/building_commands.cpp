// The commands a building takes, switching it on and off, its working state, the start of its
// operation once it stands, and the extensions (generators, silos) it orders and adds. The
// behaviour of other parts of the subsystem that a command starts (weapons, rocket and bombing
// attacks, supply runs, production orders, conversion, spying, the power network) is reached
// through the operations those parts own.

#include "buildings/building.h"

#include "objects/commands/command.h"
#include "objects/system/object_services.h"
#include "objects_special/targeted_effect.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"

namespace {

constexpr uint8_t kWorkingMark = 16;
constexpr uint8_t kBusyMark = 32;
constexpr int32_t kCopulaBuilding = 17;
constexpr int kEndCountdownSeconds = 5;

namespace Command {
constexpr uint16_t Attack = 10;
constexpr uint16_t AttackPoint = 11;
constexpr uint16_t SetAttackMode = 52;
constexpr uint16_t SuperAttack = 295;
constexpr uint16_t SpyFlight = 296;
constexpr uint16_t OrderExtension = 297;
constexpr uint16_t SetDestination = 298;
constexpr uint16_t UseWeapons = 299;
constexpr uint16_t TurnOnOff = 300;
constexpr uint16_t Autodestruction = 301;
constexpr uint16_t Sell = 302;
constexpr uint16_t AddToProduction = 303;
constexpr uint16_t RemoveFromProduction = 304;
constexpr uint16_t MakeActive = 306;
constexpr uint16_t MakeActiveProductionAirport = 307;
constexpr uint16_t MakeActiveTransportAirport = 308;
constexpr uint16_t SetGateMode = 309;
constexpr uint16_t SpyOnFirstPlayer = 310; // 310..325: the player of slot number - 310
constexpr uint16_t SpyOnLastPlayer = 325;
} // namespace Command

// A rate of 20 gives 100 ticks; a rate of 0 counts as 1 and gives 5. The result has to fit 16
// bits, which holds up to a rate of 13107. CountdownSeconds divides by the same rate, with the
// same replacement for zero, to show 5, 4, 3 and so on.
uint16_t EndCountdownTicks()
{
    const uint32_t rate = GameServices().pacing->GameRate();
    return uint16_t((rate != 0 ? rate : 1) * kEndCountdownSeconds);
}

bool TakesCommands(const CBuilding& building)
{
    return building.HasFlags(ObjectFlag::Alive) && building.HasFlags(ObjectFlag::Placed);
}

} // namespace

// Returns 1 for a number it knows even when the kind, the flags or a bad byte keep it from doing
// anything, and 0 when there is no command or the building is not alive and placed. Other numbers
// go to CActive. A result of 1 is therefore no proof that something changed.
int CBuilding::ExecuteCommand(CCommand* command)
{
    if (command == nullptr || !TakesCommands(*this))
        return 0;
    SBuildingData& d = m_data;
    const uint8_t* bytes = command->m_bytes;
    switch (command->GetNumber()) {
    case 25:
        RequestSupply();
        return 1;
    case Command::Attack:
    case Command::AttackPoint:
    case Command::UseWeapons:
        UseWeapons(command);
        return 1;
    case 305:
        if ((d.endFlags & EndFlag::Marks) == 0)
            ConvertToMobile();
        return 1;
    case Command::AddToProduction:
    case Command::RemoveFromProduction:
        if (d.kind == eBuildingLandingZone || d.kind == eBuildingAirport) {
            if (CWorldPlayer* owner = GetOwner()) {
                if (command->GetNumber() == Command::AddToProduction)
                    owner->EnqueueDesignAtGate(command->m_parameter, this);
                else
                    owner->DequeueDesignAtGate(command->m_parameter, this);
            }
        }
        return 1;
    case Command::SuperAttack:
        if (d.kind == eBuildingBallisticControl || d.kind == eBuildingSilo)
            SuperAttack(bytes[0], bytes[1], bytes[2]);
        else if (d.kind == eBuildingBombingControl)
            StartAirStrike(bytes[0], bytes[1], bytes[2]);
        return 1;
    case Command::SpyFlight:
        if (d.kind == eBuildingBombingControl)
            StartAirStrike(bytes[0], bytes[1], bytes[2]);
        return 1;
    case Command::SetAttackMode:
        SetFireMode(bytes[0]);
        SetFlagBits(BuildingObjectFlag::Refresh);
        return 1;
    case Command::OrderExtension:
        if (GetTemplateValue(BuildingValue::ExtensionTemplate) != -1) {
            OrderExtension(bytes[0], bytes[1], bytes[3]);
            SetFlagBits(BuildingObjectFlag::RefreshOffer);
        }
        return 1;
    case Command::SetDestination:
        if (d.kind == eBuildingSupplyCenter || d.kind == eBuildingLandingZone || d.kind == eBuildingAirport)
            d.destination = SMapPosition{bytes[0], bytes[1], bytes[2]};
        return 1;
    case Command::TurnOnOff:
        // 0 asks for off, 1 for on and 255 for the opposite of now. A building that is on ignores
        // a 1 and one that is off ignores a 0, so SwitchOn and SwitchOff run on a change alone and
        // the network and the owner are not told twice.
        if (bytes[0] == 255 || bytes[0] == 0 || bytes[0] == 1) {
            const bool on = d.switchedOn != 0;
            if (on && bytes[0] != 1)
                SwitchOff();
            else if (!on && bytes[0] != 0)
                SwitchOn();
        }
        SetFlagBits(BuildingObjectFlag::Refresh);
        return 1;
    case Command::Autodestruction:
        if (d.endFlags & EndFlag::Collapsing)
            return 1;
        if (d.endFlags & EndFlag::Autodestruction) {
            d.endFlags &= uint8_t(~EndFlag::Autodestruction);
            d.endCountdown = kNoCountdown;
        } else {
            // Self-destruction and sale share one countdown, so starting one has to end the other.
            // A sale with 2 seconds left gives way to self-destruction with the full 5, and Sell
            // does the same the other way round.
            d.endFlags &= uint8_t(~(EndFlag::Autodestruction | EndFlag::Selling));
            d.endFlags |= EndFlag::Autodestruction;
            d.endCountdown = EndCountdownTicks();
            ResetMountedWeapons();
        }
        SetFlagBits(BuildingObjectFlag::Refresh);
        return 1;
    case Command::Sell:
        if ((d.endFlags & EndFlag::Collapsing) ||
            (GetTemplateValue(BuildingValue::BuildingFlags) & BuildingFlag::NotForSale))
            return 1;
        if (d.endFlags & EndFlag::Selling) {
            d.endFlags &= uint8_t(~EndFlag::Selling);
            d.endCountdown = kNoCountdown;
        } else {
            d.endFlags &= uint8_t(~(EndFlag::Autodestruction | EndFlag::Selling));
            d.endFlags |= EndFlag::Selling;
            d.endCountdown = EndCountdownTicks();
            ResetMountedWeapons();
        }
        SetFlagBits(BuildingObjectFlag::Refresh);
        return 1;
    case Command::MakeActive:
        if (d.kind == eBuildingLandingZone && d.switchedOn != 0 && GetOwner() != nullptr)
            GetOwner()->SetActiveGate(this);
        return 1;
    case Command::MakeActiveProductionAirport:
    case Command::MakeActiveTransportAirport:
        if (d.kind == eBuildingAirport && d.switchedOn != 0 && GetOwner() != nullptr) {
            if (command->GetNumber() == Command::MakeActiveProductionAirport)
                GetOwner()->SetActiveProductionAirport(this);
            else
                GetOwner()->SetActiveTransportAirport(this);
        }
        return 1;
    case Command::SetGateMode:
        // 255 steps to the next mode; 0 automatic, 1 open and 2 closed are set; other values
        // would leave the gate in no mode at all and change nothing.
        if (bytes[0] != 255 && bytes[0] > 2)
            return 1;
        d.gateMode = uint8_t(bytes[0] == 255 ? (d.gateMode + 1) % 3 : bytes[0]);
        SetFlagBits(BuildingObjectFlag::Refresh);
        return 1;
    default:
        if (command->GetNumber() >= Command::SpyOnFirstPlayer && command->GetNumber() <= Command::SpyOnLastPlayer) {
            if (d.kind == eBuildingSpyCenter && GetOwner() != nullptr) {
                GetOwner()->SpyOnPlayer(command->GetNumber() - Command::SpyOnFirstPlayer);
                SetFlagBits(BuildingObjectFlag::RefreshOffer);
            }
            return 1;
        }
        return CActive::ExecuteCommand(command);
    }
}

// Undoes what SwitchOn set up, by kind: a copula just stops working, a generator leaves its
// parent's extensions, and the rest leave the power network. The generator keeps its m_parent
// here, which is what lets SwitchOn add it to the same parent again.
void CBuilding::SwitchOff()
{
    m_data.switchedOn = 0;
    if (IsCopula()) {
        SetWorking(0);
        return;
    }
    if (m_data.kind == eBuildingGenerator && m_parent != nullptr) {
        // The output is taken off the parent just when the generator is found in the list, since
        // AddExtension counted it when it put it there. A parent at 300 with three generators of
        // 100 drops to 200, and a generator that is not listed takes nothing away.
        CObjectRefArray& siblings = m_parent->Extensions();
        for (int i = 0; i < siblings.GetCount(); ++i)
            if (siblings[i] == this) {
                SetWorking(0);
                siblings.RemoveAt(i, 1);
                m_parent->Data().output -= m_data.output;
                m_parent->SetFlagBits(BuildingObjectFlag::RefreshOffer);
                break;
            }
    } else {
        DisconnectFromNetwork();
    }
    SetSupplier(nullptr);
    if (m_data.kind != eBuildingInert && m_data.kind != eBuildingCarried)
        SetWorking(0);
}

// Switching on does not by itself start the building. A copula starts at once unless disabled, a
// generator starts through AddExtension if its parent has the same owner and room left, and other
// kinds depend on ConnectToNetwork. The owner, if there is one, is told first, even if the
// building then stays idle.
void CBuilding::SwitchOn()
{
    m_data.switchedOn = 1;
    if (GetOwner() != nullptr)
        GetOwner()->OnBuildingSwitchedOn(this);
    const bool disabled = HasFlags(ObjectFlag::Disabled);
    if (IsCopula()) {
        if (!disabled)
            SetWorking(1);
        return;
    }
    if (m_data.kind == eBuildingGenerator) {
        if (m_parent != nullptr && m_parent->GetOwner() == GetOwner() && !disabled && !m_parent->IsAtCapacity())
            m_parent->AddExtension(this);
        return;
    }
    if (!disabled && m_data.kind != eBuildingInert && m_data.kind != eBuildingCarried && ConnectToNetwork(1))
        m_data.awaitingPower = 0;
}

// Acts when the working state changes and ignores a repeat, so callers need not check first and a
// player-wide building is added and removed once per change. Any value but 0 counts as working and
// is stored as 1.
void CBuilding::SetWorking(int value)
{
    const bool copulaBuilding = IsCopula() && m_data.state == kCopulaBuilding;
    // A player-wide building counts with its owner player (across worlds) while it works.
    CPlayer* player = GetOwner() != nullptr ? GetOwner()->GetOwner() : nullptr;
    const bool playerWide = m_data.kind == eBuildingPlayerWide && player != nullptr;
    // The slot effects run while the building stands idle.
    const auto slotEffects = [this](bool run) {
        for (CGameObject* effect : m_slotEffects)
            if (effect != nullptr && IsKind(effect->GetClassId(), ClassId::TargetedEffect)) {
                if (run)
                    static_cast<CTargetedEffect*>(effect)->Start();
                else
                    static_cast<CTargetedEffect*>(effect)->Stop();
            }
    };
    if (value != 0 && m_data.working == 0) {
        m_data.working = 1;
        SetStateFlags(uint8_t(kWorkingMark | (copulaBuilding ? kBusyMark : 0)));
        slotEffects(false);
        if (playerWide)
            player->AddResearchBuilding(this);
    } else if (value == 0 && m_data.working != 0) {
        m_data.working = 0;
        ResetMountedWeapons();
        ClearStateFlags(uint8_t(kWorkingMark | (copulaBuilding ? kBusyMark : 0)));
        slotEffects(true);
        if (playerWide)
            player->RemoveResearchBuilding(this);
    }
}

void CBuilding::MakeSlotEffects()
{
    m_data.slotEffectsMade = 0;
    const int32_t effectRef = GetTemplateValue(BuildingValue::SlotEffect);
    const IObjectMesh* mesh = GetMesh();
    if (effectRef == -1 || mesh == nullptr || GameRecord().state == eGameEditor)
        return;
    for (int i = 0; i < 2; ++i) {
        SMapOffset offset;
        // A place is skipped if it holds an effect already, so a repeated call fills gaps and
        // makes no duplicates, or if the mesh has no such slot; an x of -32768 counts as no slot
        // too.
        if (m_slotEffects[i] != nullptr ||
            !mesh->GetSlotPositionAt(BuildingSlot::SlotEffect0 + i, GetHeading(), &offset) || offset.x == -32768)
            continue;
        auto* effect = new CTargetedEffect;
        if (!effect->InitFromTemplate(effectRef)) {
            effect->Release();
            continue;
        }
        m_data.slotEffectsMade = 1;
        m_data.effectsVisibleTo = GetSeenMask();
        effect->SetSeenMask(m_data.effectsVisibleTo);
        effect->SetFlagBits(ObjectFlag::Initialised);
        effect->Start();
        const SMapPosition& p = GetPosition();
        effect->SetPosition(SMapPosition{uint16_t(p.x + offset.x), uint16_t(p.y + offset.y), uint16_t(p.z + offset.z)},
                            GetDirection(), 1);
        SetSlotEffect(i, effect);
        effect->Release();
    }
}

// The order matters. The slot effects start running when they are made, so they have to exist
// before anything calls SetWorking(1), which stops them; made afterwards they would play on a
// building at work. Registration comes before OnBuildingSwitchedOn, so that the owner has been
// given the building by then.
void CBuilding::StartOperation()
{
    MakeSlotEffects();
    if (m_data.kind != eBuildingGenerator && m_data.switchedOn && ConnectToNetwork(1))
        m_data.awaitingPower = 0;
    const bool extension =
        m_data.kind == eBuildingGenerator || (m_data.kind == eBuildingSilo && m_data.switchedOn != 0);
    if (extension && m_parent != nullptr && m_parent->GetOwner() == GetOwner() && !m_parent->IsAtCapacity())
        m_parent->AddExtension(this);
    // An empty silo asks for a supply center to bring its missile.
    if (m_data.kind == eBuildingSilo && m_data.state == BuildingState::SiloEmpty && GetOwner() != nullptr)
        GetOwner()->AssignUnitToBuilding(this, 0);
    // A mine looks for its first tile with resources.
    if (m_data.kind == eBuildingMine)
        StartMining();
    // A building that needs no power works without a network.
    if (m_data.switchedOn && GetTemplateValue(BuildingValue::PowerNeed) == 0 && m_data.kind != eBuildingInert &&
        m_data.kind != eBuildingCarried)
        SetWorking(1);
    // Where the units that leave the building go until the owner names another place.
    const int32_t kind = m_data.kind;
    if (kind == eBuildingSupplyCenter || kind == eBuildingLandingZone ||
        (kind == eBuildingAirport && (GetTemplateRef() & 0xFFFF) == 0))
        m_data.destination = FindExitTile();
    RegisterWithOwner(0, 0);
    // A gate or airport that starts switched on may become the one in use; a finished airport
    // of a further world asks for the world transporter.
    if (CWorldPlayer* owner = GetOwner(); owner != nullptr && (kind == eBuildingLandingZone || kind == eBuildingAirport)) {
        if (m_data.switchedOn != 0)
            owner->OnBuildingSwitchedOn(this);
        if (kind == eBuildingAirport && (GetTemplateRef() & 0xFFFF) == 0 && owner->GetOwner() != nullptr)
            owner->GetOwner()->RequestWorldTransporter(this);
    }
}

// Silos and generators are entered under their parent, so m_parent should be set before this runs.
// Copulas, inert and carried buildings and second parts are not entered at all and get no number.
void CBuilding::RegisterWithOwner(int flag, int value)
{
    CWorldPlayer* owner = GetOwner();
    if (owner == nullptr)
        return;
    const int32_t kind = m_data.kind;
    if (kind == eBuildingSilo || kind == eBuildingGenerator) {
        owner->AddSecondaryBuilding(m_parent, this, flag, value);
        return;
    }
    if (kind == eBuildingCopula || kind == eBuildingInert || kind == eBuildingCarried || IsSecondPart())
        return;
    if (m_data.serialNumber == -1)
        m_data.serialNumber = owner->AllocateBuildingNumber(this);
    owner->AddBuilding(this, value);
}

// Has to take the same way out that RegisterWithOwner took in. A replaced building may be carried
// by now, so its template kind tells what it was: a carried, replaced building with a silo's
// template is removed as a secondary building, and a carried one that was not replaced is left
// alone.
void CBuilding::Unregister(int /*ignored*/, int /*value*/)
{
    CWorldPlayer* owner = GetOwner();
    if (owner == nullptr)
        return;
    const int32_t kind = m_data.kind;
    const int32_t templateKind = GetTemplateKind();
    const bool replaced = (m_data.endFlags & EndFlag::Replaced) != 0;
    const bool extension =
        kind == eBuildingSilo || kind == eBuildingGenerator ||
        (kind == eBuildingCarried && replaced && (templateKind == eBuildingSilo || templateKind == eBuildingGenerator));
    if (extension) {
        owner->RemoveSecondaryBuilding(m_parent, this);
        return;
    }
    if (kind == eBuildingCopula || kind == eBuildingInert || IsSecondPart() ||
        (kind == eBuildingCarried && (!replaced || templateKind == eBuildingCopula)))
        return;
    if (m_data.serialNumber != -1) {
        owner->ReleaseBuildingNumber(this, m_data.serialNumber);
        // Back to -1, so a second call does not release the number again and a later registration
        // draws a new one.
        m_data.serialNumber = -1;
    }
    owner->RemoveBuilding(this);
}

namespace {

// The owner's limit group that the template counts against (civil before military), or null.
SLimitGroup* LimitGroupOf(CBuilding& building, CPlayer* player)
{
    const int32_t flags = building.GetTemplateValue(BuildingValue::BuildingFlags);
    if (player == nullptr)
        return nullptr;
    if (flags & BuildingFlag::CivilLimit)
        return &player->civilBuildingsLimit;
    if (flags & BuildingFlag::MilitaryLimit)
        return &player->militaryBuildingsLimit;
    return nullptr;
}

// The building whose limit weight a building counts: a copula counts for the building it
// erects until that stands; null when there is none.
CBuilding* CountedBuilding(CBuilding& building)
{
    if (!building.IsCopula())
        return &building;
    CBuilding* linked = building.GetLinkedBuilding();
    return linked != nullptr && !linked->HasFlags(ObjectFlag::Placed) ? linked : nullptr;
}

} // namespace

// Adds the cost without comparing it to the limit, so that test is up to the caller. The amount is
// kept in reservedLimit for ReleaseLimitCount: a cost of 500 takes a count of 1200 to 1700 and is
// noted as 500. Two calls in a row would count twice but note it once, so pair each with a
// release.
void CBuilding::ReserveLimitCount()
{
    CBuilding* counted = CountedBuilding(*this);
    CWorldPlayer* owner = GetOwner();
    if (counted == nullptr || owner == nullptr)
        return;
    SLimitGroup* group = LimitGroupOf(*counted, owner->GetOwner());
    if (group == nullptr || group->enabled == 0)
        return;
    const int32_t cost = counted->GetTemplateValue(BuildingValue::Cost);
    group->count += cost;
    counted->Data().reservedLimit = cost;
}

// Gives back the noted amount instead of asking for the template's cost again. An amount below 1
// releases nothing, and clearing it at the end leaves a second call without effect.
void CBuilding::ReleaseLimitCount()
{
    CBuilding* counted = CountedBuilding(*this);
    CWorldPlayer* owner = GetOwner();
    if (counted == nullptr)
        return;
    const int32_t reserved = counted->Data().reservedLimit;
    if (reserved >= 1 && owner != nullptr) {
        if (counted->GetTemplateValue(BuildingValue::BuildingFlags) & BuildingFlag::CivilLimit)
            owner->ReleaseCivilBuildings(reserved);
        else
            owner->ReleaseMilitaryBuildings(reserved);
    }
    counted->Data().reservedLimit = 0;
}

// Takes one of three ways: a storable extension is put on order, one without a copula template is
// placed at once, and one with it is left to a copula to erect. CanAddExtension is asked again
// because the situation may have changed since the panel offered the command.
void CBuilding::OrderExtension(int tileX, int tileY, int headingQuarter)
{
    if (!CanAddExtension())
        return;
    const int32_t templateRef = GetTemplateValue(BuildingValue::ExtensionTemplate);
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    if (record != nullptr && (record->GetValue(BuildingValue::BuildingFlags) & BuildingFlag::Storable)) {
        // Storable extensions come by air delivery, which the owner's transport orders.
        ++m_data.extensionsOnOrder;
        m_orderedExtensionTiles.Add(SMapPosition{uint16_t(tileX), uint16_t(tileY), 0});
        SetFlagBits(BuildingObjectFlag::RefreshOffer);
        return;
    }
    CBuilding* extension = From(ObjectServices::World().CreateObjectFromTemplate(templateRef, GetOwner(), 1));
    if (extension == nullptr)
        return;
    const int layer = GetPosition().Layer();
    if (CanPlaceExtension(extension, tileX, tileY, layer, 0, 0)) {
        // StartOperation and RegisterWithOwner go through m_parent, so the parent has to be set
        // before the extension is placed or erected.
        extension->SetParent(this);
        const int32_t copulaTemplate = extension->GetTemplateValue(BuildingValue::CopulaTemplate);
        CBuilding* copula = copulaTemplate != -1
                                ? From(ObjectServices::World().CreateObjectFromTemplate(copulaTemplate, GetOwner(), 1))
                                : nullptr;
        if (copula == nullptr) {
            SetPendingExtension(extension);
            extension->SetSeenMask(GetSeenMask());
            // A heading turns through 256 steps, so quarters 0 to 3 become 0, 64, 128 and 192; the
            // mask folds a 5 to 1, which gives 64.
            extension->SetCellPosition(tileX, tileY, layer, (headingQuarter & 3) * 64, 1);
        } else {
            SetPendingExtension(copula);
            copula->SetSeenMask(GetSeenMask());
            copula->StartConstruction(extension, SMapPosition{uint16_t(tileX), uint16_t(tileY), uint16_t(layer)},
                                      (headingQuarter & 3) * 64, 1, 0);
            copula->SetCellPosition(tileX, tileY, layer, 0, 1);
            copula->Release();
        }
    }
    extension->Release();
}

// With nothing pending, extensions on order take up room too: of 4 places, 2 filled and 1 ordered
// leave one, while 2 ordered leave none. With a living copula pending the answer is no, so one is
// erected at a time; a dead one is dropped here, which makes this test change the building.
bool CBuilding::CanAddExtension()
{
    const int maximum = GetTemplateValue(BuildingValue::MaxExtensions);
    if (m_extensions.GetCount() >= maximum)
        return false;
    if (m_pendingExtension == nullptr)
        return m_extensions.GetCount() + m_data.extensionsOnOrder < maximum;
    if (!m_pendingExtension->IsCopula())
        return true;
    if (!m_pendingExtension->HasFlags(ObjectFlag::Alive)) {
        SetPendingExtension(nullptr);
        return true;
    }
    return false;
}

// Returns the place in the list, which is 0 for a newcomer put in front, or -1 for null. There is
// no test for room, so callers ask IsAtCapacity first, as SwitchOn and StartOperation do.
int CBuilding::AddExtension(CBuilding* extension)
{
    if (extension == nullptr)
        return -1;
    // The pending object may be the extension itself or the copula that erected it. The copula is
    // another object, so it is known by standing on the same tile.
    if (m_pendingExtension == extension || (m_pendingExtension != nullptr && m_pendingExtension->IsCopula() &&
                                            m_pendingExtension->GetTileX() == extension->GetTileX() &&
                                            m_pendingExtension->GetTileY() == extension->GetTileY()))
        SetPendingExtension(nullptr);
    for (int i = 0; i < m_extensions.GetCount(); ++i)
        if (m_extensions[i] == extension)
            return i;
    m_extensions.InsertAt(0, extension);
    if (extension->GetKind() == eBuildingGenerator) {
        extension->SetWorking(1);
        m_data.output += extension->Data().output;
    }
    SetFlagBits(BuildingObjectFlag::RefreshOffer);
    return 0;
}

// Count and tile list are kept side by side by hand: the count goes down by one, though not below
// 0, even if no tile matches, and at most one matching tile is removed, so two orders for the same
// tile need two calls.
void CBuilding::CancelOrderedExtension(int tileX, int tileY)
{
    if (m_data.extensionsOnOrder > 0)
        --m_data.extensionsOnOrder;
    for (int i = 0; i < m_orderedExtensionTiles.GetCount(); ++i)
        if (m_orderedExtensionTiles[i].x == tileX && m_orderedExtensionTiles[i].y == tileY) {
            m_orderedExtensionTiles.RemoveAt(i, 1);
            break;
        }
    SetFlagBits(BuildingObjectFlag::RefreshOffer);
}

// Counts extensions that have joined, not the pending one or those on order, so it is looser than
// CanAddExtension. With a maximum of 0 it is true from the start.
bool CBuilding::IsAtCapacity() { return m_extensions.GetCount() >= GetTemplateValue(BuildingValue::MaxExtensions); }

int CBuilding::GetClickOrders(int32_t* table)
{
    // The table needs room for kClickOrderEntries values. Entries 0 to 5 get 0, 6 to 48 get 2 and
    // the rest 1; this is filled in even when the method then returns 0 for a building without a
    // weapon to attack with.
    for (int i = 0; i < kClickOrderEntries; ++i)
        table[i] = i < 6 ? 0 : i < 49 ? 2 : 1;
    if (HasNonPassiveWeapon() == 0)
        return 0;
    // The pointer offers an attack on whatever the pointer is over.
    constexpr int kAttackEntries[] = {24, 25, 26, 27, 28, 29, 36, 37, 51};
    for (int entry : kAttackEntries)
        table[entry] = kAttackPointer;
    return kAttackPointer;
}
