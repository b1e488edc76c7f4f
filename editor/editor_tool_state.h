#pragma once
// CEditorToolState: the level editor's brush on the map. It knows which tool is active, where
// the brush stands (the brush rectangle, and the same clipped to the map), which cells the brush
// covers (a square, the shaped altitude brush, or an object's 4 x 4 footprint by its anchor),
// whether the object under the brush may be placed there, and it shows all this as small mark
// values in the tile words of the current world, which terrain drawing colours:
//   bits 20-25  the mark of the surface, bits 26-31 the mark of the tunnel level
//   1 brush cell, free footprint cell, valid line cell; 2 blocked cell, invalid line cell;
//   3 a tunnel tile shown on the surface; 11-14 the cell in front of an object turned 0-3;
//   22 a cell where a bridge piece can be joined.
// Buildings, bridges and tunnel lines are placed through the game's placement cursor, which the
// tool state drives; marks are transient and are erased from the clip rectangle before the
// brush moves. Rectangles are {left, top, right, bottom} in tiles, right and bottom exclusive.

#include "interface/cursor/placement_cursor.h"
#include "world/tiles/tile_rect.h"

#include <cstdint>
#include <memory>

class CWorld;
class CWorldPlayer;
class IEditorHost;

namespace ToolFlag {
constexpr uint32_t kOutsideMap = 0x1;
constexpr uint32_t kRefresh = 0x2;
constexpr uint32_t kPlacementValid = 0x4;
constexpr uint32_t kShowTunnels = 0x8;
constexpr uint32_t kTunnelLine = 0x10;
constexpr uint32_t kBridgeLine = 0x20;
constexpr uint32_t kBuilding = 0x40;
constexpr uint32_t kInsideMargin = 0x80;
constexpr uint32_t kLineMarks = 0x100;
} // namespace ToolFlag

namespace ToolMark {
constexpr uint32_t kBrush = 1;
constexpr uint32_t kBlocked = 2;
constexpr uint32_t kTunnelShown = 3;
constexpr uint32_t kFront = 11; // + rotation
constexpr uint32_t kBridgeJoin = 22;
} // namespace ToolMark

// The mark field of a layer in a tile word.
constexpr int MarkShift(int layer) { return 20 + 6 * layer; }
constexpr uint32_t MarkOf(uint32_t word, int layer) { return (word >> MarkShift(layer)) & 0x3F; }

class CEditorToolState {
public:
    static constexpr int kMaskRows = 24;
    static constexpr int kCursorSlots = 3;

    // Without a cursor the placements answer "nothing placed".
    CEditorToolState(IEditorHost& host, std::unique_ptr<IPlacementCursor> cursor = nullptr);
    CEditorToolState(const CEditorToolState&) = delete;
    CEditorToolState& operator=(const CEditorToolState&) = delete;

    // The placement cursor that tests the object and line placements (null: one that refuses).
    void SetPlacementCursor(std::unique_ptr<IPlacementCursor> cursor)
    {
        m_cursor = cursor ? std::move(cursor) : std::make_unique<IPlacementCursor>();
    }

    void SelectTool(int tool, int kind, int value);
    // Writes the mouse cursor numbers of the tool into the cursor slots; the slot-0 number.
    int SetToolCursor(int tool, int kind);
    void SetBrushSize(int tool, int value);
    void SetBrushMask(const uint32_t rows[kMaskRows]);
    // Moves the brush to the cell under the pointer: 1 when it moved.
    int FollowCursor(int tool);
    void MoveBrush(int x, int y, int tool);
    void ShowTunnels(bool on);
    void MarkTunnelTiles(const STileRect& rect);
    void RefreshAfterViewLayerChange(int tool);
    void SetObjectTemplate(int32_t templateRef);
    void LoadFootprint(int32_t templateRef, int rotation);
    void RotateRight();
    void RotateLeft();
    void SetWorldPlayer(CWorldPlayer* player);
    void ResetCursors();
    void EraseMarks();
    void Deactivate();

    bool IsOutsideMap() const { return (m_flags & ToolFlag::kOutsideMap) != 0; }
    void RequestRefresh() { m_flags |= ToolFlag::kRefresh; }
    const STileRect& GetBrushRect() const { return m_brush; }
    const STileRect& GetClipRect() const { return m_clip; }
    bool IsPlacementValid() const { return (m_flags & ToolFlag::kPlacementValid) != 0; }
    void SetPlacementPlayer(int player) { m_placementPlayer = player; }
    int IsInMargin(int x, int y) const;
    int IsTileFreeForObject(int x, int y, int layer) const;
    int TestFootprint(int layer);
    int CommitBuildingPlacement();
    void SetLineMode(bool on, int tool, int size);
    int ClickLine(int x, int y);
    void GetLineEnds(SMapPosition* first, SMapPosition* second) const;
    void RedrawLineMarks();

    uint32_t Flags() const { return m_flags; }
    int BrushSize() const { return m_brushSize; }
    int Rotation() const { return m_rotation; }
    int32_t ObjectTemplate() const { return m_template; }
    uint32_t FootprintWord() const { return m_footprint; }
    int32_t CursorSlot(int slot) const { return m_cursorSlots[slot]; }
    int LastCellX() const { return m_lastX; }
    int LastCellY() const { return m_lastY; }
    IPlacementCursor& Cursor() { return *m_cursor; }

private:
    bool InsideMargin(int x, int y) const;
    void ClearField(const STileRect& rect, int layer);
    void ClearFrontMarker(int layer);
    void WriteMark(int x, int y, int layer, uint32_t mark);
    void SetFootprintRows(uint32_t word);
    // Bridge and tunnel line placements of the cursor.
    void StartTunnelLine();
    void StartBridgeLine();
    int CursorCheck(int x, int y, int layer);

    IEditorHost& m_host;
    std::unique_ptr<IPlacementCursor> m_cursor;
    STileRect m_brush;
    STileRect m_clip;
    uint32_t m_flags = 0;
    int32_t m_template = -1;
    uint32_t m_footprint = 0;
    uint32_t m_mask[kMaskRows] = {};
    int m_brushSize = 0;
    int m_rotation = 0;
    int m_placementPlayer = 0;
    int m_lastX = -1, m_lastY = -1;
    int m_frontX = 0, m_frontY = 0;
    int32_t m_cursorSlots[kCursorSlots] = {};
};
