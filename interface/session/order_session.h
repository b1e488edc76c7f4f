#pragma once
// The multiplayer session as the interface's order path sees it. In a session every order, design
// and player announcement is handed to the session as a payload (QueuePlayerCommand); the session
// exchanges it with the other peers in its turn ring and, when the turn is executed, gives every
// payload back to the interface controller of every peer, the sender included
// (CGameInterface::ApplyNetCommand, with the sender's player index). Payload kinds 0xFD, 0xFE
// and 0xFF are the session's own (0xFD alone is a player's pause request); the interface never
// sends them.
//
// The session itself is built elsewhere; until it is bound, the default session accepts nothing
// and knows no players. Tests bind a fake ring that hands the payloads to several controllers.

#include "core/app/program_context.h"

#include <cstdint>

class IOrderSession {
public:
    virtual ~IOrderSession() = default;
    // Copies the payload into the turn ring for turn pending + current + 1: 1 when accepted (and,
    // while an archive is replayed, when it was discarded), 0 when the ring is full.
    virtual int QueuePlayerCommand(const uint8_t* /*bytes*/, uint32_t /*size*/) { return 0; }
    // Whether this peer hosts the session.
    virtual bool IsHost() { return false; }
    // The player index of the peer that hosts the session; -1 when unknown.
    virtual int HostPlayerIndex() { return -1; }
    // A player takes part in voice chat (setting non-zero) or not.
    virtual void SetPlayerVoiceState(int /*playerIndex*/, int /*setting*/) {}
    // The local "UseNetVoice" setting (0 or 1) and its change by the options.
    virtual int UseNetVoice() { return 0; }
    virtual void SetUseNetVoice(int /*on*/) {}
    // A player joins or leaves the voice session (0: voice chat was switched off).
    virtual void UpdateVoicePlayers(int /*player*/) {}
    // The session's player slot (0..7) whose session id maps to the player index; -1 for none.
    virtual int FindPlayerSlot(int /*playerIndex*/) { return -1; }
    // Removes the player of a slot from the session.
    virtual void RemoveSlotPlayer(int /*slot*/) {}
    // Leaves the session (the end of a network game, or of a replayed session).
    virtual void CloseSession() {}
    // Sends a chat text to the present players whose game player bits are in the mask.
    virtual int SendChatText(const char16_t* /*text*/, uint32_t /*mask*/) { return 0; }
    // The voice client: active while it is connected and talking; the players it talks to.
    // There is no voice client yet: never active.
    virtual bool VoiceChatActive() { return false; }
    virtual uint32_t VoiceTargets() { return 0; }
    virtual void SetVoiceTargets(uint32_t /*mask*/) {}
};

// The session in use; null restores the default.
IOrderSession& OrderSession();

// Session order mode: a network session runs, or a session archive is replayed and has not
// reached its end. Orders then take the session path; in every other case (local order mode)
// they go to the world player at once.
bool IsSessionOrderMode();
