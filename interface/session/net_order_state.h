#pragma once
// What the interface controller keeps for the session's order path and the player-information
// exchange: the unit lists against which order unit lists travel as deltas, the buffers that
// packing and unpacking reuse (they only grow, so the steady state allocates nothing), and the
// per-player information table. None of it is saved: a new controller is made for every game.

#include "core/containers/hash_map.h"
#include "interface/session/id_list.h"
#include "world/tiles/cell_lists.h"

#include <cstdint>
#include <vector>

constexpr int kSessionPlayers = 16;

// What one player announced of its installation.
struct SPlayerInfoSlot {
    int32_t present = 0;  // a human player that takes part
    int32_t received = 0; // its information message arrived
    std::vector<SKey16> scriptKeys;
    uint8_t bannerKey[16] = {};
    uint8_t statBannerKey[16] = {};
};

// A growable byte buffer whose contents a new size discards.
struct SByteBuffer {
    uint8_t* Grow(uint32_t size)
    {
        if (size > bytes.size())
            bytes.assign(size, 0);
        return bytes.data();
    }
    std::vector<uint8_t> bytes;
};

struct SNetOrderState {
    CIdList lastSent; // the unit list of the last order message this peer sent
    CIdList outgoing; // the ids of the message being packed
    CIdList scratch;  // the selection's ids; the explicit targets of a received order
    CIdList check;    // a removal delta applied as the receivers will apply it
    SByteBuffer message;
    SByteBuffer halves;
    CIdList senderLists[kSessionPlayers];
    CObjectRefArray resolved;
    // Set by a pack that changes the last-sent list: the new list waits in `scratch` until the
    // session has taken the message.
    bool lastSentPending = false;
    int32_t allPlayerInfo = 0;
    SPlayerInfoSlot playerInfo[kSessionPlayers];

    // Sets the all-player-information flag once no present player lacks its information (the
    // flag is never cleared here).
    void UpdateAllPlayerInfo()
    {
        for (const SPlayerInfoSlot& slot : playerInfo)
            if (slot.present != 0 && slot.received == 0)
                return;
        allPlayerInfo = 1;
    }
};
