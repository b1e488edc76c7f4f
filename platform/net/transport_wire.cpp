/*
 * Turns the transport's records into byte strings and back, in two families: messages that open
 * with a one-byte kind, and datagrams that open with kDatagramMagic and then a kind. The Encode
 * functions append fields through CWriter, and the Decode functions take them off in the same
 * order through CReader. No field tags travel, so a change to one side of a pair needs the same
 * change on the other. A decoder answers true only when the input held exactly its fields; after
 * false the output may be partly written. The password proof is computed and compared here too,
 * and no call leaves state behind for the next.
 */
#include "platform/net/transport_wire.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>

namespace TransportWire {

namespace {

// Builds one message by appending to bytes; each method returns the writer so that calls chain.
// Numbers go out low byte first by shifting, so the result doesn't depend on the machine's own
// byte order: U16(6073), which is 0x17B9, appends B9 17.
class CWriter {
public:
    explicit CWriter(uint8_t first) { bytes.push_back(first); }
    CWriter& U8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    // Takes 32 bits but keeps only the low 16; the caller must pass a value up to 65535.
    CWriter& U16(uint32_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    CWriter& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    CWriter& Raw(const uint8_t* p, size_t n)
    {
        bytes.insert(bytes.end(), p, p + n);
        return *this;
    }
    CWriter& Guid(const SNetGuid& g) { return Raw(g.bytes, 16); }
    CWriter& Text(const std::u16string& t)
    {
        // A longer text is cut to kMaxNameUnits UTF-16 units, since CReader::Text refuses a larger
        // count. The count written is of units, not bytes: "Bob" gives 03 00 and then six bytes.
        const size_t n = t.size() < kMaxNameUnits ? t.size() : kMaxNameUnits;
        U16(static_cast<uint32_t>(n));
        for (size_t i = 0; i < n; ++i)
            U16(t[i]);
        return *this;
    }
    // The size is written as it is, without a cap. CReader::Desc accepts at most kMaxGameData
    // bytes of game data, so a description above that is encoded but refused on arrival.
    CWriter& Blob(const std::vector<uint8_t>& b)
    {
        U32(static_cast<uint32_t>(b.size()));
        return Raw(b.data(), b.size());
    }
    // The password is left out on purpose: it must not travel, and CReader::Desc leaves that field
    // of its output untouched.
    CWriter& Desc(const SSessionDesc& d)
    {
        U32(d.flags).Guid(d.instance).Guid(d.application).U32(d.maxPlayers).U32(d.currentPlayers).Text(d.name);
        return Blob(d.gameData);
    }
    CWriter& Peer(const SPeerRecord& p)
    {
        U32(p.id).U32(p.joinOrder).U32(p.ip).U16(p.port).Text(p.name);
        return Raw(p.token, 16);
    }
    Bytes bytes;
};

// Reads fields from a buffer it neither owns nor copies, so the buffer must outlive it. The first
// read that doesn't fit clears m_ok for good, and number reads after that give 0. Decoders can
// therefore read a run of fields and test once at the end.
class CReader {
public:
    CReader(const uint8_t* data, size_t size) : m_p(data), m_left(size) {}
    bool Ok() const { return m_ok; }
    // Leftover bytes count as failure too, so a message with something appended is refused.
    bool Done() const { return m_ok && m_left == 0; }
    bool Take(void* out, size_t n)
    {
        // Compares with what is left before touching the pointer; a failed read consumes nothing
        // and leaves out unchanged.
        if (!m_ok || n > m_left) {
            m_ok = false;
            return false;
        }
        // An empty message may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (n != 0)
            std::memcpy(out, m_p, n);
        m_p += n;
        m_left -= n;
        return true;
    }
    uint8_t U8()
    {
        uint8_t v = 0;
        Take(&v, 1);
        return v;
    }
    uint32_t U16()
    {
        uint8_t b[2] = {};
        Take(b, 2);
        return static_cast<uint32_t>(b[0] | b[1] << 8);
    }
    uint32_t U32()
    {
        uint8_t b[4] = {};
        Take(b, 4);
        // The casts come before the shifts because a byte promotes to int, and a top byte of 0x80
        // or more shifted by 24 would not fit in one.
        return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
               static_cast<uint32_t>(b[3]) << 24;
    }
    void Guid(SNetGuid& g) { Take(g.bytes, 16); }
    void Text(std::u16string& t)
    {
        const uint32_t n = U16();
        // Checked before the resize, so a false count can't cause a large allocation: a count of 5
        // with 8 bytes left fails, as it needs 10. After an earlier failure the count reads as 0
        // and the text ends up empty.
        if (n > kMaxNameUnits || 2 * static_cast<size_t>(n) > m_left) {
            m_ok = false;
            return;
        }
        t.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            t[i] = static_cast<char16_t>(U16());
    }
    void Blob(std::vector<uint8_t>& b, size_t limit)
    {
        const uint32_t n = U32();
        // Both bounds hold before assign reads straight from the buffer, as this copy doesn't go
        // through Take.
        if (n > limit || n > m_left) {
            m_ok = false;
            return;
        }
        b.assign(m_p, m_p + n);
        m_p += n;
        m_left -= n;
    }
    void Desc(SSessionDesc& d)
    {
        d.flags = U32();
        Guid(d.instance);
        Guid(d.application);
        d.maxPlayers = U32();
        d.currentPlayers = U32();
        Text(d.name);
        Blob(d.gameData, kMaxGameData);
    }
    void Peer(SPeerRecord& p)
    {
        p.id = U32();
        p.joinOrder = U32();
        p.ip = U32();
        p.port = static_cast<uint16_t>(U16());
        Text(p.name);
        Take(p.token, 16);
    }
    // Reads the byte first and then tests m_ok, so the 0 that U8 gives for an empty message can't
    // pass as a kind.
    bool Expect(uint8_t kind) { return U8() == kind && m_ok; }

private:
    const uint8_t* m_p;
    size_t m_left;
    bool m_ok = true;
};

// The constructor needs a first byte, so the magic goes in as its first byte plus the rest,
// followed by the kind.
CWriter Datagram(uint8_t kind)
{
    CWriter w(kDatagramMagic[0]);
    w.Raw(kDatagramMagic + 1, sizeof(kDatagramMagic) - 1).U8(kind);
    return w;
}

bool ExpectDatagram(CReader& r, uint8_t kind)
{
    uint8_t magic[sizeof(kDatagramMagic)] = {};
    return r.Take(magic, sizeof(magic)) && std::memcmp(magic, kDatagramMagic, sizeof(magic)) == 0 && r.U8() == kind &&
           r.Ok();
}

} // namespace

Bytes EncodeHello(const SHello& m) { return CWriter(kHello).Guid(m.instance).Guid(m.application).Text(m.name).bytes; }
Bytes EncodeChallenge(const SChallenge& m) { return CWriter(kChallenge).Raw(m.nonce, 32).U8(m.needsPassword).bytes; }
Bytes EncodeAnswer(const SAnswer& m) { return CWriter(kAnswer).Raw(m.proof, 32).bytes; }
// The number of peers travels in one byte ahead of the records, and DecodeWelcome refuses more
// than kMaxPeers.
Bytes EncodeWelcome(const SWelcome& m)
{
    CWriter w(kWelcome);
    w.U32(m.yourId)
        .U32(m.yourJoinOrder)
        .Raw(m.yourToken, 16)
        .U32(m.hostId)
        .Desc(m.desc)
        .U8(static_cast<uint8_t>(m.peers.size()));
    for (const SPeerRecord& p : m.peers)
        w.Peer(p);
    return w.bytes;
}
Bytes EncodeRefuse(uint32_t result) { return CWriter(kRefuse).U32(result).bytes; }
Bytes EncodePeerJoined(const SPeerRecord& m) { return CWriter(kPeerJoined).Peer(m).bytes; }
Bytes EncodeMeshHello(const SMeshHello& m)
{
    return CWriter(kMeshHello).Guid(m.instance).U32(m.id).Raw(m.token, 16).bytes;
}
// Shared by the kinds whose whole body is one id; DecodeId must be given the same kind.
Bytes EncodeId(EKind kind, uint32_t id) { return CWriter(kind).U32(id).bytes; }
Bytes EncodeDescription(const SSessionDesc& desc) { return CWriter(kDescription).Desc(desc).bytes; }
Bytes EncodeKind(EKind kind) { return CWriter(kind).bytes; }
Bytes EncodeQuery(const SEnumQuery& m) { return Datagram(kQuery).Guid(m.application).U32(m.queryId).bytes; }
Bytes EncodeEnumAnswer(const SEnumAnswer& m)
{
    // A query can reach the host on a socket bound to another port, so the session's own port is
    // part of the answer.
    return Datagram(kAnswerDatagram).U32(m.queryId).U16(m.sessionPort).Desc(m.desc).bytes;
}
Bytes EncodeKickDatagram() { return Datagram(kKickDatagram).bytes; }

bool DecodeHello(const uint8_t* data, size_t size, SHello* out)
{
    CReader r(data, size);
    if (!r.Expect(kHello))
        return false;
    r.Guid(out->instance);
    r.Guid(out->application);
    r.Text(out->name);
    return r.Done();
}

bool DecodeChallenge(const uint8_t* data, size_t size, SChallenge* out)
{
    CReader r(data, size);
    if (!r.Expect(kChallenge))
        return false;
    r.Take(out->nonce, 32);
    out->needsPassword = r.U8();
    return r.Done();
}

bool DecodeAnswer(const uint8_t* data, size_t size, SAnswer* out)
{
    CReader r(data, size);
    return r.Expect(kAnswer) && r.Take(out->proof, 32) && r.Done();
}

bool DecodeWelcome(const uint8_t* data, size_t size, SWelcome* out)
{
    CReader r(data, size);
    if (!r.Expect(kWelcome))
        return false;
    out->yourId = r.U32();
    out->yourJoinOrder = r.U32();
    r.Take(out->yourToken, 16);
    out->hostId = r.U32();
    r.Desc(out->desc);
    const uint8_t count = r.U8();
    // Stops before the resize when a field above was cut short or the count is too high, which
    // bounds the allocation. The records themselves are checked by Done.
    if (!r.Ok() || count > kMaxPeers)
        return false;
    out->peers.resize(count);
    for (SPeerRecord& p : out->peers)
        r.Peer(p);
    return r.Done();
}

bool DecodeRefuse(const uint8_t* data, size_t size, uint32_t* result)
{
    CReader r(data, size);
    if (!r.Expect(kRefuse))
        return false;
    *result = r.U32();
    return r.Done();
}

bool DecodePeerJoined(const uint8_t* data, size_t size, SPeerRecord* out)
{
    CReader r(data, size);
    if (!r.Expect(kPeerJoined))
        return false;
    r.Peer(*out);
    return r.Done();
}

bool DecodeMeshHello(const uint8_t* data, size_t size, SMeshHello* out)
{
    CReader r(data, size);
    if (!r.Expect(kMeshHello))
        return false;
    r.Guid(out->instance);
    out->id = r.U32();
    r.Take(out->token, 16);
    return r.Done();
}

bool DecodeId(const uint8_t* data, size_t size, EKind kind, uint32_t* id)
{
    CReader r(data, size);
    if (!r.Expect(kind))
        return false;
    *id = r.U32();
    return r.Done();
}

bool DecodeDescription(const uint8_t* data, size_t size, SSessionDesc* out)
{
    CReader r(data, size);
    if (!r.Expect(kDescription))
        return false;
    r.Desc(*out);
    return r.Done();
}

// Sorts a raw packet by its header alone; 0 means it is none of the three datagram kinds. The body
// isn't looked at, so a kind returned here doesn't mean that the decoder will accept the packet.
uint8_t DatagramKind(const uint8_t* data, size_t size)
{
    // The size test must come first: it covers the magic and the kind byte read below.
    if (size < sizeof(kDatagramMagic) + 1 || std::memcmp(data, kDatagramMagic, sizeof(kDatagramMagic)) != 0)
        return 0;
    const uint8_t kind = data[sizeof(kDatagramMagic)];
    return kind == kQuery || kind == kAnswerDatagram || kind == kKickDatagram ? kind : 0;
}

bool DecodeQuery(const uint8_t* data, size_t size, SEnumQuery* out)
{
    CReader r(data, size);
    if (!ExpectDatagram(r, kQuery))
        return false;
    r.Guid(out->application);
    out->queryId = r.U32();
    return r.Done();
}

bool DecodeEnumAnswer(const uint8_t* data, size_t size, SEnumAnswer* out)
{
    CReader r(data, size);
    if (!ExpectDatagram(r, kAnswerDatagram))
        return false;
    out->queryId = r.U32();
    out->sessionPort = static_cast<uint16_t>(r.U16());
    r.Desc(out->desc);
    return r.Done();
}

// HMAC-SHA256 keyed with the password, over the 32 nonce bytes followed by the 16 instance bytes.
// Both ends must build key and message identically, or the proofs differ even for the same
// password.
void PasswordProof(const std::u16string& password, const uint8_t nonce[32], const SNetGuid& instance, uint8_t proof[32])
{
    std::vector<uint8_t> key;
    // Each unit gives its low byte and then its high byte on any machine: "A" becomes 41 00.
    for (char16_t c : password) {
        key.push_back(static_cast<uint8_t>(c));
        key.push_back(static_cast<uint8_t>(c >> 8));
    }
    uint8_t message[48];
    std::memcpy(message, nonce, 32);
    std::memcpy(message + 32, instance.bytes, 16);
    unsigned int length = 32;
    // The data pointer of an empty vector may be null, so HMAC gets a valid address instead; with
    // a length of 0 the byte behind it isn't read.
    static const uint8_t kEmptyKey = 0;
    HMAC(EVP_sha256(), key.empty() ? &kEmptyKey : key.data(), static_cast<int>(key.size()), message, sizeof(message),
         proof, &length);
}

// CRYPTO_memcmp takes the same time wherever the first difference lies, which memcmp doesn't
// promise; keep it for comparing proofs.
bool SameProof(const uint8_t a[32], const uint8_t b[32]) { return CRYPTO_memcmp(a, b, 32) == 0; }

} // namespace TransportWire
