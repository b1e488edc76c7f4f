#pragma once
// The setup program's voice dialog: the codec of the voice chat chosen from the compression types
// the voice service offers ("Network\NetVoice" "Codec", a GUID as text), and the service's audio
// set-up check. The voice service is the network game's: its compression types and its check of
// the capture and playback devices (CVoiceServiceCodecs); a stand-in offers no codecs and no
// wizard (tests and the setup dialog without a service).
//
// Depends on the dialogs (platform/dialogs) and the settings.

#include "platform/dialogs/dialogs.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using SVoiceGuid = std::array<uint8_t, 16>;

struct SVoiceCodec {
    SVoiceGuid guid{};
    std::string name;
    uint32_t maxBitRate = 0;
};

class IVoiceCodecs {
public:
    virtual ~IVoiceCodecs() = default;
    // The compression types in the service's order; false when the service cannot list them.
    virtual bool GetCompressionTypes(std::vector<SVoiceCodec>* out) = 0;
    // Runs the audio set-up wizard: 0 or one of the service's harmless answers, else an error.
    virtual uint32_t RunAudioSetup() = 0;
};

// The voice service's stand-in: no codecs, and the wizard answers that it is not there.
class CNoVoiceCodecs final : public IVoiceCodecs {
public:
    bool GetCompressionTypes(std::vector<SVoiceCodec>*) override { return false; }
    uint32_t RunAudioSetup() override { return 0x80004001; }
};

// The network game's voice service: its compression types, and a check that opens the default
// capture and playback devices (0 when both work).
class CVoiceServiceCodecs final : public IVoiceCodecs {
public:
    bool GetCompressionTypes(std::vector<SVoiceCodec>* out) override;
    uint32_t RunAudioSetup() override;
};

// The stored codec (all zero when none, or the text is not a whole GUID).
SVoiceGuid ReadVoiceCodec();
void WriteVoiceCodec(const SVoiceGuid& guid);
// "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x" of a GUID, and back (false unless all 11
// fields are read).
std::string FormatVoiceGuid(const SVoiceGuid& guid);
bool ParseVoiceGuid(const std::string& text, SVoiceGuid* out);

class CVoiceDialog final : public platform::IDialogProcedure {
public:
    CVoiceDialog(IVoiceCodecs& voice, std::function<std::string(const char*)> translate)
        : m_voice(voice), m_translate(std::move(translate))
    {
    }

    void OnInit(platform::IDialog& dialog) override;
    void OnCommand(platform::IDialog& dialog, int id, int notification) override;

    // Fills the codec list: the stored codec is preselected, else the first with the lowest
    // maximum bit rate. The index of the line to select (-1 with no codecs).
    int FillCodecList();
    const std::vector<SVoiceCodec>& Codecs() const { return m_codecs; }

private:
    IVoiceCodecs& m_voice;
    std::function<std::string(const char*)> m_translate;
    std::vector<SVoiceCodec> m_codecs;
};
