/*
 * Keeps markers in a hash map whose nodes sit in one vector and link by index, and map signs in a
 * plain list matched by position.
 */
#include "world/world_lists.h"

void CMarkerMap::Set(uint32_t id, uint32_t packed)
{
    const int bucket = Bucket(id);
    for (int32_t n = m_heads[bucket]; n != kNone; n = m_nodes[n].next) {
        if (m_nodes[n].id == id) {
            m_nodes[n].value = packed;
            return;
        }
    }
    if (m_nodes.size() == m_nodes.capacity())
        m_nodes.reserve(m_nodes.size() + 10);
    // Links are indexes, so growing the pool may move the nodes without breaking a chain. The new
    // node takes the old head as its next before it becomes the head.
    m_nodes.push_back({m_heads[bucket], id, packed});
    m_heads[bucket] = static_cast<int32_t>(m_nodes.size() - 1);
    ++m_count;
}

bool CMarkerMap::Find(uint32_t id, uint32_t* packed) const
{
    for (int32_t n = m_heads[Bucket(id)]; n != kNone; n = m_nodes[n].next) {
        if (m_nodes[n].id == id) {
            *packed = m_nodes[n].value;
            return true;
        }
    }
    return false;
}

bool CMarkerMap::Remove(uint32_t id)
{
    const int bucket = Bucket(id);
    // link points at the index that leads to the node, either the bucket head or the previous
    // node's next, so unlinking needs no special case for the head.
    for (int32_t* link = &m_heads[bucket]; *link != kNone; link = &m_nodes[*link].next) {
        if (m_nodes[*link].id != id)
            continue;
        *link = m_nodes[*link].next;
        if (--m_count == 0)
            Clear();
        return true;
    }
    return false;
}

int32_t CMarkerMap::Next(int32_t node, uint32_t* id, uint32_t* packed) const
{
    // An index past the pool, such as one left over from before Clear, ends the walk with kNone.
    int32_t next = kNone;
    if (node >= 0 && node < static_cast<int32_t>(m_nodes.size())) {
        next = m_nodes[node].next;
        for (int b = Bucket(m_nodes[node].id) + 1; next == kNone && b < kBuckets; ++b)
            next = m_heads[b];
    } else if (node == kNone) {
        for (int b = 0; next == kNone && b < kBuckets; ++b)
            next = m_heads[b];
    }
    if (next != kNone) {
        *id = m_nodes[next].id;
        *packed = m_nodes[next].value;
    }
    return next;
}

void CMarkerMap::Clear()
{
    for (int32_t& head : m_heads)
        head = kNone;
    m_nodes.clear();
    m_count = 0;
}

void CMapSignList::AddSign(int x, int y, int layer, int image, int steps, int imageCount, const int* frames)
{
    if (image < 0 || image >= imageCount)
        image = 0;
    const bool valid = imageCount > 0 && frames != nullptr;
    SMapSign sign{x, y, layer, image, 0, 0};
    // With 4 frames, 10 steps give (10 - 1) / 4 = 2.
    if (steps < 0)
        sign.remaining = -1;
    else if (!valid)
        sign.remaining = steps - 1;
    else if (frames[image] < 1)
        sign.remaining = 0;
    else
        sign.remaining = (steps - 1) / frames[image];
    Add(sign);
}

int CMapSignList::RemoveSign(int x, int y, int layer)
{
    int removed = 0;
    // Counts down so that a removal does not disturb the indexes still to be visited.
    for (int32_t i = GetCount() - 1; i >= 0; --i) {
        const SMapSign& s = (*this)[i];
        if (s.x == x && s.y == y && s.layer == layer) {
            RemoveAt(i);
            ++removed;
        }
    }
    return removed;
}

// The signs stay in the list; CWorldMap::AnimateWorldMapSigns takes them out on a later due tick
// while their world is shown.
void CMapSignList::StopSignBlink(int x, int y, int image)
{
    for (SMapSign& s : *this)
        if (s.x == x && s.y == y && s.image == image)
            s.remaining = 0;
}
