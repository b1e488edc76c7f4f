// The command panel's entries of a building, the test whether a building offers a command or
// nothing at all, and the fire mode of its fire-at-will weapons. What a building offers depends
// only on its kind, state, end flags, template and owner at the moment of the call, so the list
// is built anew on every request and never kept.

#include "buildings/building.h"

#include <string>

#include "core/text/ref_string.h"
#include "core/text/translate_callback.h"
#include "core/text/translate_format.h"
#include "objects/active/active_services.h"
#include "objects/commands/command_info.h"
#include "objects/commands/command_list.h"
#include "objects/system/object_services.h"
#include "players/player.h"
#include "players/race_table.h"
#include "players/world/computer_players.h"
#include "players/world/world_player.h"
#include "weapons/projectiles/projectile.h"
#include "weapons/weapon.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/missions/mission_manager.h"
#include "world/world_list.h"

namespace {

// The weapon kind whose fire mode the fire-mode button switches, and the two passive kinds that
// give no attack command.
constexpr int kFireAtWillKind = 7;
constexpr int kPassiveKindA = 5;
constexpr int kPassiveKindB = 6;
// The projectile kind of a falling bomb.
constexpr int32_t kFallingBomb = 8;
// The bombing control is ready to strike.
constexpr int32_t kStrikeReady = 26;
// Bit of the script-set interface restriction mask that blocks money gifts.
constexpr uint32_t kNoMoneyGifts = 0x10;
// Spy commands are numbered from here by player slot, so slot 3 is command 313. ExecuteCommand
// subtracts its own SpyOnFirstPlayer to get the slot back, so the two constants have to stay
// equal.
constexpr int kFirstSpyCommand = 310;

// One panel row: command, caption and description keys, picture.
struct SRow {
    int32_t command;
    const char* caption;
    const char* description;
    int32_t picture;
};

// Flags of a row beside `available`, which every building entry has.
enum : uint32_t { kStateShown = 1, kCountdown = 2, kAdvanced = 4, kHidden = 8 };

// Fills an entry apart from its texts, which Add and AddFormatted put in afterwards. The flag
// names and the entry's field names do not match, so this is the place that ties them together:
// kCountdown, for example, ends up in contributor and kHidden in stateA.
CCommandListEntry MakeEntry(const SRow& row, uint32_t flags)
{
    CCommandListEntry entry;
    entry.command = row.command;
    entry.hasValueList = (flags & kStateShown) ? 1 : 0;
    entry.contributor = (flags & kCountdown) ? 1 : 0;
    entry.optionBit2 = (flags & kAdvanced) ? 1 : 0;
    entry.stateA = (flags & kHidden) ? 1 : 0;
    entry.stateB = 1;
    entry.value = 0;
    // The place depends on the command number alone, so the two faces of one button, such as power
    // on and power off under 300, get the same place whichever of them is added.
    entry.optionFlags = GetBuildingCommandPosition(uint32_t(row.command));
    entry.valueData = row.picture;
    entry.titleData = -1;
    return entry;
}

void Add(CCommandList& list, const SRow& row, uint32_t flags = 0)
{
    CCommandListEntry entry = MakeEntry(row, flags);
    TranslateKey(entry.caption, row.caption);
    TranslateKey(entry.valueHint, row.description);
    list.Update(entry);
}

// A row whose caption and description take one argument through the program's own
// placeholders ("<%0>", or a lone "%s"); a translation never acts as a format of its own.
void AddFormatted(CCommandList& list, const SRow& row, const char16_t* argument, uint32_t flags = 0)
{
    CCommandListEntry entry = MakeEntry(row, flags);
    TranslateWithText(entry.caption, row.caption, argument);
    TranslateWithText(entry.valueHint, row.description, argument);
    list.Update(entry);
}

std::u16string DecimalText(int32_t value)
{
    const std::string narrow = std::to_string(value);
    return std::u16string(narrow.begin(), narrow.end());
}

// The seconds left of the end countdown, whole seconds of the game rate.
int32_t CountdownSeconds(const CBuilding& building)
{
    // The division drops the fraction: at a rate of 20, 100 ticks left show as 5 and 19 ticks as
    // 0. A rate of zero counts as 1, which avoids a division by zero and shows the raw ticks.
    const uint32_t rate = GameServices().pacing->GameRate();
    return int32_t(building.Data().endCountdown / (rate != 0 ? rate : 1));
}

} // namespace

// Calls visit for the weapons in slot order, the mounted object of a slot before its sub-object.
// Empty places and objects that are not weapons are passed over, so a visitor gets a valid
// reference. The order matters to GetFireMode, which settles for the first match.
template <class Visit>
void CBuilding::ForEachMountedWeapon(Visit visit)
{
    for (int slot = 0; slot < kMountSlots; ++slot)
        for (CGameObject* object : {GetMountedObject(slot, 0), GetSubObject(slot)})
            if (object != nullptr && IsKind(object->GetClassId(), ClassId::Weapon))
                if (CWeapon* weapon = dynamic_cast<CWeapon*>(object))
                    visit(*weapon);
}

// BuildCommandList stops at once when this is true, so the rows that cancel a running sale or
// self-destruction can appear just as long as their two flags lie outside EndFlag::Marks.
bool CBuilding::HasNoCommands() const
{
    const int32_t kind = m_data.kind;
    if (kind == eBuildingInert || kind == eBuildingCarried)
        return true;
    if (kind == eBuildingCopula && (m_data.buildTime == -1 || m_data.buildTime == 0))
        return true;
    return (m_data.endFlags & EndFlag::Marks) != 0;
}

// The first fire-at-will weapon that reports a mode of 0 or more speaks for the building. A
// building without such a weapon answers 0, the same as hold fire, so the result does not tell
// whether there is a weapon to switch.
int CBuilding::GetFireMode()
{
    int mode = -1;
    ForEachMountedWeapon([&](CWeapon& weapon) {
        if (mode < 0 && weapon.GetKind() == kFireAtWillKind)
            mode = weapon.GetFireMode();
    });
    return mode < 0 ? 0 : mode;
}

void CBuilding::SetFireMode(uint8_t mode)
{
    // A command byte names hold fire (0), fire at will (1) or the toggle; anything else would
    // leave the weapons in no mode the fire cycle knows.
    if (mode > 1 && mode != 255)
        return;
    // The toggle is resolved once, before the loop, so that mounts with differing modes come out
    // alike: with the first weapon at 0 and the second at 1, a 255 sets both to 1. Asking each
    // weapon in turn would merely swap them.
    const int newMode = mode == 255 ? (GetFireMode() == 0 ? 1 : 0) : mode;
    ForEachMountedWeapon([&](CWeapon& weapon) {
        if (weapon.GetKind() == kFireAtWillKind)
            weapon.SetFireMode(newMode);
    });
}

// Builds the whole list, captions included, so the answer agrees with what the panel is given.
// Hidden rows such as 154 count as available, while commands that have no row, such as 303 and
// 304, give 0 although ExecuteCommand takes them.
int CBuilding::IsCommandAvailable(int command)
{
    CCommandList list;
    BuildCommandList(list);
    return list.Find(command) >= 0 ? 1 : 0;
}

void CBuilding::BuildCommandList(CCommandList& list)
{
    if (HasNoCommands())
        return;
    const SBuildingData& d = m_data;
    const int32_t kind = d.kind;

    // Both faces carry command 301, because ExecuteCommand treats a second 301 as the cancel.
    // While the countdown runs, the seconds left go into the caption, which is why the list has to
    // be asked for again to keep the number current.
    if (d.endFlags & EndFlag::Autodestruction)
        AddFormatted(
            list,
            {301, "translateBuildingAutodestructionProgress", "translateCommandAutodestructionCancelDescription", 123},
            DecimalText(CountdownSeconds(*this)).c_str(), kCountdown);
    else
        Add(list, {301, "translateCommandAutodestruction", "translateCommandAutodestructionDescription", 144},
            kCountdown);
    if (kind == eBuildingCopula)
        return;

    // The caption tells the present state and not what a click will do. A power plant gets no
    // switch here, and neither does a building whose template needs no power.
    if (kind != eBuildingPowerPlant && GetTemplateValue(BuildingValue::PowerNeed) != 0) {
        if (d.switchedOn != 0)
            Add(list, {300, "translateCommandPowerOn", "translateCommandPowerOnDescription", 138}, kStateShown);
        else
            Add(list, {300, "translateCommandPowerOff", "translateCommandPowerOffDescription", 139}, kStateShown);
    }

    // All mounts are looked at before a row is added, so several weapons still give one row of
    // each sort. Mounts of kinds 5 and 7, for example, set attacks and fireAtWill through the
    // second, while a supply request can come from a passive weapon as well.
    bool attacks = false;
    bool fireAtWill = false;
    bool usesAmmunition = false;
    ForEachMountedWeapon([&](CWeapon& weapon) {
        const int weaponKind = weapon.GetKind();
        attacks |= weaponKind != kPassiveKindA && weaponKind != kPassiveKindB;
        fireAtWill |= weaponKind == kFireAtWillKind;
        usesAmmunition |= (weapon.GetFlagWord() & WeaponFlag::Resupplied) != 0;
    });
    if (attacks)
        Add(list, {10, "translateCommandAttack", "translateCommandAttackDescription", 124});
    if (fireAtWill) {
        if (GetFireMode() == 1)
            Add(list,
                {52, "translateCommandBuildingStateFireAtWill", "translateCommandBuildingStateFireAtWillDescription",
                 104},
                kStateShown | kAdvanced);
        else
            Add(list,
                {52, "translateCommandBuildingStateHoldFire", "translateCommandBuildingStateHoldFireDescription", 106},
                kStateShown | kAdvanced);
    }
    if (usesAmmunition)
        Add(list, {25, "translateCommandSendSupplyRequest", "translateCommandSendSupplyRequestDescription", 127});

    const int32_t buildingFlags = GetTemplateValue(BuildingValue::BuildingFlags);
    // A sale needs a recycle value above zero and a building that either has a copula template or
    // is storable. NotForSale overrules both: a recycle percent of 50 with a copula template still
    // gives no row when that flag is set.
    const bool sellable =
        GetRecyclePercent() > 0 &&
        (GetTemplateValue(BuildingValue::CopulaTemplate) != -1 || (buildingFlags & BuildingFlag::Storable) != 0) &&
        (buildingFlags & BuildingFlag::NotForSale) == 0;
    if (sellable) {
        if (d.endFlags & EndFlag::Selling)
            AddFormatted(
                list,
                {302, "translateCommandSoldBuildingProgress", "translateCommandCancelSellBuildingDescription", 123},
                DecimalText(CountdownSeconds(*this)).c_str(), kCountdown);
        else
            Add(list, {302, "translateCommandSoldBuilding", "translateCommandSoldBuildingDescription", 146},
                kCountdown);
    }
    if (GetTemplateValue(BuildingValue::MobileTemplate) != -1)
        Add(list,
            {305, "translateCommandBuildingToMobileMode", "translateCommandBuildingToMobileModeDescription", 163});

    CWorldPlayer* owner = GetOwner();
    if (kind == eBuildingLandingZone || kind == eBuildingAirport) {
        Add(list, {298, "translateCommandSetDestination", "translateCommandSetDestinationDescription", 145});
        Add(list, {154, "translateCommandShowDestination", "translateCommandShowDestinationDescription", 145}, kHidden);
    }
    if (kind == eBuildingAirport) {
        // An airport already in use gets no button. One without an owner does get it, since there
        // is nobody to compare with, but ExecuteCommand then changes nothing.
        if (d.working != 0 && (owner == nullptr || owner->activeProductionAirport != this))
            Add(list, {307, "translateCommandBuildingMakeActiveProductionAirport",
                       "translateCommandBuildingMakeActiveProductionAirportDescription", 182});
        AddTransportAirportRow(list);
    }
    if (kind == eBuildingLandingZone && d.working != 0 && (owner == nullptr || owner->activeGate != this))
        Add(list, {306, "translateCommandBuildingMakeActiveLandingZone",
                   "translateCommandBuildingMakeActiveLandingZoneDescription", 182});
    if (kind == eBuildingGate) {
        if (d.gateMode == 1)
            Add(list,
                {309, "translateCommandBuildingGateModeOpen", "translateCommandBuildingGateModeOpenDescription", 190},
                kStateShown);
        else if (d.gateMode == 2)
            Add(list,
                {309, "translateCommandBuildingGateModeClosed", "translateCommandBuildingGateModeClosedDescription",
                 191},
                kStateShown);
        else
            Add(list,
                {309, "translateCommandBuildingGateModeAuto", "translateCommandBuildingGateModeAutoDescription", 192},
                kStateShown);
    }
    if ((kind == eBuildingBallisticControl && m_extensions.GetCount() > 0) ||
        (kind == eBuildingSilo && m_parent != nullptr))
        Add(list, {295, "translateCommandAttack", "translateCommandAttackDescription", 148});
    // CanAddExtension is more than a test: it lets go of a pending copula that is no longer alive.
    // Building the list can therefore change m_pendingExtension.
    if ((kind == eBuildingPowerPlant || kind == eBuildingBallisticControl) &&
        GetTemplateValue(BuildingValue::ExtensionTemplate) != -1 &&
        m_extensions.GetCount() < GetTemplateValue(BuildingValue::MaxExtensions) && CanAddExtension()) {
        if (kind == eBuildingPowerPlant)
            Add(list, {297, "translateCommandAddGenerator", "translateCommandAddGeneratorDescription", 143});
        else
            Add(list, {297, "translateCommandAddSilos", "translateCommandAddSilosDescription", 143});
    }
    if (kind == eBuildingSupplyCenter) {
        Add(list, {298, "translateCommandSetSuppliersLandingZone", "translateCommandSetSuppliersLandingZoneDescription",
                   145});
        Add(list,
            {154, "translateCommandShowSuppliersLandingZone", "translateCommandShowSuppliersLandingZoneDescription",
             145},
            kHidden);
    }
    if (kind == eBuildingMine && owner != nullptr && owner->GetOwner() != nullptr && HasAlliedAI(*owner) != 0 &&
        owner->GetOwner()->canGiveMoney != 0 && (MissionManager().State().interfaceFlags & kNoMoneyGifts) == 0)
        Add(list, {153, "translateCommandGiveMoney", "translateCommandGiveMoneyDescription", 149});
    if (kind == eBuildingSpyCenter)
        AddSpyRows(list);
    if (kind == eBuildingBombingControl && d.state == kStrikeReady)
        AddStrikeRow(list);
}

void CBuilding::AddTransportAirportRow(CCommandList& list)
{
    CWorldPlayer* owner = GetOwner();
    CPlayer* player = owner != nullptr ? owner->GetOwner() : nullptr;
    if (player == nullptr)
        return;
    const int ownWorld = owner->GetWorldIndex();
    // Looks for one world besides the building's own for which HasWorldPlayerWithTech holds. If
    // there is none the loop ends without a row; returning at the first match keeps the row from
    // being added once per world.
    for (int world = 0; world < kWorldSlots; ++world) {
        if (GetWorldSlot(world) == nullptr || world == ownWorld || HasWorldPlayerWithTech(*player, world) == 0)
            continue;
        // The first world that qualifies decides, whether the entry is added or not.
        if (m_data.working != 0 && owner->activeTransportAirport != this)
            Add(list, {308, "translateCommandBuildingMakeActiveTransportAirport",
                       "translateCommandBuildingMakeActiveTransportAirportDescription", 182});
        return;
    }
}

void CBuilding::AddSpyRows(CCommandList& list)
{
    CWorldPlayer* owner = GetOwner();
    CPlayer* player = owner != nullptr ? owner->GetOwner() : nullptr;
    if (player == nullptr)
        return;
    for (int i = 0; i < kPlayerSlots; ++i) {
        const CPlayer* spied = GameRecord().players[i];
        if (i == player->playerIndex || spied == nullptr)
            continue;
        const CWorldPlayer* there = spied->GetWorldPlayer(owner->GetWorldIndex());
        // The alliance is tested from both sides, so a one-sided one is enough to drop the row. A
        // spied player with playerBit 4 is skipped when the own allyMask is 6, since 6 & 4 is not
        // zero, whatever the other mask holds.
        if (there == nullptr || (GetAIOptionWord(*there) & 1) == 0 || (player->allyMask & spied->playerBit) != 0 ||
            (spied->allyMask & player->playerBit) != 0)
            continue;
        CRefWString name;
        spied->SetNameFrom(name);
        if (name.GetLength() == 0)
            GetPlayerNameText(name, player->race);
        AddFormatted(
            list, {kFirstSpyCommand + i, "translateCommandSpyPlayer_s", "translateCommandSpyPlayer_sDescription", 181},
            name.GetText());
    }
}

void CBuilding::AddStrikeRow(CCommandList& list)
{
    CWorldPlayer* owner = GetOwner();
    const int32_t missile = GetTemplateValue(BuildingValue::MissileTemplate);
    if (owner == nullptr || ActiveServices::Get().FindTypeOfKind(owner, missile) == -1)
        return;
    // A strike count of 0 turns the mission into a spy flight under its own command 296; other
    // counts use 295.
    if (GetTemplateValue(BuildingValue::StrikeCount) == 0) {
        Add(list, {296, "translateCommandSpyFlight", "translateCommandSpyFlightDescription", 189});
        return;
    }
    const CTemplateRecord* record = ObjectServices::GetRecord(missile);
    if (record != nullptr && record->GetValue(ProjectileValue::Type) == kFallingBomb)
        Add(list, {295, "translateCommandBombingAttack", "translateCommandBombingAttackDescription", 147});
    else
        Add(list, {295, "translateCommandRocketAttack", "translateCommandRocketAttackDescription", 148});
}
