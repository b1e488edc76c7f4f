// The handshake blocks: the server answer, the login information and the login answer.
//
// Payloads: integers little-endian; a text is a u32 byte count and that many bytes in the code
// page, no terminator; an identifier is 16 raw bytes. The login answer is read whole before
// anything is kept, so a damaged one changes nothing.
#include "core/io/files/file_system.h"
#include "core/text/code_page.h"
#include "core/text/translate_callback.h"
#include "lobby/lobby_client.h"
#include "lobby/payload_reader.h"

#include <algorithm>
#include <cstring>

namespace {

struct SListEntry {
    uint8_t index;
    CRefWString text;
};

// A list: u8 index and a text, until the byte 0xFF.
bool ReadList(CPayloadReader& reader, std::vector<SListEntry>* out)
{
    for (;;) {
        uint8_t index = 0;
        if (!reader.U8(&index))
            return false;
        if (index == 0xFF)
            return true;
        SListEntry entry{index, {}};
        if (!reader.Text(&entry.text, LobbyLimits::kAnswerText))
            return false;
        out->push_back(std::move(entry));
    }
}

struct SBanner {
    const uint8_t* file = nullptr; // the texture file's bytes, or null
    uint32_t size = 0;
    LobbyKey key{};
};

// A banner: u32 size s, then s bytes of a texture file, or for s = 0 the 16-byte key of a
// banner the client has.
bool ReadBanner(CPayloadReader& reader, SBanner* out)
{
    if (!reader.U32(&out->size))
        return false;
    if (out->size > 0)
        return reader.Bytes(&out->file, out->size);
    const uint8_t* key = nullptr;
    if (!reader.Bytes(&key, 16))
        return false;
    std::memcpy(out->key.data(), key, 16);
    return true;
}

bool IsZero(const LobbyKey& key)
{
    return std::all_of(key.begin(), key.end(), [](uint8_t b) { return b == 0; });
}

} // namespace

bool CLobbyClient::ReadServerAnswer(const uint8_t* data, uint32_t size, bool* damaged)
{
    CPayloadReader reader(data, size);
    uint32_t code = 0;
    CRefString key;
    // The text may be missing (a lone code); a count that runs past the payload may not.
    const bool read = reader.U32(&code) && (reader.AtEnd() || reader.NarrowText(&key, LobbyLimits::kAnswerText));
    if (damaged != nullptr)
        *damaged = !read;
    if (!read)
        return false;
    if (code == 0)
        return true;
    CRefWString text;
    TranslateKey(text, key.GetText());
    OnServerRefused(int(code), text.GetText());
    return false;
}

std::vector<uint8_t> CLobbyClient::BuildLoginBlock() const
{
    CPayloadWriter writer;
    writer.Text(m_userName.GetText(), LobbyLimits::kCredential);
    writer.Text(m_password.GetText(), LobbyLimits::kCredential);
    writer.U32(0);
    writer.U32(0);
    WriteBannerKeys(&writer.Bytes());
    return std::move(writer.Bytes());
}

void CLobbyClient::WriteBannerKeys(std::vector<uint8_t>* block) const
{
    CPayloadWriter writer(block);
    writer.U32(uint32_t(m_bannerIdentifiers.size()));
    for (const LobbyKey& key : m_bannerIdentifiers)
        writer.Raw(key.data(), 16);
}

int CLobbyClient::ReadLoginAnswer(const uint8_t* data, uint32_t size)
{
    CPayloadReader reader(data, size);
    uint32_t code = 0;
    if (!reader.U32(&code))
        return -1;
    if (code != 0) {
        m_state = eLobbyAwaitingLoginAnswer;
        CRefWString text;
        if (!reader.AtEnd() && !reader.Text(&text, LobbyLimits::kAnswerText))
            return -1;
        return OnLoginResult(int(code), text.GetText());
    }

    CRefWString message;
    uint32_t words[9] = {};
    std::vector<SListEntry> lists[3];
    uint8_t ownNumber = 0;
    CRefWString channel;
    SBanner banners[2];
    bool read =
        reader.Skip(4) && reader.SkipText() && reader.Text(&message, LobbyLimits::kAnswerText) && reader.Skip(8);
    for (uint32_t& word : words)
        read = read && reader.U32(&word);
    for (std::vector<SListEntry>& list : lists)
        read = read && ReadList(reader, &list);
    read = read && reader.U8(&ownNumber) && reader.Text(&channel, LobbyLimits::kAnswerText) &&
           ReadBanner(reader, &banners[0]) && ReadBanner(reader, &banners[1]);
    if (!read)
        return -1;

    // words: counter, players B, players A, channels, games B, counter, counter, games A, counter.
    m_session.playersB = int32_t(words[1]);
    m_session.playersA = int32_t(words[2]);
    m_session.channels = int32_t(words[3]);
    m_session.gamesB = int32_t(words[4]);
    m_session.gamesA = int32_t(words[7]);
    for (int t = 0; t < 3; ++t) {
        std::vector<CRefWString>& table = m_session.nameTables[t];
        for (const SListEntry& entry : lists[t]) {
            if (table.size() <= entry.index)
                table.resize(size_t(entry.index) + 1);
            table[entry.index] = entry.text;
        }
    }
    m_session.ownUserNumber = ownNumber;
    m_session.currentChannel = channel;
    for (int i = 0; i < 2; ++i) {
        const SBanner& banner = banners[i];
        CRefString file;
        if (banner.file != nullptr)
            StoreBannerFile(Files(), banner.file, banner.size, &file);
        else if (!IsZero(banner.key))
            Files().GetNameByKey(&file, banner.key.data());
        LoadBanner(i, file);
    }
    m_state = eLobbyReady;
    std::u16string kept;
    for (const char16_t ch : message.View())
        if (ch != u'\r')
            kept.push_back(ch);
    m_session.loginMessage = CRefWString(kept.data(), int32_t(kept.size()));
    OnLoginResult(0, m_session.loginMessage.GetText());
    return 1;
}

void CLobbyClient::LoadBanner(int index, const CRefString& fileName)
{
    m_banners[index].reset();
    m_bannerFiles[index] = fileName;
    if (!fileName.IsEmpty() && m_environment.textures != nullptr)
        m_banners[index] = m_environment.textures->LoadTexture(fileName.GetText());
}
