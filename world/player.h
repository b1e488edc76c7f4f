#pragma once
// The players as the world layer sees them. A CPlayer is one of the up to sixteen players of a
// game, kept by the game record in the slot of its index; it has one CWorldPlayer for each world
// in play that it takes part in. The player subsystem derives its real players from these
// classes; the world layer relies only on the fields and operations declared here.

#include "core/io/serializable.h"
#include "core/text/ref_string.h"
#include "world/tile_planes.h"
#include "world/world_list.h"

#include <cstdint>

class CStream;

// One player's statistics in one world: 25 single counters (words 0-24), buildings destroyed by
// owner player (words 25-40), units destroyed by owner player (words 41-56), own units by
// experience level (words 57-65), and the player's name. Copies share the name string.
struct SPlayerStatistics {
    static constexpr int kWords = 66;

    int32_t words[kWords] = {};
    CRefString name;

    void Reset();
    // Element `index` of the array statistics 25 (buildings destroyed, by owner player 0..15),
    // 26 (units destroyed, by owner player 0..15) and 27 (own units by experience level 0..8);
    // 0 for any other id or an index outside its array.
    int32_t GetArrayValue(int32_t id, int32_t index) const;
    // Stream form: the words (little-endian), then the name as a narrow string. 1 when the
    // stream is still good.
    int Save(CStream& stream) const;
    int Load(CStream& stream);
};

class CPlayer;

// A player's state in one world.
class CWorldPlayer {
public:
    CWorldPlayer(CPlayer* owner, CWorld* world) : m_owner(owner), m_world(world) {}
    virtual ~CWorldPlayer() = default;
    CWorldPlayer(const CWorldPlayer&) = delete;
    CWorldPlayer& operator=(const CWorldPlayer&) = delete;

    CPlayer* GetOwner() const { return m_owner; }
    CWorld* GetWorld() const { return m_world; }

    int32_t takingPart = 0; // its statistics belong in the results
    SPlayerStatistics statistics;

private:
    CPlayer* m_owner;
    CWorld* m_world;
};

// Players are owned by their player slot and deleted explicitly; as with worlds, the reference
// count lets saved games write them as objects of their object stream.
class CPlayer : public CRefPersistent {
public:
    static constexpr uint32_t kClassId = 0x404;

    CPlayer() = default;
    virtual ~CPlayer(); // deletes the world players
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;

    // Set-up from the player's bit (1 << index), start position, side value, kind (1 or 2),
    // local flag and name; non-zero on success. The world layer's player takes part in every
    // world in play; a bit that is not one of the sixteen player bits is refused.
    virtual int Setup(uint32_t playerBit, int position, int sideValue, int kind, int localFlag,
                      const char* name);
    virtual void Tick(uint32_t /*flags*/) {}
    // A world entered play; flag is set for an extra world that a kept player also plays in.
    virtual void CreateWorldPlayer(CWorld* world, int flag);
    // A world leaves play: the player forgets its state in that world.
    virtual void StartInWorld(CWorld* world, int flag);

    // The world player in world slot 0..3, or null.
    CWorldPlayer* GetWorldPlayer(int worldSlot) const;

    uint32_t GetClassId() const override { return kClassId; }
    // The saved form: the base, the player's fields, then for each world slot a presence word
    // and the world player's taking-part flag and statistics. Loading makes the world players of
    // the world slots that are filled when it runs (worlds are read before players). 1 or 0.
    int Save(CStream* stream) override;
    int Load(CStream* stream) override;

    int32_t index = -1;
    uint16_t playerBit = 0;
    uint16_t allianceMask = 0;
    uint16_t enemyMask = 0;
    int32_t sideValue = 0;
    int32_t kind = 1;
    int32_t local = 0;
    int32_t keep = 0; // 0: removed whenever a world leaves play
    CRefString name;

protected:
    CWorldPlayer* m_worldPlayers[kWorldSlots] = {};
};
