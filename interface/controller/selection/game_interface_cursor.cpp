// The controller's cursor: the cursor table for the order state and the selection, the cursor
// kinds of tiles and objects, the cursor codes of the hover operations with their overlays, and
// the tooltip that names the unit or building the pointer rests on.

#include "interface/controller/game_interface.h"

#include "interface/cursor/cursor_situations.h"
#include "interface/interface_host.h"
#include "interface/layout/viewports.h"
#include "objects/commands/command_numbers.h"
#include "objects/game_object.h"
#include "objects/map_object.h"
#include "objects/sight/fog_planes.h"
#include "players/world/world_player.h"
#include "ui/input.h"
#include "ui/toolkit.h"
#include "world/game/game_record.h"
#include "players/player.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_queries.h"
#include "world/world.h"
#include "world/game/world_slots.h"

#include <cmath>
#include <cstdlib>

namespace {

// A cursor code packs several pictures into one word: the base picture at the bottom, an overlay
// from bit 8, a second one from bit 16 and the feedback picture in the top byte. The platoon
// overlay 31 at bit 8 is 0x1F00.
constexpr int kShiftOverlay = 8;
constexpr int kShiftFeedback = 24;
// Overlay pictures.
constexpr uint32_t kOverlayPlatoon = 31;
constexpr uint32_t kOverlayBuilding = 29;
constexpr uint32_t kOverlayRecording = 28;
constexpr uint32_t kOverlayLine = 19;
constexpr uint32_t kOverlaySquare = 27;
constexpr uint32_t kOverlayFormation = 30;

bool IsOwnedBy(CGameObject& object, int32_t playerIndex)
{
    const CWorldPlayer* owner = object.GetOwner();
    return owner != nullptr && owner->playerIndex == playerIndex;
}

bool IsCellHidden(int tileX, int tileY, int level, uint16_t playerBit)
{
    // One fog word covers 4 by 4 tiles and holds a bit per player: tile 13, 6 reads word 3, 1. A
    // set bit means hidden.
    return (GetFogWord(level, tileX >> 2, tileY >> 2) & playerBit) != 0;
}

// Entry 0 or 3 holding Move counts as a selection that can move, which lets hidden places answer
// with the move cursor.
bool TableOffersMove(const CCommandStateSet& table) { return table[0] == CommandState::Move || table[3] == CommandState::Move; }

void PointerPixels(int32_t* x, int32_t* y)
{
    const CInput* input = InterfaceInput();
    *x = input != nullptr ? input->GetMouseX() / 8 : 0;
    *y = input != nullptr ? input->GetMouseY() / 8 : 0;
}

} // namespace

// Fills the table that the cell and object queries read, from the order state alone or, when idle,
// from the selection. The queries do not rebuild it, so this has to run again after a change of
// the order state, the pending cursor kind, the placement check or the selection.
void CGameInterface::RebuildCursorTable()
{
    switch (m_order.state) {
    case eIdle: {
        // The mask keeps the index within the four world slots.
        CObjectRefArray* selection = m_selection.selections[m_player.currentWorld & 3];
        CGameObject* first = selection != nullptr ? selection->LiveAt(0) : nullptr;
        // Without a live first object of the local player, the table falls back to its default
        // state. Ownership is checked on this first object only.
        if (first == nullptr || !IsOwnedBy(*first, m_player.playerIndex)) {
            m_commandStates = CCommandStateSet();
            break;
        }
        ICursorObjectQueries& queries = CursorObjectQueries();
        m_commandStates = CCommandStateSet::OwnSelectionStates();
        for (int32_t i = 0; CGameObject* object = selection->LiveAt(i); ++i) {
            // Each object starts from the same base table, so that what one object fills in cannot
            // leak into the next one before the merge.
            CCommandStateSet scratch = CCommandStateSet::OwnSelectionStates();
            queries.FillCursorTable(*object, scratch);
            m_commandStates.Merge(scratch);
        }
        break;
    }
    case eBoxSelection:
        m_commandStates.SetAll(CommandState::Object);
        break;
    case eTargetPending:
    case eTargetsPending:
        m_commandStates.SetAll(m_order.pendingCursorKind);
        break;
    case ePlacing:
        // A placement check of 0 makes every situation answer Nothing, whatever cursor kind is
        // pending.
        m_commandStates.SetAll(m_order.placementCheck != 0 ? m_order.pendingCursorKind
                                                       : CommandState::Nothing);
        break;
    default:
        break;
    }
}

void CGameInterface::RefreshCursor() { RebuildCursorTable(); }

// The range of a commanding building of the local player. Pending attack, super attack and spy
// flight answer cursor kind 1 for a target it cannot reach (other level or too far); any other
// pending command makes such a target not attackable. Both only while
// "interface.CheckCursorBuildingRange" is set. Answers -1 when the rule gives no kind.
int32_t CGameInterface::RangeRuleKind(CGameObject* /*target*/, int targetX, int targetY, int targetLevel,
                                      bool* attackable)
{
    if (ControllerFlags().checkCursorBuildingRange == 0)
        return -1;
    CGameObject* commander = m_order.commandingObject.Get();
    // With no commanding object, the first selected object stands in for it; the rule then applies
    // only if that is a building of the local player.
    if (commander == nullptr) {
        CObjectRefArray* selection = m_selection.selections[m_player.currentWorld & 3];
        commander = selection != nullptr ? selection->LiveAt(0) : nullptr;
    }
    if (commander == nullptr || !IsKind(commander->GetClassId(), ClassId::Building) ||
        !IsOwnedBy(*commander, m_player.playerIndex))
        return -1;
    ICursorObjectQueries& queries = CursorObjectQueries();
    const bool special = m_order.pendingCommand == CommandNumber::Attack ||
                         m_order.pendingCommand == CommandNumber::SuperAttack ||
                         m_order.pendingCommand == CommandNumber::SpyFlight;
    // Attack is one of the three special commands but is measured by the ordinary weapon range;
    // super attack and spy flight use the super weapon's range.
    const int32_t range = m_order.pendingCommand == CommandNumber::Attack ? queries.WeaponRange(*commander)
                          : special                                       ? queries.SuperWeaponRange(*commander)
                                                                          : queries.WeaponRange(*commander);
    // For other commands a building without a range sets no limit. For the special ones a range of
    // 0 goes on, and any target at a distance above 0 is then out of reach.
    if (!special && range <= 0)
        return -1;
    const int distance = CursorRangeDistance(targetX - commander->GetX(), targetY - commander->GetY());
    // Distances count 256 to a tile and the range counts tiles: range 6 reaches a distance of
    // 1536, and 1537 is too far. The product is taken in 64 bits so that a large range cannot
    // overflow.
    const bool unreachable = targetLevel != commander->GetLayer() || int64_t(distance) > int64_t(range) * 256;
    if (!unreachable)
        return -1;
    if (special)
        return CommandState::Nothing;
    // The cell query passes null and gets only the -1; the object query passes its attackable
    // fact, which then takes part in choosing the situation.
    if (attackable != nullptr)
        *attackable = false;
    return -1;
}

// The playable rectangle is checked first, so the fog and tile planes are read only for tiles
// inside it. The range rule comes before the fog, so a target out of range answers Nothing even
// when its tile is hidden.
int32_t CGameInterface::GetCellCursorKind(int32_t x, int32_t y)
{
    if (!m_player.PlayableRect().Contains(x, y))
        return CommandState::Nothing;
    const int level = CurrentViewLevel();
    if (m_order.pendingCommand == CommandNumber::Attack || m_order.pendingCommand == CommandNumber::SuperAttack ||
        m_order.pendingCommand == CommandNumber::SpyFlight) {
        // RangeRuleKind expects positions, not tiles, so the tile's corner is passed: tile 10
        // becomes 2560.
        const int32_t kind = RangeRuleKind(nullptr, x * 256, y * 256, level, nullptr);
        if (kind >= 0)
            return kind;
    }
    // Answered before the tile itself is read, so the cursor over hidden ground does not depend on
    // what lies there.
    if (IsCellHidden(x, y, level, uint16_t(1u << (m_player.playerIndex & 15))) && TableOffersMove(m_commandStates))
        return CommandState::Move;
    const int index = TileIndex(x, y);
    const uint32_t tileKind = TileWord::Class(Planes().tileWord[index], level);
    // Effect marks count on level 0 only; on other levels the tile class alone decides.
    const int situation = TileCursorSituation(tileKind, level == 0 && Planes().effectMarks[index] > 0);
    if (situation < 0)
        return CommandState::Nothing;
    return static_cast<int32_t>(m_commandStates[situation]);
}

// Gathers facts about the object, turns them into one situation and looks that up in the cursor
// table. The range rule can end the query early, and two corrections follow the lookup: one for
// passive objects in the fog, one for objects that cannot be selected.
int32_t CGameInterface::GetObjectCursorKind(CGameObject* object)
{
    if (object == nullptr)
        return CommandState::Nothing;
    ICursorObjectQueries& queries = CursorObjectQueries();
    SCursorObjectFacts f;
    f.classId = object->GetClassId();
    f.recordFlags = queries.RecordFlags(*object);
    // Set before the range rule is asked, because that call may turn it off; the other order would
    // undo its answer.
    f.attackable = (f.recordFlags & CursorRecordFlag::NotAttackable) == 0;
    const int32_t rangeKind = RangeRuleKind(object, object->GetX(), object->GetY(), object->GetLayer(), &f.attackable);
    if (rangeKind >= 0)
        return rangeKind;

    // Own is tested before the enemy and neutral masks. An ownerless object, or one whose owner is
    // in neither mask, keeps the relation the facts start with.
    if (const CWorldPlayer* owner = object->GetOwner()) {
        const CPlayer* local = m_player.worldPlayer != nullptr ? m_player.worldPlayer->GetOwner() : nullptr;
        const uint16_t bit = uint16_t(1u << (owner->playerIndex & 15));
        if (owner->playerIndex == m_player.playerIndex)
            f.relation = ECursorRelation::Own;
        else if (local != nullptr && (local->enemyMask & bit) != 0)
            f.relation = ECursorRelation::Enemy;
        else if (local != nullptr && (local->neutralMask & bit) != 0)
            f.relation = ECursorRelation::Neutral;
    }
    f.damaged = object->GetHitPoints() < object->GetMaxHitPoints();
    f.disabled = object->HasFlags(ObjectFlag::Disabled);
    f.selected = object->HasFlags(ObjectFlag::Selected);
    const int32_t movement = queries.MovementWord(*object);
    f.movementFlag = (movement & 0x100) != 0;
    // Bits 3 to 5 hold a small number: a word of 0x110 has the flag above set and gives 2 here.
    f.movementKind2 = ((movement >> 3) & 7) == 2;
    f.airborne = queries.IsAirborne(*object);
    f.buildingKind = queries.BuildingKind(*object);
    f.transporterKind = queries.TransporterKind(*object);
    f.hasFreeSpace = queries.HasFreeSpace(*object);

    const uint32_t kind = m_commandStates[ObjectCursorSituation(f)];
    // A passive object in the fog that would answer Nothing answers Move instead, as the hidden
    // ground around it does in GetCellCursorKind.
    if (IsKind(f.classId, ClassId::Passive) && kind == CommandState::Nothing && TableOffersMove(m_commandStates) &&
        IsCellHidden(object->GetTileX(), object->GetTileY(), object->GetLayer(),
                     uint16_t(1u << (m_player.playerIndex & 15))))
        return CommandState::Move;
    // An object marked as not selectable loses only the Object kind; other kinds pass through
    // unchanged.
    if (kind == CommandState::Object && (f.recordFlags & CursorRecordFlag::NotSelectable) != 0)
        return CommandState::Nothing;
    return static_cast<int32_t>(kind);
}

// Joins the base picture of a cursor kind with the overlays for the present situation. A
// commanding object settles the code alone and returns before recording, selection, formation and
// feedback are looked at.
uint32_t CGameInterface::AddCursorOverlays(uint32_t kind)
{
    uint32_t code = CursorKindInfo(kind).picture;
    if (CGameObject* commander = m_order.commandingObject.Get()) {
        if (IsKind(commander->GetClassId(), ClassId::Platoon))
            code |= kOverlayPlatoon << kShiftOverlay;
        else if (IsKind(commander->GetClassId(), ClassId::Building))
            code |= kOverlayBuilding << kShiftOverlay;
        return code;
    }
    int shift = kShiftOverlay;
    // The recording overlay takes the place at bit 8 and moves the next overlay up to bit 16.
    // Recording with a line formation adds 0x1C00 and 0x130000.
    if (m_panels.recordingState != 0) {
        code |= kOverlayRecording << kShiftOverlay;
        shift = 16;
    }
    CObjectRefArray* selection = m_selection.selections[m_player.currentWorld & 3];
    CGameObject* first = selection != nullptr ? selection->LiveAt(0) : nullptr;
    // A null second entry means exactly one live object is selected. A lone platoon or building
    // returns with its own overlay, without a formation or feedback picture.
    if (first != nullptr && selection->LiveAt(1) == nullptr) {
        if (IsKind(first->GetClassId(), ClassId::Platoon)) {
            code |= kOverlayPlatoon << shift;
            return code;
        }
        if (IsKind(first->GetClassId(), ClassId::Building)) {
            code |= kOverlayBuilding << shift;
            return code;
        }
    }
    if (first != nullptr && kind == CommandState::Move)
        code |= (m_order.formationKind == 3   ? kOverlayLine
                 : m_order.formationKind == 2 ? kOverlaySquare
                                              : kOverlayFormation)
                << shift;
    // Masked to one byte, which is all the room left above bit 24.
    code |= static_cast<uint32_t>(m_panels.feedbackImage & 0xFF) << kShiftFeedback;
    return code;
}

// Finds what the pointer rests on in a tile and answers the cursor code for it. The hover object
// is cleared first, so it stays empty unless a building or a unit on the ground, seen by the
// player's side, is found; the tile itself then gives the cursor kind.
int32_t CGameInterface::SetHoverCell(int32_t x, int32_t y)
{
    m_hover.object = TRefPtr<CGameObject>();
    const int level = CurrentViewLevel();
    const uint16_t playerBit = uint16_t(1u << (m_player.playerIndex & 15));
    if (GameRecord().state != eGameEditor && m_player.PlayableRect().Contains(x, y) &&
        !IsCellHidden(x, y, level, playerBit)) {
        CMapObject* found = nullptr;
        FindTileObjectInLayer(x, y, level, &found);
        if (found != nullptr) {
            const CPlayer* local = m_player.worldPlayer != nullptr ? m_player.worldPlayer->GetOwner() : nullptr;
            // The player's bit joined with those of the allies, so an object that only an ally has
            // seen can be hovered too.
            const uint16_t side = uint16_t(playerBit | (local != nullptr ? local->allyMask : 0));
            const CTypeMask id = found->GetClassId();
            const bool hoverable = IsKind(id, ClassId::Building) ||
                                   (IsKind(id, ClassId::Unit) && !CursorObjectQueries().IsAirborne(*found));
            if ((found->GetSeenMask() & side) != 0 && hoverable)
                m_hover.object = TRefPtr<CGameObject>(found);
            // Gives back the reference from the tile lookup, after the hover pointer has been set.
            found->Release();
        }
    }
    // Closes a running tooltip when the pointer has left its object, for another one or for none.
    // The tooltip is not advanced here; SetHoverObject does that.
    if ((m_hover.object.Get() == nullptr || m_hover.object.Get() != m_hover.tooltipObject.Get()) && m_hover.frames > 0)
        CloseHoverTooltip();
    const int32_t kind =
        m_hover.object.Get() != nullptr ? GetObjectCursorKind(m_hover.object.Get()) : GetCellCursorKind(x, y);
    return static_cast<int32_t>(AddCursorOverlays(static_cast<uint32_t>(kind)));
}

// Null is accepted: the cursor kind is then Nothing, and the step below closes the tooltip.
int32_t CGameInterface::SetHoverObject(CGameObject* object)
{
    m_hover.object = TRefPtr<CGameObject>(object);
    const int32_t kind = GetObjectCursorKind(object);
    const int32_t code = static_cast<int32_t>(AddCursorOverlays(static_cast<uint32_t>(kind)));
    StepHoverTooltip(object);
    return code;
}

void CGameInterface::StepHoverTooltip(CGameObject* object)
{
    const SControllerFlags& flags = ControllerFlags();
    // The test for a null world player matters: without it, an ownerless object would match a
    // controller that has no world player, as null equals null.
    const bool shown = object != nullptr && object->GetOwner() == m_player.worldPlayer &&
                       m_player.worldPlayer != nullptr &&
                       ((flags.showBuildingTooltips != 0 && IsKind(object->GetClassId(), ClassId::Building)) ||
                        (flags.showUnitTooltips != 0 && IsKind(object->GetClassId(), ClassId::Unit)));
    if (!shown) {
        m_hover.Close();
        return;
    }
    // A negative limit means not yet worked out. It is derived once from the toolkit's scale and
    // then kept: a scale of 1.5 gives 15.
    if (m_hover.distanceLimit < 0.0f)
        m_hover.distanceLimit = 10.0f * Toolkit().GetHorizontalScale();
    int32_t x, y;
    PointerPixels(&x, &y);
    m_hover.Step(*object, x, y);
}

void CGameInterface::CloseHoverTooltip() { m_hover.Close(); }
