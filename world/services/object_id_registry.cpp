/*
 * Maps ids to counted object references through hash chains whose nodes are recycled on a free
 * list. Registering takes a node and a reference, and unregistering gives both back. When the last
 * entry goes, the buckets and node blocks are freed, and the next registration builds the buckets
 * again. References are dropped only after the registry's own state is consistent, because a
 * release can call back into it.
 */
#include "world/services/object_id_registry.h"

#include "world/game/game_session.h"

#include "objects/map_object.h"

CObjectIdRegistry::SNode* CObjectIdRegistry::TakeNode()
{
    // A new block is threaded onto the free list front to back, so its last node is handed out
    // first.
    if (m_free == nullptr) {
        SNode* block = new SNode[kNodesPerBlock];
        m_blocks.push_back(block);
        for (uint32_t i = 0; i < kNodesPerBlock; ++i) {
            block[i].next = m_free;
            m_free = &block[i];
        }
    }
    SNode* node = m_free;
    m_free = node->next;
    node->next = nullptr;
    return node;
}

void CObjectIdRegistry::Register(CMapObject* object)
{
    if (object == nullptr)
        return;
    // An object that already has an id keeps it, and the counter does not move.
    if (object->GetObjectId() == -1)
        object->SetObjectId(int32_t(m_nextId++));
    const uint32_t id = uint32_t(object->GetObjectId());
    if (m_buckets.empty())
        m_buckets.assign(m_bucketCount, nullptr);
    // Sixteen consecutive ids share a bucket: with 17 buckets, ids 32 to 47 all go to bucket 2.
    const uint32_t bucket = BucketOf(id);
    SNode* node = m_buckets[bucket];
    while (node && node->key != id)
        node = node->next;
    if (node == nullptr) {
        node = TakeNode();
        node->bucket = bucket;
        node->key = id;
        node->next = m_buckets[bucket];
        m_buckets[bucket] = node;
        ++m_entryCount;
    }
    // The new reference is taken before the old one is released, so registering the same object
    // again cannot drop its last reference.
    object->AddRef();
    CMapObject* previous = node->object;
    node->object = object;
    if (previous)
        previous->Release();
}

void CObjectIdRegistry::Unregister(CMapObject* object)
{
    if (object == nullptr || m_buckets.empty() || object->GetObjectId() == -1)
        return;
    const uint32_t id = uint32_t(object->GetObjectId());
    // Walking the links rather than the nodes lets the chain's first node be removed like any
    // other.
    SNode** link = &m_buckets[BucketOf(id)];
    while (*link && (*link)->key != id)
        link = &(*link)->next;
    SNode* node = *link;
    if (node == nullptr)
        return;
    *link = node->next;
    CMapObject* held = node->object;
    node->object = nullptr;
    node->next = m_free;
    m_free = node;
    --m_entryCount;
    // The removed object is already out of the map, so this does not release it; its reference is
    // dropped below.
    if (m_entryCount == 0)
        ReleaseObjectList();
    if (held)
        held->Release();
}

CMapObject* CObjectIdRegistry::Find(uint32_t id) const
{
    if (m_buckets.empty())
        return nullptr;
    for (SNode* node = m_buckets[BucketOf(id)]; node; node = node->next)
        if (node->key == id)
            return node->object;
    return nullptr;
}

void CObjectIdRegistry::ReleaseObjectList()
{
    // The objects are released after the registry is empty: a release may end an object whose
    // removal asks the registry again.
    std::vector<CMapObject*> held;
    for (SNode* head : m_buckets)
        for (SNode* node = head; node; node = node->next)
            if (node->object)
                held.push_back(node->object);
    m_buckets.clear();
    for (SNode* block : m_blocks)
        delete[] block;
    m_blocks.clear();
    // The free nodes lived in the blocks just deleted.
    m_free = nullptr;
    m_entryCount = 0;
    for (CMapObject* object : held)
        object->Release();
}

void CObjectIdRegistry::SetBucketCount(uint32_t count)
{
    ReleaseObjectList();
    // At least one bucket is kept because BucketOf divides by the count.
    m_bucketCount = count > 0 ? count : 1;
    m_buckets.assign(m_bucketCount, nullptr);
}

CObjectIdRegistry& ObjectIdRegistry() { return CurrentGameSession().ObjectIds(); }

uint32_t& GameSessionFlags() { return CurrentGameSession().SessionFlags(); }

bool IsObjectIdRegistryActive()
{
    const uint32_t flags = GameSessionFlags();
    // For example, 0x400 alone gives true, 0x10400 gives false, and 0x10402 gives true because of
    // bit 1.
    return (flags & 0x6) != 0 || ((flags & 0x400) != 0 && (flags & 0x10000) == 0);
}

CMapObject* FindObjectById(uint32_t id) { return ObjectIdRegistry().Find(id); }

int32_t GetEntityId(const CMapObject* object) { return object ? object->GetObjectId() : -1; }
