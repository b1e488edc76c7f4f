#pragma once
// The sessions found by host enumeration. Each answer of a host makes or refreshes one entry,
// keyed by the session's instance; the network tick reports the live entries to the session list
// screen and drops an entry whose host has not answered for three enumeration periods.

#include "core/containers/ref_object.h"
#include "core/text/ref_string.h"
#include "platform/net/peer_transport.h"

#include <cstdint>
#include <vector>

namespace SessionEntryState {
constexpr uint8_t kLive = 0x04;
constexpr uint8_t kNew = 0x08;
constexpr uint8_t kRepeated = 0x10;
} // namespace SessionEntryState

namespace SessionListState {
constexpr uint8_t kEnumerating = 0x01;
constexpr uint8_t kChanged = 0x02;
} // namespace SessionListState

class CSessionEntry : public CRefObject {
public:
    SSessionDesc desc;         // its password stays empty until a join puts one in
    SNetAddress hostAddress;   // where to connect
    SNetAddress deviceAddress; // the local side the answer came in on
    CRefWString name;
    uint32_t latency = 0; // round trip of the answer, milliseconds
    uint8_t state = 0;
    uint64_t timeStampMs = 0; // when the last answer came
};

struct SSessionList {
    std::vector<TRefPtr<CSessionEntry>> entries;
    uint64_t handle = 0; // the running enumeration
    uint8_t state = 0;

    CSessionEntry* FindInstance(const SNetGuid& instance) const;
    // A new entry at the end of the list from an answer (the game data copied when withData).
    CSessionEntry* Add(const SEnumHostsResponseMsg& answer, uint64_t nowMs, bool withData);
    // Empties the list: state 0, no handle.
    void Clear();
};
