// The world player's tick and its pending orders.

#include "players/world/world_player.h"
#include "players/world/computer_players.h"

#include "core/io/files/file_system.h"
#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "objects/designs/unit_design.h"
#include "objects/system/object_services.h"
#include "players/player.h"
#include "players/tech/player_tech.h"
#include "players/player_object_services.h"
#include "world/game/game_record.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Player numbers arrive in command bytes, so they can be anything from 0 to 255. This test has to
// come before a number is used as a slot or as a shift count such as 1u << index.
bool IsPlayerIndex(int index) { return index >= 0 && index < kPlayerSlots; }

// A research id that names an entry of the research table.
bool IsResearchId(int32_t id) { return ObjectServices::GetResearchName(id) != nullptr; }

bool IsAllZero(const uint8_t key[16])
{
    return std::all_of(key, key + 16, [](uint8_t b) { return b == 0; });
}

} // namespace

// Stores the order for the next pass of Tick rather than running it here. The live objects are
// copied into the entry's own list, so later changes to the caller's array do not touch the order.
// A null list leaves the entry without objects, and a null command is queued but skipped when Tick
// reaches it.
void CWorldPlayer::QueueOrder(CCommand* command, CObjectRefArray** list)
{
    // Tick looks at pendingOrders only while this flag is set, so whatever appends an entry must
    // raise it too.
    hasPendingOrders = 1;
    SPendingOrder entry;
    entry.kind = SPendingOrder::kOrder;
    entry.command = command;
    // The entry outlives this call, so it takes a reference of its own; the caller may drop its
    // reference before the order runs.
    if (command != nullptr)
        command->AddRef();
    if (list != nullptr && *list != nullptr)
        for (int32_t i = 0; CGameObject* object = (*list)->LiveAt(i); ++i)
            entry.objects.Add(object);
    pendingOrders.push_back(std::move(entry));
}

// The design is copied, so the caller's object may change or go before the tick. Designs share one
// list with the orders and run in the order queued: a design added before an order that needs it
// is registered first.
void CWorldPlayer::QueueDesignAdd(const CUnitDesign& design)
{
    hasPendingOrders = 1;
    SPendingOrder& entry = pendingOrders.emplace_back();
    entry.kind = SPendingOrder::kDesignAdd;
    entry.design = std::make_unique<CUnitDesign>(design);
}

// Differs from QueueDesignAdd only in the kind, which makes Tick call UpdateDesign instead of
// RegisterDesign.
void CWorldPlayer::QueueDesignChange(const CUnitDesign& design)
{
    hasPendingOrders = 1;
    SPendingOrder& entry = pendingOrders.emplace_back();
    entry.kind = SPendingOrder::kDesignChange;
    entry.design = std::make_unique<CUnitDesign>(design);
}

// Runs one step in a fixed order: drops, store queue, queued orders, platoons, talk queue and last
// the computer player, which therefore sees the results of the others. Without an owner nothing
// runs and the answer is 0; otherwise it is 1.
int CWorldPlayer::Tick(uint32_t tick)
{
    if (owner == nullptr)
        return 0;

    // Timed drops: an entry queued with n ticks left is launched on the (n + 1)-th tick.
    for (int32_t i = 0; i < pendingDrops.GetCount();) {
        if (pendingDrops[i].ticksLeft > 0) {
            --pendingDrops[i].ticksLeft;
            ++i;
            continue;
        }
        // The entry is copied and removed before the launch, so LaunchDrop works on a value that
        // does not depend on the array. The index stays, because the following entry has moved
        // into this place.
        const SPendingDrop drop = pendingDrops[i];
        pendingDrops.RemoveAt(i);
        LaunchDrop(drop);
    }

    ProcessStoreQueue();

    if (hasPendingOrders != 0) {
        // The whole list is taken at once: what the handlers queue now waits for the next tick.
        std::vector<SPendingOrder> scratch = std::move(pendingOrders);
        pendingOrders.clear();
        // The flag is lowered before the handlers run. If one of them queues an entry, it raises
        // the flag again; lowering it after the loop would leave that entry waiting until
        // something else was queued.
        hasPendingOrders = 0;
        for (SPendingOrder& entry : scratch) {
            switch (entry.kind) {
            case SPendingOrder::kDesignAdd:
                if (entry.design != nullptr)
                    owner->RegisterDesign(*entry.design);
                break;
            case SPendingOrder::kDesignChange:
                if (entry.design != nullptr)
                    owner->UpdateDesign(*entry.design);
                break;
            case SPendingOrder::kOrder:
                if (entry.command == nullptr)
                    break;
                // Both handlers answer 1 for a command number they know, even if they refused to
                // act on it. Only numbers unknown to both reach the switch below, where formation
                // turns and moves treat the selection as one group and the rest goes to the
                // objects singly.
                if (ExecuteGroupCommand(*entry.command, entry.objects) || ExecutePlayerCommand(*entry.command))
                    break;
                switch (entry.command->GetNumber()) {
                case CommandNumber::RotateFormationRight:
                    RotateFormation(*entry.command, entry.objects, 1);
                    break;
                case CommandNumber::RotateFormationLeft:
                    RotateFormation(*entry.command, entry.objects, 0);
                    break;
                case CommandNumber::Move:
                    DistributeMoveOrder(*entry.command, entry.objects);
                    break;
                default:
                    DeliverToObjects(*entry.command, entry.objects);
                    break;
                }
                break;
            default:
                break;
            }
        }
    }

    // Platoons: one whose world tick answers 0 leaves the list at once.
    for (int32_t i = 0; lists[4] != nullptr;) {
        CGameObject* platoon = lists[4]->LiveAt(i);
        if (platoon == nullptr)
            break;
        // The reference keeps the platoon valid through its own tick, which may drop the others,
        // and through the search and removal that follow.
        platoon->AddRef();
        const int alive = PlayerObjectServices::Get().PlatoonWorldTick(platoon, tick);
        if (alive == 0) {
            // The place is looked up again, since the platoon's tick may have changed the list and
            // i need not be its index any more.
            const int32_t at = lists[4]->IndexOf(platoon);
            if (at >= 0)
                lists[4]->RemoveAt(at);
            // An empty list is deleted and its pointer cleared; the loop condition tests that
            // pointer before the next access.
            if (lists[4]->GetCount() == 0) {
                delete lists[4];
                lists[4] = nullptr;
            }
            // Example: with i at 3, removing place 3 brings the former place 4 down to 3, so i
            // must stay or that platoon would miss its tick. A removal behind i does not shift
            // place i, so i advances as usual.
            if (at >= 0 && at <= i) {
                platoon->Release();
                continue; // the next platoon moved into this place
            }
        }
        platoon->Release();
        ++i;
    }

    ProcessTalkQueue();
    AIPlayerTick(tick);
    return 1;
}

// A computer player that does not implement IComputerPlayerEvents is skipped without an error.
void CWorldPlayer::AIPlayerTick(uint32_t tick)
{
    if (aiPlayer == nullptr)
        return;
    // The tick may end in a call that replaces the computer player: it stays whole until then.
    CRefPersistent* held = aiPlayer;
    held->AddRef();
    if (IComputerPlayerEvents* computer = dynamic_cast<IComputerPlayerEvents*>(held))
        computer->Tick(tick);
    // The release goes through the local pointer, because aiPlayer may name another object by now.
    held->Release();
}

void CWorldPlayer::DeliverToObjects(CCommand& command, CObjectRefArray& objects)
{
    for (int32_t i = 0; i < objects.GetCount(); ++i) {
        CGameObject* object = objects[i];
        // The objects were collected when the order was queued and may have died since, so life
        // and class are tested again at delivery.
        if (object != nullptr && object->HasFlags(ObjectFlag::Alive) && IsKind(object->GetClassId(), ClassId::Active))
            SendToOwnObject(object, command);
    }
}

// The result says whether the command number belongs here, not whether anything changed. Tick uses
// it to decide if the command must be offered further.
int CWorldPlayer::ExecuteGroupCommand(const CCommand& command, CObjectRefArray& objects)
{
    switch (command.GetNumber()) {
    case CommandNumber::FormPlatoon:
        FormPlatoon(objects);
        return 1;
    case CommandNumber::GiveUnits:
        GiveUnits(command.m_bytes[0], objects);
        return 1;
    case CommandNumber::ChangeScript: {
        // The key fills the six parameter bytes, the two key bytes after them, the parameter and template
        // reference A, as the command's saved form keeps them.
        uint8_t key[16] = {};
        // The four copies fill the key without gaps: bytes 0 to 5, 6 to 7, 8 to 11 and 12 to 15.
        // The two integers are copied as they lie in memory, so no byte order is converted.
        std::memcpy(key, command.m_bytes, 6);
        std::memcpy(key + 6, command.m_keyBytes, 2);
        std::memcpy(key + 8, &command.m_parameter, 4);
        std::memcpy(key + 12, &command.m_templateA, 4);
        SetObjectsScript(key, objects);
        return 1;
    }
    default:
        return 0;
    }
}

// Answers 1 for each number it handles, also when a check fails, so that a refused player command
// is not delivered to the selected objects instead. It uses owner without a test: Tick has already
// returned if there is none.
int CWorldPlayer::ExecutePlayerCommand(const CCommand& command)
{
    const uint8_t* b = command.m_bytes;
    const int32_t parameter = command.m_parameter;
    // Diplomacy acts for this world player only: the acting player (byte 0; for an answer the
    // answering player, byte 1, since byte 0 names the proposer) must be its own index, and the
    // other player must be in the game.
    const bool answer = command.GetNumber() == CommandNumber::AnswerAlliance;
    // Example: player 5 proposes and player 2 answers, so byte 0 is 5 and byte 1 is 2. In the
    // world player with index 2 the actor is 2 and the other is 5, and the answer is accepted.
    const uint8_t actor = answer ? b[1] : b[0];
    const uint8_t other = answer ? b[0] : b[1];
    // The range test stands before GetPlayerSlot, so the lookup never gets an index outside the
    // slots. The value is worked out for other commands as well, but only the four diplomacy cases
    // read it.
    const bool diplomacyValid =
        actor == playerIndex && IsPlayerIndex(other) && other != playerIndex && GetPlayerSlot(other) != nullptr;
    switch (command.GetNumber()) {
    case CommandNumber::AddResearch:
        if (IsResearchId(parameter))
            owner->AddResearch(parameter);
        return 1;
    case CommandNumber::CancelResearch:
        if (IsResearchId(parameter))
            owner->CancelResearch(parameter);
        return 1;
    case CommandNumber::ToggleResearchPause:
        if (IsResearchId(parameter))
            owner->ToggleResearchPause(parameter);
        return 1;
    case CommandNumber::RemoveDesign:
        owner->RemoveDesign(parameter);
        return 1;
    case CommandNumber::MoveDesignAfter:
        // The second design id is built from four bytes, lowest first: 44, 1, 0, 0 gives 44 + 256
        // = 300, and four times 255 gives -1. The shifts are done unsigned so that a high top byte
        // does not overflow a signed value.
        owner->MoveDesignAfter(
            parameter, int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24));
        return 1;
    case CommandNumber::ReEquipMount:
    case CommandNumber::BuyShieldLevel: {
        // Only a live building of this world player's own.
        CGameObject* target = command.GetTarget();
        if (target == nullptr || !target->HasFlags(ObjectFlag::Alive) ||
            !IsKind(target->GetClassId(), ClassId::Building) || target->GetOwner() != this)
            return 1;
        // The cast relies on the class test just above; keep the two together.
        auto* building = static_cast<CActive*>(target);
        if (command.GetNumber() == CommandNumber::ReEquipMount)
            building->ReEquip(b[0], b[1], command.m_templateA, command.m_templateB);
        else
            building->BuyShield(parameter);
        return 1;
    }
    case CommandNumber::SetEnemy:
        if (diplomacyValid)
            owner->SetEnemy(b[0], b[1]);
        return 1;
    case CommandNumber::SetNeutral:
        if (diplomacyValid)
            owner->SetNeutral(b[0], b[1]);
        return 1;
    case CommandNumber::ProposeAlliance:
        if (diplomacyValid)
            owner->ProposeAlliance(b[0], b[1]);
        return 1;
    case CommandNumber::AnswerAlliance:
        // The bytes are passed on as they stand: proposer first, then the answering player, then
        // the answer itself from byte 3.
        if (diplomacyValid)
            owner->AnswerAlliance(b[0], b[1], b[3]);
        return 1;
    case CommandNumber::GiveMoney:
        GiveMoney(b[0], parameter);
        return 1;
    case CommandNumber::BuildingOrder:
        owner->OnWorldPlayerCommand(command, this);
        return 1;
    case CommandNumber::CancelBuildingOrder:
        if (b[0] < kWorldSlots)
            owner->CancelBuildingOrder(b[0], command.m_templateA);
        return 1;
    case CommandNumber::PauseResearch:
        // The pause is stored in the owner, so it belongs to the player as a whole and not to this
        // world alone. The same goes for productionPaused below.
        owner->researchPaused = b[0];
        return 1;
    case CommandNumber::PauseProduction:
        owner->productionPaused = b[0];
        return 1;
    case CommandNumber::UpgradeBuildingShields:
        UpgradeBuildingShields();
        return 1;
    case CommandNumber::BuildingsTransportDir:
        SetBuildingsTransportDir(b[0]);
        return 1;
    case CommandNumber::UnitsTransportDir:
        SetUnitsTransportDir(b[0]);
        return 1;
    default:
        return 0;
    }
}

// Needs the owner's permission to give, the receiver's bit in the owner's ally mask, and a world
// player of the receiver in this same world. If one is missing, nothing is moved.
void CWorldPlayer::GiveMoney(int playerIndexTo, int32_t amount)
{
    if (owner == nullptr || owner->canGiveMoney == 0 || !IsPlayerIndex(playerIndexTo) ||
        (owner->allyMask & (1u << playerIndexTo)) == 0)
        return;
    // A gift is cut to what the owner has: asked for 500 with 300 in hand, 300 is moved. A zero or
    // negative result ends the call, so a negative amount cannot turn the transfer round.
    amount = std::min(amount, owner->money);
    if (amount <= 0)
        return;
    CPlayer* receiver = GetPlayerSlot(playerIndexTo);
    CWorldPlayer* receiving = receiver != nullptr ? receiver->GetWorldPlayer(worldIndex) : nullptr;
    if (receiving == nullptr)
        return;
    // Both sides are known by now, so money is not taken from the owner without a receiver to
    // credit. The receiver's statistics words 2 and 0 are the two that recycling income raises as
    // well.
    owner->money -= amount;
    statistics.words[12] += amount;
    statistics.words[3] += amount;
    receiver->money += amount;
    receiving->statistics.words[2] += amount;
    receiving->statistics.words[0] += amount;
}

void CWorldPlayer::GiveUnits(int playerIndexTo, CObjectRefArray& objects)
{
    if (owner == nullptr || owner->canGiveUnits == 0 || !IsPlayerIndex(playerIndexTo) ||
        (owner->allyMask & (1u << playerIndexTo)) == 0)
        return;
    CPlayer* receiver = GetPlayerSlot(playerIndexTo);
    CWorldPlayer* receiving = receiver != nullptr ? receiver->GetWorldPlayer(worldIndex) : nullptr;
    if (receiving == nullptr)
        return;
    // Units are judged one at a time, so one that does not fit stays with this player while a
    // later one may still go.
    for (int32_t i = 0; i < objects.GetCount(); ++i) {
        CGameObject* object = objects[i];
        if (object == nullptr || object->GetOwner() != this ||
            !object->HasFlags(ObjectFlag::Alive | ObjectFlag::Placed) || !IsKind(object->GetClassId(), ClassId::Unit))
            continue;
        if (CanReceiveUnit(object, receiving) == 1)
            static_cast<CActive*>(object)->ChangeOwner(receiving);
    }
}

namespace {

// The same mask value is defined as kCarrierClass in world_player_queries.cpp; a change here must
// be made there too.
constexpr CTypeMask kCarrier = 0x4300101;

// Whether a group has room for the weight (a disabled group always has).
bool HasRoom(const SLimitGroup& group, int32_t weight)
{
    if (group.enabled == 0)
        return true;
    // With a limit of 20 and a count of 17 the room is 3: weight 3 fits and weight 4 does not. A
    // count above the limit gives room 0 rather than a negative number, so weight 0 still fits.
    const int32_t room = group.count >= group.limit ? 0 : group.limit - group.count;
    return room >= weight;
}

// The unit a carrier carries, or null.
CGameObject* CarriedUnit(CGameObject* unit)
{
    if (!IsKind(unit->GetClassId(), kCarrier))
        return nullptr;
    // Just one step is followed: if the carried unit is itself a carrier, its own load is not
    // looked at.
    CGameObject* carried = PlayerObjectServices::Get().GetCarriedObject(unit);
    return carried != nullptr && IsKind(carried->GetClassId(), ClassId::Unit) ? carried : nullptr;
}

// A carrier takes its load with it, so the player must accept the kind of both.
bool AcceptsKinds(CPlayer& player, CGameObject* unit)
{
    if (player.CanAddObjectOfKind(unit) == 0)
        return false;
    CGameObject* carried = CarriedUnit(unit);
    return carried == nullptr || player.CanAddObjectOfKind(carried) != 0;
}

} // namespace

// Weighs the unit together with its load, as both change sides at once: a carrier of military
// weight 4 holding a unit of weight 3 needs room for 7. Military and civil groups must both have
// room, and then the kinds must be accepted.
int CWorldPlayer::CanReceiveUnit(CGameObject* unit, CWorldPlayer* target)
{
    if (unit == nullptr || target == nullptr || target->owner == nullptr)
        return 0;
    CGameObject* carried = CarriedUnit(unit);
    int32_t military = GetMilitaryWeight(unit) + (carried != nullptr ? GetMilitaryWeight(carried) : 0);
    int32_t civil = GetCivilWeight(unit) + (carried != nullptr ? GetCivilWeight(carried) : 0);
    if (!HasRoom(target->owner->militaryUnitsLimit, military) || !HasRoom(target->owner->civilUnitsLimit, civil))
        return 0;
    return AcceptsKinds(*target->owner, unit) ? 1 : 0;
}

// Asks about the kinds only, for this world player's own owner; weights and limits play no part.
int CWorldPlayer::CanKeepUnitTypes(CGameObject* unit)
{
    return unit != nullptr && owner != nullptr && AcceptsKinds(*owner, unit) ? 1 : 0;
}

// The key must lead to a name and the name to a file that is found before an object is touched, so
// an unknown script changes nothing.
void CWorldPlayer::SetObjectsScript(const uint8_t key[16], CObjectRefArray& objects)
{
    if (IsAllZero(key))
        return;
    CRefString name;
    FileSystem().GetNameByKey(&name, key);
    if (name.IsEmpty() || FileSystem().FindFile(name.GetText(), nullptr) == nullptr)
        return;
    for (int32_t i = 0; i < objects.GetCount(); ++i) {
        CGameObject* object = objects[i];
        if (object == nullptr || object->GetOwner() != this || !object->HasFlags(ObjectFlag::Alive))
            continue;
        const CTypeMask id = object->GetClassId();
        // A platoon is accepted without the Placed flag, while other objects need both that flag
        // and the Commandable class.
        if (object->HasFlags(ObjectFlag::Placed) || IsKind(id, ClassId::Platoon))
            if (IsKind(id, ClassId::Commandable) || IsKind(id, ClassId::Platoon))
                PlayerObjectServices::Get().ChangeScript(object, key);
    }
}

// Also answers 0 without an owner.
int CWorldPlayer::HasShieldTypes() { return owner != nullptr && owner->tech->shieldTypes.GetCount() > 0 ? 1 : 0; }

void CWorldPlayer::UpgradeBuildingShields()
{
    if (HasShieldTypes() == 0)
        return;
    // Walks object lists 1 and 2. The list pointer is tested again on each pass, since a list may
    // be absent, and a null from LiveAt marks its end.
    for (int l : {1, 2}) {
        for (int32_t i = 0; lists[l] != nullptr; ++i) {
            CGameObject* object = lists[l]->LiveAt(i);
            if (object == nullptr)
                break;
            if (!IsKind(object->GetClassId(), ClassId::Active))
                continue;
            auto* building = static_cast<CActive*>(object);
            // A building gets at most one purchase per command, even if it is several steps behind
            // the technology.
            if (building->IsShieldBelowTechnology())
                building->BuyNextShield();
        }
    }
}
