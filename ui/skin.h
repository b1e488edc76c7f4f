#pragma once
// Skins: how elements of one look are framed. A CSkin holds the parts of a look by 16-bit id
// (part 0 the element's frame, part 1 the hiding look of dialogs, other ids the looks of element
// states, text styles and control pieces) and the fixed size elements of the look must have.
// A CSkinPart is nine rectangles of texels on interface textures (centre, four edges, four
// corners) and a block of data words: a resource handle (font or sound index) and tagged
// records sorted by tag.

#include "core/containers/ref_object.h"
#include "ui/ui_rect.h"

#include <cstdint>
#include <vector>

class CGameFont;

// Skin flags.
constexpr uint32_t kSkinScaleWidth = 0x1;
constexpr uint32_t kSkinScaleHeight = 0x2;
constexpr uint32_t kSkinWidthScaled = 0x4;
constexpr uint32_t kSkinHeightScaled = 0x8;

// Rectangle indices of a skin part.
enum ESkinRect {
    kRectCentre,
    kRectTop,
    kRectBottom,
    kRectLeft,
    kRectRight,
    kRectTopLeft,
    kRectTopRight,
    kRectBottomLeft,
    kRectBottomRight,
    kSkinRectCount
};

// Tags of the data records.
constexpr uint16_t kTagTextColour = 0;
constexpr uint16_t kTagSelectionSkin = 1;
constexpr uint16_t kTagSlide = 3;

struct SSkinRect {
    SUiRect rect;         // texels
    int32_t picture = -1; // -1 none; low byte the interface texture, the bits above the image
};

class CSkinPart : public CRefObject {
public:
    // Words: resource handle, a word the text code does not read, then the tagged records; the
    // block ends with the -1 terminator (empty when the part has no data).
    std::vector<int32_t> m_data;
    SSkinRect m_rects[kSkinRectCount];

    // The resource handle: a font index for text parts, a sound index for dialog parts; -1 none.
    int32_t GetHandle() const { return m_data.empty() ? -1 : m_data[0]; }
};

// The data words of the record with that tag, or null when the block is empty or has none.
// The block must end with the -1 terminator (tag 0xFFFF), which ends every search; *length gets
// the record's length in words when given.
const int32_t* FindTaggedRecord(const std::vector<int32_t>& block, uint16_t tag, int32_t* length = nullptr);

// A chained hash map from 16-bit ids to counted objects (17 buckets for skins).
class CIdObjectMap {
public:
    explicit CIdObjectMap(int32_t buckets = 17);
    ~CIdObjectMap();
    CIdObjectMap(const CIdObjectMap&) = delete;
    CIdObjectMap& operator=(const CIdObjectMap&) = delete;

    // Stores the object (one reference added) under the id, replacing (releasing) an earlier one.
    void Set(uint16_t id, CRefObject* object);
    // The object without a reference, or null.
    CRefObject* Get(uint16_t id) const;
    // On a hit: *ref takes a reference on the object (its old value released) and 1; else 0 and
    // *ref unchanged.
    template <class T>
    int Find(uint16_t id, T** ref) const
    {
        T* found = static_cast<T*>(Get(id));
        if (found == nullptr)
            return 0;
        found->AddRef();
        ReleaseRef(ref);
        *ref = found;
        return 1;
    }
    void Clear();
    int32_t GetCount() const { return m_count; }

private:
    struct SNode {
        SNode* next;
        uint16_t id;
        CRefObject* object;
    };
    size_t Bucket(uint16_t id) const { return static_cast<size_t>((id >> 4) % m_buckets.size()); }

    std::vector<SNode*> m_buckets;
    int32_t m_count = 0;
};

class CSkin : public CRefObject {
public:
    uint32_t m_flags = 0;
    int32_t m_fixedWidth = 0;  // > 0: elements must be exactly this wide
    int32_t m_fixedHeight = 0; // > 0: elements must be exactly this high
    CIdObjectMap m_parts{17};

    CSkinPart* GetPart(uint16_t id) const { return static_cast<CSkinPart*>(m_parts.Get(id)); }
    // Rectangle `index` of a part that must exist.
    const SUiRect& GetPartRect(uint16_t id, int index) const;
    const int32_t* FindPartRecord(uint16_t id, uint16_t tag, int32_t* length = nullptr) const;
    // The font the part's resource handle names, or null.
    CGameFont* GetPartFont(uint16_t id) const;
    // The frame thickness of part 0: left, top, right, bottom.
    SUiRect GetFrame() const;
};

// Fits a rectangle to a skin's fixed size: a fixed width or height replaces the rectangle's; the
// rectangle then keeps its right (alignment 0x100) or left (0x10) edge or is centred, and keeps
// its bottom (0x4) or top (0x2) edge or is centred. 1 when no edge changed.
int FitRectToSkin(SUiRect* rect, const CSkin* skin, uint32_t alignment);
