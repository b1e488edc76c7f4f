#pragma once
// What the session needs of the game, the interface and the game thread's clock. The session sits
// below them all; the program binds its own link (the interface's session binding), tests bind
// fakes. Every call comes from the thread that runs the network tick, under the network lock.

#include "core/text/ref_string.h"

#include <cstdint>

class INetGameLink {
public:
    virtual ~INetGameLink() = default;

    // The game thread's clock: its tick counter (advanced every tick period, whether the game
    // stepped or not), the game rate, how many whole tick periods the game thread is behind its
    // next-tick time (0 when that time has not come), and the correction of its tick period
    // (period += period * perMille / 1000, kept within nominal * 1000 / (1000 +- bound)).
    virtual uint32_t GameTick() { return 0; }
    virtual uint32_t GameRate() { return 20; }
    virtual int64_t TicksBehind() { return 0; }
    virtual void AdjustTickPeriod(int32_t /*perMille*/, int32_t /*boundPerMille*/) {}

    // One executed command entry, for the game player of the number (-1 when the issuer has
    // none).
    virtual void ApplyNetCommand(const uint8_t* /*data*/, uint32_t /*size*/, int /*gamePlayer*/) {}
    // Whether a departed player of the number is handed over to the game at the turn issue: a
    // player of the game other than the local one, and not a computer player that has left the
    // game.
    virtual bool IsHandOverCandidate(int /*gamePlayer*/) { return false; }
    // Issues the command that hands the player over (it comes back through the turns).
    virtual void IssuePlayerHandOver(int /*gamePlayer*/) {}

    // The waiting status: the local game player's number, a player's colour and name, and the
    // interface's network status line.
    virtual int LocalGamePlayer() { return -1; }
    virtual uint32_t PlayerColour(int /*gamePlayer*/) { return 0; }
    virtual CRefWString PlayerName(int /*gamePlayer*/) { return CRefWString(); }
    virtual void ShowNetStatusText(const char16_t* /*text*/) {}

    // The voice chat takes over the session once a connection is made.
    virtual void HandSessionToVoice() {}
};
