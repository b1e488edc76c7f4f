/*
 * Picks the session's codec on the host, brings each peer's voice client up with it, and then
 * moves encoded frames between the audio device and the transport. Start takes the host straight
 * to CompleteConnection, while a client sends a connect and gets there only when OnMessage
 * receives the result. The connection state gates the rest: Pump and incoming frames do nothing
 * until it is kConnected. Sending follows the list given to SetTransmitTargets; a change made
 * through Targets() has no effect on it until the ids are passed there.
 */
#include "net/voice/voice_chat.h"

#include "core/io/saved/guid_text.h"
#include "net/net_session.h"
#include "net/session_messages.h"
#include "platform/settings/settings.h"

#include <algorithm>
#include <string>

namespace {

// A lost frame is not repeated, but control messages are guaranteed: the connect and its result
// are each sent once, and a client that missed either would stay connecting.
constexpr uint32_t kFrameFlags = SendFlag::kNoComplete | SendFlag::kNonSequential;
constexpr uint32_t kControlFlags = SendFlag::kNoComplete | SendFlag::kGuaranteed | SendFlag::kPriorityHigh;
constexpr uint32_t kFailed = PeerResult::kFailed;
// The mean amplitude below which a captured frame counts as silence.
constexpr int64_t kSilenceLevel = 200;

// The stored codec ("Network\NetVoice" "Codec", a GUID as text): the null type without one.
SNetGuid StoredCodec()
{
    SNetGuid wanted;
    SSettingValue value;
    std::string text;
    if (Settings().Section("Network\\NetVoice").Find("Codec", &value) && value.GetString(&text))
        TextToGuid(wanted.bytes, text.c_str());
    return wanted;
}

} // namespace

void CVoiceTargets::Add(uint32_t id)
{
    // A duplicate or an id past the limit is dropped without telling the caller.
    if (m_ids.size() < kLimit && !Contains(id))
        m_ids.push_back(id);
}

void CVoiceTargets::Remove(uint32_t id) { m_ids.erase(std::remove(m_ids.begin(), m_ids.end(), id), m_ids.end()); }

bool CVoiceTargets::Contains(uint32_t id) const { return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end(); }

SNetGuid ChooseVoiceCodec(const SNetGuid& wanted, const std::vector<SVoiceCompressionType>& offered,
                          const SNetGuid& current)
{
    // The wanted type wins wherever it stands in the list. Otherwise, with rates 8000, 6400 and
    // 6400, the strict comparison keeps the second entry.
    const SVoiceCompressionType* lowest = nullptr;
    for (const SVoiceCompressionType& type : offered) {
        if (type.type == wanted)
            return wanted;
        if (lowest == nullptr || type.maxBitsPerSecond < lowest->maxBitsPerSecond)
            lowest = &type;
    }
    return lowest != nullptr ? lowest->type : current;
}

SNetGuid SessionVoiceCodec(const SNetGuid& codec) { return codec == kVoiceDefaultType ? kVoiceGsmType : codec; }

CVoiceChat::CVoiceChat(CNetSession& session, IVoiceAudio* audio) : m_session(session), m_audio(audio) {}

CVoiceChat::~CVoiceChat() { Stop(); }

uint32_t CVoiceChat::Start(bool host)
{
    if (host) {
        m_codec = ChooseVoiceCodec(StoredCodec(), VoiceCompressionTypes(), m_codec);
        m_sessionCodec = SessionVoiceCodec(m_codec);
        // Set before the audio check, so a host whose own device fails still answers the clients'
        // connects.
        m_server = true;
    }
    if (m_audio == nullptr || !m_audio->CheckAudioSetup())
        return kFailed;
    // Connecting: the codec is the default again until the server names the session's.
    m_codec = kVoiceDefaultType;
    if (host) {
        // The server and the host's client share this object, so no message is exchanged.
        CompleteConnection(m_sessionCodec);
        return m_state == kConnected ? 0 : kFailed;
    }
    m_state = kConnecting;
    SendVoice(m_session.HostId(), VoiceMsg::kConnect, nullptr, 0, kControlFlags);
    return 0;
}

void CVoiceChat::CompleteConnection(const SNetGuid& codec)
{
    // A rate of 0 ends the attempt before the encoder or the device is opened.
    const uint32_t rate = VoiceBitRate(codec);
    if (rate == 0 || !m_encoder.Open(rate) || !m_audio->Open())
        return; // stays connecting: voice chat is off for this session
    m_audioOpen = true;
    m_codec = codec;
    // Must come before SetTransmitTargets, which refuses in any other state.
    m_state = kConnected;
    // Nobody hears the player until the targets are set.
    m_targets.Clear();
    SetTransmitTargets({});
    m_deviceFlag = 0;
}

void CVoiceChat::Stop()
{
    // The flag makes a repeated Stop harmless, as when the destructor follows an explicit one.
    if (m_audioOpen && m_audio != nullptr)
        m_audio->Close();
    m_audioOpen = false;
    m_targets.Clear();
    m_transmitTo.clear();
    m_decoders.clear();
    m_server = false;
    m_state = kNotConnected;
}

uint32_t CVoiceChat::SetTransmitTargets(const std::vector<uint32_t>& ids)
{
    if (m_state != kConnected)
        return kFailed;
    m_transmitTo = ids;
    return 0;
}

void CVoiceChat::SendVoice(uint32_t to, uint16_t sub, const uint8_t* body, uint32_t size, uint32_t flags)
{
    IPeerTransport* peer = m_session.Peer();
    if (peer == nullptr)
        return;
    std::vector<uint8_t> message(4 + size);
    // The sub-type fills the upper half: a frame (3) gives 0x00030011.
    WriteU32(message.data(), static_cast<uint32_t>(sub) << 16 | VoiceMsg::kType);
    if (size != 0)
        std::copy(body, body + size, message.begin() + 4);
    uint64_t handle = 0;
    peer->SendTo(to, message.data(), static_cast<uint32_t>(message.size()), 0, nullptr, &handle, flags);
}

void CVoiceChat::OnMessage(uint32_t senderId, const uint8_t* data, uint32_t size)
{
    if (size < 4)
        return;
    const uint16_t sub = static_cast<uint16_t>(ReadU32(data) >> 16);
    if (sub == VoiceMsg::kConnect) {
        // Only the server answers; a client that is not heard gets no codec.
        if (!m_server)
            return;
        // The zeroed first four bytes are the result, 0 for accepted. Behind the 4-byte head the
        // codec starts at offset 8, which makes the 24 bytes the client requires.
        uint8_t body[20] = {};
        std::copy(m_sessionCodec.bytes, m_sessionCodec.bytes + 16, body + 4);
        SendVoice(senderId, VoiceMsg::kConnectResult, body, sizeof body, kControlFlags);
    } else if (sub == VoiceMsg::kConnectResult) {
        // Only the host's answer to this client's own connect counts.
        if (size < 24 || m_state != kConnecting || senderId != m_session.HostId() || ReadU32(data + 4) != 0)
            return;
        SNetGuid codec;
        std::copy(data + 8, data + 24, codec.bytes);
        CompleteConnection(codec);
    } else if (sub == VoiceMsg::kFrame) {
        if (m_state != kConnected || size < 8)
            return;
        // The size check above keeps size - 8 from wrapping below zero. A 41-byte message may
        // therefore claim at most 33 encoded bytes.
        const uint32_t bytes = ReadU16(data + 6);
        if (bytes > size - 8 || bytes > static_cast<uint32_t>(kMaxVoiceFrameBytes) || !m_session.HearsVoiceOf(senderId))
            return;
        // Each sender has its own decoder, created at its first accepted frame and kept until
        // Stop.
        std::unique_ptr<CVoiceDecoder>& decoder = m_decoders[senderId];
        if (decoder == nullptr) {
            decoder = std::make_unique<CVoiceDecoder>();
            if (!decoder->Open())
                return;
        }
        int16_t pcm[kVoiceFrameSamples];
        const int samples = decoder->Decode(data + 8, static_cast<int>(bytes), pcm);
        if (samples > 0)
            m_audio->PlayFrame(senderId, pcm, samples);
    }
}

void CVoiceChat::Pump()
{
    if (m_state != kConnected || m_audio == nullptr)
        return;
    int16_t pcm[kVoiceFrameSamples];
    uint8_t body[4 + kMaxVoiceFrameBytes];
    while (m_audio->ReadCapturedFrame(pcm)) {
        // The client is voice activated: frames of silence are not sent.
        int64_t level = 0;
        // The negation is done in int, so -32768 counts as 32768 without overflow.
        for (int16_t sample : pcm)
            level += sample < 0 ? -sample : sample;
        // Compares sums instead of dividing: a frame of samples at 200 and -200 just reaches the
        // limit and is sent, one at 199 is dropped.
        if (level < kSilenceLevel * kVoiceFrameSamples)
            continue;
        // Encodes behind the four bytes kept for the sequence and the length.
        const int bytes = m_encoder.Encode(pcm, body + 4, kMaxVoiceFrameBytes);
        if (bytes <= 0 || m_transmitTo.empty())
            continue;
        // Advances once per frame sent, not per target, so all targets see the same number; silent
        // frames use none, and 65535 is followed by 0.
        WriteU16(body, m_sequence++);
        WriteU16(body + 2, static_cast<uint32_t>(bytes));
        for (uint32_t id : m_transmitTo)
            SendVoice(id, VoiceMsg::kFrame, body, static_cast<uint32_t>(4 + bytes), kFrameFlags);
    }
}
