/*
 * Draws and tests the editor's brush by writing marks into the map's tile words, and drives the
 * placement cursor for buildings, bridge lines and tunnel lines. FollowCursor calls MoveBrush when
 * the cell under the cursor changes or a refresh is due; MoveBrush erases through the old m_clip,
 * computes m_brush and m_clip anew and draws the new marks. m_flags selects the path: with
 * kBuilding the cursor checks the place, otherwise m_mask holds the shape, as brush rows for tool
 * 1 and as footprint rows for objects. Marks stay in the shared tile words until overwritten, so
 * erasing must come before m_clip changes.
 */
#include "editor/editor_tool_state.h"

#include "editor/editor_host.h"
#include "objects/system/object_services.h"
#include "objects/system/type_mask.h"
#include "units/builder/line_planning.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

#include <algorithm>

namespace {

// Placement levels of the cursor: the surface, the tunnel level.
constexpr int32_t kCursorSurface = 1;
constexpr int32_t kCursorTunnels = 2;
// Line kinds of the cursor: a line several cells wide, one cell wide.
constexpr int32_t kWideLine = 5;
constexpr int32_t kNarrowLine = 6;
// Passive objects that never block a footprint (when of another template).
constexpr int32_t kNonBlockingPassive = 0x11400000;
constexpr CTypeMask kMarkerClass = 0x80101;

const STileRect kNoRect{};

const STileRect& MapRect()
{
    const CWorld* world = ::CurrentWorld();
    return world != nullptr ? world->rect : kNoRect;
}

int Margin()
{
    const CWorld* world = ::CurrentWorld();
    return world != nullptr ? world->margin : 0;
}

uint32_t& TileWordAt(int x, int y) { return Planes().tileWord[TileIndex(x, y)]; }

bool HasTunnel(int x, int y) { return (TileWordAt(x, y) & TileWord::kTunnel) != 0; }

int32_t TemplateWord(int32_t templateRef, int index)
{
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    return record != nullptr ? record->GetValue(index) : 0;
}

} // namespace

// A null cursor is replaced by a plain IPlacementCursor, so the other methods use m_cursor without
// a test. The host is kept by reference and must outlive this object.
CEditorToolState::CEditorToolState(IEditorHost& host, std::unique_ptr<IPlacementCursor> cursor)
    : m_host(host), m_cursor(cursor ? std::move(cursor) : std::make_unique<IPlacementCursor>())
{
}

// Replaces only the six mark bits of the given layer and keeps the rest of the tile word, which
// also holds the tunnel bit and the occupants. The tile is not checked against the map here, so
// callers pass clipped coordinates.
void CEditorToolState::WriteMark(int x, int y, int layer, uint32_t mark)
{
    uint32_t& word = TileWordAt(x, y);
    const int shift = MarkShift(layer);
    word = (word & ~(0x3Fu << shift)) | ((mark & 0x3F) << shift);
}

void CEditorToolState::ClearField(const STileRect& rect, int layer)
{
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            WriteMark(x, y, layer, 0);
}

// The front marker lies one tile beside the footprint and so can be outside m_clip, where
// ClearField would miss it. The map test covers a position kept from before the world changed.
void CEditorToolState::ClearFrontMarker(int layer)
{
    if (m_frontX >= 0 && m_frontY >= 0 && MapRect().Contains(m_frontX, m_frontY))
        WriteMark(m_frontX, m_frontY, layer, 0);
}

// Unpacks the low 16 bits into four rows of four bits, the top row in the highest bits: 0x8C00
// gives the rows 8, 12, 0 and 0. The highest bit of a row is its left column.
void CEditorToolState::SetFootprintRows(uint32_t word)
{
    for (int row = 0; row < 4; ++row)
        m_mask[row] = (word >> (12 - 4 * row)) & 0xF;
}

// Both comparisons are strict, so the margin takes one more tile on each side. With a map from 0
// to 64 and a margin of 4, x may run from 5 to 58. IsInMargin is the exact opposite, and the two
// must change together.
bool CEditorToolState::InsideMargin(int x, int y) const
{
    const STileRect& map = MapRect();
    const int m = Margin();
    return x > map.left + m && y > map.top + m && x < map.right - m - 1 && y < map.bottom - m - 1;
}

int CEditorToolState::IsInMargin(int x, int y) const
{
    const STileRect& map = MapRect();
    const int m = Margin();
    return x <= map.left + m || y <= map.top + m || x >= map.right - m - 1 || y >= map.bottom - m - 1 ? 1 : 0;
}

int CEditorToolState::CursorCheck(int x, int y, int layer)
{
    return m_cursor->Check(x, y, layer, 0) != 0 ? 1 : 0;
}

// The brush size picks the wide or the narrow line when the line starts, so a later change of size
// has to start it again, which RedrawLineMarks does.
void CEditorToolState::StartTunnelLine()
{
    m_cursor->HideMarks();
    m_cursor->StartLinePlacement(m_brushSize > 1 ? kWideLine : kNarrowLine, kCursorTunnels, 0);
}

void CEditorToolState::StartBridgeLine()
{
    m_cursor->HideMarks();
    if (m_brushSize > 1)
        m_cursor->StartLinkedPlacement(m_template, kCursorSurface);
    else
        m_cursor->StartAdjacentPlacement(m_template, kCursorSurface);
}

// Erasing comes first because it needs the old m_clip and the old kBuilding flag. Only then are
// the size, the cursor slots and the new marks set.
void CEditorToolState::SelectTool(int tool, int kind, int value)
{
    EraseMarks();
    if (tool >= 3 && tool <= 5) {
        if ((m_flags & ToolFlag::kBuilding) != 0 && m_template != -1)
            m_cursor->StartTemplatePlacement(m_template, 3);
        // A footprint is four by four tiles, so the brush rectangle must cover exactly that for
        // the mask rows to line up.
        m_brushSize = 4;
    }
    if (tool == 10)
        m_brushSize = 1;
    SetToolCursor(tool, kind);
    if (tool <= 2 || tool == 6 || tool == 8) {
        m_brushSize = value;
    } else if (tool == 7 || tool == 9) {
        m_brushSize = value;
        // Restarts a running line with the new size; without a running line this does nothing.
        RedrawLineMarks();
    }
    // The first call still erases the rectangle of the previous tool, by the rules of the new one;
    // the second starts from the rectangle that the first has set.
    MoveBrush(m_lastX, m_lastY, tool);
    MoveBrush(m_lastX, m_lastY, tool);
}

// Fills the cursor slots for a tool and returns slot 0. Slots that a case does not name keep their
// earlier value until ResetCursors clears them.
int CEditorToolState::SetToolCursor(int tool, int kind)
{
    int32_t* slot = m_cursorSlots;
    switch (tool) {
    case 0:
    case 2: {
        static constexpr int32_t kByKind[8] = {33, 28, 28, 32, 32, 34, 35, 33};
        slot[0] = kind >= 0 && kind < 8 ? kByKind[kind] : 0;
        break;
    }
    case 1:
        // Kinds 0 to 8 map to 37 to 45, so kind 3 gives 40; kind 10 gives 47, and kind 9 or a
        // value out of range gives 0.
        slot[0] = kind >= 0 && kind <= 8 ? 37 + kind : kind == 10 ? 47 : 0;
        break;
    case 3:
    case 5:
    case 6:
        slot[1] = 60;
        slot[0] = 57;
        break;
    case 4:
        slot[0] = slot[1] = 57;
        break;
    case 7:
        slot[1] = 26;
        slot[0] = 25;
        break;
    case 8:
        slot[0] = 55;
        break;
    case 9:
        slot[1] = 13;
        slot[2] = 61;
        slot[0] = 14;
        break;
    case 10:
        slot[0] = 54;
        break;
    default:
        slot[0] = 0;
        break;
    }
    return slot[0];
}

void CEditorToolState::SetBrushSize(int tool, int value)
{
    if (tool <= 2 || tool == 6 || tool == 8) {
        m_brushSize = value;
    } else if (tool == 7 || tool == 9) {
        m_brushSize = value;
        RedrawLineMarks();
    }
    MoveBrush(m_lastX, m_lastY, tool);
}

// The caller must supply kMaskRows words. Bit c of a row is column c counted from the left, the
// reverse of the footprint rows that share m_mask.
void CEditorToolState::SetBrushMask(const uint32_t rows[kMaskRows]) { std::copy(rows, rows + kMaskRows, m_mask); }

int CEditorToolState::FollowCursor(int tool)
{
    int x, y;
    m_host.CursorCell(&x, &y);
    // Without a refresh, a cell off the map or an unchanged cell leaves the marks alone and only
    // ticks the cursor. With kRefresh the brush is redrawn in any case, and a negative cell then
    // sets kOutsideMap and leaves the clip empty.
    if ((m_flags & ToolFlag::kRefresh) == 0 && (x < 0 || y < 0 || (x == m_lastX && y == m_lastY))) {
        m_cursor->Tick();
        return 0;
    }
    MoveBrush(x, y, tool);
    m_flags &= ~ToolFlag::kRefresh;
    return 1;
}

// Moves the brush to a cell in a fixed order: the erasing reads m_clip while it still describes
// the previous position, and the drawing uses the new one. The last position is stored at the end,
// for the callers that redraw in place.
void CEditorToolState::MoveBrush(int x, int y, int tool)
{
    const int layer = m_host.ViewLayer();
    const bool surfaceView = m_host.HasViewport() && layer == 0;
    const bool objectTool = tool >= 3 && tool <= 5;
    // 1. The marks of the previous position go.
    if (tool == 1 || tool == 2 || tool == 6 || tool == 8 || tool == 10) {
        ClearField(m_clip, layer);
    } else if (objectTool) {
        // A building's preview belongs to the cursor, so only other objects have marks of their
        // own to erase here.
        if ((m_flags & ToolFlag::kBuilding) == 0) {
            ClearField(m_clip, layer);
            ClearFrontMarker(layer);
        }
        // The top four bits of the footprint word say which of its tiles sits under the cursor:
        // two bits for the column, then two for the row. 0x90000000 gives column 2 and row 1, so
        // the brush starts at x - 2 and y - 1.
        m_brush.left = x - static_cast<int>((m_footprint >> 30) & 3);
        m_brush.top = y - static_cast<int>((m_footprint >> 28) & 3);
    } else if (tool == 7) {
        // Tiles the brush leaves do not simply go blank: those where the bridge could join get
        // their join mark back.
        if ((m_flags & ToolFlag::kLineMarks) != 0)
            for (int cy = m_clip.top; cy < m_clip.bottom; ++cy)
                for (int cx = m_clip.left; cx < m_clip.right; ++cx) {
                    // The game's bridge end tests, on the surface: two tiles wide for a wide brush.
                    const int join = m_brushSize > 1 ? CheckNeighbourJoinH(cx, cy, 0, m_template)
                                                     : CheckNeighbourJoinAny(cx, cy, 0, m_template);
                    WriteMark(cx, cy, 0, join != 0 ? ToolMark::kBridgeJoin : 0);
                }
    } else if (tool == 9) {
        // After a click that leaves the tunnel line open, ClickLine drops kLineMarks and the brush
        // writes no marks. The drawing step below repeats this test; the two must agree, or marks
        // would be left behind or wiped.
        const bool lineWithoutMarks =
            (m_flags & ToolFlag::kTunnelLine) != 0 && (m_flags & ToolFlag::kLineMarks) == 0;
        if (!lineWithoutMarks)
            for (int cy = m_clip.top; cy < m_clip.bottom; ++cy)
                for (int cx = m_clip.left; cx < m_clip.right; ++cx) {
                    // A tile with a shown tunnel gets its tunnel mark back instead of 0, otherwise
                    // the brush would wipe a trail through the tunnel display.
                    if ((m_flags & ToolFlag::kShowTunnels) != 0 && surfaceView && HasTunnel(cx, cy)) {
                        WriteMark(cx, cy, 0, ToolMark::kTunnelShown);
                    } else {
                        WriteMark(cx, cy, 0, 0);
                        WriteMark(cx, cy, 1, 0);
                    }
                }
    }
    // 2. Square brushes stand around the cell (even sizes reach one cell further right and down).
    if (!objectTool) {
        // At x = 10, size 3 covers 9 to 11 and size 4 covers 9 to 12. Size 0 gives an empty
        // rectangle.
        const int half = std::max(m_brushSize - 1, 0) / 2;
        m_brush.left = x - half;
        m_brush.top = y - half;
    }
    // 3. and 4.
    m_flags = (x < 0 || y < 0) ? (m_flags | ToolFlag::kOutsideMap) : (m_flags & ~ToolFlag::kOutsideMap);
    m_brush.right = m_brush.left + m_brushSize;
    m_brush.bottom = m_brush.top + m_brushSize;
    const STileRect& map = MapRect();
    // Tool 6 keeps one tile away from the map's edges. The right and bottom sides of the
    // rectangles are exclusive.
    const int inset = tool == 6 ? 1 : 0;
    m_clip.left = std::max(m_brush.left, map.left + inset);
    m_clip.top = std::max(m_brush.top, map.top + inset);
    m_clip.right = std::min(m_brush.right, map.right - inset);
    m_clip.bottom = std::min(m_brush.bottom, map.bottom - inset);
    // A brush outside the map marks nothing.
    if ((m_flags & ToolFlag::kOutsideMap) != 0 || m_clip.right < m_clip.left)
        m_clip.right = m_clip.left;
    if ((m_flags & ToolFlag::kOutsideMap) != 0 || m_clip.bottom < m_clip.top)
        m_clip.bottom = m_clip.top;
    // 5. The marks of the new position.
    auto setValid = [this](bool valid) {
        m_flags = valid ? (m_flags | ToolFlag::kPlacementValid) : (m_flags & ~ToolFlag::kPlacementValid);
    };
    if (tool == 1) {
        for (int cy = m_clip.top; cy < m_clip.bottom; ++cy) {
            // Row and column count from the unclipped brush, so the shape keeps its place at the
            // map's edge: with m_brush.left at -1, tile 0 reads column 1. The limit of 32 keeps
            // the shift within the word.
            const int row = cy - m_brush.top;
            for (int cx = m_clip.left; cx < m_clip.right; ++cx) {
                const int column = cx - m_brush.left;
                if (row < kMaskRows && column < 32 && ((m_mask[row] >> column) & 1) != 0)
                    WriteMark(cx, cy, layer, ToolMark::kBrush);
            }
        }
    } else if (tool == 2 || tool == 6 || tool == 8 || tool == 10) {
        for (int cy = m_clip.top; cy < m_clip.bottom; ++cy)
            for (int cx = m_clip.left; cx < m_clip.right; ++cx)
                WriteMark(cx, cy, layer, ToolMark::kBrush);
    } else if (objectTool) {
        // TestFootprint draws the marks as well as testing, while for a building the cursor's
        // Check is asked with the placement player.
        const int result = (m_flags & ToolFlag::kBuilding) != 0
                               ? (m_cursor->Check(x, y, layer, static_cast<uint32_t>(m_placementPlayer)) != 0 ? 1 : 0)
                               : TestFootprint(layer);
        setValid(result != 0);
    } else if (tool == 7) {
        if ((m_flags & ToolFlag::kBridgeLine) != 0)
            setValid(CursorCheck(x, y, layer) != 0);
        if ((m_flags & ToolFlag::kLineMarks) != 0)
            for (int cy = m_clip.top; cy < m_clip.bottom; ++cy)
                for (int cx = m_clip.left; cx < m_clip.right; ++cx)
                    WriteMark(cx, cy, 0, IsPlacementValid() ? ToolMark::kBrush : ToolMark::kBlocked);
    } else if (tool == 9) {
        // A running line is judged by the cursor; before that, a single cell only has to lie
        // inside the margin.
        if ((m_flags & ToolFlag::kTunnelLine) != 0)
            setValid(CursorCheck(x, y, layer) != 0);
        else
            setValid(InsideMargin(x, y));
        const bool lineWithoutMarks =
            (m_flags & ToolFlag::kTunnelLine) != 0 && (m_flags & ToolFlag::kLineMarks) == 0;
        if (!lineWithoutMarks)
            for (int cy = m_clip.top; cy < m_clip.bottom; ++cy)
                for (int cx = m_clip.left; cx < m_clip.right; ++cx)
                    WriteMark(cx, cy, layer, IsPlacementValid() ? ToolMark::kBrush : ToolMark::kBlocked);
    }
    // 6.
    m_lastX = x;
    m_lastY = y;
}

void CEditorToolState::ShowTunnels(bool on)
{
    m_flags = on ? (m_flags | ToolFlag::kShowTunnels) : (m_flags & ~ToolFlag::kShowTunnels);
    MarkTunnelTiles(MapRect());
}

// Writes every tile of the rectangle, with 0 where no tunnel is shown, so brush marks on the
// surface inside it vanish until the next MoveBrush.
void CEditorToolState::MarkTunnelTiles(const STileRect& rect)
{
    const bool show = (m_flags & ToolFlag::kShowTunnels) != 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            WriteMark(x, y, 0, show && HasTunnel(x, y) ? ToolMark::kTunnelShown : 0);
}

void CEditorToolState::RefreshAfterViewLayerChange(int tool)
{
    if (tool == 9)
        MarkTunnelTiles(MapRect());
    // The marks under the brush were drawn for the layer viewed before, so tiles without a shown
    // tunnel are cleared on both layers. The brush itself is not redrawn here.
    const bool surfaceView = m_host.HasViewport() && m_host.ViewLayer() == 0;
    for (int y = m_clip.top; y < m_clip.bottom; ++y)
        for (int x = m_clip.left; x < m_clip.right; ++x) {
            if ((m_flags & ToolFlag::kShowTunnels) != 0 && surfaceView && HasTunnel(x, y)) {
                WriteMark(x, y, 0, ToolMark::kTunnelShown);
            } else {
                WriteMark(x, y, 0, 0);
                WriteMark(x, y, 1, 0);
            }
        }
}

// Makes a template the held object. The flags of the previous one go first, so that an object
// picked after a building is not sent to the cursor; -1 leaves an empty footprint.
void CEditorToolState::SetObjectTemplate(int32_t templateRef)
{
    m_template = templateRef;
    m_flags &= ~(ToolFlag::kBuilding | ToolFlag::kInsideMargin);
    if (templateRef == -1) {
        m_footprint = 0;
        SetFootprintRows(0);
        return;
    }
    const CTypeMask classId = static_cast<CTypeMask>(TemplateWord(templateRef, 0));
    // The cursor draws and checks buildings itself, so no footprint is loaded for them.
    if (IsKind(classId, ClassId::Building)) {
        m_cursor->HideMarks();
        m_cursor->StartTemplatePlacement(templateRef, 3);
        m_flags |= ToolFlag::kBuilding;
        return;
    }
    LoadFootprint(templateRef, m_rotation);
    // Units and markers must stand inside the margin; IsTileFreeForObject enforces this through
    // the flag.
    if (IsKind(classId, ClassId::Unit) || IsKind(classId, kMarkerClass))
        m_flags |= ToolFlag::kInsideMargin;
}

// The mesh supplies a separate word for each rotation, so the mask rows are already turned when
// TestFootprint reads them. If the record, the mesh name or the mesh is missing, the earlier
// footprint stays.
void CEditorToolState::LoadFootprint(int32_t templateRef, int rotation)
{
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    const char* meshName = record != nullptr ? record->GetText(1) : nullptr;
    IObjectMesh* mesh = meshName != nullptr ? ObjectServices::GetMesh(meshName, -1) : nullptr;
    if (mesh == nullptr)
        return;
    m_footprint = mesh->GetFootprintWord(rotation & 3);
    SetFootprintRows(m_footprint);
}

void CEditorToolState::RotateRight()
{
    m_rotation = (m_rotation + 1) & 3;
    // A building's preview is the cursor's: it turns through the cursor's own placement.
    if ((m_flags & ToolFlag::kBuilding) == 0 && m_template != -1)
        LoadFootprint(m_template, m_rotation);
    MoveBrush(m_lastX, m_lastY, 5);
}

void CEditorToolState::RotateLeft()
{
    // Adding 3 modulo 4 is one step back without a negative value: 0 becomes 3 and 2 becomes 1.
    m_rotation = (m_rotation + 3) & 3;
    if ((m_flags & ToolFlag::kBuilding) == 0 && m_template != -1)
        LoadFootprint(m_template, m_rotation);
    MoveBrush(m_lastX, m_lastY, 5);
}

// The preview is hidden before the player changes and started again afterwards, so a building in
// hand is shown for the new player.
void CEditorToolState::SetWorldPlayer(CWorldPlayer* player)
{
    const bool building = (m_flags & ToolFlag::kBuilding) != 0;
    if (building)
        m_cursor->HideMarks();
    m_cursor->SetWorldPlayer(player);
    if (building)
        m_cursor->StartTemplatePlacement(m_template, 3);
    ResetCursors();
}

void CEditorToolState::ResetCursors()
{
    for (int32_t& slot : m_cursorSlots)
        slot = 0;
}

// Removes the brush, the cursor's building preview and the front marker on the viewed layer. It
// also empties m_mask, so tool 1 draws nothing until SetBrushMask is called, and an object nothing
// until its footprint is loaded again.
void CEditorToolState::EraseMarks()
{
    const int layer = m_host.ViewLayer();
    ClearField(m_clip, layer);
    if ((m_flags & ToolFlag::kBuilding) != 0)
        m_cursor->HideMarks();
    ClearFrontMarker(layer);
    std::fill(std::begin(m_mask), std::end(m_mask), 0u);
}

// The template number stays, but without kBuilding SelectTool does not bring the preview back;
// SetObjectTemplate has to be called again.
void CEditorToolState::Deactivate()
{
    m_cursor->HideMarks();
    m_flags &= ~ToolFlag::kBuilding;
}

int CEditorToolState::IsTileFreeForObject(int x, int y, int layer) const
{
    if ((m_flags & ToolFlag::kInsideMargin) != 0 && !InsideMargin(x, y))
        return 0;
    // The occupant in the tile word is the cheap test and comes before the walk through the
    // objects.
    if (TileWord::Occupant(TileWordAt(x, y), layer) != 0)
        return 0;
    bool blocked = false;
    const int32_t held = m_template;
    auto test = [&](CGameObject& entry) {
        // The walk is not stopped from in here, so once a blocker is found the remaining objects
        // are skipped.
        if (blocked)
            return;
        CMapObject* object = HostMapObject(entry);
        if (object == nullptr)
            return;
        const bool standsThere = object->HasFlags(ObjectFlag::Placed) && object->GetTileX() == x &&
                                 object->GetTileY() == y && object->GetLayer() == layer;
        if (!standsThere && object->IsSolidOccupant(0) == 0)
            return;
        const CTypeMask id = object->GetClassId();
        if (IsKind(id, kMarkerClass))
            return;
        // Passive objects with one of these flag bits do not block other templates, but they do
        // block another object of their own template.
        if (IsKind(id, ClassId::Passive) && (object->GetTemplateValue(TemplateValue::Flags) & kNonBlockingPassive) != 0 &&
            object->GetTemplateRef() != held)
            return;
        blocked = true;
    };
    // Object lists are kept per cell of four by four tiles: tile 13 is in cell 3, which covers 12
    // to 15.
    ForEachLiveInCell(x >> 2, y >> 2, test);
    return blocked ? 0 : 1;
}

// Marks the footprint tiles as free or blocked, sets the front marker and returns 1 when no tested
// tile is blocked. An empty mask marks nothing and returns 1.
int CEditorToolState::TestFootprint(int layer)
{
    const uint32_t* rows = m_mask;
    if ((rows[0] | rows[1] | rows[2] | rows[3]) != 0) {
        auto occupied = [rows](int r, int c) { return ((rows[r] >> (3 - c)) & 1) != 0; };
        int fx = 0, fy = 0;
        bool found = false;
        for (int i = 0; i < 4 && !found; ++i) {
            // The scan starts at a corner on the side the object faces, so the first occupied tile
            // is a front one. With the top row 0110, rotation 1 and the brush at (10, 20), columns
            // run from 3 down, column 2 is found, and the marker goes to (13, 20).
            const int r = m_rotation >= 2 ? 3 - i : i;
            for (int j = 0; j < 4 && !found; ++j) {
                const int c = (m_rotation == 1 || m_rotation == 2) ? 3 - j : j;
                if (!occupied(r, c))
                    continue;
                found = true;
                const int cx = m_brush.left + c, cy = m_brush.top + r;
                static constexpr int kDx[4] = {0, 1, 0, -1}, kDy[4] = {-1, 0, 1, 0};
                fx = cx + kDx[m_rotation];
                fy = cy + kDy[m_rotation];
            }
        }
        if (MapRect().Contains(fx, fy)) {
            // The four front marks are consecutive values, one for each rotation.
            WriteMark(fx, fy, layer, ToolMark::kFront + static_cast<uint32_t>(m_rotation));
            m_frontX = fx;
            m_frontY = fy;
        } else {
            m_frontX = m_frontY = 0;
        }
    }
    int result = 1;
    for (int cy = m_clip.top; cy < m_clip.bottom; ++cy) {
        const int r = cy - m_brush.top;
        for (int cx = m_clip.left; cx < m_clip.right; ++cx) {
            const int c = cx - m_brush.left;
            if (r < 0 || r > 3 || c < 0 || c > 3 || ((rows[r] >> (3 - c)) & 1) == 0)
                continue;
            const int free = IsTileFreeForObject(cx, cy, layer);
            WriteMark(cx, cy, layer, free != 0 ? ToolMark::kBrush : ToolMark::kBlocked);
            // The loop goes on after a blocked tile so that the remaining tiles get their marks
            // too.
            if (free == 0)
                result = 0;
        }
    }
    return result;
}

int CEditorToolState::CommitBuildingPlacement()
{
    if ((m_flags & ToolFlag::kBuilding) != 0) {
        m_cursor->TakeClick(m_lastX, m_lastY, m_host.ViewLayer());
        // The result is copied before the placement starts again with the same template, ready for
        // the next building. The cursor may have turned the building, so its rotation is taken
        // over here.
        const SPlacementResult result = m_cursor->GetResult();
        m_rotation = result.rotation & 3;
        m_cursor->StartTemplatePlacement(result.templateRef, 3);
    }
    return m_rotation;
}

void CEditorToolState::SetLineMode(bool on, int tool, int size)
{
    if (tool != 7 && tool != 9)
        return;
    const uint32_t toolFlag = tool == 7 ? ToolFlag::kBridgeLine : ToolFlag::kTunnelLine;
    if (on) {
        // A line that is already running is left as it is, and the new size is ignored.
        if ((m_flags & toolFlag) != 0)
            return;
        m_brushSize = size;
        if (tool == 7)
            StartBridgeLine();
        else
            StartTunnelLine();
        m_flags |= toolFlag | ToolFlag::kLineMarks;
        return;
    }
    if ((m_flags & toolFlag) == 0)
        return;
    m_cursor->HideMarks();
    // The line flags must go before the redraw, or MoveBrush would still ask the cursor to check a
    // line.
    m_flags &= ~(toolFlag | ToolFlag::kLineMarks);
    EraseMarks();
    SetToolCursor(tool, 0);
    m_brushSize = size;
    RedrawLineMarks();
    MoveBrush(m_lastX, m_lastY, tool);
    MoveBrush(m_lastX, m_lastY, tool);
}

// Passes a click to the cursor. A nonzero answer ends the line mode; 0 keeps the line open and
// removes the brush marks.
int CEditorToolState::ClickLine(int x, int y)
{
    const int placed = m_cursor->TakeClick(x, y, m_host.ViewLayer());
    if (placed != 0) {
        m_flags &= ~(ToolFlag::kTunnelLine | ToolFlag::kBridgeLine);
    } else {
        m_flags &= ~ToolFlag::kLineMarks;
        EraseMarks();
    }
    return placed;
}

void CEditorToolState::GetLineEnds(SMapPosition* first, SMapPosition* second) const
{
    *first = m_cursor->GetPoint(0);
    *second = m_cursor->GetPoint(1);
}

void CEditorToolState::RedrawLineMarks()
{
    // Starting the line again applies the current brush size. kLineMarks is set before MoveBrush
    // because that flag lets it draw the marks.
    if ((m_flags & ToolFlag::kTunnelLine) != 0) {
        StartTunnelLine();
        m_flags |= ToolFlag::kLineMarks;
        MoveBrush(m_lastX, m_lastY, 9);
    } else if ((m_flags & ToolFlag::kBridgeLine) != 0) {
        StartBridgeLine();
        m_flags |= ToolFlag::kLineMarks;
        MoveBrush(m_lastX, m_lastY, 7);
    }
}
