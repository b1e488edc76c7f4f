#pragma once
// The ENet transport's own messages (all little-endian). On the reliable control channel of a
// link, the first byte is the kind:
//
//   1  hello         joiner -> host: session instance, application, player name
//   2  challenge     host -> joiner: 32 random bytes, whether a password is needed
//   3  answer        joiner -> host: HMAC-SHA256 over challenge and instance, keyed with the
//                    password (the password itself never travels)
//   4  welcome       host -> joiner: its id and join order, the host's id, the session's
//                    description, and every other player (id, join order, address, name, token)
//   5  refuse        host -> joiner: the result code
//   6  peer joined   host -> every player: a newcomer (id, join order, address, name, token)
//   7  mesh hello    newcomer -> player: session instance, its id, the token the host gave it
//   8  mesh accept   player -> newcomer
//   9  peer left     host -> every player: an id
//   10 description   host -> every player: the session's new description
//   11 kick          host -> a player thrown out
//   12 mesh complete newcomer -> every player: it is connected to all of them
//   32 data          a session message (the bytes follow)
//
// Enumeration uses plain datagrams that begin with 0xFF 0xFF 'T' 'V' 'E' and a kind byte ('Q'
// query, 'A' answer, 'K' the transport's own kick to itself), which the ENet protocol never
// sends.
//
// Every reader refuses what does not fit: short or long fields, oversized texts or data.

#include "platform/net/peer_transport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TransportWire {

enum EKind : uint8_t {
    kHello = 1,
    kChallenge = 2,
    kAnswer = 3,
    kWelcome = 4,
    kRefuse = 5,
    kPeerJoined = 6,
    kMeshHello = 7,
    kMeshAccept = 8,
    kPeerLeft = 9,
    kDescription = 10,
    kKick = 11,
    kMeshComplete = 12,
    kData = 32,
};

constexpr size_t kMaxNameUnits = 256;
constexpr size_t kMaxGameData = 16384;
constexpr size_t kMaxPeers = 16;
constexpr uint8_t kDatagramMagic[5] = {0xFF, 0xFF, 'T', 'V', 'E'};
constexpr uint8_t kQuery = 'Q';
constexpr uint8_t kAnswerDatagram = 'A';
constexpr uint8_t kKickDatagram = 'K';

struct SPeerRecord {
    uint32_t id = 0;
    uint32_t joinOrder = 0;
    uint32_t ip = 0; // as ENet keeps it (network order)
    uint16_t port = 0;
    std::u16string name;
    uint8_t token[16] = {};
};

struct SHello {
    SNetGuid instance;
    SNetGuid application;
    std::u16string name;
};
struct SChallenge {
    uint8_t nonce[32] = {};
    uint8_t needsPassword = 0;
};
struct SAnswer {
    uint8_t proof[32] = {};
};
struct SWelcome {
    uint32_t yourId = 0;
    uint32_t yourJoinOrder = 0;
    uint8_t yourToken[16] = {}; // what the newcomer shows the other players
    uint32_t hostId = 0;
    SSessionDesc desc;
    std::vector<SPeerRecord> peers;
};
struct SMeshHello {
    SNetGuid instance;
    uint32_t id = 0;
    uint8_t token[16] = {};
};
struct SEnumQuery {
    SNetGuid application;
    uint32_t queryId = 0;
};
struct SEnumAnswer {
    uint32_t queryId = 0;
    uint16_t sessionPort = 0;
    SSessionDesc desc;
};

using Bytes = std::vector<uint8_t>;

Bytes EncodeHello(const SHello& m);
Bytes EncodeChallenge(const SChallenge& m);
Bytes EncodeAnswer(const SAnswer& m);
Bytes EncodeWelcome(const SWelcome& m);
Bytes EncodeRefuse(uint32_t result);
Bytes EncodePeerJoined(const SPeerRecord& m);
Bytes EncodeMeshHello(const SMeshHello& m);
Bytes EncodeId(EKind kind, uint32_t id); // peer left
Bytes EncodeDescription(const SSessionDesc& desc);
Bytes EncodeKind(EKind kind); // mesh accept, kick, mesh complete
Bytes EncodeQuery(const SEnumQuery& m);
Bytes EncodeEnumAnswer(const SEnumAnswer& m);
Bytes EncodeKickDatagram();

// The readers take the whole message, kind byte included, and fail on anything that does not
// fit the kind exactly.
bool DecodeHello(const uint8_t* data, size_t size, SHello* out);
bool DecodeChallenge(const uint8_t* data, size_t size, SChallenge* out);
bool DecodeAnswer(const uint8_t* data, size_t size, SAnswer* out);
bool DecodeWelcome(const uint8_t* data, size_t size, SWelcome* out);
bool DecodeRefuse(const uint8_t* data, size_t size, uint32_t* result);
bool DecodePeerJoined(const uint8_t* data, size_t size, SPeerRecord* out);
bool DecodeMeshHello(const uint8_t* data, size_t size, SMeshHello* out);
bool DecodeId(const uint8_t* data, size_t size, EKind kind, uint32_t* id);
bool DecodeDescription(const uint8_t* data, size_t size, SSessionDesc* out);
// The datagram kind ('Q', 'A', 'K'), or 0 when the bytes are not one of ours.
uint8_t DatagramKind(const uint8_t* data, size_t size);
bool DecodeQuery(const uint8_t* data, size_t size, SEnumQuery* out);
bool DecodeEnumAnswer(const uint8_t* data, size_t size, SEnumAnswer* out);

// The proof of a password: HMAC-SHA256 keyed with its UTF-16LE bytes over nonce and instance.
void PasswordProof(const std::u16string& password, const uint8_t nonce[32], const SNetGuid& instance,
                   uint8_t proof[32]);
// Compares two proofs in constant time.
bool SameProof(const uint8_t a[32], const uint8_t b[32]);

} // namespace TransportWire
