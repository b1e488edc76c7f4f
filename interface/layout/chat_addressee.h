#pragma once
// The addressees of the chat line in a network game: everybody (index 0), the allies (1), the
// allies and the neutral players (2), or one player n (3 + n). Up and Down step through those
// that can receive; the label in front of the edit box names the addressee, a single player in
// the player's colour. With the voice client active the keys name voice and chat together.

#include <cstdint>
#include <string>

constexpr int32_t kChatAddressees = 19;
constexpr int32_t kChatPlayers = 16;
constexpr uint16_t kChatEverybody = 0xFFFF;

// Who can receive: the other players whose slot is filled, who are not computer players and are
// still in the game (the local player never counts), the local player's alliance and neutral
// masks, each player's colour (ARGB) and name.
struct SChatRoster {
    int32_t localPlayer = -1;
    uint16_t allianceMask = 0;
    uint16_t neutralMask = 0;
    bool canReceive[kChatPlayers] = {};
    uint32_t colour[kChatPlayers] = {};
    std::u16string name[kChatPlayers];
    bool voice = false;
};

// The roster of the running game: its players' slots, types and in-game flags, the local
// player's relations, the side colours and names, the voice client's state.
SChatRoster CurrentChatRoster();

// Steps from *index to the next addressee that can receive (forward, or backward), sets *index
// and *mask (the player bits the text goes to) and answers the label; with none, index 0, mask 0
// and an empty label.
std::u16string CycleChatAddressee(const SChatRoster& roster, int32_t* index, uint16_t* mask, bool forward);
