/*
 * Looks up the parts, data records and fixed sizes that frame the elements of one look.
 * CIdObjectMap holds one reference to each stored object; the CSkin getters fetch a part from it
 * by id and read its rectangles, font handle or tagged records. Rectangles and records are handed
 * out as references and pointers into the part itself, so they stay good only while that part
 * lives and its data is unchanged. FitRectToSkin needs just the skin's fixed width and height.
 */
#include "ui/skin.h"

#include "ui/toolkit.h"

#include <cassert>

const int32_t* FindTaggedRecord(const std::vector<int32_t>& block, uint16_t tag, int32_t* length)
{
    // Skips the two leading words, then hops from header to header: the high half is the tag, the
    // low half the count of words that follow. In {5, 0, 0x00000001, 9, 0x00010002, 7, 8, -1} a
    // search for tag 1 passes index 2, matches at index 4 and returns a pointer to the 7 with
    // length 2.
    size_t at = 2;
    while (at < block.size()) {
        const uint32_t header = static_cast<uint32_t>(block[at]);
        const uint32_t found = header >> 16;
        if (found == tag) {
            const uint32_t words = header & 0xFFFF;
            if (at + 1 + words > block.size())
                return nullptr; // a record running past the block's end is not there
            if (length != nullptr)
                *length = static_cast<int32_t>(words);
            return block.data() + at + 1;
        }
        // Tags ascend, so a larger one proves the record absent; the terminator, read as tag
        // 0xFFFF, ends the search the same way.
        if (found > tag)
            return nullptr;
        at += 1 + (header & 0xFFFF);
    }
    return nullptr;
}

CIdObjectMap::CIdObjectMap(int32_t buckets) : m_buckets(static_cast<size_t>(buckets > 0 ? buckets : 1), nullptr) {}

CIdObjectMap::~CIdObjectMap() { Clear(); }

void CIdObjectMap::Set(uint16_t id, CRefObject* object)
{
    // Taken before the old object is released: storing again an object that only the map holds
    // would otherwise destroy it first.
    if (object != nullptr)
        object->AddRef();
    for (SNode* node = m_buckets[Bucket(id)]; node != nullptr; node = node->next) {
        if (node->id == id) {
            ReleaseRef(&node->object);
            node->object = object;
            return;
        }
    }
    SNode*& head = m_buckets[Bucket(id)];
    head = new SNode{head, id, object};
    ++m_count;
}

CRefObject* CIdObjectMap::Get(uint16_t id) const
{
    for (SNode* node = m_buckets[Bucket(id)]; node != nullptr; node = node->next)
        if (node->id == id)
            return node->object;
    return nullptr;
}

void CIdObjectMap::Clear()
{
    for (SNode*& head : m_buckets) {
        while (head != nullptr) {
            SNode* next = head->next;
            ReleaseRef(&head->object);
            delete head;
            head = next;
        }
    }
    m_count = 0;
}

const SUiRect& CSkin::GetPartRect(uint16_t id, int index) const
{
    const CSkinPart* part = GetPart(id);
    assert(part != nullptr && index >= 0 && index < kSkinRectCount);
    return part->m_rects[index].rect;
}

const int32_t* CSkin::FindPartRecord(uint16_t id, uint16_t tag, int32_t* length) const
{
    TRefPtr<CSkinPart> part(GetPart(id));
    return part ? FindTaggedRecord(part->m_data, tag, length) : nullptr;
}

CGameFont* CSkin::GetPartFont(uint16_t id) const
{
    const CSkinPart* part = GetPart(id);
    return part != nullptr ? Toolkit().GetFont(part->GetHandle()) : nullptr;
}

SUiRect CSkin::GetFrame() const
{
    const CSkinPart* frame = GetPart(0);
    if (frame == nullptr)
        return {};
    return {frame->m_rects[kRectLeft].rect.Width(), frame->m_rects[kRectTop].rect.Height(),
            frame->m_rects[kRectRight].rect.Width(), frame->m_rects[kRectBottom].rect.Height()};
}

int FitRectToSkin(SUiRect* rect, const CSkin* skin, uint32_t alignment)
{
    const SUiRect old = *rect;
    int32_t width = rect->Width();
    int32_t height = rect->Height();
    if (skin != nullptr && skin->m_fixedWidth > 0)
        width = skin->m_fixedWidth;
    if (skin != nullptr && skin->m_fixedHeight > 0)
        height = skin->m_fixedHeight;
    if ((alignment & 0x100) != 0) {
        rect->left = rect->right - width;
    } else if ((alignment & 0x10) != 0) {
        rect->right = rect->left + width;
    } else {
        // Centring 10..50 on a fixed width of 30 gives (60 - 30) / 2 = 15, so 15..45. Without a
        // fixed width this yields the old left edge and nothing moves.
        rect->left = (rect->left + rect->right - width) / 2;
        rect->right = rect->left + width;
    }
    if ((alignment & 0x4) != 0) {
        rect->top = rect->bottom - height;
    } else if ((alignment & 0x2) != 0) {
        rect->bottom = rect->top + height;
    } else {
        rect->top = (rect->top + rect->bottom - height) / 2;
        rect->bottom = rect->top + height;
    }
    return *rect == old ? 1 : 0;
}
