#pragma once
// The objects of the turn exchange: CNetObject, the counted base of everything that sends through
// the transport with a completion (the turn channels and receivers, later the file transfers),
// and CTurnEntry, one numbered entry of a turn stream: a packed player command or a one-byte
// marker.

#include "core/containers/ref_object.h"

#include <cstdint>
#include <vector>

class CNetSession;
class IPeerTransport;

// The one-byte markers of a turn stream. A command of exactly one byte with one of these values
// would be taken for the marker; the interface never packs one.
namespace TurnMarker {
constexpr uint8_t kPausedTurnEnd = 253; // ends a turn that does not step; also a player's pause request
constexpr uint8_t kKeepAlive = 254;     // carries nothing; the collector drops it
constexpr uint8_t kTurnEnd = 255;       // ends a turn; the game steps one turn length
} // namespace TurnMarker

class CNetObject : public CRefObject {
public:
    // Registers with the session, so that a completion naming this object is only delivered
    // while it lives.
    explicit CNetObject(CNetSession& session);
    ~CNetObject() override;

    virtual bool IsBusy() = 0;
    // A send of this object has completed (its result is in sendResult). Under the network lock.
    virtual void OnSendComplete(IPeerTransport* peer) = 0;
    // True: the completion is handled by the send thread at once; false: by the next network tick.
    virtual bool CompleteOnSendThread() { return false; }

    uint64_t sendHandle = 0;
    uint32_t sendResult = 0;

protected:
    CNetSession& m_session;
};

class CTurnEntry : public CRefObject {
public:
    CTurnEntry(const uint8_t* bytes, uint32_t size, uint32_t issuer, int32_t entryNumber)
        : data(bytes != nullptr ? bytes : nullptr, bytes != nullptr ? bytes + size : nullptr), playerId(issuer),
          number(entryNumber)
    {
    }

    bool IsMarker(uint8_t value) const { return data.size() == 1 && data[0] == value; }
    bool IsTurnEnd() const { return IsMarker(TurnMarker::kTurnEnd) || IsMarker(TurnMarker::kPausedTurnEnd); }

    std::vector<uint8_t> data;
    uint32_t playerId = 0; // the transport id of the peer that issued it
    int32_t number = 0;
};
