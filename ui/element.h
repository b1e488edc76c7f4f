#pragma once
// CUIElement: the root of every dialog, control, menu and text field of the toolkit. Nothing is
// a window of the window system: an element is a rectangle on the screen, placed with a skin
// (its frame and fixed size), drawn every frame from its draw blocks and hit only once it has
// been refreshed. Elements are counted objects; whoever keeps a pointer to one holds a reference.
//
// Mouse operations take the point in screen pixels and a button word whose low byte is nonzero
// while a mouse button is held; they answer nonzero when they consumed the event.

#include "core/containers/dyn_array.h"
#include "core/containers/ref_object.h"
#include "core/text/ref_string.h"
#include "ui/draw_part.h"
#include "ui/ui_rect.h"

#include <climits>
#include <cstdint>
#include <vector>

class CSkin;
class CSkinPart;
class CToolkitTexture;

using CDrawPartArray = TRefPtrArray<CDrawPart>;

// Edit mode: what one laid-out text line produced. Full-width fields, so texts of any length
// keep exact records.
struct SEditLineRecord {
    int32_t quadsAfter = 0;      // text quads of the block after this line
    int32_t firstChar = 0;       // index (in the whole text) of the first character that made a quad
    int32_t lastChar = 0;        // the same for the last one
    bool firstUnclipped = false; // the first quad was not cut on the left
    bool empty = true;           // the line made no quad (firstChar is then the line's start)
    bool operator==(const SEditLineRecord&) const = default;
};

// Edit mode: the caret and the selection as full character indices. The selection covers start ..
// end - 1; end < start means none, unless start is kEditOpen. kEditOpen as start means from the
// start of every line, as end up to the end of every line.
constexpr int32_t kEditOpen = INT32_MAX;
struct SEditSelection {
    int32_t caret = -1; // -1: no caret
    int32_t start = 0;
    int32_t end = -1;
    bool operator==(const SEditSelection&) const = default;
};

// One picture of an element for one state id: its frame quads, text quads (with the quads of each
// text line when the text scrolls), selection and caret.
class CDrawBlock : public CRefObject {
public:
    CDrawBlock() = default;
    ~CDrawBlock() override;

    int32_t m_partId = 0; // the state id (skin part) the block shows
    CDrawPartArray m_frameQuads;
    uint32_t m_format = 0;
    CRefWString m_text;
    int32_t m_editTopY = 0;
    std::vector<SEditLineRecord> m_editLines;
    uint32_t m_selection = 0;
    SEditSelection m_editSelection;
    int32_t m_scrollX = 0; // the text scroll the block was laid out with
    int32_t m_scrollY = 0;
    CDrawPartArray m_selectionQuads;
    CDrawPart* m_caret = nullptr;              // counted
    std::vector<std::vector<int32_t>> m_lines; // per text line, indices into m_textQuads
    CDrawPartArray m_textQuads;
    TRefPtrArray<CToolkitTexture> m_textures; // inline pictures

    void Offset(int32_t dx, int32_t dy);
};

// Placement flags.
constexpr int32_t kPlacedPlain = 0x1;
constexpr int32_t kPlacedWithSkin = 0x41;
constexpr int32_t kPlacedSkinBit = 0x40;
constexpr int32_t kPlacedHidden = 0x80;
constexpr int32_t kPlacementRefused = -1; // the show operations refuse

// Pictures an element keeps: the most recent states it showed.
constexpr int32_t kMaxDrawBlocks = 4;
// The edit-mode bit of the text format word (text_markup.h).
constexpr uint32_t kTextEditBit = 0x100;

class CUIElement : public CRefObject {
public:
    CUIElement();
    ~CUIElement() override;

    virtual int Place(const SUiRect& rect, CSkin* skin);
    // Called once when the element leaves the top-level window list.
    virtual int Close() { return 1; }
    virtual int IsAlive() { return 1; }
    // Makes the first draw block match the current state and refreshes the children.
    virtual void Refresh();
    virtual void Draw(uint32_t flags);
    virtual CUIElement* GetParentDialog() { return nullptr; }
    virtual CUIElement* GetChild(int32_t /*index*/) { return nullptr; }
    virtual int GetLayer() { return 0; }
    virtual int CoversViews() { return 0; }
    // The skin part id of the current look (0 normal, 1 disabled, 4 pressed, 8 checked and their
    // sums), -1 while hidden.
    virtual int GetState() { return 0; }
    virtual CRefWString GetDisplayText() { return {}; }
    virtual uint32_t GetTextFormat() { return 0; }
    virtual uint32_t GetSelection() { return 0; }
    // The caret and selection in full; by default read from the packed word of GetSelection
    // (bits 0-9 caret, 10-19 start, 20-29 end, 1023 none or open).
    virtual SEditSelection GetEditSelection();
    // The text scroll in pixels; by default the offsets of the format word.
    virtual void GetTextScroll(uint32_t format, int32_t* x, int32_t* y);
    virtual bool HitTest(int32_t x, int32_t y);
    virtual CUIElement* ElementFromPoint(int32_t x, int32_t y) { return HitTest(x, y) ? this : nullptr; }
    // Fill a new draw block's frame quads (from the skin part of its state, or copied from a
    // donor block of the same state) and its text quads (laid out, or copied from a donor block
    // of another state with the same text, font, format and frame size).
    virtual void BuildFrame(CDrawBlock* block, CDrawBlock* donor);
    virtual void LayoutText(CDrawBlock* block, CDrawBlock* donor);
    virtual int OnTextScrolled() { return 0; }
    virtual int IsScrollingText() { return m_scrollingText; }
    virtual int OnMouseMove(int32_t, int32_t, uint32_t) { return -1; }
    virtual int OnMouseWheel(int32_t, int32_t, int32_t, uint32_t) { return 0; }
    virtual int OnLeftDown(int32_t, int32_t, uint32_t) { return 0; }
    virtual int OnLeftUp(int32_t, int32_t, uint32_t) { return 0; }
    virtual int OnRightDown(int32_t, int32_t, uint32_t) { return 0; }
    virtual int OnRightUp(int32_t, int32_t, uint32_t) { return 0; }
    virtual int OnMiddleDown(int32_t, int32_t, uint32_t) { return 0; }
    virtual int OnMiddleUp(int32_t, int32_t, uint32_t) { return 0; }
    virtual int OnLeftClick(int32_t, int32_t, uint32_t) { return 0; }
    virtual int OnLeftDoubleClick(int32_t, int32_t, uint32_t) { return 0; }
    virtual int OnRightClick(int32_t, int32_t, uint32_t) { return 0; }
    virtual int OnRightDoubleClick(int32_t, int32_t, uint32_t) { return 0; }
    virtual int OnMiddleClick(int32_t, int32_t, uint32_t) { return 0; }
    virtual int OnMiddleDoubleClick(int32_t, int32_t, uint32_t) { return 0; }
    virtual int OnKeyDown(uint32_t /*key*/, uint32_t /*flags*/) { return 0; }
    virtual int OnKeyUp(uint32_t /*key*/, uint32_t /*flags*/) { return 0; }
    virtual int OnOffset(int32_t, int32_t) { return 0; }
    virtual int OnFocus(int /*gained*/) { return 0; }
    virtual int OnTimer(uint32_t /*frame*/) { return 0; }
    virtual CUIElement* GetFocusedChild(int* capture)
    {
        if (capture != nullptr)
            *capture = 0;
        return nullptr;
    }
    virtual void SetFocusedChild(CUIElement* /*child*/, int /*capture*/) {}
    virtual SUiRect GetClientRect();
    virtual SUiRect GetContentRect() { return GetClientRect(); }
    virtual int IsDialog() { return 0; }

    // What dialogs ask of their children (controls answer them): the element with that item id,
    // whether it takes a mnemonic character, and setting its text.
    virtual CUIElement* FindItem(int32_t /*id*/) { return nullptr; }
    virtual int TakeMnemonic(char16_t /*character*/) { return 0; }
    virtual void SetDisplayText(const CRefWString& /*text*/) {}

    // Edit mode: adds the caret quad and the selection quads to a block whose text was just laid
    // out (copied from the layout donor when it shows the same selection).
    void BuildCaretAndSelection(CDrawBlock* block, CDrawBlock* donor);
    // The index of the character under the point, or -1.
    int32_t CharFromPoint(int32_t x, int32_t y);

    // Moves the element, its quads and then its children. Returns 1.
    int OffsetBy(int32_t dx, int32_t dy);
    // Paints the first draw block: frame and selection quads dithered, then the text (line by
    // line when the text scrolls by lines, stopping at the first run not revealed yet) and the
    // caret.
    void DrawBlocks(uint32_t flags);
    // The run after (line, run) in reading order, or null after the last; *line and *run move
    // to it.
    CDrawPart* NextRun(int32_t* line, int32_t* run);
    // Moves the text up so that the run's bottom sits on the client bottom when it lies below;
    // whether the run still ends below the client bottom.
    bool ScrollRunIntoView(CDrawPart* run);
    // Stores the rectangle, marks the element placed with a skin and drops its pictures.
    void SetRectangle(const SUiRect& rect);
    // One quad of rectangle `rectIndex` of a part of the element's skin over `dest`.
    void AddPieceQuad(CDrawPartArray& list, const SUiRect& dest, uint16_t partId, int32_t rectIndex);
    // The skin part that shows a state (part 0 when the skin has none for it); its id in *id.
    CSkinPart* GetStatePart(int state, uint16_t* id) const;
    SUiRect GetContentSize();
    void PlaceTextAboveClient();
    void PlaceTextBelowClient();
    // Scrolling of whole text lines (scrolling-text mode): sets the start offset for the scroll
    // mode when a scroll was requested, then lets the scroll function move the offset.
    void StepTextScroll(uint32_t now, int32_t mode);
    // Works out the first and last visible line from the vertical text offset and cuts the quads
    // of the two edge lines at the client edges.
    void UpdateVisibleLines();

    const SUiRect& GetRect() const { return m_rect; }
    CSkin* GetSkin() const { return m_skin; }
    int32_t GetPlacementFlags() const { return m_placement; }
    CDrawBlock* GetFirstBlock() const { return m_blocks.GetCount() > 0 ? m_blocks[0] : nullptr; }
    TRefPtrArray<CDrawBlock>& GetBlocks() { return m_blocks; }

    // Text state (owned by the text drawing).
    int32_t m_scrollingText = 0;
    int32_t m_linesDirty = 0;
    int32_t m_scrollState = 0; // 1 start requested, 2 running
    int32_t m_firstVisibleLine = -1;
    int32_t m_lastVisibleLine = -1;
    int32_t m_textOffset = 0;
    // The element's scroll function: given the frames since the scroll started and the offset.
    using ScrollFunction = void (*)(CUIElement* element, uint32_t elapsed, int32_t* offset);
    ScrollFunction m_scrollFunction = nullptr;
    int32_t m_scrollMode = 0;
    uint32_t m_scrollStart = 0;

protected:
    TRefPtrArray<CDrawBlock> m_blocks;
    CSkin* m_skin = nullptr; // not counted: skins live in the skin table
    SUiRect m_rect;
    int32_t m_placement = 0;
};

// Follows GetParentDialog up to the top element.
CUIElement* GetRoot(CUIElement* element);
