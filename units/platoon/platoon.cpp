/*
 * Runs a group of units as one object that takes commands, carries a script and can be saved. Slot
 * 0 of the member list is the leader, and the other entries store tile offsets from it. A command
 * goes from ExecuteCommand to the script; when the script doesn't handle it, or FinishCommand ends
 * it, the next queued one is asked for. Members enter through AddMember and leave through
 * RemoveMember, which keep the reference counts, unit flags and leader slot in step, and merging,
 * purging and teardown all use that exit. Save and Load must keep the same field order.
 */
#include "units/platoon/platoon.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream_values.h"
#include "core/text/translate_callback.h"
#include "objects/active/active_services.h"
#include "objects/commands/command_info.h"
#include "objects/commands/command_list.h"
#include "objects/designs/unit_script_source.h"
#include "objects/designs/unit_scripts.h"
#include "objects/system/class_registry.h"
#include "platform/x86/guest_handles.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "script/modules/script_module.h"
#include "script/object_instance_stream.h"
#include "script/script_instance.h"
#include "units/commandable/script_entries.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "world/world.h"

namespace {

TClassRegistration<CPlatoon> s_platoonRegistration;

// The default platoon scripts, by variant.
constexpr uint8_t kDefaultScriptKeys[2][16] = {
    {0xF0, 0xE8, 0xD9, 0xB9, 0x62, 0x35, 0x26, 0x59, 0x72, 0x12, 0x66, 0x26, 0x28, 0x54, 0x55, 0x45},
    {0xD1, 0xD9, 0xD9, 0xF2, 0x83, 0x37, 0x54, 0x06, 0x62, 0x29, 0x26, 0x58, 0x77, 0x84, 0x89, 0x56},
};

// The movement class of a unit (bits 3 to 5 of its movement word).
int ClassOf(CUnit* unit) { return unit->GetMovementClass(); }

// The group flag a movement class asks for; 0 for classes 6 and 7, which fit any group.
uint32_t GroupFlagOfClass(int movementClass)
{
    if (movementClass <= 1)
        return GroupFlag::Ground;
    if (movementClass == 2)
        return GroupFlag::Water;
    // Classes 3 to 5 reach this test, as 0 to 2 have already returned. Class 4, for example, gives
    // Air, and class 6 falls through to 0.
    if (movementClass <= 5)
        return GroupFlag::Air;
    return 0;
}

} // namespace

// --- construction and lifetime -----------------------------------------------------------------------

CPlatoon::CPlatoon() = default;

CPlatoon::~CPlatoon()
{
    // The handle table must forget this address before the object goes, or a script handle could
    // still lead to freed memory.
    if (CGuestHandles* handles = UnitScriptHandles())
        handles->Forget(static_cast<CRefPersistent*>(this));
    // The qualified name fixes the call to this class's version, which is what virtual dispatch
    // would reach inside a destructor anyway.
    CPlatoon::DropObjectLinks();
}

// Takes the platoon apart in a fixed order: members, script, command, regions, then the base
// class. The loop ends because a forced RemoveMember erases the front unit even when it is moving.
void CPlatoon::DropObjectLinks()
{
    // Every member leaves, from the leader on.
    while (!m_members.empty())
        RemoveMember(m_members.front().unit, true, false);
    // The script hears of the drop while its instance still exists, and by then the member list is
    // already empty.
    if (m_script != nullptr)
        IfScript(m_script, CallScriptCommand, kEntryDropped);
    DestroyScript();
    SetCommand(nullptr);
    m_regions.SetSize(0, -1, 1);
    CActive::DropObjectLinks();
}

void CPlatoon::DestroyScript()
{
    // The field is cleared before the instance is destroyed, so code that runs during the
    // destruction finds no script instead of a half-destroyed one.
    CScriptInstance* script = m_script;
    m_script = nullptr;
    DestroyScriptInstance(script);
}

// Gives the script instance the handle by which it knows its owner. CreateScript, ReplaceScript
// and Load each call it right after they get a new instance, and a new creation path must do the
// same.
void CPlatoon::PublishHandle()
{
    if (m_script != nullptr)
        m_script->SetOwnerHandle(ScriptHandleOf(this));
}

void CPlatoon::SetCommand(CCommand* command)
{
    // The new command gains its reference before the old one loses its own. Setting the same
    // command again therefore can't bring its count to zero on the way.
    if (command != nullptr)
        command->AddRef();
    CCommand* old = m_command;
    m_command = command;
    if (old != nullptr)
        old->Release();
}

void CPlatoon::ReleaseLinks(int stage)
{
    DestroyScript();
    CActive::ReleaseLinks(stage);
}

// Cuts the ties to a world that is going away: members whose owner belongs to it leave by force,
// and a command aimed at an object there is dropped. The platoon and its script instance both
// remain.
void CPlatoon::OnWorldRemoved(CWorld* world)
{
    CActive::OnWorldRemoved(world);
    for (size_t i = 0; i < m_members.size();) {
        CUnit* unit = m_members[i].unit;
        CWorldPlayer* owner = unit->GetOwner();
        if (owner != nullptr && owner->world == world) {
            RemoveMember(unit, true, false);
            // The index stays put because the removal has moved an unvisited member into this
            // slot. That holds for slot 0 too, where the old member 1 becomes the leader.
            continue;
        }
        ++i;
    }
    if (m_command != nullptr && m_command->GetTarget() != nullptr) {
        auto* target = dynamic_cast<CActive*>(m_command->GetTarget());
        if (target != nullptr && target->GetOwner() != nullptr && target->GetOwner()->world == world)
            SetCommand(nullptr);
    }
    IfScript(m_script, CallScriptCommand, kEntryDropped);
}

bool CPlatoon::Setup(int32_t templateRef, int32_t number)
{
    if (!InitFromTemplate(templateRef))
        return false;
    // This assigns instead of adding a bit, so flags from earlier use, the movement class among
    // them, don't carry over.
    m_groupFlags = GroupFlag::SetUp;
    m_number = number;
    CActive::RegisterId();
    return true;
}

// Changes the number, and the template only when it differs. If the new template can't be loaded,
// the old number stays.
void CPlatoon::Renumber(int32_t templateRef, int32_t number)
{
    if (templateRef == GetTemplateRef() || InitFromTemplate(templateRef))
        m_number = number;
}

void CPlatoon::GetDisplayName(CRefWString* out) const
{
    out->Empty();
    const CTemplateRecord* record = GetTemplateRecord();
    if (record == nullptr || record->GetName() == nullptr)
        return;
    // The template name is looked up as a translation key with a fixed prefix. A failed lookup
    // leaves the name empty and skips the number as well.
    std::string key = std::string("translate") + record->GetName();
    if (!TranslateKey(*out, key.c_str())) {
        out->Empty();
        return;
    }
    // Stored numbers count from zero and the first platoon shows none: 0 gives the bare name, 1
    // gives the name followed by " 2".
    if (m_number > 0) {
        char digits[16];
        const int n = std::snprintf(digits, sizeof digits, " %d", m_number + 1);
        char16_t wide[16];
        // The text holds only a space and digits, so widening it character by character is a
        // correct conversion.
        for (int i = 0; i < n; ++i)
            wide[i] = char16_t(digits[i]);
        out->Append(wide, n);
    }
}

// --- script ------------------------------------------------------------------------------------------

void CPlatoon::CreateScript(int variant)
{
    // Any variant other than 0 selects the second key. The module is loaded before the current
    // script is destroyed, so a failed load leaves that script running.
    SKey16 key;
    std::memcpy(key.bytes, kDefaultScriptKeys[variant != 0 ? 1 : 0], sizeof key.bytes);
    CUnitScriptSource* scripts = UnitScriptSource::Get();
    if (scripts == nullptr)
        return;
    CScriptModule* module = scripts->LoadModuleByKey(key);
    if (module == nullptr)
        return;
    DestroyScript();
    m_script = CreateScriptInstance(module, this);
    // The handle must be in place before the start entry runs, since the script may refer to its
    // owner at once.
    PublishHandle();
    IfScript(m_script, CallScriptCommand, kEntryStart);
    // The hold from the load is given back last, after the new instance has been created and
    // started.
    scripts->ReleaseModule(module);
}

// Swaps the running script for the one with this key. All checks and the load come first, so each
// false return leaves the current script untouched.
bool CPlatoon::ReplaceScript(const SKey16& key)
{
    if (key == SKey16{})
        return false;
    // The script is already running this module. That counts as success, but nothing restarts and
    // the ReEquipped flag isn't set.
    if (m_script != nullptr && m_script->GetModule() != nullptr &&
        std::memcmp(m_script->GetModule()->GetKey().data(), key.bytes, sizeof key.bytes) == 0)
        return true;
    CUnitScriptSource* scripts = UnitScriptSource::Get();
    if (scripts == nullptr || !IsScriptFileForObject(this, key))
        return false;
    CScriptModule* module = scripts->LoadModuleByKey(key);
    if (module == nullptr)
        return false;
    // The old script gets its closing entry while m_script still points to it; only then is it
    // destroyed and the new one created.
    IfScript(m_script, CallScriptCommand, kEntryDropped);
    DestroyScript();
    m_script = CreateScriptInstance(module, this);
    PublishHandle();
    scripts->ReleaseModule(module);
    IfScript(m_script, CallScriptCommand, kEntryStart);
    SetFlagBits(ObjectFlag::ReEquipped);
    return true;
}

void CPlatoon::GetScriptKey(uint8_t out[16]) const
{
    if (m_script != nullptr && m_script->GetModule() != nullptr)
        std::memcpy(out, m_script->GetModule()->GetKey().data(), 16);
    else
        std::memset(out, 0, 16);
}

// Ends the current command and lets the queue supply the next one.
void CPlatoon::FinishCommand(int result)
{
    CCommand* command = m_command;
    // NextQueuedCommand may replace m_command and so release this command. The extra reference
    // keeps the pointer valid for the comparison below.
    if (command != nullptr)
        command->AddRef();
    NextQueuedCommand(command, result);
    // The field is cleared only if the queue put nothing new there; otherwise the command that has
    // just started would be lost.
    if (m_command == command)
        SetCommand(nullptr);
    if (command != nullptr)
        command->Release();
}

// Makes the command current and offers it to the script. A non-zero answer from the script is
// returned as it is; 0 covers a null command, a number outside 5 to 134, missing arguments and a
// command the script didn't handle.
int CPlatoon::ExecuteCommand(CCommand* command)
{
    m_groupFlags &= ~GroupFlag::CommandRan;
    if (command == nullptr)
        return 0;
    const uint16_t number = command->GetNumber();
    if (number < 5 || number > 134)
        return 0;
    SetCommand(command);
    SCommandArguments arguments;
    if (!GetCommandScriptArguments(*command, &arguments))
        return 0;
    const uint32_t handled = CallScriptCommandEntry(m_script, *this, *command, arguments);
    if (handled != 0)
        return int(handled);
    // Nobody handled the command, so it ends here the same way as in FinishCommand, with result 0,
    // and under the same temporary reference.
    command->AddRef();
    NextQueuedCommand(command, 0);
    if (m_command == command)
        SetCommand(nullptr);
    command->Release();
    return 0;
}

// --- members -----------------------------------------------------------------------------------------

CUnit* CPlatoon::GetMember(int index) const
{
    return index >= 0 && index < int(m_members.size()) ? m_members[size_t(index)].unit : nullptr;
}

SPlatoonMember* CPlatoon::GetMemberEntry(int index)
{
    return index >= 0 && index < int(m_members.size()) ? &m_members[size_t(index)] : nullptr;
}

int CPlatoon::FindMember(const CGameObject* unit) const
{
    for (size_t i = 0; i < m_members.size(); ++i)
        if (m_members[i].unit == unit)
            return int(i);
    return -1;
}

// Takes in a unit that stands still and whose movement class suits the group. It sets the unit's
// WithPlatoon flag and holds a reference, but doesn't set the unit's platoon pointer.
bool CPlatoon::AddMember(CUnit* unit)
{
    if (unit == nullptr || unit->IsInMotion())
        return false;
    // The first member places the group: both target and group position start at its tile and
    // layer. GetTileX and its siblings fall back on the target once the platoon is empty.
    if (m_members.empty()) {
        m_currentIndex = 0;
        m_target[0] = m_groupPos[0] = unit->GetPosition().TileX();
        m_target[1] = m_groupPos[1] = unit->GetPosition().TileY();
        m_target[2] = m_groupPos[2] = unit->GetPosition().Layer();
    }
    const int movementClass = ClassOf(unit);
    // The first unit with a definite class fixes the kind of group. After a class 2 unit the group
    // is Water, so a class 1 unit is refused while a class 6 unit still fits. RemoveMember doesn't
    // clear the bit, so an emptied platoon keeps its kind.
    if ((m_groupFlags & GroupFlag::ClassMask) == 0)
        m_groupFlags |= GroupFlagOfClass(movementClass);
    const uint32_t wanted = GroupFlagOfClass(movementClass);
    if (wanted != 0 && (m_groupFlags & wanted) == 0)
        return false;
    SPlatoonMember entry;
    entry.unit = unit;
    unit->AddRef();
    // The first unit is its own leader and gets offset 0, 0. With a leader at tile 10, 20, a unit
    // at 12, 19 gets 2, -1.
    CUnit* leader = m_members.empty() ? unit : m_members.front().unit;
    entry.offsetX = int16_t(unit->GetPosition().TileX() - leader->GetPosition().TileX());
    entry.offsetY = int16_t(unit->GetPosition().TileY() - leader->GetPosition().TileY());
    m_members.push_back(entry);
    unit->SetFlagBits(UnitFlag::WithPlatoon);
    unit->Motion().routeLevels = 0;
    unit->Motion().guideSteps = 0;
    RecomputeSpeeds();
    // The scan covers the whole list with the newcomer already in it, so one matching member is
    // enough, whether it is new or old.
    bool special = false;
    for (const SPlatoonMember& member : m_members)
        special = special || member.unit->HasAbility(8, 0) || member.unit->HasAbility(4, 1) ||
                  member.unit->HasAbility(2, 1);
    CWorldPlayer* owner = unit->GetOwner();
    if (special && owner != nullptr && owner->aiPlayer != nullptr && owner->owner != nullptr &&
        owner->owner->playerType == 2) {
        // Every member is set again on each addition, which also catches an ordinary unit joining
        // a platoon that already holds a special one.
        SetActiveFlag(0);
        for (const SPlatoonMember& member : m_members)
            member.unit->SetActiveFlag(0);
    }
    return true;
}

// Erases the entry before giving up its reference, because that may be the last one. The index
// must be valid, as it isn't checked here.
void CPlatoon::RemoveEntry(int index)
{
    CUnit* unit = m_members[size_t(index)].unit;
    m_members.erase(m_members.begin() + index);
    unit->Release();
}

// Returns true when the unit is not, or no longer, a member, which includes null and, unless it is
// moving and not forced, a stranger. A false result means it is in motion and force wasn't given;
// with defer, a member is then marked to leave later.
bool CPlatoon::RemoveMember(CUnit* unit, bool force, bool defer)
{
    if (unit == nullptr)
        return true;
    const int index = FindMember(unit);
    if (!force && unit->IsInMotion()) {
        if (defer && index >= 0)
            m_members[size_t(index)].flags |= MemberFlag::LeaveWhenStill;
        return false;
    }
    if (index >= 0) {
        // RemoveEntry drops the platoon's reference, yet the unit is still used after it, so a
        // second one is held until the end.
        unit->AddRef();
        unit->ClearFlagBits(UnitFlag::WithPlatoon);
        // A unit that already points to another platoon keeps that pointer.
        if (unit->GetPlatoon() == this)
            unit->SetPlatoonRaw(nullptr);
        // The leader can't simply be erased, as the offsets count from it. MakeLeader shifts them
        // to the next member and swaps the two entries, so the departing unit is then in slot 1.
        if (index == 0 && m_members.size() > 1) {
            MakeLeader(1);
            RemoveEntry(1);
        } else {
            RemoveEntry(index);
        }
        if (IsSelected())
            unit->SetHighFlag(0, 0);
        unit->Release();
    }
    CWorldPlayer* owner = GetOwner();
    // An emptied platoon stops being alive only for an owner of player type 1. For other owners it
    // stays and can take members again.
    if (m_members.empty() && owner != nullptr && owner->owner != nullptr && owner->owner->playerType == 1)
        ClearFlagBits(ObjectFlag::Alive);
    return true;
}

// Makes the member at this index the leader and shifts all offsets so they count from it. Index 0
// or one out of range changes nothing.
void CPlatoon::MakeLeader(int index)
{
    if (index <= 0 || index >= int(m_members.size()))
        return;
    // These are copies because the loop overwrites the entries they come from. With offsets 0, 0
    // and 2, -1 and 3, 1, promoting index 1 gives -2, 1 and 0, 0 and 1, 2.
    const int16_t dx = m_members[size_t(index)].offsetX;
    const int16_t dy = m_members[size_t(index)].offsetY;
    const int16_t leaderX = m_members[0].offsetX;
    const int16_t leaderY = m_members[0].offsetY;
    for (SPlatoonMember& member : m_members) {
        member.offsetX = int16_t(member.offsetX + leaderX - dx);
        member.offsetY = int16_t(member.offsetY + leaderY - dy);
    }
    std::swap(m_members[0], m_members[size_t(index)]);
}

// Stores, for each of the kSpeeds values, the smallest one among the members, so the group is
// bound by its weakest unit. A single member with 0 makes that value 0.
void CPlatoon::RecomputeSpeeds()
{
    for (int32_t& s : m_speeds)
        s = 0;
    if (m_members.empty())
        return;
    for (int i = 0; i < kSpeeds; ++i)
        m_speeds[i] = m_members[0].unit->GetTemplateValue(UnitValue::Passability0 + i);
    for (size_t m = 1; m < m_members.size(); ++m)
        for (int i = 0; i < kSpeeds; ++i)
            m_speeds[i] = int32_t(std::min(uint32_t(m_speeds[i]),
                                           uint32_t(m_members[m].unit->GetTemplateValue(UnitValue::Passability0 + i))));
}

// Lets go of all members that stand still and returns how many remain. Those in motion refuse the
// unforced removal and stay.
int CPlatoon::PurgeMembers()
{
    for (size_t i = 0; i < m_members.size();) {
        const size_t before = m_members.size();
        RemoveMember(m_members[i].unit, false, false);
        // Only a member that stayed moves the index on; after a removal this slot already holds
        // the next one.
        if (m_members.size() == before)
            ++i;
    }
    if (m_members.empty())
        OnStage(0);
    return int(m_members.size());
}

// Hands the units that stand still over to the other platoon; those in motion are passed over.
// False is returned only for null or for this platoon itself.
bool CPlatoon::MergeInto(CPlatoon* other)
{
    if (other == nullptr || other == this)
        return false;
    // Losing members and leaving the stage may release the last outside reference, and this one
    // keeps the object valid until the end.
    AddRef();
    for (size_t i = 0; i < m_members.size();) {
        CUnit* unit = m_members[i].unit;
        if (unit->IsInMotion()) {
            ++i;
            continue;
        }
        // Between leaving this platoon and joining the other, the unit may have no other holder.
        unit->AddRef();
        RemoveMember(unit, false, false);
        unit->SetPlatoon(other, 1);
        unit->Release();
    }
    if (m_members.empty())
        OnStage(0);
    ClearFlagBits(ObjectFlag::Alive);
    Release();
    return true;
}

// Putting a platoon into a platoon means merging it. An object of another type fails the cast and
// gives 0.
int CPlatoon::SetPlatoon(CActive* platoon, int /*leave*/)
{
    return MergeInto(dynamic_cast<CPlatoon*>(platoon)) ? 1 : 0;
}

void CPlatoon::SwapMembers(int a, int b)
{
    if (a < 0 || b < 0 || a >= int(m_members.size()) || b >= int(m_members.size()))
        return;
    // The offsets move with their entries and aren't recalculated, unlike in MakeLeader.
    std::swap(m_members[size_t(a)], m_members[size_t(b)]);
}

void CPlatoon::RotateFormation(int direction)
{
    // Only the top three bits count, so directions are taken in steps of 32: 70 is handled as 64,
    // while 40 becomes 32 and changes nothing.
    switch (direction & 0xE0) {
    case 64:
        for (SPlatoonMember& m : m_members) {
            // The old x is kept because the next line overwrites it. Here 2, -1 becomes -1, -2.
            const int16_t x = m.offsetX;
            m.offsetX = m.offsetY;
            m.offsetY = int16_t(-x);
        }
        break;
    case 128:
        for (SPlatoonMember& m : m_members)
            m.offsetX = int16_t(-m.offsetX);
        break;
    case 192:
        for (SPlatoonMember& m : m_members) {
            // This is the reverse of the turn for 64: -1, -2 becomes 2, -1 again.
            const int16_t x = m.offsetX;
            m.offsetX = int16_t(-m.offsetY);
            m.offsetY = x;
        }
        break;
    default:
        break;
    }
}

void CPlatoon::GetTotals(int32_t* hitPoints, int32_t* maxHitPoints, int32_t* count, int32_t* damage)
{
    *hitPoints = *maxHitPoints = 0;
    *count = int32_t(m_members.size());
    *damage = -1;
    // Damage stays -1 when no member has a figure, which keeps "none" apart from a sum of 0. The
    // first real figure replaces the -1: figures of -1, 5 and 7 give 5 and then 12.
    for (const SPlatoonMember& m : m_members) {
        *hitPoints += m.unit->GetHitPoints();
        *maxHitPoints += m.unit->GetMaxHitPoints();
        for (const int figure : {m.unit->GetWeaponDamageSum(), m.unit->GetWeaponElectricSum()})
            if (figure != -1)
                *damage = std::max(*damage, 0) + figure;
    }
}

// --- state queries -----------------------------------------------------------------------------------

int CPlatoon::IsInMotion()
{
    for (const SPlatoonMember& m : m_members)
        if (m.unit->IsInMotion())
            return 1;
    return 0;
}

int CPlatoon::IsBusy()
{
    for (const SPlatoonMember& m : m_members)
        if (m.unit->IsBusy())
            return 1;
    return 0;
}

int32_t CPlatoon::GetPositionX() const
{
    // Without members the position is the centre of the target tile, at 256 units a tile: tile 10
    // gives 2688.
    if (m_members.empty())
        return m_target[0] * 256 + 128;
    // Otherwise it is the average over the members, summed in 64 bits so that many large
    // coordinates can't overflow. GetTileX follows the leader instead, so the two may name
    // different tiles.
    int64_t sum = 0;
    for (const SPlatoonMember& m : m_members)
        sum += m.unit->GetPosition().x;
    return int32_t(sum / int64_t(m_members.size()));
}

int32_t CPlatoon::GetPositionY() const
{
    if (m_members.empty())
        return m_target[1] * 256 + 128;
    int64_t sum = 0;
    for (const SPlatoonMember& m : m_members)
        sum += m.unit->GetPosition().y;
    return int32_t(sum / int64_t(m_members.size()));
}

int CPlatoon::GetTileX()
{
    CUnit* leader = GetLeader();
    return leader != nullptr ? leader->GetTileX() : m_target[0];
}

int CPlatoon::GetTileY()
{
    CUnit* leader = GetLeader();
    return leader != nullptr ? leader->GetTileY() : m_target[1];
}

int CPlatoon::GetLayer()
{
    CUnit* leader = GetLeader();
    return leader != nullptr ? leader->GetLayer() : m_target[2];
}

int CPlatoon::GetDistance(int x, int y) const
{
    if (m_members.empty())
        return 0;
    const int dx = std::abs(x - m_members[0].unit->GetPosition().TileX());
    const int dy = std::abs(y - m_members[0].unit->GetPosition().TileY());
    // Approximates the straight distance from the leader without a square root: 6 and 4 tiles
    // apart give 6 + 2 = 8, where the exact value is about 7.2.
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

namespace {

// An object without an owning player gives 0, which matches no mask. It is therefore neither
// enemy, neutral nor friendly.
uint16_t OwnerBitOf(CGameObject* object)
{
    auto* active = dynamic_cast<CActive*>(object);
    if (active == nullptr || active->GetOwner() == nullptr || active->GetOwner()->owner == nullptr)
        return 0;
    return active->GetOwner()->owner->playerBit;
}

} // namespace

int CPlatoon::IsEnemy(CGameObject* object)
{
    CWorldPlayer* owner = GetOwner();
    if (object == nullptr || owner == nullptr || owner->owner == nullptr)
        return 0;
    return (OwnerBitOf(object) & owner->owner->enemyMask) != 0 ? 1 : 0;
}

int CPlatoon::IsNeutral(CGameObject* object)
{
    CWorldPlayer* owner = GetOwner();
    if (object == nullptr || owner == nullptr || owner->owner == nullptr)
        return 0;
    return (OwnerBitOf(object) & owner->owner->neutralMask) != 0 ? 1 : 0;
}

int CPlatoon::IsFriendly(CGameObject* object)
{
    CWorldPlayer* owner = GetOwner();
    if (object == nullptr || owner == nullptr || owner->owner == nullptr)
        return 0;
    // The player's own bit is added to the allies, so the platoon's own side counts as friendly
    // whatever the ally mask holds.
    const uint16_t friends = uint16_t(owner->owner->playerBit | owner->owner->allyMask);
    return (OwnerBitOf(object) & friends) != 0 ? 1 : 0;
}

int CPlatoon::IsSeenByOwner(CGameObject* object)
{
    CWorldPlayer* owner = GetOwner();
    if (object == nullptr || owner == nullptr || owner->owner == nullptr)
        return 0;
    auto* seen = dynamic_cast<CMapObject*>(object);
    return seen != nullptr && seen->IsSeenBy(owner->owner->playerBit) != 0 ? 1 : 0;
}

// Collects the given players who see at least one living member; members without the Alive flag
// add nothing.
uint16_t CPlatoon::GetSightMask(uint16_t players)
{
    uint16_t mask = 0;
    for (const SPlatoonMember& m : m_members)
        if (m.unit->HasFlags(ObjectFlag::Alive))
            mask = uint16_t(mask | m.unit->IsSeenBy(players));
    return mask;
}

namespace {

// The owner world's rectangle moved in by its margin plus 1; the whole tile range without a world.
STileRect InnerBounds(CWorldPlayer* owner)
{
    STileRect r{0, 0, 255, 255};
    if (owner != nullptr && owner->world != nullptr) {
        // With a margin of 4, a world from 0 to 127 gives the bounds 5 to 122.
        const int m = owner->world->margin + 1;
        r = owner->world->rect;
        r.left += m;
        r.top += m;
        r.right -= m;
        r.bottom -= m;
    }
    return r;
}

} // namespace

int CPlatoon::GetMinX() { return InnerBounds(GetOwner()).left; }
int CPlatoon::GetMinY() { return InnerBounds(GetOwner()).top; }
int CPlatoon::GetMaxX() { return InnerBounds(GetOwner()).right; }
int CPlatoon::GetMaxY() { return InnerBounds(GetOwner()).bottom; }

// The world keeps no camera limit of its own, so the limited bounds are the plain ones.
int CPlatoon::GetLimitedMinX() { return GetMinX(); }
int CPlatoon::GetLimitedMinY() { return GetMinY(); }
int CPlatoon::GetLimitedMaxX() { return GetMaxX(); }
int CPlatoon::GetLimitedMaxY() { return GetMaxY(); }

int CPlatoon::HasAbility1()
{
    for (const SPlatoonMember& m : m_members)
        if (m.unit->HasAbility(1, 0))
            return 1;
    return 0;
}

int CPlatoon::HasAbilityFlag2()
{
    for (const SPlatoonMember& m : m_members)
        if (m.unit->HasAbility(2, 1))
            return 1;
    return 0;
}

int CPlatoon::HasAbilityFlag4()
{
    for (const SPlatoonMember& m : m_members)
        if (m.unit->HasAbility(4, 1))
            return 1;
    return 0;
}

int CPlatoon::HasAbility8()
{
    for (const SPlatoonMember& m : m_members)
        if (m.unit->HasAbility(8, 0))
            return 1;
    return 0;
}

// Writes only the entries that apply to this group, so the caller must fill the table beforehand.
// The rest keep their earlier values.
void CPlatoon::FillPointerTable(uint8_t table[55])
{
    if (m_groupFlags & GroupFlag::Ground) {
        for (int i : {0, 2, 5, 54})
            table[i] = 4;
        table[53] = table[46] = 6;
        table[38] = table[39] = 7;
    }
    // This speed is the smallest among the members when last computed, so a single unit with 0
    // there leaves both entries alone. For an Air group the next block sets them regardless.
    if (m_speeds[4] != 0)
        table[3] = table[4] = 4;
    if (m_groupFlags & GroupFlag::Air) {
        for (int i : {0, 1, 2, 3, 4, 5, 54})
            table[i] = 4;
        table[38] = table[39] = 7;
        table[46] = 6;
    }
    bool armed = false;
    for (const SPlatoonMember& m : m_members)
        armed = armed || m.unit->CountWeapons() > 0;
    if (armed)
        for (int i : {24, 25, 26, 27, 28, 29, 36, 37, 51})
            table[i] = 12;
}

// --- selection, owner, talk ---------------------------------------------------------------------------

void CPlatoon::SetHighFlag(int on, int withVoice)
{
    CActive::SetHighFlag(on, withVoice);
    // Members follow the platoon's flag but are passed 0 for the voice, so a group doesn't answer
    // once per unit.
    for (const SPlatoonMember& m : m_members)
        m.unit->SetHighFlag(on, 0);
}

void CPlatoon::ChangeOwner(CWorldPlayer* owner)
{
    // The old owner's list may hold the last reference, and the platoon must survive until the new
    // owner has added it.
    AddRef();
    if (CWorldPlayer* old = GetOwner())
        old->RemovePlatoon(this);
    for (const SPlatoonMember& m : m_members) {
        // The unit's platoon pointer is empty while its owner changes, so that step finds no
        // platoon to leave. A member removed in mid-loop would invalidate this iteration. The
        // pointers come back once the platoon itself has changed owner.
        m.unit->SetPlatoonRaw(nullptr);
        m.unit->ChangeOwner(owner);
    }
    CActive::ChangeOwner(owner);
    for (const SPlatoonMember& m : m_members)
        m.unit->SetPlatoonRaw(this);
    if (owner != nullptr)
        owner->AddPlatoon(this);
    Release();
}

// The platoon speaks with its leader's voice, as badly damaged when the leader has half its hit
// points or less; only for the local player (the one with an interface).
void CPlatoon::PlayAcknowledge(int kind)
{
    CActiveWorld& services = ActiveServices::Get();
    CUnit* leader = GetLeader();
    if (kind < 0 || GetOwner() == nullptr || leader == nullptr || !services.HasInterface(GetOwner()))
        return;
    // The halving rounds down: with 25 hit points at most, the leader sounds damaged at 12 but not
    // at 13.
    services.PlayUnitTalk(GetOwner(), this, leader->GetVoiceSet(), kind,
                          leader->GetMaxHitPoints() / 2 >= leader->GetHitPoints());
}

void CPlatoon::PlayTalkAt(int kind, const SMapPosition& position)
{
    CActiveWorld& services = ActiveServices::Get();
    CUnit* leader = GetLeader();
    if (kind < 0 || GetOwner() == nullptr || leader == nullptr || !services.HasInterface(GetOwner()))
        return;
    services.PlayUnitTalkAt(GetOwner(), this, leader->GetVoiceSet(), kind, position,
                            leader->GetMaxHitPoints() / 2 >= leader->GetHitPoints());
}

// --- command panel --------------------------------------------------------------------------------------

void CPlatoon::BuildCommandList(CCommandList& list)
{
    if (m_script == nullptr || m_script->GetModule() == nullptr)
        return;
    const CScriptModule& module = *m_script->GetModule();
    // These are the same command numbers ExecuteCommand accepts. A row whose caption comes out
    // empty is left off the panel, and IsCommandAvailable applies the same test.
    for (int row = 5; row <= 134; ++row) {
        CCommandListEntry entry;
        module.GetOptionValueText2(row, *m_script, &entry.caption);
        if (entry.caption.GetLength() == 0)
            continue;
        const uint32_t flags = module.GetOptionFlagWord(row);
        CRefWString second;
        entry.command = row;
        entry.hasValueList = module.GetOptionValueText(row, 1, &second) && second.GetLength() != 0 ? 1 : 0;
        entry.contributor = 0;
        // The flag bits are stored masked, not reduced to 0 or 1: a word of 6 gives 4 here, 2 in
        // stateA and 0 in stateB. Readers should test for non-zero.
        entry.optionBit2 = int32_t(flags & 4);
        entry.textsDiffer = 0;
        entry.stateA = int32_t(flags & 2);
        entry.stateB = int32_t(flags & 1);
        entry.value = 0;
        module.GetOptionCaption(row, &entry.optionCaption);
        entry.optionFlags = int32_t(module.GetOptionDisplayWord(row));
        module.GetOptionValueHint(row, *m_script, &entry.valueHint);
        module.GetOptionTitleHint(row, &entry.titleHint);
        entry.valueData = module.GetOptionValueData(row, *m_script);
        entry.titleData = module.GetOptionTitleData(row);
        list.Update(entry);
    }
}

int CPlatoon::IsCommandAvailable(int command)
{
    if (command < 5 || command > 134 || m_script == nullptr || m_script->GetModule() == nullptr)
        return 0;
    CRefWString caption;
    m_script->GetModule()->GetOptionValueText2(command, *m_script, &caption);
    return caption.GetLength() != 0 ? 1 : 0;
}

// Gives 0 and leaves all three outputs untouched when there is no script or the caption is empty.
int CPlatoon::GetCommandTexts(int command, CRefWString* caption, CRefWString* hint, int32_t* picture)
{
    if (m_script == nullptr || m_script->GetModule() == nullptr)
        return 0;
    const CScriptModule& module = *m_script->GetModule();
    CRefWString text;
    module.GetOptionValueText2(command, *m_script, &text);
    if (text.GetLength() == 0)
        return 0;
    *caption = text;
    module.GetOptionValueHint(command, *m_script, hint);
    *picture = module.GetOptionValueData(command, *m_script);
    return 1;
}

// --- saved form -------------------------------------------------------------------------------------------

int CPlatoon::Save(CStream* stream)
{
    if (!CActive::Save(stream))
        return 0;
    // Object references and script instances need the object stream, so a plain stream is refused
    // with an error.
    auto* objects = dynamic_cast<CObjectStream*>(stream);
    if (objects == nullptr) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    CObjectInstanceStream instances(*objects, false, UnitScriptHandles());
    if (!WriteScriptInstance(instances, m_script))
        return 0;
    WriteValue(*stream, uint32_t(m_members.size()));
    // Load reads this value back as growStep and doesn't use it, but it must stay in place or all
    // later fields would shift.
    WriteValue(*stream, int32_t(-1));
    for (const SPlatoonMember& m : m_members) {
        WriteObjectReference(stream, m.unit);
        WriteValue(*stream, m.offsetX);
        WriteValue(*stream, m.offsetY);
        WriteValue(*stream, m.offsetLayer);
        WriteValue(*stream, m.savedMark);
        WriteValue(*stream, m.savedMark2);
        WriteValue(*stream, m.flags);
    }
    WriteValue(*stream, m_currentIndex);
    WriteValue(*stream, m_route);
    for (int32_t v : m_target)
        WriteValue(*stream, v);
    for (int32_t v : m_groupPos)
        WriteValue(*stream, v);
    WriteValue(*stream, m_groupFlags);
    WriteObjectReference(stream, m_command);
    for (int32_t v : m_speeds)
        WriteValue(*stream, uint32_t(v));
    WriteValue(*stream, m_number);
    return stream->IsGood() ? 1 : 0;
}

int CPlatoon::Load(CStream* stream)
{
    if (!CActive::Load(stream))
        return 0;
    auto* objects = dynamic_cast<CObjectStream*>(stream);
    if (objects == nullptr) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    // The old instance goes first, because reading stores a new pointer over m_script.
    DestroyScript();
    CObjectInstanceStream instances(*objects, true, UnitScriptHandles());
    if (!ReadScriptInstance(instances, &m_script, this)) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    PublishHandle();
    // The old members are only released here, without RemoveMember, so their flags, offsets and
    // platoon pointers aren't touched in the middle of loading.
    for (SPlatoonMember& m : m_members)
        if (m.unit != nullptr)
            m.unit->Release();
    m_members.clear();
    uint32_t count = 0;
    int32_t growStep = 0;
    ReadValue(*stream, count);
    ReadValue(*stream, growStep);
    if (!stream->IsGood() || count > kMaxSavedMembers) {
        // A damaged member array: the platoon goes on empty.
        stream->SetError(kStreamRefused);
        return 0;
    }
    for (uint32_t i = 0; i < count && stream->IsGood(); ++i) {
        SPlatoonMember m;
        // The object arrives with a reference already held. A unit's entry takes it over without
        // AddRef, while an object of another type must be released here.
        CGameObject* object = ReadHeldObject<CGameObject>(stream, this);
        m.unit = dynamic_cast<CUnit*>(object);
        if (m.unit == nullptr && object != nullptr)
            object->Release();
        // The fields are read even when the unit is missing, to keep the stream in step; the entry
        // is then left out of the list.
        ReadValue(*stream, m.offsetX);
        ReadValue(*stream, m.offsetY);
        ReadValue(*stream, m.offsetLayer);
        ReadValue(*stream, m.savedMark);
        ReadValue(*stream, m.savedMark2);
        ReadValue(*stream, m.flags);
        if (m.unit != nullptr)
            m_members.push_back(m);
    }
    ReadValue(*stream, m_currentIndex);
    ReadValue(*stream, m_route);
    for (int32_t& v : m_target)
        ReadValue(*stream, v);
    for (int32_t& v : m_groupPos)
        ReadValue(*stream, v);
    ReadValue(*stream, m_groupFlags);
    // The old command is released through SetCommand, but the loaded one is assigned directly: it
    // already carries its reference, and SetCommand would add a second.
    SetCommand(nullptr);
    m_command = ReadHeldObject<CCommand>(stream, this);
    for (int32_t& v : m_speeds) {
        uint32_t u = 0;
        ReadValue(*stream, u);
        v = int32_t(u);
    }
    ReadValue(*stream, m_number);
    return stream->IsGood() ? 1 : 0;
}

// --- the object model's view ------------------------------------------------------------------------------

int PlatoonAddMember(CActive* platoon, CActive* member)
{
    auto* p = dynamic_cast<CPlatoon*>(platoon);
    auto* unit = dynamic_cast<CUnit*>(member);
    return p != nullptr && unit != nullptr && p->AddMember(unit) ? 1 : 0;
}

int PlatoonRemoveMember(CActive* platoon, CActive* member, int force, int markOnly)
{
    auto* p = dynamic_cast<CPlatoon*>(platoon);
    auto* unit = dynamic_cast<CUnit*>(member);
    // Wrong types count as already removed, in line with RemoveMember, which returns true for a
    // null unit.
    if (p == nullptr || unit == nullptr)
        return 1;
    return p->RemoveMember(unit, force != 0, markOnly != 0) ? 1 : 0;
}

int PlatoonMemberCount(CActive* platoon)
{
    auto* p = dynamic_cast<CPlatoon*>(platoon);
    return p != nullptr ? p->GetMemberCount() : 0;
}
