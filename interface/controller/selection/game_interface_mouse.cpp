// The controller's mouse operations over a world view (the selection box, clicks, the double
// click that selects one type, the right click) and the selection operations that panels and
// shortcuts share.

#include "interface/controller/game_interface.h"

#include "interface/layout/input_dispatch.h"
#include "interface/interface_host.h"
#include "interface/session/pause_notice.h"
#include "interface/layout/viewport_placement.h"
#include "interface/layout/viewports.h"
#include "objects/active/active.h"
#include "render/camera/camera.h"
#include "render/terrain_window.h"
#include "render/camera/views.h"
#include "scene/terrain/terrain_scene.h"
#include "ui/input.h"
#include "units/unit.h"
#include "world/tiles/cell_lists.h"
#include "players/world/world_player.h"
#include "world/game/hidden_commands.h"

namespace {

constexpr int32_t kSelectCursorKind = 2;
constexpr int32_t kSameTypeFeedback = 32;
// SelectVisibleUnits and SelectFromPanel pass over an object whose record flags have this bit.
constexpr int32_t kRecordUnselectable = 0x10;
constexpr int kFilterSameType = 5;
// A tile the current view shows this frame (the bits the object pass tests as well).
constexpr uint8_t kShownTile = kVertexVisible | kVertexUnderWater;

// Scan codes of the modifier keys, left and right.
constexpr uint8_t kScanLeftCtrl = 0x1D, kScanRightCtrl = 0x9D;
constexpr uint8_t kScanLeftAlt = 0x38, kScanRightAlt = 0xB8;
constexpr uint8_t kScanLeftShift = 0x2A, kScanRightShift = 0x36;

bool KeyHeld(uint8_t left, uint8_t right)
{
    const CInput* input = InterfaceInput();
    // Without an input object every modifier reads as released, so ModifierMode falls back to
    // replacing.
    return input != nullptr && (input->IsKeyDown(left) || input->IsKeyDown(right));
}
bool CtrlHeld() { return KeyHeld(kScanLeftCtrl, kScanRightCtrl); }
bool AltHeld() { return KeyHeld(kScanLeftAlt, kScanRightAlt); }
bool ShiftHeld() { return KeyHeld(kScanLeftShift, kScanRightShift); }
bool RightButtonHeld()
{
    const CInput* input = InterfaceInput();
    return input != nullptr && (input->GetFlags() & kInputRight) != 0;
}

// The selection mode the modifiers ask for: add with Ctrl, remove with Alt, else replace.
int ModifierMode()
{
    // Ctrl is tested first, so Ctrl and Alt held together add.
    return CtrlHeld() ? SBoxSelection::eAdd : AltHeld() ? SBoxSelection::eRemove : SBoxSelection::eReplace;
}

bool OverMap(const SMapPosition& position) { return position.z != kNoTileUnderCursor; }

// The position of the tile under the cursor with the given position's level word.
SMapPosition TileCorner(const SMapPosition& position)
{
    // x and y lose their low byte, the place within the tile: 0x1280 becomes 0x12. z is passed on
    // unshifted.
    return SMapPosition{uint16_t(position.x >> 8), uint16_t(position.y >> 8), position.z};
}

int32_t CameraAngle()
{
    const CCamera* camera = Cameras().ViewCamera(-1);
    return camera != nullptr ? camera->alphaByte : 0;
}

// The level the current view shows: 0 the surface, 1 the tunnel level.
int ViewLevel()
{
    const CViewport* viewport = CurrentViewport();
    const CViewportCamera* camera = viewport != nullptr ? viewport->CurrentCamera() : nullptr;
    return camera != nullptr ? camera->GetLevel() : 0;
}

CGameObject* ObjectUnderCursor() { return Cameras().objectUnderCursor.Get(); }

bool IsOwnedBy(CGameObject& object, const CWorldPlayer* worldPlayer)
{
    // The null test keeps an object without an owner from matching a missing world player. The
    // comparison is with this one world player, so the same player's objects in another world do
    // not count.
    return worldPlayer != nullptr && object.GetOwner() == worldPlayer;
}

// The type record table of a template reference (its high 16 bits); -1 without a template.
int32_t TypeTable(CGameObject* object)
{
    // Only the high half is compared for the type: 0x00050012 gives table 5. A negative reference
    // gives -1 and is not shifted.
    return object != nullptr && object->GetTemplateRef() >= 0 ? object->GetTemplateRef() >> 16 : -1;
}

bool IsAirUnit(CGameObject& unit)
{
    return MovementWord::IsAirClass(MovementWord::Class(CursorObjectQueries().MovementWord(unit)));
}

bool IsMilitary(CGameObject& unit)
{
    // An object that is not a CActive counts as not military and so passes filter 4. Of the
    // returned value just the lowest bit is used.
    CActive* active = dynamic_cast<CActive*>(&unit);
    return active != nullptr && (active->IsMilitary() & 1) != 0;
}

bool PassesFilter(CGameObject& unit, int filter, CGameObject* reference)
{
    switch (filter) {
    case 0:
        return true;
    case 1:
        return !IsAirUnit(unit);
    case 2:
        return IsAirUnit(unit);
    case 3:
        return IsMilitary(unit);
    case 4:
        return !IsMilitary(unit);
    case kFilterSameType:
        // The type and the type of the mounted object both have to match. Two units with nothing
        // mounted both give -1 there and so agree, while one with and one without do not.
        return reference != nullptr && TypeTable(&unit) == TypeTable(reference) &&
               TypeTable(unit.GetMountedObject(0, 0)) == TypeTable(reference->GetMountedObject(0, 0));
    default:
        return false;
    }
}

} // namespace

int32_t& SelectionTypeOption()
{
    // The value lives in the function and is returned by reference, so callers can change it.
    // OnLeftUp reads it to choose between a rectangle in the view and one in tiles.
    static int32_t selectionType = 0;
    return selectionType;
}

// --- visibility --------------------------------------------------------------------------------

int CGameInterface::IsTileVisible(int32_t x, int32_t y) const
{
    const uint8_t* map = TerrainScene().Frame().visibility;
    // A tile counts as visible if one of its four corner vertices is shown.
    for (int dx = 0; dx < 2; ++dx)
        for (int dy = 0; dy < 2; ++dy) {
            const int32_t tx = x + dx, ty = y + dy;
            // The range test comes before the lookup and drops corners past the map's edge, such
            // as x = 256 for tile 255. The map is stored by x first: (10, 20) is entry 2580.
            if (tx >= 0 && ty >= 0 && tx < 256 && ty < 256 && (map[tx * 256 + ty] & kShownTile) != 0)
                return 1;
        }
    return 0;
}

int CGameInterface::IsCellVisible(int32_t cellX, int32_t cellY) const
{
    // A cell is 4 by 4 tiles, so cell 3 covers tiles 12 to 15. One visible tile is enough.
    for (int dy = 0; dy < 4; ++dy)
        for (int dx = 0; dx < 4; ++dx)
            if (IsTileVisible(cellX * 4 + dx, cellY * 4 + dy) != 0)
                return 1;
    return 0;
}

STileRect CGameInterface::GetViewCellRect() const
{
    const STileRect tiles = ClampViewToWorld();
    // Both ends are cells that the view touches, even in part: tiles 5 to 18 become cells 1 to 4.
    // Loops over this rectangle therefore have to include right and bottom.
    return STileRect{tiles.left >> 2, tiles.top >> 2, tiles.right >> 2, tiles.bottom >> 2};
}

// --- the mouse ---------------------------------------------------------------------------------

int CGameInterface::OnLeftHeld(const SMapPosition& /*position*/, uint32_t buttons)
{
    UpdatePlacementCheck(buttons & 0xFF);
    return 1;
}

int CGameInterface::OnLeftDown(const SMapPosition& position, uint32_t /*extra*/)
{
    // A press is not recorded during a pause, while a box is being drawn or while the right button
    // is down.
    if (IsInputBlockedByPause() != 0 || m_order.state == eBoxSelection || RightButtonHeld())
        return 1;
    m_box.Press(position, OverMap(position), CameraAngle());
    return 1;
}

int CGameInterface::OnLeftDrag(const SMapPosition& /*press*/, const SMapPosition& current, uint32_t /*buttons*/)
{
    if (IsInputBlockedByPause() != 0)
        return 1;
    // The first drag step turns the press into a box. The mode is taken here once, so changing
    // modifiers later in the drag has no effect.
    if (m_order.state != eBoxSelection) {
        if (RightButtonHeld())
            return 1;
        // This has to come before the state is overwritten, since the placing state is what tells
        // that marks may be showing.
        if (m_order.state == ePlacing && m_placementCursor)
            m_placementCursor->HideMarks();
        m_order.state = eBoxSelection;
        m_box.mode = uint8_t(ModifierMode());
        RefreshCursor();
    }
    // Off the map the box keeps its last end. The box state is already set by then, so the release
    // still counts as a box and not as a click.
    if (!OverMap(current))
        return 1;
    m_box.DragTo(TileCorner(current), CameraAngle(), m_placementCursor.get());
    return 1;
}

int CGameInterface::OnLeftUp(const SMapPosition& /*position*/, uint32_t /*extra*/)
{
    if (IsInputBlockedByPause() != 0)
        return 1;
    // No drag step has started a box, so the release is an ordinary click.
    if (m_order.state != eBoxSelection) {
        LeftClick();
        return 1;
    }
    ResetOrderState(0);
    m_box.ForgetStart();
    const SBoxSelection& box = m_box;
    const int level = ViewLevel();
    // The view rectangle also needs the camera angle stored in the box; the tile rectangle does
    // without it.
    if (SelectionTypeOption() != 0)
        SelectInViewRect(box.start.x, box.start.y, box.end.x, box.end.y, level, box.angle, box.mode);
    else
        SelectInTileRect(box.start.x, box.start.y, box.end.x, box.end.y, level, box.mode);
    box.EraseDrawing(m_placementCursor.get());
    AfterSelectionChange(1, 0, 0);
    return 1;
}

int CGameInterface::OnLeftDoubleClick(const SMapPosition& /*position*/, uint32_t /*extra*/)
{
    if (IsInputBlockedByPause() != 0)
        return 1;
    CGameObject* object = ObjectUnderCursor();
    if (object == nullptr || !object->HasFlags(ObjectFlag::Initialised) ||
        !IsKind(object->GetClassId(), ClassId::Unit) || !IsOwnedBy(*object, m_player.worldPlayer) ||
        GetObjectCursorKind(object) != kSelectCursorKind)
        return 0;
    // The reference is held because the order state and the selection change while the unit is
    // still needed for comparison.
    TRefPtr<CGameObject> reference(object);
    const int mode = ModifierMode();
    ResetOrderState(0);
    // The feedback image and the action tick are set just when at least one unit matched.
    if (SelectVisibleUnits(kFilterSameType, mode, reference.Get()) != 0) {
        m_panels.feedbackImage = kSameTypeFeedback;
        m_player.lastActionTick = ControllerGameTick();
    }
    AfterSelectionChange(1, 0, 0);
    return 1;
}

int CGameInterface::OnRightDown(const SMapPosition& /*position*/, uint32_t /*extra*/)
{
    // The press is only noted here. OnViewClick acts on it, and does nothing if no right press
    // came before.
    m_box.rightPress = 1;
    return 1;
}

int CGameInterface::OnRightUp(const SMapPosition& /*position*/, uint32_t /*extra*/) { return 1; }

int CGameInterface::OnViewClick(const SMapPosition& /*position*/, uint32_t /*extra*/)
{
    if (m_box.rightPress == 0)
        return 1;
    // The flag is cleared before anything else happens, so one press leads to one action.
    m_box.rightPress = 0;
    CGameObject* object = ObjectUnderCursor();
    const SControllerFlags& flags = ControllerFlags();
    // The null test has to stand first, as the later terms use the object. Shift matters just when
    // the second option is set.
    bool qualifies = object != nullptr && object->HasFlags(ObjectFlag::Initialised) &&
                     IsKind(object->GetClassId(), ClassId::Active) && IsOwnedBy(*object, m_player.worldPlayer) &&
                     flags.useRightClickProperties != 0 &&
                     (flags.useRightClickPropertiesOnShiftDown == 0 || ShiftHeld());
    if (qualifies) {
        const uint32_t id = object->GetClassId();
        if (IsKind(id, ClassId::Building)) {
            // Gates and power links have no properties panel.
            const int32_t kind = CursorObjectQueries().BuildingKind(*object);
            qualifies = kind != 17 && kind != 18;
        } else {
            // Of the other active objects, transporters and commandable ones keep the panel.
            // Everything that fails to qualify makes the right click a cancel.
            qualifies = IsKind(id, ClassId::Transporter) || IsKind(id, ClassId::Commandable);
        }
    }
    if (qualifies)
        InterfaceHost().OpenPropertiesPanel(object);
    else
        Cancel();
    return 1;
}

// --- selection by filter and from panels --------------------------------------------------------

int CGameInterface::SelectVisibleUnits(int filter, int mode, CGameObject* reference)
{
    if (filter == kFilterSameType && reference == nullptr)
        return 0;
    const int level = ViewLevel();
    const STileRect cells = GetViewCellRect();
    bool any = false;
    for (int32_t cy = cells.top; cy <= cells.bottom; ++cy)
        for (int32_t cx = cells.left; cx <= cells.right; ++cx) {
            // The cell rectangle encloses the view, so it can take in cells that are not shown.
            // Skipping them here saves walking their objects.
            if (IsCellVisible(cx, cy) == 0)
                continue;
            ForEachLiveInCell(cx, cy, [&](CGameObject& object) {
                if (!IsKind(object.GetClassId(), ClassId::Unit) || !IsOwnedBy(object, m_player.worldPlayer) ||
                    (CursorObjectQueries().RecordFlags(object) & kRecordUnselectable) != 0)
                    return;
                // The cell test is coarse, since one visible tile admits all 16. The object's own
                // tile and its level are therefore checked again.
                if (!PassesFilter(object, filter, reference) || object.GetLayer() != level ||
                    IsTileVisible(object.GetX() >> 8, object.GetY() >> 8) == 0)
                    return;
                if (mode == SBoxSelection::eRemove) {
                    RemoveFromSelection(&object);
                } else {
                    // The old selection is cleared at the first match and not before, so a search
                    // that finds nothing leaves it as it was. any keeps later matches from
                    // clearing the units just added.
                    if (mode == SBoxSelection::eReplace && !any)
                        RemoveFromSelection(nullptr);
                    AddToSelection(&object, 1, m_player.currentWorld);
                }
                any = true;
            });
        }
    return any ? 1 : 0;
}

void CGameInterface::SelectNthSelected(int32_t index)
{
    CObjectRefArray* selection = *GetSelectionSlot();
    CGameObject* chosen = selection != nullptr && index >= 0 ? selection->LiveAt(index) : nullptr;
    if (chosen == nullptr)
        return;
    // A platoon gives way to the member it is led by now (none when it has no member left).
    if (IsKind(chosen->GetClassId(), ClassId::Platoon))
        chosen = HiddenCommandTargets().PlatoonCurrentMember(chosen);
    // A platoon without a member leaves chosen null, and SelectOnly then clears the selection. An
    // index with no object behind it returned above and changed nothing.
    SelectOnly(chosen);
}

void CGameInterface::SelectFromPanel(CGameObject* object, int /*spare*/, int add, int toggle, int switchWorld)
{
    if (object == nullptr || !object->HasFlags(ObjectFlag::Initialised))
        return;
    // Only objects listed on the map (and platoons) are picked from panels.
    if ((!object->HasFlags(ObjectFlag::Placed) && !IsKind(object->GetClassId(), ClassId::Platoon)) ||
        (CursorObjectQueries().RecordFlags(*object) & kRecordUnselectable) != 0)
        return;
    // The object is held through the deselecting below, so it still exists when it is added.
    TRefPtr<CGameObject> held(object);
    CWorldPlayer* owner = object->GetOwner();
    CObjectRefArray* selection = *GetSelectionSlot();
    if (owner == m_player.worldPlayer) {
        // If the object is already the whole selection and is not being toggled, nothing happens,
        // and a pending order state is kept.
        if (selection != nullptr && selection->LiveAt(0) == object && selection->LiveAt(1) == nullptr && toggle == 0)
            return;
        ResetOrderState(0);
        // With add clear, toggle takes this object out and a plain pick replaces the selection.
        // With add set, the object joins the rest and toggle is not looked at.
        if (add == 0) {
            if (toggle != 0) {
                RemoveFromSelection(object);
                AfterSelectionChange(1, 0, 0);
                return;
            }
            RemoveFromSelection(nullptr);
        }
    } else {
        // An object in another world is accepted if the same player owns it and the caller allows
        // a world switch. It cannot be toggled.
        if (owner == nullptr || m_player.worldPlayer == nullptr ||
            owner->GetOwner() != m_player.worldPlayer->GetOwner() || switchWorld == 0 || toggle != 0)
            return;
        if (ShowWorldInViewport(owner->GetWorldIndex(), InterfaceState().currentViewport, 1) == 0)
            return;
        // The selection is fetched again because the world in view has changed. On this path add
        // is not looked at: the object replaces what was selected.
        selection = *GetSelectionSlot();
        if (selection != nullptr && selection->LiveAt(0) == object && selection->LiveAt(1) == nullptr)
            return;
        ResetOrderState(0);
        RemoveFromSelection(nullptr);
    }
    AddToSelection(object, 1, m_player.currentWorld);
    AfterSelectionChange(1, 0, 0);
}

void CGameInterface::SelectOnly(CGameObject* object)
{
    // The object is held because clearing the selection comes before adding it. A null object is
    // allowed and leaves the selection empty.
    TRefPtr<CGameObject> held(object);
    ResetOrderState(0);
    RemoveFromSelection(nullptr);
    if (object != nullptr)
        AddToSelection(object, 0, m_player.currentWorld);
    AfterSelectionChange(1, 0, 0);
}
