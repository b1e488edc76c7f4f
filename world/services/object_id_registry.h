#pragma once
// The object id registry: peers of a network session and the replay of a session archive name
// map objects by a world-unique number. Ids come from the game session's counter, which every
// peer runs in the same order (1, 2, 3, ...), so the same object has the same id everywhere; an
// object keeps its id when it leaves, and ids are never reused while the counter runs. The registry is
// filled only while a session or a replay needs it (IsObjectIdRegistryActive); in a plain
// single-player game objects are not entered and their ids stay -1.
//
// Lookups go by bucket (id / 16 modulo the bucket count) with chains of nodes taken from blocks
// of 10; the registry holds a counted reference to each object it maps.

#include <cstdint>
#include <vector>

class CMapObject;

class CObjectIdRegistry {
public:
    static constexpr uint32_t kInitialBuckets = 17;
    static constexpr uint32_t kNodesPerBlock = 10;

    CObjectIdRegistry() = default;
    ~CObjectIdRegistry() { ReleaseObjectList(); }
    CObjectIdRegistry(const CObjectIdRegistry&) = delete;
    CObjectIdRegistry& operator=(const CObjectIdRegistry&) = delete;

    // Gives the object an id when it has none (taking the counter's value) and maps the id to it.
    // Re-registering an id replaces the node's object and adds no node.
    void Register(CMapObject* object);
    // Unmaps the object's id (the object keeps it); the last removal empties the registry.
    void Unregister(CMapObject* object);
    // The object of an id, or null; no reference is added.
    CMapObject* Find(uint32_t id) const;
    // Releases every object and frees the buckets and node blocks; the bucket count stays.
    void ReleaseObjectList();
    // Replaces the bucket array by `count` empty buckets (start-up uses 503).
    void SetBucketCount(uint32_t count);

    uint32_t GetBucketCount() const { return m_bucketCount; }
    uint32_t GetEntryCount() const { return m_entryCount; }
    bool HasBuckets() const { return !m_buckets.empty(); }
    uint32_t GetNextId() const { return m_nextId; }

private:
    struct SNode {
        SNode* next = nullptr;
        uint32_t bucket = 0;
        uint32_t key = 0;
        CMapObject* object = nullptr; // counted
    };

    uint32_t BucketOf(uint32_t id) const { return (id / 16) % m_bucketCount; }
    SNode* TakeNode();

    std::vector<SNode*> m_buckets; // empty until the first registration
    uint32_t m_bucketCount = kInitialBuckets;
    uint32_t m_entryCount = 0;
    SNode* m_free = nullptr;
    std::vector<SNode*> m_blocks; // each an array of kNodesPerBlock nodes
    uint32_t m_nextId = 1;
};

// The registry of the current game session (world/game/game_session.h).
CObjectIdRegistry& ObjectIdRegistry();

// The game flags word of the multiplayer session: bit 1 or 2 while a network session runs, bit
// 10 while a session archive is replayed (unless bit 16 is set). The session code writes it; each
// game session has its own.
uint32_t& GameSessionFlags();
// Whether objects are entered into the registry now.
bool IsObjectIdRegistryActive();

// The registry's service operations: an object by id (null when none) and the id of an object.
CMapObject* FindObjectById(uint32_t id);
int32_t GetEntityId(const CMapObject* object);
