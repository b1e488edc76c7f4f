#pragma once
// CVoiceChat: the voice chat of one session. The host also runs the voice server: it chooses the
// codec (the stored "Network\NetVoice" "Codec" when it is offered, else the offered type with
// the lowest bit rate) and answers every client's connect with it. Every peer, the host
// included, connects a client; once connected, the client captures 20 ms frames from the audio
// device, encodes them and sends them unguaranteed to its targets, the players the local player
// talks to (the chat's mask of game player numbers, less the muted players), and plays what
// others send it.
//
// Voice messages are session messages of type 17 (u32 (sub-type << 16) | 17, then):
//   1 connect         nothing more (client to the host)
//   2 connect result  u32 result (0 accepted), 16-byte codec type (host to the client)
//   3 frame           u16 sequence, u16 n, n encoded bytes (client to each target)
//
// The audio device is the platform's (platform/net/voice_audio.h); a session whose device fails its check has
// no voice chat, and the game goes on without it. Everything runs under the network lock.

#include "core/containers/ref_object.h"
#include "platform/net/peer_transport.h"
#include "platform/net/voice_audio.h"
#include "platform/net/voice_codec.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CNetSession;

namespace VoiceMsg {
constexpr uint16_t kType = 17;
constexpr uint16_t kConnect = 1;
constexpr uint16_t kConnectResult = 2;
constexpr uint16_t kFrame = 3;
} // namespace VoiceMsg

// The players a client transmits to: at most 64 ids.
class CVoiceTargets {
public:
    static constexpr size_t kLimit = 64;
    void Add(uint32_t id);
    void Remove(uint32_t id);
    bool Contains(uint32_t id) const;
    void Clear() { m_ids.clear(); }
    const std::vector<uint32_t>& Ids() const { return m_ids; }

private:
    std::vector<uint32_t> m_ids;
};

// The codec a host chooses: the wanted type when it is offered; else the offered type with the
// lowest bit rate (the first of equal ones); with nothing offered, the current one.
SNetGuid ChooseVoiceCodec(const SNetGuid& wanted, const std::vector<SVoiceCompressionType>& offered,
                          const SNetGuid& current);
// The type a session uses for a codec: the default type becomes the GSM type.
SNetGuid SessionVoiceCodec(const SNetGuid& codec);

class CVoiceChat final : public CRefObject {
public:
    enum EState : uint32_t { kConnected = 1, kConnecting = 2, kNotConnected = 3 };

    CVoiceChat(CNetSession& session, IVoiceAudio* audio);
    ~CVoiceChat() override;

    // Host: starts the voice server. Every peer: checks the audio setup and connects its client.
    // 0, or a failure (voice chat stays off).
    uint32_t Start(bool host);
    void Stop();

    // A voice message from a player of the session.
    void OnMessage(uint32_t senderId, const uint8_t* data, uint32_t size);
    // Captured frames go out, once connected.
    void Pump();

    uint32_t State() const { return m_state; }
    const SNetGuid& Codec() const { return m_codec; }
    CVoiceTargets& Targets() { return m_targets; }
    // Sets the transmit targets; 0 on success.
    uint32_t SetTransmitTargets(const std::vector<uint32_t>& ids);
    uint32_t DeviceFlag() const { return m_deviceFlag; }

private:
    void SendVoice(uint32_t to, uint16_t sub, const uint8_t* body, uint32_t size, uint32_t flags);
    void CompleteConnection(const SNetGuid& codec);

    CNetSession& m_session;
    IVoiceAudio* m_audio;
    bool m_server = false;
    bool m_audioOpen = false;
    uint32_t m_state = kNotConnected;
    SNetGuid m_codec = kVoiceDefaultType;
    SNetGuid m_sessionCodec;
    CVoiceTargets m_targets;
    std::vector<uint32_t> m_transmitTo;
    uint32_t m_deviceFlag = 0;
    CVoiceEncoder m_encoder;
    std::map<uint32_t, std::unique_ptr<CVoiceDecoder>> m_decoders;
    uint16_t m_sequence = 0;
};
