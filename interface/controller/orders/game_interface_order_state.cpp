// The controller's order state: the road from a chosen command to an order. A command either
// becomes an order at once or puts the controller into a state that waits for a target click or
// for a placement on the map; the click handlers turn the next click into the order, which
// IssueCommand delivers. The selection changing keeps the state consistent: a target or placement
// started for the selection ends, one started from a building's button stays.

#include "interface/controller/game_interface.h"
#include "interface/interface_host.h"
#include "interface/session/order_session.h"
#include "interface/controller/controller_services.h"
#include "interface/cursor/cursor_object_queries.h"
#include "interface/layout/viewports.h"
#include "objects/commands/command.h"
#include "objects/commands/command_info.h"
#include "objects/game_object.h"
#include "objects/map_object.h"
#include "objects/system/object_services.h"
#include "players/world/world_player.h"
#include "render/camera/views.h"
#include "ui/input.h"
#include "world/tiles/tile_queries.h"
#include "world/world.h"

namespace {

// The kind decides how IssuePlacementCommand reads the cursor: ePlaceTemplate and ePlaceAnchored
// give one result with rotation and template, ePlacePoint gives one point and the rest give two.
// That method refuses values above ePlaceAnchored, so a kind added after it would issue nothing
// until the test is changed.
enum EPlacementKind : uint8_t {
    ePlacePoint = 0,
    ePlaceLine = 1,
    ePlaceLinked = 2,
    ePlaceAdjacent = 3,
    ePlaceMode7 = 4,
    ePlaceTemplate = 5,
    ePlaceAnchored = 6,
};

// Descriptor parameter kinds the immediate mode fills in.
constexpr uint8_t kParameterToggle = 1;
constexpr uint8_t kParameterValue = 2;
// Target levels: 1 the surface only, 2 the tunnel level only, 3 either.
constexpr int32_t kLevelEither = 3;
// Cursor kind of template placements, which do not take theirs from a command descriptor.
constexpr uint32_t kCursorPlacing = 18;
constexpr int32_t kBuildingKindSuperWeapon = 11;
// The feedback images of the pointer.
constexpr int32_t kFeedbackSelect = 32;
constexpr int32_t kFeedbackMove = 33;
constexpr int32_t kFeedbackAttack = 34;
constexpr int32_t kFeedbackOther = 35;
// Object flags a current builder needs to be taken by a build shortcut.
constexpr uint32_t kBuilderReadyFlags = 2 | 4;

int32_t ViewLevel() { return CurrentViewLevel(); }

// A level 0 (surface) or 1 (tunnels) suits a descriptor's target level.
bool LevelSuits(int32_t targetLevel, int level)
{
    if (targetLevel == 1)
        return level == 0;
    if (targetLevel == 2)
        return level == 1;
    return true;
}

int32_t FeedbackImage(int32_t command)
{
    // This choice affects the pointer's feedback only; a command not listed here gets the general
    // image.
    switch (command) {
    case CommandNumber::Move:
    case CommandNumber::MoveToSpecialDestination:
    case CommandNumber::Enter:
    case CommandNumber::SpyFlight:
        return kFeedbackMove;
    case CommandNumber::Attack:
    case CommandNumber::AttackOnPoint:
    case CommandNumber::SuperAttack:
        return kFeedbackAttack;
    default:
        return kFeedbackOther;
    }
}

uint32_t HeldInputFlags()
{
    // Without an input object no key counts as held, so a click acts as a plain one.
    const CInput* input = InterfaceInput();
    return input != nullptr ? input->GetFlags() : 0;
}

// A tile of the map position, or false when no tile lies under it.
bool TileOf(const SMapPosition& position, int32_t* x, int32_t* y)
{
    // The outputs stay untouched on failure; callers have to test the result before they use them.
    if (position.z == kNoTileUnderCursor)
        return false;
    *x = position.TileX();
    *y = position.TileY();
    return true;
}

bool IsBuilderOf(CGameObject& object, int32_t playerIndex)
{
    const CWorldPlayer* owner = object.GetOwner();
    // Ownership is compared by player index, and an object without an owner is nobody's builder.
    return IsKind(object.GetClassId(), ClassId::BuilderUnit) && owner != nullptr && owner->playerIndex == playerIndex;
}

// The first template of a page whose kinds match: a sub-kind of 0 matches any sub-kind.
int32_t FindPageTemplate(const std::vector<int32_t>& page, int32_t kind, int32_t subKind)
{
    // Page order decides between several matches: kind 3 with sub-kind 0 takes the first template
    // of kind 3, while sub-kind 2 passes over the others until it meets a 2. The result is -1 when
    // nothing fits.
    ICursorObjectQueries& queries = CursorObjectQueries();
    for (int32_t templateRef : page) {
        int32_t k = 0, s = 0;
        if (queries.TemplateKinds(templateRef, &k, &s) && k == kind && (subKind == 0 || s == subKind))
            return templateRef;
    }
    return -1;
}

} // namespace

// --- leaving and keeping the state -------------------------------------------------------------

namespace {

void HidePlacementMarks(CGameInterface& gi)
{
    if (IPlacementCursor* cursor = gi.GetPlacementCursor())
        cursor->HideMarks();
}

// The common step of ResetOrderState and AfterSelectionChange: the state ends unless it was
// started from a building's button (or is a construction placement) and the change is not
// forced. A box is erased unless `keepBox`.
void SettleOrderState(CGameInterface& gi, SOrderState& order, SBoxSelection& box, int forced, bool keepBox)
{
    bool keep = false;
    switch (order.state) {
    case eBoxSelection:
        // `forced` plays no part for a box; `keepBox` alone decides.
        if (keepBox)
            keep = true;
        else
            box.Erase(gi.GetPlacementCursor());
        break;
    case ePlacing:
        // A BuildingOrder placement starts with no commanding object, so it has to be recognised
        // by its command number.
        keep = forced == 0 && (order.commandingObject || order.pendingCommand == CommandNumber::BuildingOrder);
        if (!keep)
            HidePlacementMarks(gi);
        break;
    case eTargetPending:
    case eTargetsPending:
        // A pending target has no marks on the map to take away, unlike a box or a placement.
        keep = forced == 0 && order.commandingObject;
        break;
    default:
        break;
    }
    if (!keep)
        order.Leave();
}

} // namespace

// Without `forced` this can leave a state running, namely one started from a building's button or
// a construction placement, so callers may not assume eIdle afterwards. Recording, a selection box
// and the recalled group end in either case.
void CGameInterface::ResetOrderState(int forced)
{
    if (IsRecording())
        StopRecording();
    SettleOrderState(*this, m_order, m_box, forced, false);
    m_groupState.ForgetRecalledGroup();
}

// Has to run after the selection has been edited: it settles the order state, then derives the
// command list, the panels, the dialog and the current builder from the new selection.
// `keepRecording` spares a macro recording, `forced` ends states that would otherwise stay, and
// `keepBox` marks a change made while the selection box is still in use.
void CGameInterface::AfterSelectionChange(int keepRecording, int forced, int keepBox)
{
    IControllerServices& services = ControllerServices();
    SettleOrderState(*this, m_order, m_box, forced, keepBox != 0);

    // The mask keeps the world index within 0 to 3.
    CObjectRefArray* selection = m_selection.selections[m_player.currentWorld & 3];
    CGameObject* first = selection != nullptr ? selection->LiveAt(0) : nullptr;
    // With `keepBox` set a recording goes on as long as something is selected; an empty selection
    // ends it. `keepRecording` overrides both.
    if (keepRecording == 0 && IsRecording() && (keepBox == 0 || first == nullptr))
        StopRecording();
    if (keepBox == 0)
        m_groupState.ForgetRecalledGroup();

    // The first live object speaks for the whole selection: if it has no owner or belongs to
    // another player, the command list is emptied.
    const CWorldPlayer* owner = first != nullptr ? first->GetOwner() : nullptr;
    if (owner != nullptr && owner->playerIndex == m_player.playerIndex)
        BuildCommandList(m_commandList, &m_selection.selections[m_player.currentWorld & 3], 1);
    else
        m_commandList.Clear();
    // Counts calls, not differences: it goes up even when the same objects are selected again.
    ++m_selection.changeCount;
    // The panels are refreshed after the list has been rebuilt, since they show its new contents.
    services.RefreshCommandPanels();
    UpdateOpenDialog(first == nullptr);

    // The first own builder in the selection becomes the current one. If there is none, the
    // previous builder stays, which lets StartBuildShortcut use a builder that is no longer
    // selected.
    for (int32_t i = 0; selection != nullptr; ++i) {
        CGameObject* object = selection->LiveAt(i);
        if (object == nullptr)
            break;
        if (IsBuilderOf(*object, m_player.playerIndex)) {
            m_selection.currentBuilders[m_player.currentWorld & 3] = TRefPtr<CGameObject>(object);
            services.RefreshBuilderPage();
            break;
        }
    }

    if (m_placementCursor)
        m_placementCursor->OnSelectionChanged();
    RefreshCursor();
}

// One call takes back one step. A running box, placement or target state goes first; when idle, a
// recording is stopped; only with neither is the selection emptied.
void CGameInterface::Cancel()
{
    switch (m_order.state) {
    case eIdle:
        if (IsRecording()) {
            StopRecording();
            return;
        }
        ResetOrderState(0);
        RemoveFromSelection(nullptr);
        AfterSelectionChange(0, 0, 0);
        return;
    case eBoxSelection:
        m_box.Erase(m_placementCursor.get());
        break;
    case ePlacing:
        HidePlacementMarks(*this);
        break;
    default:
        break;
    }
    // The state is left even if a building's button started it, which ResetOrderState(0) would
    // have spared.
    m_order.Leave();
    RefreshCursor();
}

// Takes away what is drawn but keeps the order state, so the caller has to enter or leave a state
// afterwards.
void CGameInterface::ClearPlacementMarks()
{
    if (m_order.state == eBoxSelection)
        m_box.Erase(m_placementCursor.get());
    else if (m_order.state == ePlacing)
        HidePlacementMarks(*this);
}

// The controller owns the cursor. The former one is destroyed here, so a pointer obtained earlier
// from GetPlacementCursor must not be used after this call.
void CGameInterface::SetPlacementCursor(std::unique_ptr<IPlacementCursor> cursor)
{
    m_placementCursor = std::move(cursor);
}

// --- commands ----------------------------------------------------------------------------------

void CGameInterface::ExecuteCommand(const CCommandListEntry* entry, int32_t /*index*/, CGameObject* object)
{
    // The descriptor's input mode picks the road: 0 issues the order at once, 1 and 2 wait for a
    // target click, 3 to 9 start a placement. `object` is the commanding object, and null means
    // the command is for the selection.
    if (entry == nullptr)
        return;
    const int32_t number = entry->command;
    // Interface actions need no descriptor and go straight to ExecuteAction, before any placement
    // marks are touched.
    if (number >= CommandNumber::FirstInterfaceAction && number <= CommandNumber::LastInterfaceAction) {
        ExecuteAction(number, 1, 0);
        return;
    }
    const SCommandInfo* info = number >= 0 ? FindCommandInfo(static_cast<uint32_t>(number)) : nullptr;
    if (info == nullptr)
        return;
    if (object == nullptr)
        ClearPlacementMarks();

    const int32_t level = info->inputFlags;
    const int32_t cursorKind = static_cast<int32_t>(info->cursor);
    IPlacementCursor* cursor = m_placementCursor.get();
    switch (info->inputMode) {
    case 0: {
        // Without a commanding object the cursor is refreshed once, at the end.
        m_order.Leave();
        if (object != nullptr)
            RefreshCursor();
        CCommand* command = new CCommand(static_cast<uint16_t>(number));
        if (command == nullptr) // the command pool is exhausted
            return;
        // A toggle asks for the opposite of the state its entry shows: stateA 1 sends 0, stateA 0
        // sends 255.
        if (info->argumentShape == kParameterToggle)
            command->m_bytes[0] = entry->stateA != 0 ? 0 : 255;
        else if (info->argumentShape == kParameterValue)
            command->m_bytes[0] = static_cast<uint8_t>(entry->value);
        IssueCommand(command, object, nullptr);
        command->Release();
        if (info->argumentShape == kParameterToggle && !IsSessionOrderMode())
            m_countdowns.descriptionCountdown = 0;
        // The cursor was already refreshed above for a commanding object, so the refresh at the
        // end is skipped.
        if (object != nullptr)
            return;
        break;
    }
    case 1:
    case 2:
        // The two states differ in LeftClick: eTargetPending ends after one click, while
        // eTargetsPending stays for further targets.
        m_order.state = info->inputMode == 1 ? eTargetPending : eTargetsPending;
        m_order.pendingCursorKind = cursorKind;
        m_order.pendingCommand = number;
        m_order.commandingObject = TRefPtr<CGameObject>(object);
        break;
    case 3:
        if (number == CommandNumber::AssemblyPoint && m_order.pendingCommand == CommandNumber::AssemblyPoint) {
            const int32_t show = m_commandList.Find(CommandNumber::ShowAssemblyPoint);
            // If the list does not offer ShowAssemblyPoint, the second press simply starts the
            // placement anew.
            if (show >= 0) {
                // A second press of the assembly-point button shows the assembly point.
                const CCommandListEntry showEntry = m_commandList[show];
                Cancel();
                ExecuteCommand(&showEntry, show, nullptr);
                return;
            }
        }
        m_order.EnterPlacing(ePlacePoint, number, object, cursorKind);
        if (cursor != nullptr)
            cursor->StartPointPlacement(level, info->inputExtra, number);
        break;
    case 4:
    case 5:
        m_order.EnterPlacing(ePlaceLine, number, object, cursorKind);
        // Modes 4 and 5 share one placement kind; the cursor is handed the mode so that it can
        // tell them apart.
        if (cursor != nullptr)
            cursor->StartLinePlacement(info->inputMode, level, number);
        break;
    case 6: {
        CGameObject* building = object;
        if (building == nullptr) {
            CObjectRefArray* selection = m_selection.selections[m_player.currentWorld & 3];
            building = selection != nullptr ? selection->LiveAt(0) : nullptr;
        }
        // The anchor is the commanding object or else the first live selected one. If it is no
        // building, or has no room for another attachment, the order state stays as it was.
        if (building == nullptr || !IsKind(building->GetClassId(), ClassId::Building) ||
            !CursorObjectQueries().CanAttachMore(*building))
            break;
        m_order.EnterPlacing(ePlaceAnchored, number, object, cursorKind);
        if (cursor != nullptr)
            cursor->StartAnchoredPlacement(building, level);
        // The check starts from 0 and is measured at once, so the cursor is right before the
        // pointer moves. UpdatePlacementCheck does nothing when the result is 0 again; the refresh
        // at the end of the method covers that case.
        m_order.placementCheck = 0;
        UpdatePlacementCheck(0);
        break;
    }
    case 7:
        m_order.EnterPlacing(ePlaceMode7, number, object, cursorKind);
        if (cursor != nullptr)
            cursor->StartMode7Placement(level, number);
        break;
    case 8:
    case 9: {
        // A commanding object is the sole candidate when there is one. Otherwise the selection is
        // searched in order for the first own builder that names a template, and that template is
        // what the cursor places. Without such a builder no placement starts.
        ICursorObjectQueries& services = CursorObjectQueries();
        CGameObject* builder = nullptr;
        int32_t templateRef = -1;
        if (object != nullptr) {
            if (IsBuilderOf(*object, m_player.playerIndex) && (templateRef = services.BuilderTemplate(*object)) != -1)
                builder = object;
        } else if (CObjectRefArray* selection = m_selection.selections[m_player.currentWorld & 3]) {
            for (int32_t i = 0; CGameObject* candidate = selection->LiveAt(i); ++i)
                if (IsBuilderOf(*candidate, m_player.playerIndex) &&
                    (templateRef = services.BuilderTemplate(*candidate)) != -1) {
                    builder = candidate;
                    break;
                }
        }
        if (builder == nullptr)
            break;
        const bool linked = info->inputMode == 8;
        m_order.EnterPlacing(linked ? ePlaceLinked : ePlaceAdjacent, number, object, cursorKind);
        if (cursor != nullptr) {
            if (linked)
                cursor->StartLinkedPlacement(templateRef, level);
            else
                cursor->StartAdjacentPlacement(templateRef, level);
        }
        break;
    }
    default:
        break;
    }
    // Reached by each mode that breaks out of the switch, including those that found nothing to
    // start.
    RefreshCursor();
}

// --- clicks ------------------------------------------------------------------------------------

namespace {

// The object that issues a pending or clicked command: the commanding object, else the first
// live selected object.
CGameObject* Issuer(CGameInterface& gi)
{
    if (gi.GetOrderState().commandingObject)
        return gi.GetOrderState().commandingObject.Get();
    CObjectRefArray* selection = *gi.GetSelectionSlot();
    return selection != nullptr ? selection->LiveAt(0) : nullptr;
}

// The issuer belongs to the local player, or to nobody.
bool IssuerIsLocal(CGameInterface& gi)
{
    // With no issuer at all there is no owner either, and the test passes.
    CGameObject* issuer = Issuer(gi);
    const CWorldPlayer* owner = issuer != nullptr ? issuer->GetOwner() : nullptr;
    return owner == nullptr || owner->playerIndex == gi.PlayerIndex();
}

// The command a cursor kind's table entry names (-1 the pending command).
int32_t TableCommand(const CGameInterface& gi, int32_t tableCommand)
{
    // Other table values pass unchanged, kCursorCommandNone among them, so callers still have to
    // test for it.
    return tableCommand == kCursorCommandPending ? gi.GetOrderState().pendingCommand : tableCommand;
}

// Builds and issues an order to a position (tile x, tile y, level 0/1) for the commanding object
// (null: the selection).
void IssueAt(CGameInterface& gi, int32_t number, int32_t x, int32_t y, int32_t level, CGameObject* target)
{
    gi.NoteAction(FeedbackImage(number));
    CCommand* command = new CCommand(static_cast<uint16_t>(number));
    if (command == nullptr)
        return;
    // Each coordinate travels as one byte, so these must be tile numbers and not map units.
    command->m_bytes[0] = static_cast<uint8_t>(x);
    command->m_bytes[1] = static_cast<uint8_t>(y);
    command->m_bytes[2] = static_cast<uint8_t>(level);
    // A move is the one command here that carries the formation kind.
    if (number == CommandNumber::Move)
        command->m_parameter = gi.GetOrderState().formationKind;
    command->SetTarget(target);
    gi.IssueCommand(command, gi.GetOrderState().commandingObject.Get(), nullptr);
    command->Release();
}

bool IsSelected(CGameInterface& gi, CGameObject* object)
{
    CObjectRefArray* selection = *gi.GetSelectionSlot();
    for (int32_t i = 0; selection != nullptr; ++i) {
        CGameObject* entry = selection->LiveAt(i);
        if (entry == nullptr)
            return false;
        if (entry == object)
            return true;
    }
    return false;
}

} // namespace

// The click does what the cursor promises: the cursor kind over the tile leads to its table entry,
// that to a command, and the command becomes an order without a target object if its level suits.
void CGameInterface::ClickCell(int32_t x, int32_t y)
{
    const int32_t kind = GetCellCursorKind(x, y);
    if (kind <= CommandState::Object || !IssuerIsLocal(*this))
        return;
    const int32_t number = TableCommand(*this, CursorKindInfo(static_cast<uint32_t>(kind)).groundCommand);
    // A pending entry resolves to the pending command, which can be negative; it has to be stopped
    // before the cast to unsigned.
    if (number == kCursorCommandNone || number < 0)
        return;
    const SCommandInfo* info = FindCommandInfo(static_cast<uint32_t>(number));
    const int level = ViewLevel();
    if (info == nullptr || !LevelSuits(info->inputFlags, level))
        return;
    IssueAt(*this, number, x, y, level, nullptr);
}

void CGameInterface::ClickObject(CGameObject* object)
{
    // The caller's reference is taken over and let go when the click is done.
    const TRefPtr<CGameObject> held = TRefPtr<CGameObject>::Adopt(object);
    const int32_t kind = GetObjectCursorKind(object);
    if (object == nullptr || kind == CommandState::Select ||
        kind == CommandState::Nothing)
        return;
    if (kind == CommandState::Object && IsKind(object->GetClassId(), ClassId::Active)) {
        ResetOrderState(0);
        const uint32_t keys = HeldInputFlags();
        // A plain click replaces the selection, Alt alone removes a selected object, and Ctrl,
        // with or without Alt, adds one that is not selected yet. Alt on an unselected object or
        // Ctrl on a selected one changes nothing, yet the steps after the selection change still
        // run.
        const bool ctrl = (keys & kInputCtrl) != 0, alt = (keys & kInputAlt) != 0;
        if (!ctrl && !alt) {
            ReplaceSelection(object, 1);
        } else if (!ctrl) {
            if (IsSelected(*this, object))
                RemoveFromSelection(object);
        } else if (!IsSelected(*this, object)) {
            AddToSelection(object, 1, m_player.currentWorld);
        }
        m_panels.feedbackImage = kFeedbackSelect;
        m_player.lastActionTick = ControllerGameTick();
        AfterSelectionChange(0, 0, 0);
        return;
    }
    if (!IssuerIsLocal(*this))
        return;
    int32_t number = TableCommand(*this, CursorKindInfo(static_cast<uint32_t>(kind)).objectCommand);
    if (number == kCursorCommandNone || number < 0)
        return;
    const SCommandInfo* info = FindCommandInfo(static_cast<uint32_t>(number));
    // The level is the object's own layer, where ClickCell takes the level being viewed.
    const int level = object->GetLayer();
    if (info == nullptr || !LevelSuits(info->inputFlags, level))
        return;
    // Object positions have 256 units to a tile, so an x of 1300 lies on tile 5.
    int32_t x = object->GetX() >> 8, y = object->GetY() >> 8;
    CGameObject* target = object;
    if (number == CommandNumber::Enter) {
        // Entering the bridge under the pointer is a move onto the bridge tile.
        int32_t tileX = 0, tileY = 0;
        const SMapPosition under = MapPositionUnderCursor();
        CMapObject* bridge = nullptr;
        if (TileOf(under, &tileX, &tileY)) {
            GetBridgeOnTile(tileX, tileY, under.Layer(), &bridge);
            // The comparison is made and stored while the bridge reference is still held, since
            // ReleaseRef gives it up on the next line.
            const bool onBridge = bridge != nullptr && static_cast<CGameObject*>(bridge) == object;
            ReleaseRef(&bridge);
            if (onBridge) {
                // The tile under the pointer replaces the object's own position, because a bridge
                // can span several tiles. The level found above is kept.
                number = CommandNumber::Move;
                x = tileX;
                y = tileY;
                target = nullptr;
            }
        }
    }
    IssueAt(*this, number, x, y, level, target);
}

// A left click while placing, at a tile: the placement cursor takes it; a finished placement
// becomes the order. A template placement goes on with the same template while the template
// asks for it (quick-record key or recording).
namespace {

void PlacingClick(CGameInterface& gi, SOrderState& order, int32_t x, int32_t y)
{
    if (gi.GetCellCursorKind(x, y) == CommandState::Nothing)
        return;
    gi.NoteAction(kFeedbackOther);
    IPlacementCursor* cursor = gi.GetPlacementCursor();
    // The template is read before the click is taken, because Clear and Leave may drop both it and
    // the placement kind.
    const int32_t templateRef = order.placementKind == ePlaceTemplate && cursor != nullptr ? cursor->GetTemplate() : -1;
    // A result of 0 means that the cursor wants more clicks, such as the second end of a line. The
    // order of the steps matters: IssuePlacementCommand reads the cursor after Clear, so a cursor
    // has to keep its result readable through that call, and Leave comes last because the pending
    // command and kind are still needed.
    if (cursor != nullptr && cursor->TakeClick(x, y, ViewLevel()) != 0) {
        cursor->Clear();
        gi.IssuePlacementCommand();
        order.Leave();
        gi.RefreshCursor();
    }
    if (templateRef == -1)
        return;
    // Bit 0 of the flags chooses the way to go on: set, the quick-record key must be held and a
    // construction placement follows; clear, a recording must be running and a builder placement
    // follows.
    const bool quick = (CursorObjectQueries().TemplateFlags(templateRef) & 1) != 0;
    if (quick ? !gi.IsQuickRecordKeyHeld() : !gi.IsRecording())
        return;
    if (quick)
        gi.StartConstructionPlacement(templateRef);
    else
        gi.StartBuilderPlacement(templateRef);
}

} // namespace

// Turns the click into a placement step, an object click or a cell click, in that order of
// preference. A held right button cancels it, and a selection box in progress lets it pass without
// effect.
void CGameInterface::LeftClick()
{
    if ((HeldInputFlags() & kInputRight) != 0)
        return;
    TRefPtr<CGameObject> target = Cameras().objectUnderCursor;
    // The hovered object steps in when the cameras report none under the cursor.
    if (!target)
        target = m_hover.object;
    int32_t x = 0, y = 0;
    const bool onTile = TileOf(MapPositionUnderCursor(), &x, &y) && m_player.PlayableRect().Contains(x, y);
    if (m_order.state == ePlacing) {
        // While placing, just the tile counts; an object under the pointer is not clicked.
        if (onTile)
            PlacingClick(*this, m_order, x, y);
        return;
    }
    if (m_order.state != eIdle && m_order.state != eTargetPending && m_order.state != eTargetsPending)
        return;
    if (target) {
        CGameObject* object = target.Get();
        // ClickObject takes over one reference, so one is added for it and `target` keeps its own.
        object->AddRef();
        ClickObject(object);
    } else if (onTile) {
        ClickCell(x, y);
    } else {
        return;
    }
    // The state is read again because a click that selects may already have ended it. A single
    // pending target ends here even if the click led to no order.
    if (m_order.state == eTargetPending) {
        m_order.Leave();
        RefreshCursor();
    }
}

// Returns 1 on every path, whether or not an order came of the click.
int CGameInterface::OnMapClick(const SMapPosition& position, uint32_t /*flags*/)
{
    const int32_t x = position.TileX(), y = position.TileY();
    if (!m_player.PlayableRect().Contains(x, y))
        return 1;
    // When the command list offers no move, the click is of use only to a pending super attack or
    // spy flight, and it then takes the same road as a click on a cell.
    if (m_commandList.Find(CommandNumber::Move) < 0) {
        if (m_order.pendingCommand == CommandNumber::SuperAttack ||
            m_order.pendingCommand == CommandNumber::SpyFlight) {
            ClickCell(x, y);
            if (m_order.state == eTargetPending) {
                m_order.Leave();
                RefreshCursor();
            }
        }
        return 1;
    }
    // The move goes to the selection directly, without asking the cursor kind or the descriptor's
    // target level.
    CCommand* command = new CCommand(CommandNumber::Move);
    if (command == nullptr)
        return 1;
    command->m_bytes[0] = static_cast<uint8_t>(x);
    command->m_bytes[1] = static_cast<uint8_t>(y);
    command->m_bytes[2] = static_cast<uint8_t>(ViewLevel());
    command->m_parameter = m_order.formationKind;
    IssueCommand(command, nullptr, nullptr);
    command->Release();
    return 1;
}

// --- placements --------------------------------------------------------------------------------

void CGameInterface::UpdatePlacementCheck(uint32_t buttons)
{
    if (m_order.state != ePlacing || m_player.worldPlayer == nullptr || m_player.worldPlayer->GetWorld() == nullptr)
        return;
    int32_t x = 0, y = 0;
    // The bounds here are the whole world's, while LeftClick accepts tiles of the playable area
    // only.
    if (!TileOf(MapPositionUnderCursor(), &x, &y) || !m_player.worldPlayer->GetWorld()->rect.Contains(x, y))
        return;
    const int32_t check = m_placementCursor ? m_placementCursor->Check(x, y, ViewLevel(), buttons) : 0;
    // The pointer is redrawn only when the answer changes, so this can be called repeatedly at
    // little cost.
    if (check == m_order.placementCheck)
        return;
    m_order.placementCheck = check;
    RefreshCursor();
}

// Reads the pending command, the placement kind and the commanding object from the order state, so
// it has to run before that state is left.
void CGameInterface::IssuePlacementCommand()
{
    if (!m_placementCursor || m_order.placementKind > ePlaceAnchored)
        return;
    const SCommandInfo* info = FindCommandInfo(static_cast<uint32_t>(m_order.pendingCommand));
    if (info == nullptr)
        return;
    const int32_t targetLevel = info->inputFlags;
    CCommand* command = nullptr;
    if (m_order.placementKind == ePlaceTemplate || m_order.placementKind == ePlaceAnchored) {
        const SPlacementResult result = m_placementCursor->GetResult();
        // The command is created inside the condition, after the level test, so an unsuitable
        // level returns with nothing to release.
        if (!LevelSuits(targetLevel, result.level) ||
            (command = new CCommand(static_cast<uint16_t>(m_order.pendingCommand))) == nullptr)
            return;
        command->m_bytes[0] = static_cast<uint8_t>(result.x);
        command->m_bytes[1] = static_cast<uint8_t>(result.y);
        command->m_bytes[2] = static_cast<uint8_t>(result.level);
        // The rotation is kept within 0 to 3: a value of 5 is sent as 1.
        command->m_bytes[3] = static_cast<uint8_t>(result.rotation & 3);
        command->m_templateA = result.templateRef;
    } else {
        // Points go out unshifted, so the cursor has to give tile numbers in x and y and the level
        // in z, unlike a map position, which is read through TileX and TileY.
        const SMapPosition first = m_placementCursor->GetPoint(0);
        if (!LevelSuits(targetLevel, first.z) ||
            (command = new CCommand(static_cast<uint16_t>(m_order.pendingCommand))) == nullptr)
            return;
        command->m_bytes[0] = static_cast<uint8_t>(first.x);
        command->m_bytes[1] = static_cast<uint8_t>(first.y);
        command->m_bytes[2] = static_cast<uint8_t>(first.z);
        // The second point fills bytes 3 to 5, in the same order as the first in bytes 0 to 2.
        if (m_order.placementKind != ePlacePoint) {
            const SMapPosition second = m_placementCursor->GetPoint(1);
            command->m_bytes[3] = static_cast<uint8_t>(second.x);
            command->m_bytes[4] = static_cast<uint8_t>(second.y);
            command->m_bytes[5] = static_cast<uint8_t>(second.z);
        }
    }
    IssueCommand(command, m_order.commandingObject.Get(), nullptr);
    command->Release();
}

namespace {

void StartTemplatePlacement(CGameInterface& gi, SOrderState& order, int32_t templateRef, int32_t command, int32_t level)
{
    // The old marks have to go first, because ClearPlacementMarks decides by the current state
    // what to erase and EnterPlacing overwrites that state.
    gi.ClearPlacementMarks();
    order.EnterPlacing(ePlaceTemplate, command, nullptr, kCursorPlacing);
    if (IPlacementCursor* cursor = gi.GetPlacementCursor())
        cursor->StartTemplatePlacement(templateRef, level);
    // Starting from 0, the check below redraws the pointer only for another result, so the refresh
    // after it is needed to show the placing cursor in every case.
    order.placementCheck = 0;
    gi.UpdatePlacementCheck(0);
    gi.RefreshCursor();
}

} // namespace

void CGameInterface::StartConstructionPlacement(int32_t templateRef)
{
    StartTemplatePlacement(*this, m_order, templateRef, CommandNumber::BuildingOrder, kLevelEither);
}

void CGameInterface::StartBuilderPlacement(int32_t templateRef)
{
    // Without a descriptor the placement may go on either level.
    const SCommandInfo* info = FindCommandInfo(CommandNumber::PlaceFromBuilder);
    StartTemplatePlacement(*this, m_order, templateRef, CommandNumber::PlaceFromBuilder,
                           info != nullptr ? info->inputFlags : kLevelEither);
}

void CGameInterface::StartBuildShortcut(int32_t kind, int32_t subKind)
{
    IControllerServices& services = ControllerServices();
    // The buildings page is searched first; the builder page and the current builder matter only
    // when it has no match.
    int32_t templateRef = FindPageTemplate(services.BuildingPageTemplates(), kind, subKind);
    if (templateRef != -1) {
        StartConstructionPlacement(templateRef);
        return;
    }
    templateRef = FindPageTemplate(services.BuilderPageTemplates(), kind, subKind);
    CGameObject* builder = m_selection.currentBuilders[m_player.currentWorld & 3].Get();
    // The last test is needed beside the owner comparison: a builder without an owner would equal
    // a missing world player.
    if (templateRef == -1 || builder == nullptr || !IsObjectInitialised(*builder) ||
        !builder->HasFlags(kBuilderReadyFlags) || builder->GetOwner() != m_player.worldPlayer ||
        m_player.worldPlayer == nullptr)
        return;
    if (!IsSelected(*this, builder)) {
        // The builder alone becomes the selection, as a pick on a panel does.
        ResetOrderState(0);
        RemoveFromSelection(nullptr);
        AddToSelection(builder, 1, m_player.currentWorld);
        AfterSelectionChange(1, 0, 0);
    }
    ClearPlacementMarks();
    StartBuilderPlacement(templateRef);
}

// Finds the local player's first ready super weapon of the kind and starts its command as if its
// own button had been pressed, so the building becomes the commanding object.
void CGameInterface::StartSuperWeapon(int32_t kind)
{
    if (m_player.worldPlayer == nullptr)
        return;
    CObjectRefArray** buildings = m_player.worldPlayer->GetBuildingList();
    // The index starts at -1 because NextLiveObject moves on before it answers; that way entry 0
    // is looked at too.
    for (int32_t i = -1; NextLiveObject(buildings, &i) != 0;) {
        CGameObject* building = (**buildings)[i];
        if (CursorObjectQueries().BuildingKind(*building) != kBuildingKindSuperWeapon ||
            !CursorObjectQueries().IsSuperWeaponReady(*building, kind))
            continue;
        const TRefPtr<CGameObject> held(building);
        // The building is put into an array of its own so that the list holds its commands alone,
        // whatever is selected.
        CObjectRefArray own;
        own.Add(building);
        CCommandList list;
        CursorObjectQueries().BuildCommandList(list, own);
        // A super attack is preferred; a spy flight is tried when the building does not offer one.
        int32_t index = list.Find(CommandNumber::SuperAttack);
        if (index < 0)
            index = list.Find(CommandNumber::SpyFlight);
        if (index >= 0)
            ExecuteCommand(&list[index], index, building);
        // The search ends at the first ready building, even if its list held neither command.
        return;
    }
}
