/*
 * Runs a unit whose mounted tool repairs, converts or upgrades one object at a time. ApplyOrder
 * checks a job order and sets target, mode and first state; UpdateState then carries the job
 * through positioning, turning the tool, reaching out, the work loop and the retraction. The work
 * steps act on the target when a countdown runs out, and EndOfWorkLoop decides at the end of each
 * tool animation whether to repeat, restart or finish. Target, tool and claimed object are counted
 * references, and the claim also sets a flag on the object that keeps other repairers from
 * converting it. The mode has to stay unchanged until the retraction is started, since it selects
 * the animation.
 */
#include "units/repairer/repairer.h"

#include <cstdlib>

#include "objects/active/active_services.h"
#include "objects/designs/unit_design.h"
#include "objects/system/class_registry.h"
#include "players/tech/design_names.h"
#include "players/world/world_player.h"
#include "units/field_walk.h"
#include "units/repairer/repairer_tool.h"
#include "world/tiles/map_object_shape.h"

namespace {

constexpr uint32_t kLiveAndPlaced = ObjectFlag::Alive | ObjectFlag::Placed;

bool IsBuildingObject(CGameObject* object) { return IsKind(object->GetClassId(), ClassId::Building); }
bool IsUnitObject(CGameObject* object) { return IsKind(object->GetClassId(), ClassId::Unit); }
bool IsActiveObject(CGameObject* object) { return IsKind(object->GetClassId(), ClassId::Active); }

// Takes the new reference before dropping the old one, so putting the same object in again cannot
// destroy it. The slot is already updated when the release runs. Passing null empties it.
template <class T>
void Hold(T*& slot, T* object)
{
    if (object != nullptr)
        object->AddRef();
    T* old = slot;
    slot = object;
    if (old != nullptr)
        old->Release();
}

} // namespace

CRepairer::~CRepairer()
{
    ReleaseJob();
    Hold(m_tool, static_cast<CRepairerTool*>(nullptr));
}

// --- saved form ---------------------------------------------------------------------------------------

template <class Walk>
void CRepairer::TransferFields(Walk& walk)
{
    // Saving and loading share this one sequence, so the order of the fields is the saved format.
    // A field moved or inserted here changes how existing data is read.
    walk.Reference(m_tool);
    walk.Value(m_upgradeKinds);
    walk.Reference(m_target);
    walk.Value(m_mode);
    // The countdown is stored as 32 bits. The copy back matters when loading and changes nothing
    // when saving.
    int32_t countdown = m_countdown;
    walk.Value(countdown);
    m_countdown = int16_t(countdown);
    for (uint16_t& word : m_targetTile)
        walk.Value(word);
    walk.Value(m_workDirection);
    walk.Value(m_targetMoved);
    walk.Reference(m_claimed);
}

int CRepairer::Save(CStream* stream)
{
    if (!CUnit::Save(stream))
        return 0;
    SSavedFieldWriter writer{stream};
    TransferFields(writer);
    return stream->IsGood() ? 1 : 0;
}

int CRepairer::Load(CStream* stream)
{
    if (!CUnit::Load(stream))
        return 0;
    // The saved claim is the object's own flag, saved with it; the slot takes it back as it is.
    SSavedFieldReader reader{stream, this};
    TransferFields(reader);
    // The fields may already be partly overwritten at this point, so the load is reported as
    // failed.
    if (!stream->IsGood()) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    // A mode the repairer does not know stands for none.
    if (m_mode > RepairerMode::Upgrade)
        m_mode = RepairerMode::None;
    return 1;
}

void CRepairer::DropObjectLinks()
{
    // The repairer's own links go first, before the base class drops its own.
    ReleaseJob();
    Hold(m_tool, static_cast<CRepairerTool*>(nullptr));
    CUnit::DropObjectLinks();
}

// --- set-up and the tool --------------------------------------------------------------------------------

void CRepairer::FindTool()
{
    // The old tool is dropped before the search, so a unit that no longer carries one ends up with
    // null.
    Hold(m_tool, static_cast<CRepairerTool*>(nullptr));
    for (int slot = 0; slot < kMountSlots; ++slot) {
        CGameObject* mounted = GetMountedObject(slot, 0);
        if (mounted == nullptr)
            continue;
        // Looks at the mounted object and at what sits on its own first mount. The cast turns an
        // empty mount into null, and the first tool found wins.
        for (CGameObject* candidate : {mounted, mounted->GetMountedObject(0, 0)}) {
            if (auto* tool = dynamic_cast<CRepairerTool*>(candidate)) {
                Hold(m_tool, tool);
                return;
            }
        }
    }
}

// Looks the tool up when first needed. As long as none is mounted, each call searches again, and
// callers must expect null.
CRepairerTool* CRepairer::GetTool()
{
    if (m_tool == nullptr)
        FindTool();
    return m_tool;
}

const CUnitDesign* CRepairer::ApplyDesign(const CUnitDesign* design)
{
    FindTool();
    return CUnit::ApplyDesign(design);
}

// Without a tool every value is 0, so Abilities() is 0 too and the ability tests below fail by
// themselves.
int32_t CRepairer::ToolValue(int index)
{
    CRepairerTool* tool = GetTool();
    return tool != nullptr ? tool->GetTemplateValue(index) : 0;
}

int32_t CRepairer::Abilities() { return ToolValue(RepairerToolValue::Abilities); }

// --- links -----------------------------------------------------------------------------------------------

void CRepairer::SetTarget(CGameObject* target) { Hold(m_target, target); }

// The former claim is given up first, so one repairer has at most one object flagged.
void CRepairer::SetClaimed(CGameObject* object)
{
    ReleaseClaimed();
    if (object == nullptr)
        return;
    Hold(m_claimed, object);
    object->SetFlagBits(kClaimedByRepairerFlag);
}

void CRepairer::ReleaseClaimed()
{
    if (m_claimed == nullptr)
        return;
    // The flag is cleared while the reference is still held, because the object may be gone once
    // it is released.
    m_claimed->ClearFlagBits(kClaimedByRepairerFlag);
    Hold(m_claimed, static_cast<CGameObject*>(nullptr));
}

void CRepairer::ReleaseLinks(int stage)
{
    ReleaseJob();
    CUnit::ReleaseLinks(stage);
}

// If the target belongs to the removed world the whole job goes; otherwise only a claim there is
// dropped. An object without an owner counts as living in no world.
void CRepairer::OnWorldRemoved(CWorld* world)
{
    CUnit::OnWorldRemoved(world);
    CObjectWorld& objects = ObjectServices::World();
    auto livesThere = [&](CGameObject* object) {
        CWorldPlayer* owner = object != nullptr ? object->GetOwner() : nullptr;
        return owner != nullptr && objects.GetPlayerWorld(owner) == world;
    };
    if (livesThere(m_target))
        ReleaseJob();
    else if (livesThere(m_claimed))
        ReleaseClaimed();
}

void CRepairer::OnStage(int stage)
{
    ReleaseClaimed();
    CUnit::OnStage(stage);
}

// The job goes on only if the old owner's sight mask includes the new owner. The test must come
// before the base call, after which GetOwner no longer gives the old one.
void CRepairer::ChangeOwner(CWorldPlayer* owner)
{
    CWorldPlayer* old = GetOwner();
    CActiveWorld& players = ActiveServices::Get();
    if (owner == nullptr || old == nullptr || (players.GetSightMask(old, 0) & players.GetPlayerBit(owner)) == 0)
        CancelJob(1);
    CUnit::ChangeOwner(owner);
}

void CRepairer::StopRoute()
{
    CUnit::StopRoute();
    CancelJob(1);
}

// --- tests of a job ----------------------------------------------------------------------------------------

bool CRepairer::IsLivePlaced(CGameObject* object) const
{
    return object != nullptr && object->HasFlags(kLiveAndPlaced);
}

// One-sided: their bit must be in our sight mask, whatever their mask says. A mask of 0110 and a
// bit of 0100 count as friendly; a missing owner on either side does not.
bool CRepairer::IsFriendly(CGameObject* object)
{
    CActiveWorld& players = ActiveServices::Get();
    CWorldPlayer* own = GetOwner();
    CWorldPlayer* theirs = object->GetOwner();
    return own != nullptr && theirs != nullptr && (players.GetSightMask(own, 0) & players.GetPlayerBit(theirs)) != 0;
}

bool CRepairer::CanRepair(CGameObject* object)
{
    if (object == nullptr || object == this || !IsActiveObject(object) || !IsLivePlaced(object))
        return false;
    if (object->GetOwner() == nullptr || !IsFriendly(object))
        return false;
    // An object at full hit points is refused, so a repair order needs some damage to work on.
    if (object->GetHitPoints() >= object->GetMaxHitPoints())
        return false;
    CRepairerTool* tool = GetTool();
    if (tool == nullptr)
        return false;
    // Anything active that is not a building goes by the tool's ability for units.
    return IsBuildingObject(object) ? tool->CanRepairBuildings() != 0 : tool->CanRepairUnits() != 0;
}

// Disabled objects and working ones follow different rules: for a disabled one only the tool's
// ability and the kind of object count, while a working one must also belong to an enemy or
// neutral player.
bool CRepairer::CanConvert(CGameObject* object)
{
    CRepairerTool* tool = GetTool();
    if (tool == nullptr || object == nullptr || object == this || !IsActiveObject(object) || !IsLivePlaced(object))
        return false;
    if (object->HasFlags(ObjectFlag::Disabled)) {
        if (IsUnitObject(object)) {
            if (tool->CanConvertDisabledUnits() == 0)
                return false;
        } else if (!IsBuildingObject(object) || tool->CanConvertDisabledBuildings() == 0) {
            return false;
        }
    } else {
        CActiveWorld& players = ActiveServices::Get();
        CWorldPlayer* own = GetOwner();
        CWorldPlayer* theirs = object->GetOwner();
        if (own == nullptr || theirs == nullptr)
            return false;
        const uint16_t bit = players.GetPlayerBit(theirs);
        // Rejects own and allied objects that are neither in the enemy nor in the neutral mask.
        if (((players.GetEnemyMask(own) | players.GetNeutralMask(own)) & bit) == 0)
            return false;
        if (IsUnitObject(object)) {
            if (tool->CanConvertUnits() == 0)
                return false;
        } else if (!IsBuildingObject(object) || tool->CanConvertBuildings() == 0) {
            return false;
        }
    }
    // A claim by another repairer refuses the object, while our own claim does not, so the same
    // order can be given again during the job.
    return !object->HasFlags(kClaimedByRepairerFlag) || object == m_claimed;
}

bool CRepairer::CanUpgradeType(CGameObject* object)
{
    CWorldPlayer* owner = object->GetOwner();
    const int32_t current = object->GetTemplateRef();
    if (owner == nullptr || current == -1)
        return false;
    const int32_t best = ActiveServices::Get().FindEquipmentTypeOfKind(owner, current);
    // The upper 16 bits must agree and the lower 16 must grow. From 0x00030002, a best type of
    // 0x00030004 passes, while 0x00040005 and 0x00030001 do not.
    if (best == -1 || (best >> 16) != (current >> 16) || (best & 0xFFFF) <= (current & 0xFFFF))
        return false;
    const CTemplateRecord* record = ObjectServices::GetRecord(best);
    // Both types must also have the same class id, so an upgrade does not cross from one class to
    // another.
    return record != nullptr && record->GetValue(TemplateValue::ClassId) == object->GetTemplateValue(TemplateValue::ClassId);
}

bool CRepairer::CanUpgrade(CGameObject* object)
{
    CRepairerTool* tool = GetTool();
    if (tool == nullptr || tool->CanUpgrade() == 0 || object == nullptr || object == this)
        return false;
    if (!IsActiveObject(object) || !IsLivePlaced(object))
        return false;
    CActiveWorld& players = ActiveServices::Get();
    // Upgrading asks for the same player, not just a friendly one as repairing does.
    if (GetOwner() == nullptr || object->GetOwner() == nullptr ||
        players.GetPlayerBit(GetOwner()) != players.GetPlayerBit(object->GetOwner()))
        return false;
    auto* active = static_cast<CActive*>(object);
    // One permitted kind with something left to improve is enough. The work step later goes
    // through all permitted kinds, not just the one that passed here.
    if ((m_upgradeKinds & UpgradeKind::Equipment) != 0 && active->CanUpgradeMounts() != 0)
        return true;
    if ((m_upgradeKinds & UpgradeKind::TemplateLimit) != 0 && active->IsShieldBelowTechnology() != 0)
        return true;
    return (m_upgradeKinds & UpgradeKind::Type) != 0 && CanUpgradeType(object);
}

// Asks whether the job could be done from the given tile; CanReach applies the same rules to the
// place where the repairer is now.
bool CRepairer::CanServiceAt(CGameObject* object, int tileX, int tileY, int layer)
{
    if (object == nullptr || !IsInsideWorld(tileX, tileY, layer))
        return false;
    // An aircraft can be worked on only once it has landed.
    if (!IsLivePlaced(object) || (object->IsAircraft() != 0 && object->IsLanded() == 0))
        return false;
    auto* shape = dynamic_cast<CMapObject*>(object);
    if (shape == nullptr)
        return false;
    // An air repairer works from above, so its tile must be within the object's footprint on the
    // same layer. A ground one is tested against the object's shape instead.
    if (IsAirUnit()) {
        if (object->GetLayer() != layer)
            return false;
        return GetFootprintRect(*shape).Contains(tileX, tileY);
    }
    return TestAtOwnPosition(*shape, tileX, tileY, layer);
}

bool CRepairer::CanReach(CGameObject* object)
{
    if (object == nullptr || !IsLivePlaced(object) || (object->IsAircraft() != 0 && object->IsLanded() == 0))
        return false;
    auto* shape = dynamic_cast<CMapObject*>(object);
    if (shape == nullptr)
        return false;
    const SMapPosition& own = GetPosition();
    if (IsAirUnit())
        return object->GetLayer() == own.Layer() && GetFootprintRect(*shape).Contains(own.TileX(), own.TileY());
    return TestAtOwnPosition(*shape, own.TileX(), own.TileY(), own.Layer());
}

// Leaves the full position in m_workPosition and returns only its x, so y and layer must be read
// from the field afterwards.
int CRepairer::ComputeWorkPosition(CGameObject* object)
{
    const SMapPosition& own = GetPosition();
    // The own tile is the answer when the object is null, dead or not placed.
    SWorkPosition place{uint16_t(own.TileX()), uint16_t(own.TileY()), uint16_t(own.Layer())};
    if (IsLivePlaced(object)) {
        place = {uint16_t(object->GetTileX()), uint16_t(object->GetTileY()), uint16_t(object->GetLayer())};
        auto* shape = dynamic_cast<CMapObject*>(object);
        STilePosition tile;
        // Only a ground repairer looks for an approach tile; if none is found, the object's own
        // tile stays.
        if (!IsAirUnit() && shape != nullptr && FindApproachTileAt(*shape, own, GetMovementClass(), tile) != 0)
            place = {uint16_t(tile.x), uint16_t(tile.y), uint16_t(tile.layer)};
    }
    m_workPosition = place;
    return place.x;
}

// --- commands and the pointer table --------------------------------------------------------------------

int CRepairer::IsCommandAvailable(int command)
{
    // The tool's abilities can only withhold a command. What passes here, and each number not
    // listed, is still decided by the base class.
    const int32_t abilities = Abilities();
    bool allowed = true;
    switch (command) {
    case 6:
    case 9:
        allowed = IsAirUnit() != 0;
        break;
    case 15:
    case 21:
        allowed = (abilities & (RepairerAbility::RepairUnits | RepairerAbility::RepairBuildings)) != 0;
        break;
    case 16:
    case 22:
        allowed = (abilities & RepairerAbility::AnyConversion) != 0;
        break;
    case 17:
    case 18:
    case 19:
    case 20:
    case 23:
        allowed = (abilities & RepairerAbility::Upgrade) != 0;
        break;
    default:
        break;
    }
    return allowed ? CUnit::IsCommandAvailable(command) : 0;
}

void CRepairer::AdjustCommandStates(int32_t* states)
{
    CUnit::AdjustCommandStates(states);
    // During a job the states stay as the base class set them.
    if (IsBusy() != 0)
        return;
    const int32_t abilities = Abilities();
    auto set = [states](std::initializer_list<int> entries, int32_t kind) {
        for (int entry : entries)
            states[entry] = kind;
    };
    // The order of these blocks matters, since a later one overwrites an earlier. With both repair
    // and disabled conversion, unit entry 10 ends as 9, but building entry 33 ends as 8 because
    // building repair comes later.
    if (abilities & RepairerAbility::RepairUnits)
        set({8, 10, 11, 13, 14, 16, 17, 19}, 8);
    if (abilities & RepairerAbility::ConvertDisabledUnits)
        set({9, 10, 12, 13, 15, 16, 18, 19, 22, 23, 26, 27, 28, 29}, 9);
    if (abilities & RepairerAbility::ConvertDisabledBuildings)
        set({32, 33, 35, 37, 40, 41, 44, 45}, 9);
    if (abilities & RepairerAbility::RepairBuildings)
        set({31, 33, 39, 41, 43, 45}, 8);
    if (abilities & RepairerAbility::ConvertUnits)
        set({20, 21, 24, 25}, 9);
    if (abilities & RepairerAbility::ConvertBuildings)
        set({34, 36}, 9);
}

// --- script operations -------------------------------------------------------------------------------------

void CRepairer::MarkTarget(CGameObject* object)
{
    // A null or inactive object leaves the present claim as it is.
    if (object == nullptr || !IsActiveObject(object))
        return;
    SetClaimed(object);
}

// A nonzero skip takes the kind out of the mask: 111 with kind 010 becomes 101. Zero puts it back.
void CRepairer::SetSkipUpgrade(uint8_t kind, int skip)
{
    if (skip != 0)
        m_upgradeKinds = uint8_t(m_upgradeKinds & ~kind);
    else
        m_upgradeKinds = uint8_t(m_upgradeKinds | kind);
}

// States 14 to 18, 22 and 23 are shared by all three jobs, so the mode has to tell them apart.
// State 19 counts only here, 20 only for converting and 21 only for upgrading.
int CRepairer::IsRepairing() const
{
    const int32_t s = GetState();
    return m_mode == RepairerMode::Repair && ((s >= 14 && s <= 19) || s == 22 || s == 23) ? 1 : 0;
}

int CRepairer::IsConverting() const
{
    const int32_t s = GetState();
    return m_mode == RepairerMode::Convert && ((s >= 14 && s <= 18) || s == 20 || s == 22 || s == 23) ? 1 : 0;
}

int CRepairer::IsUpgrading() const
{
    const int32_t s = GetState();
    return m_mode == RepairerMode::Upgrade && ((s >= 14 && s <= 18) || (s >= 21 && s <= 23)) ? 1 : 0;
}

void CRepairer::OrderJob(uint16_t order, CGameObject* target)
{
    // An idle repairer takes the order at once; one at work takes it now as well, since its own
    // orders end or restart the job under way.
    SetOrderTarget(order, target);
    // If the order slot does not hold this command afterwards, nothing is applied.
    if (GetOrder().command == order)
        ApplyOrder();
}

// --- orders and states ---------------------------------------------------------------------------------------

void CRepairer::StartModeRetract()
{
    CRepairerTool* tool = GetTool();
    if (tool == nullptr)
        return;
    // Conversion has its own retract animation, so callers must start the retraction before they
    // change or clear m_mode.
    if (m_mode == RepairerMode::Convert)
        tool->StartConvertRetract();
    else
        tool->StartRetract();
}

// Ends a job according to how far it has got: nothing to undo before the tool reaches out, a move
// to finish first, or a tool to pull back.
void CRepairer::CancelJob(int clearMode)
{
    if (CRepairerTool* tool = GetTool())
        tool->SetReturning();
    switch (GetState()) {
    case RepairerState::Start:
    case RepairerState::TurnTool:
        SetStateWord(RepairerState::Cancelled);
        break;
    case RepairerState::Approach:
        // The move under way is still completed; UpdateState then goes to idle instead of turning
        // the tool.
        SetStateWord(RepairerState::CancelledMove);
        break;
    case RepairerState::Reach:
    case RepairerState::Repairing:
    case RepairerState::Converting:
    case RepairerState::Upgrading:
        StartModeRetract();
        SetStateWord(RepairerState::RetractDone);
        break;
    case RepairerState::RetractRestart:
        // The retraction is already running, so it only loses the restart that would have followed
        // it.
        SetStateWord(RepairerState::RetractDone);
        break;
    default:
        break;
    }
    // Cleared after the switch, since StartModeRetract reads the mode. ApplyOrder passes 0 and so
    // keeps it.
    if (clearMode != 0)
        m_mode = RepairerMode::None;
    ReleaseJob();
}

int CRepairer::ApplyOrder()
{
    const uint16_t order = GetOrder().command;
    const int32_t state = GetState();
    const bool ours = order == RepairerOrder::Repair || order == RepairerOrder::Convert || order == RepairerOrder::Upgrade;
    // Job orders are handled here when idle or during another job. In other states they fall
    // through to the base class.
    if (ours && (state == CommandableState::Idle || RepairerState::IsJob(state))) {
        SUnitOrder taken;
        TakeOrder(&taken);
        CGameObject* target = taken.target;
        uint8_t mode = RepairerMode::None;
        bool accepted = false;
        switch (order) {
        case RepairerOrder::Repair:
            // The target has to be within reach already: an order for a distant one is refused,
            // not turned into a journey.
            accepted = CanRepair(target) && CanReach(target);
            mode = RepairerMode::Repair;
            break;
        case RepairerOrder::Convert:
            accepted = CanConvert(target) && CanReach(target);
            mode = RepairerMode::Convert;
            break;
        default:
            accepted = CanUpgrade(target) && CanReach(target);
            mode = RepairerMode::Upgrade;
            break;
        }
        // Relies on the numeric order of the states: everything from Reach to RetractRestart has
        // the tool extended, so it must be retracted before anything else.
        const bool working = state >= RepairerState::Reach && state <= RepairerState::RetractRestart;
        if (accepted) {
            SetPlaceLock(0);
            if (working) {
                StartModeRetract();
                // The new target and mode are stored now, and the job begins from Start once the
                // old retraction has ended.
                SetStateWord(RepairerState::RetractRestart);
            } else {
                SetStateWord(RepairerState::Start);
            }
            // The old claim is dropped in each mode, since the new job may be a repair or an
            // upgrade, which claims nothing.
            ReleaseClaimed();
            SetTarget(target);
            m_mode = mode;
            // Keeps other repairers from accepting the same object for conversion.
            if (mode == RepairerMode::Convert)
                SetClaimed(target);
        } else {
            // A refused order still stops the job under way: the tool retracts or the repairer
            // goes idle at once, and the mode is cleared.
            if (CRepairerTool* tool = GetTool())
                tool->SetReturning();
            if (working) {
                StartModeRetract();
                SetPlaceLock(0);
                SetStateWord(RepairerState::RetractDone);
            } else {
                SetPlaceLock(1);
                SetStateWord(CommandableState::Idle);
            }
            m_mode = RepairerMode::None;
        }
        // Gives back the reference that came with the taken order.
        if (target != nullptr)
            target->Release();
        return 1;
    }
    if (RepairerState::IsJob(state)) {
        // The work ends first; the order waits for the state change that applies it.
        CancelJob(0);
        return 0;
    }
    return CUnit::ApplyOrder();
}

// Rechecked during the work, because a target can die, be taken off the map, lose its owner or end
// up in another world after the order was accepted.
bool CRepairer::IsValidTarget(CGameObject* object)
{
    if (object == nullptr || !IsLivePlaced(object) || object->GetOwner() == nullptr)
        return false;
    CObjectWorld& objects = ObjectServices::World();
    return objects.GetPlayerWorld(object->GetOwner()) == objects.GetPlayerWorld(GetOwner());
}

void CRepairer::HoldTarget(int ticks)
{
    // A target that is missing or cannot take commands gets no event, so it is not held.
    if (auto* unit = dynamic_cast<CCommandable*>(m_target))
        unit->SendScriptEvent1(5, uint32_t(ticks));
}

// Needs a target; the callers test for it first.
void CRepairer::RefreshTargetTile()
{
    m_targetTile[0] = uint16_t(m_target->GetTileX());
    m_targetTile[1] = uint16_t(m_target->GetTileY());
    m_targetTile[2] = uint16_t(m_target->GetLayer());
}

bool CRepairer::IsTargetOnTile(CGameObject* target) const
{
    return target->GetTileX() == m_targetTile[0] && target->GetTileY() == m_targetTile[1] &&
           target->GetLayer() == m_targetTile[2];
}

// A target that moved out of reach ends the job. One still in reach is either followed by the tool
// or flagged, which makes EndOfWorkLoop retract and start over. The job may be gone afterwards, so
// callers must test m_target again.
void CRepairer::CheckTargetMoved()
{
    if (m_target == nullptr || IsTargetOnTile(m_target))
        return;
    if (!CanReach(m_target)) {
        ReleaseJob();
        return;
    }
    CRepairerTool* tool = GetTool();
    if (tool == nullptr || !tool->FollowsTarget())
        m_targetMoved = 1;
    else
        RefreshTargetTile();
}

void CRepairer::StartJob()
{
    CRepairerTool* tool = GetTool();
    // The target may have been lost between the order and this tick, above all when an earlier
    // retraction had to finish first.
    if (tool == nullptr || !IsValidTarget(m_target)) {
        ReleaseJob();
        m_mode = RepairerMode::None;
        if (tool != nullptr)
            tool->SetReturning();
        SetPlaceLock(1);
        SetMoveState(CommandableState::Idle);
        return;
    }
    namespace V = RepairerToolValue;
    // Twice the length of the reach animation plus 40: for frames 10 to 25 that is 15 * 2 + 40 =
    // 70. A target of conversion is not held.
    if (m_mode == RepairerMode::Repair || m_mode == RepairerMode::Upgrade)
        HoldTarget((ToolValue(V::ReachLast) - ToolValue(V::ReachFirst)) * 2 + 40);
    RefreshTargetTile();
    const bool follow = tool->FollowsTarget();
    if (follow) {
        m_workDirection = uint8_t(GetHeading());
    } else {
        auto* shape = dynamic_cast<CMapObject*>(m_target);
        const int towards = shape != nullptr ? HeadingToAt(*shape, GetTileX(), GetTileY()) : GetHeading();
        // The sum wraps within a byte, as headings do: 200 plus an offset of 100 gives 44.
        m_workDirection = uint8_t(towards + (ToolValue(V::DirectionOffset) & 0xFF));
    }
    if (IsAirUnit()) {
        SMapPosition top;
        m_target->GetTopPosition(&top);
        // The height is counted from the target's top, so the repairer hovers over tall objects as
        // well as low ones.
        SetMoveTargetAndPlan(m_workDirection & 0xE0, ToolValue(V::HoverHeight) + top.Height(), 1);
    } else {
        // The body takes one of eight headings, 32 apart, and the tool turns the rest. For a
        // direction of 44 and an arc centre of 64, -20 & 0xE0 gives 224.
        const int facing = follow ? m_workDirection : (m_workDirection - uint8_t(tool->GetArcCentre())) & 0xE0;
        SetMoveTargetHere(facing & 0xE0);
    }
    SetMoveState(RepairerState::Approach);
}

// The fast times need a target that is not disabled and a tool that can convert working objects. A
// null target gets the slow time of a building.
int32_t CRepairer::ConversionTime(CGameObject* target)
{
    namespace V = RepairerToolValue;
    const bool unit = target != nullptr && IsUnitObject(target);
    const bool fast = target != nullptr && !target->HasFlags(ObjectFlag::Disabled) &&
                      (Abilities() & (RepairerAbility::ConvertUnits | RepairerAbility::ConvertBuildings)) != 0;
    if (fast)
        return ToolValue(unit ? V::ConvertUnit : V::ConvertBuilding) & 0xFFFF;
    return ToolValue(unit ? V::ConvertUnitSlow : V::ConvertBuildingSlow) & 0xFFFF;
}

void CRepairer::FinishReach()
{
    namespace V = RepairerToolValue;
    CRepairerTool* tool = GetTool();
    switch (m_mode) {
    case RepairerMode::Repair:
        // Covers one pass of the work loop and 10 ticks more: frames 30 to 50 hold it for 30.
        // EndOfWorkLoop renews this on each pass.
        HoldTarget(ToolValue(V::LoopLast) - ToolValue(V::LoopFirst) + 10);
        tool->StartWorkLoop();
        m_countdown = int16_t(ToolValue(V::RepairInterval));
        SetMoveState(RepairerState::Repairing);
        break;
    case RepairerMode::Convert:
        tool->StartConvertLoop();
        m_countdown = int16_t(ConversionTime(m_target));
        SetMoveState(RepairerState::Converting);
        break;
    default:
        // Long enough for the whole upgrade and the retraction, so this hold is not renewed during
        // the work.
        HoldTarget(ToolValue(V::UpgradeTime) + std::abs(ToolValue(V::RetractLast) - ToolValue(V::RetractFirst)));
        tool->StartWorkLoop();
        m_countdown = int16_t(ToolValue(V::UpgradeTime));
        SetMoveState(RepairerState::Upgrading);
        break;
    }
    // After a restart the flag is still set from the earlier move, and the work steps would not
    // run until it is cleared.
    m_targetMoved = 0;
}

void CRepairer::RepairStep()
{
    // Counts before testing, so an interval of 5 acts on the fifth call.
    if (--m_countdown >= 1)
        return;
    m_countdown = int16_t(ToolValue(RepairerToolValue::RepairInterval));
    // Something else may have healed the target meanwhile, so full hit points end the job without
    // another step.
    if (!IsValidTarget(m_target) || m_target->GetHitPoints() >= m_target->GetMaxHitPoints()) {
        ReleaseJob();
        return;
    }
    CheckTargetMoved();
    if (m_target == nullptr || m_targetMoved != 0)
        return;
    auto* active = dynamic_cast<CActive*>(m_target);
    // A nonzero result from AddHitPoints ends the job; otherwise the next interval adds more.
    if (active == nullptr || active->AddHitPoints(ToolValue(RepairerToolValue::RepairAmount)) != 0)
        ReleaseJob();
}

bool CRepairer::MayTakeOver(CGameObject* unit)
{
    CWorldPlayer* owner = GetOwner();
    if (owner == nullptr)
        return false;
    // A reservation tells whether the owner's limit group has room; it is given back at once
    // (the change of owner counts the unit itself).
    const int32_t military = owner->GetMilitaryWeight(unit);
    // The civil weight is looked at only if the military one is not positive. A unit with neither
    // is not limited.
    const int32_t civil = owner->GetCivilWeight(unit);
    if (military > 0) {
        if (owner->ReserveMilitaryUnits(military) == 0)
            return false;
        owner->ReleaseMilitaryUnits(military);
    } else if (civil > 0) {
        if (owner->ReserveCivilUnits(civil) == 0)
            return false;
        owner->ReleaseCivilUnits(civil);
    }
    return true;
}

void CRepairer::ConvertStep()
{
    if (!IsValidTarget(m_target)) {
        ReleaseJob();
        return;
    }
    const bool canConvertLive = (Abilities() & (RepairerAbility::ConvertUnits | RepairerAbility::ConvertBuildings)) != 0;
    // The target may have stopped being disabled since the order, and then the ability to convert
    // working objects is needed.
    if (!m_target->HasFlags(ObjectFlag::Disabled) && !canConvertLive) {
        ReleaseJob();
        return;
    }
    CheckTargetMoved();
    if (m_target == nullptr || m_targetMoved != 0)
        return;
    // Tests before counting, so a countdown of 5 passes five ticks and converts on the sixth.
    if (m_countdown >= 1) {
        --m_countdown;
        return;
    }
    CGameObject* target = m_target;
    // Ending the job drops the repairer's link, so the target needs a reference of its own until
    // the owner has changed.
    target->AddRef();
    auto* active = dynamic_cast<CActive*>(target);
    // Checked again now because the sides may have changed during the countdown. Only units have
    // to fit into the owner's limits; buildings skip that test.
    if (active != nullptr && !IsFriendly(target) && (!IsUnitObject(target) || MayTakeOver(target))) {
        // The claim and links are gone before the change of owner sets off further calls.
        ReleaseJob();
        active->ChangeOwner(GetOwner());
        if (active->HasFlags(ObjectFlag::Disabled))
            active->ClearDamage();
    }
    // Also ends the job when the takeover was refused, so it is not tried again on each tick.
    ReleaseJob();
    target->Release();
}

void CRepairer::UpgradeStep()
{
    if (!IsValidTarget(m_target)) {
        ReleaseJob();
        return;
    }
    CheckTargetMoved();
    if (m_target == nullptr || m_targetMoved != 0)
        return;
    if (m_countdown >= 1) {
        --m_countdown;
        return;
    }
    auto* active = dynamic_cast<CActive*>(m_target);
    if (active != nullptr) {
        // Records the design before anything changes, because the old default name can be worked
        // out only from it.
        const CUnitDesign before(active);
        if ((m_upgradeKinds & UpgradeKind::Type) != 0)
            active->UpgradeTemplate();
        // The template limit: the best shield level the owner's technology offers, paid by the
        // owner as a bought shield.
        if ((m_upgradeKinds & UpgradeKind::TemplateLimit) != 0 && active->IsShieldBelowTechnology() != 0)
            active->BuyNextShield();
        if ((m_upgradeKinds & UpgradeKind::Equipment) != 0)
            active->UpgradeMounts();
        auto* commandable = dynamic_cast<CCommandable*>(active);
        // A shield upgrade alone does not count here, so it leads to no new name.
        if ((m_upgradeKinds & (UpgradeKind::Equipment | UpgradeKind::Type)) != 0 && commandable != nullptr) {
            // A unit that carried the default name of its old type takes the name of its new one.
            CRefWString oldName;
            GetTypeName(oldName, before);
            // A name that differs from the old default was given on purpose and is kept.
            if (commandable->GetName() == oldName) {
                CRefWString newName;
                GetTypeName(newName, CUnitDesign(active));
                commandable->SetName(newName);
            }
        }
    }
    ReleaseJob();
}

// Acts only when the animation has run out, so a lost or moved target does not cut the current
// pass short.
void CRepairer::EndOfWorkLoop(int32_t state)
{
    CRepairerTool* tool = GetTool();
    if (tool->AdvanceAnimation())
        return;
    if (m_target == nullptr) {
        StartModeRetract();
        SetMoveState(RepairerState::RetractDone);
    } else if (m_targetMoved != 0) {
        StartModeRetract();
        // Gives time for the retraction before the next start: 20 frames hold the target for 40
        // ticks.
        if (m_mode != RepairerMode::Convert)
            HoldTarget(2 * std::abs(ToolValue(RepairerToolValue::RetractLast) - ToolValue(RepairerToolValue::RetractFirst)));
        SetMoveState(RepairerState::RetractRestart);
    } else if (state == RepairerState::Converting) {
        tool->StartConvertLoop();
    } else {
        tool->StartWorkLoop();
        // Only repairs renew their hold: conversion uses none, and an upgrade was held for its
        // full time at the start.
        if (state == RepairerState::Repairing)
            HoldTarget(ToolValue(RepairerToolValue::LoopLast) - ToolValue(RepairerToolValue::LoopFirst) + 10);
    }
}

int CRepairer::UpdateState()
{
    // The base class goes first; if it has handled the tick, the job waits.
    if (CUnit::UpdateState())
        return 1;
    const int32_t state = GetState();
    if (!RepairerState::IsJob(state))
        return 0;
    CRepairerTool* tool = GetTool();
    // Start is left out because StartJob deals with a missing tool itself. The states after it use
    // the tool without a test and depend on this check.
    if (tool == nullptr && state != RepairerState::Start) {
        // Without its arm the repairer cannot go on with any job.
        ReleaseJob();
        m_mode = RepairerMode::None;
        SetPlaceLock(1);
        SetMoveState(CommandableState::Idle);
        return 1;
    }
    switch (state) {
    case RepairerState::Start:
        StartJob();
        break;
    case RepairerState::Approach:
    case RepairerState::CancelledMove:
        // Both move states share this: a cancelled move runs to its end as well and differs only
        // in what follows.
        if (ContinueMove())
            break;
        if (IsAirUnit())
            ClearFlagBits(UnitFlag::SettleAtTarget);
        if (state == RepairerState::Approach) {
            SetMoveState(RepairerState::TurnTool);
        } else {
            SetPlaceLock(1);
            SetMoveState(CommandableState::Idle);
        }
        break;
    case RepairerState::TurnTool:
        // Asked on each tick until the tool points in the work direction; only then does the reach
        // begin.
        if (tool->TurnTo(m_workDirection)) {
            if (m_mode == RepairerMode::Convert)
                tool->StartConvertReach();
            else
                tool->StartReach();
            SetMoveState(RepairerState::Reach);
        }
        break;
    case RepairerState::Reach:
        if (!tool->AdvanceAnimation())
            FinishReach();
        break;
    case RepairerState::Repairing:
        // Once the target has moved, no more work is done on it while the current animation runs
        // out.
        if (m_targetMoved == 0)
            RepairStep();
        EndOfWorkLoop(state);
        break;
    case RepairerState::Converting:
        if (m_targetMoved == 0)
            ConvertStep();
        EndOfWorkLoop(state);
        break;
    case RepairerState::Upgrading:
        if (m_targetMoved == 0)
            UpgradeStep();
        EndOfWorkLoop(state);
        break;
    case RepairerState::RetractDone:
    case RepairerState::RetractRestart:
        if (tool->AdvanceAnimation())
            break;
        tool->SetReturning();
        if (state == RepairerState::RetractDone) {
            SetPlaceLock(1);
            SetMoveState(CommandableState::Idle);
        } else {
            // Target and mode are still set, so the next tick starts the same job again, or the
            // new one that ApplyOrder stored.
            SetMoveState(RepairerState::Start);
        }
        break;
    case RepairerState::Cancelled:
        SetPlaceLock(1);
        SetMoveState(CommandableState::Idle);
        break;
    default:
        break;
    }
    return 1;
}

namespace {
TClassRegistration<CRepairer> s_repairerRegistration;
} // namespace
