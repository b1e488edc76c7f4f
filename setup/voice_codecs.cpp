/*
 * Turns codec GUIDs into text and back, keeps the chosen one in the settings and runs the dialog
 * that picks it. On opening, the dialog reads the stored GUID, copies the named codecs of the
 * voice service into m_codecs and shows them in the same order, so a line number in the list is
 * also an index into m_codecs. OK depends on that match to find the GUID it writes back. The audio
 * check is separate from the list, and its answer only decides whether a message appears.
 */
#include "setup/voice_codecs.h"

#include "platform/net/voice_audio.h"
#include "platform/net/voice_codec.h"
#include "platform/settings/settings.h"

#include <cstring>

#include <cstdio>

using namespace platform;

namespace {

constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kCodecs = 1016;
constexpr int kAudioSetup = 1018;

// Answers of the audio wizard that need no message: done, cancelled and the service's notices.
bool IsHarmlessAudioAnswer(uint32_t answer)
{
    for (uint32_t harmless : {0x00000000u, 0x00150005u, 0x0015000Au, 0x8015017Cu, 0x80150180u, 0x8015018Du})
        if (answer == harmless)
            return true;
    return false;
}

} // namespace

std::string FormatVoiceGuid(const SVoiceGuid& g)
{
    // The text takes 36 characters, 32 hex digits and 4 dashes, and the closing zero makes 37.
    char text[40];
    // The first three fields are stored low byte first, the last eight bytes in reading order:
    // bytes 78 56 34 12 print as 12345678.
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  unsigned(g[0] | g[1] << 8 | g[2] << 16 | uint32_t(g[3]) << 24), unsigned(g[4] | g[5] << 8),
                  unsigned(g[6] | g[7] << 8), g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
    return text;
}

bool ParseVoiceGuid(const std::string& text, SVoiceGuid* out)
{
    unsigned a = 0, b = 0, c = 0, d[8] = {};
    // All 11 fields must convert before out is written, so the caller's value survives a broken
    // text.
    if (std::sscanf(text.c_str(), "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", &a, &b, &c, &d[0], &d[1], &d[2],
                    &d[3], &d[4], &d[5], &d[6], &d[7]) != 11)
        return false;
    SVoiceGuid g{};
    for (int i = 0; i < 4; ++i)
        g[i] = uint8_t(a >> (8 * i));
    g[4] = uint8_t(b);
    g[5] = uint8_t(b >> 8);
    g[6] = uint8_t(c);
    g[7] = uint8_t(c >> 8);
    for (int i = 0; i < 8; ++i)
        g[8 + i] = uint8_t(d[i]);
    *out = g;
    return true;
}

bool CVoiceServiceCodecs::GetCompressionTypes(std::vector<SVoiceCodec>* out)
{
    out->clear();
    for (const SVoiceCompressionType& type : VoiceCompressionTypes()) {
        SVoiceCodec codec;
        std::memcpy(codec.guid.data(), type.type.bytes, 16);
        codec.name = type.name;
        codec.maxBitRate = type.maxBitsPerSecond;
        out->push_back(std::move(codec));
    }
    return true;
}

uint32_t CVoiceServiceCodecs::RunAudioSetup()
{
    std::unique_ptr<IVoiceAudio> audio = CreateSdlVoiceAudio();
    // The devices are opened only after the check passes. The failure value is not among the
    // harmless answers, so the dialog shows its message for it.
    if (!audio->CheckAudioSetup() || !audio->Open())
        return 0x80004005; // no device that captures and plays
    audio->Close();
    return 0;
}

SVoiceGuid ReadVoiceCodec()
{
    SVoiceGuid guid{};
    SSettingValue value;
    std::string text;
    // The parse result can be ignored: a failed parse leaves guid at its zeros.
    if (Settings().Section("Network\\NetVoice").Find("Codec", &value) && value.GetString(&text))
        ParseVoiceGuid(text, &guid);
    return guid;
}

void WriteVoiceCodec(const SVoiceGuid& guid)
{
    Settings().Section("Network\\NetVoice").User().SetString("Codec", FormatVoiceGuid(guid));
}

int CVoiceDialog::FillCodecList()
{
    const SVoiceGuid stored = ReadVoiceCodec();
    m_codecs.clear();
    std::vector<SVoiceCodec> offered;
    if (!m_voice.GetCompressionTypes(&offered))
        return -1;
    int fallback = 0;
    int selected = -1;
    uint32_t lowest = 0x7FFFFFFF;
    for (SVoiceCodec& codec : offered) {
        if (codec.name.empty())
            continue;
        // Counted after the skip of nameless codecs, so the index fits m_codecs and not the
        // service's list.
        const int index = int(m_codecs.size());
        // Strictly lower, so the first of equal rates wins: 8000, 6400, 6400 gives index 1.
        if (codec.maxBitRate < lowest) {
            lowest = codec.maxBitRate;
            fallback = index;
        }
        if (codec.guid == stored)
            selected = index;
        m_codecs.push_back(std::move(codec));
    }
    if (m_codecs.empty())
        return -1;
    return selected < 0 ? fallback : selected;
}

void CVoiceDialog::OnInit(IDialog& dialog)
{
    dialog.SetText(0, m_translate(dialog.GetText(0).c_str()));
    for (int id : {kOk, kCancel, kAudioSetup, 1017})
        if (dialog.HasControl(id))
            dialog.SetText(id, m_translate(dialog.GetText(id).c_str()));
    const int selected = FillCodecList();
    for (const SVoiceCodec& codec : m_codecs)
        dialog.AddLine(kCodecs, codec.name);
    if (selected >= 0)
        dialog.SetCurrentLine(kCodecs, selected);
}

void CVoiceDialog::OnCommand(IDialog& dialog, int id, int /*notification*/)
{
    switch (id) {
    case kOk: {
        const int line = dialog.CurrentLine(kCodecs);
        // With no codecs there is no valid line; OK then closes the dialog and leaves the stored
        // codec as it was.
        if (line >= 0 && line < int(m_codecs.size()))
            WriteVoiceCodec(m_codecs[size_t(line)].guid);
        dialog.End(kOk);
        break;
    }
    case kCancel:
        dialog.End(kCancel);
        break;
    case kAudioSetup:
        if (!IsHarmlessAudioAnswer(m_voice.RunAudioSetup()))
            dialog.MessageBox(m_translate("translateSetupNetVoiceInvalid"), m_translate("translateSetupCaption"),
                              EMessageButtons::Ok);
        break;
    default:
        break;
    }
}
