#include "players/profiles/player_profile.h"

#include "core/containers/array_stream.h"
#include "core/io/streams/stream.h"
#include "core/io/streams/stream_values.h"
#include "core/text/string_stream.h"
#include "platform/system/data_protection.h"

#include <string>

namespace {

// The wide-text mode of one profile read: set from the file's version, the previous value back
// when the read ends (a profile may be read while a saved game is being loaded).
class CProfileTextMode {
public:
    CProfileTextMode() : m_previous(GetLoadingFileVersion()) {}
    ~CProfileTextMode() { SetLoadingFileVersion(m_previous); }
    CProfileTextMode(const CProfileTextMode&) = delete;
    CProfileTextMode& operator=(const CProfileTextMode&) = delete;

    void Select(int version) { SetLoadingFileVersion(version == kProfileVersionOld ? 20.0 : kWideTextFileVersion); }

private:
    double m_previous;
};

void WriteMagic(CStream& stream)
{
    const uint8_t magic[4] = {'U', 'I', 0, kProfileVersion};
    stream.Write(magic, 4);
}

// A stored password in the sealed form opens; anything else (a file written in the clear) is
// taken as it stands and sealed at the next save.
void ReadPassword(CStream& stream, CRefString* out)
{
    CRefString stored;
    ReadString(stream, stored);
    std::string plain;
    if (UnprotectUserData(stored.View(), &plain))
        *out = CRefString(std::string_view(plain));
    else
        *out = stored;
}

// A password that cannot be sealed is not written at all: it is never stored in the clear.
void WritePassword(CStream& stream, const CRefString& password)
{
    std::string sealed;
    if (!password.IsEmpty())
        ProtectUserData(password.View(), &sealed);
    WriteString(stream, CRefString(std::string_view(sealed)));
}

void LoadList(CStream& stream, CStringArray& list)
{
    if (stream.IsGood() && LoadArray(stream, list) == 0 && stream.IsGood())
        stream.SetError(kStreamRefused);
}

void SaveList(CStream& stream, CStringArray& list)
{
    if (stream.IsGood() && SaveArray(stream, list) == 0 && stream.IsGood())
        stream.SetError(kStreamRefused);
}

} // namespace

int ReadProfileVersion(CStream& stream)
{
    uint8_t magic[4] = {};
    if (!stream.Read(magic, 4).IsGood() || magic[0] != 'U' || magic[1] != 'I' || magic[2] != 0)
        return 0;
    return magic[3] == kProfileVersionOld || magic[3] == kProfileVersion ? magic[3] : 0;
}

bool ReadStoredProfileName(CStream& stream, CRefWString* name)
{
    const int version = ReadProfileVersion(stream);
    if (version == 0)
        return false;
    CProfileTextMode mode;
    mode.Select(version);
    return ReadWString(stream, *name) != 0 && stream.IsGood();
}

int ReadProfileFile(CStream& stream, SPlayerProfile* out, SOptionsRecord* options)
{
    const int version = ReadProfileVersion(stream);
    if (version == 0)
        return 0;
    CProfileTextMode mode;
    mode.Select(version);
    ReadWString(stream, out->name);
    ReadString(stream, out->accountName);
    ReadPassword(stream, &out->accountPassword);
    out->designLists.Clear();
    if (stream.IsGood())
        out->designLists.Load(stream);
    out->seenVideos.Clear();
    if (stream.IsGood())
        out->seenVideos.Load(stream);
    ReadString(stream, out->gameInterfaceScheme);
    ReadString(stream, out->editorInterfaceScheme);
    LoadList(stream, out->campaignInterfaceSchemes);
    LoadList(stream, out->enabledCampaigns);
    LoadList(stream, out->disabledCampaigns);
    stream.Read(options->data(), kOptionsRecordSize);
    if (!stream.IsGood())
        return 0;
    // The reserved fields: a file that ends among them still reads; what is missing keeps the
    // values of a new profile.
    out->reservedList1.RemoveAll();
    out->reservedList2.RemoveAll();
    uint8_t block[16] = {};
    if (stream.Read(block, sizeof block).IsGood())
        std::copy(block, block + sizeof block, out->reservedBlock);
    CRefString text;
    if (stream.IsGood() && ReadString(stream, text) != 0)
        out->reservedText = text;
    int32_t value = -1;
    if (stream.IsGood() && ReadValue(stream, value) != 0)
        out->reservedValue1 = value;
    if (stream.IsGood() && ReadValue(stream, value) != 0)
        out->reservedValue2 = value;
    CStringArray list;
    if (stream.IsGood() && LoadArray(stream, list) != 0)
        out->reservedList1 = std::move(list);
    if (stream.IsGood() && LoadArray(stream, list) != 0)
        out->reservedList2 = std::move(list);
    return 1;
}

int WriteProfileFile(CStream& stream, SPlayerProfile& profile, const SOptionsRecord& options)
{
    WriteMagic(stream);
    WriteWString(stream, profile.name);
    WriteString(stream, profile.accountName);
    WritePassword(stream, profile.accountPassword);
    if (stream.IsGood())
        profile.designLists.Save(stream);
    if (stream.IsGood())
        profile.seenVideos.Save(stream);
    WriteString(stream, profile.gameInterfaceScheme);
    WriteString(stream, profile.editorInterfaceScheme);
    SaveList(stream, profile.campaignInterfaceSchemes);
    SaveList(stream, profile.enabledCampaigns);
    SaveList(stream, profile.disabledCampaigns);
    stream.Write(options.data(), kOptionsRecordSize);
    stream.Write(profile.reservedBlock, sizeof profile.reservedBlock);
    WriteString(stream, profile.reservedText);
    WriteValue(stream, profile.reservedValue1);
    WriteValue(stream, profile.reservedValue2);
    SaveList(stream, profile.reservedList1);
    SaveList(stream, profile.reservedList2);
    return stream.IsGood() ? 1 : 0;
}
