/*
 * Finds, creates, loads, saves and deletes player profiles and keeps the settings of the current
 * one. A profile is looked up by opening the matching files and comparing the name stored inside,
 * so loading, saving and creating pass through FindProfileFile. LoadProfile replaces the shared
 * record m_current; the settings methods work on that record in memory, and SaveProfile writes it
 * to disk once a profile has been loaded. Options, campaigns and layout are asked of the host.
 * Creating, saving and deleting a profile first check that its folder lies directly under
 * "Players" and is not a link.
 */
#include "players/profiles/profiles.h"

#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "core/text/name_hash.h"
#include "core/text/resource_path.h"
#include "core/text/translation.h"
#include "platform/file/disk.h"
#include "players/race_table.h"
#include "world/game/game_record.h"

#include <cstring>
#include <string>

namespace {

constexpr uint32_t kProfileSearchString = 6913; // "Players\*\UserInfo.dat"
constexpr uint32_t kProfilePathString = 6917;   // "Players\%s\UserInfo.dat"
// IsProfileFilePath compares with this literal, while the search pattern and path format may come
// from string resources. A resource that named another folder would make CreateProfile and
// SaveProfile return 0.
constexpr const char* kPlayersFolder = "Players\\";
constexpr const char* kProfileFileName = "UserInfo.dat";
// Numbered folder names stop here: a name that has used them all gets no new folder.
constexpr int kMaxFolderNumber = 9999;

CRefString StringOr(uint32_t id, const char* fallback)
{
    CRefString text;
    if (!LoadResourceString(id, &text))
        text = fallback;
    return text;
}

// A stored name equals the wanted one: same length, same code units.
bool SameStoredName(const CRefWString& a, const CRefWString& b)
{
    // GetLength counts code units, so the byte count for memcmp is twice that. The length test
    // comes first and keeps memcmp inside both texts.
    return a.GetLength() == b.GetLength() &&
           std::memcmp(a.GetText(), b.GetText(), sizeof(char16_t) * size_t(a.GetLength())) == 0;
}

// The folder name for a profile name: the name in the code page, control characters dropped and
// every character a path cannot carry replaced by '_'. Empty gives "_"; a name of only dots and
// spaces (".", "..", " ") gives nothing: it would name the folder itself, its parent or a blank.
std::string FolderNameFor(const CRefWString& name)
{
    CRefString narrow;
    name.ToNarrow(narrow);
    std::string clean;
    for (int32_t i = 0; i < narrow.GetLength(); ++i) {
        const uint8_t c = uint8_t(narrow[i]);
        // Dropping control characters also drops a zero byte, which strchr below would otherwise
        // match with the end of its list and turn into '_'.
        if (c < 0x20 || c == 0x7F)
            continue;
        // "A/B:C" becomes "A_B_C", so different profile names can give the same folder name;
        // MakeNewProfilePath numbers the later one.
        clean += std::strchr("\\/:*?\"<>|", c) != nullptr ? '_' : char(c);
    }
    if (clean.empty())
        return "_";
    if (clean.find_first_not_of(". ") == std::string::npos)
        return {};
    return clean;
}

} // namespace

int IProfileHost::CampaignIndex() { return GameRecord().state == eGameNetwork ? kCampaignNetwork : kCampaignSkirmish; }

// Both pointers are borrowed: nothing here deletes them, so they must outlive this object.
CProfiles::CProfiles(CFileSystem* files, IProfileHost* host) : m_files(files), m_host(host) {}

CFileSystem& CProfiles::Files() const { return m_files != nullptr ? *m_files : FileSystem(); }

// --- profiles and their files ---------------------------------------------------------------------

bool CProfiles::IsProfileFilePath(const char* path)
{
    if (path == nullptr)
        return false;
    // For "Players\Bob\UserInfo.dat" the prefix is 8 characters, the rest is "Bob\UserInfo.dat"
    // and the folder is "Bob". One level deeper, "Players\A\B\UserInfo.dat" leaves
    // "B\UserInfo.dat" after the first backslash and fails the last comparison.
    const size_t prefix = std::strlen(kPlayersFolder);
    const std::string text = path;
    if (text.size() <= prefix || EqualsNoCaseText(text.substr(0, prefix).c_str(), kPlayersFolder) == 0)
        return false;
    const std::string rest = text.substr(prefix);
    const size_t slash = rest.find('\\');
    if (slash == std::string::npos || slash == 0)
        return false;
    const std::string folder = rest.substr(0, slash);
    // A '/' would hide a second folder level inside the one name, and a folder of only dots and
    // spaces, such as "..", would lead out of "Players".
    if (folder.find('/') != std::string::npos || folder.find_first_not_of(". ") == std::string::npos)
        return false;
    return EqualsNoCaseText(rest.substr(slash + 1).c_str(), kProfileFileName) != 0;
}

bool CProfiles::IsSafeProfileFolder(const char* path) const
{
    // Without an output path the joined name would be relative to the working directory, so it is
    // refused.
    if (!IsProfileFilePath(path) || Files().GetOutputPath().IsEmpty())
        return false;
    std::string folder = path;
    folder = folder.substr(0, folder.rfind('\\'));
    const std::string real = std::string(Files().GetOutputPath().GetText()) + folder;
    return !platform::IsSymbolicLink(real.c_str());
}

CRefString CProfiles::FindProfileFile(const CRefWString& wanted)
{
    CFileSystem& files = Files();
    const CRefString pattern = StringOr(kProfileSearchString, "Players\\*\\UserInfo.dat");
    CRefString name;
    const int search = files.FindFirst(pattern.GetText(), &name);
    if (search < 0)
        return {};
    CRefString found;
    // FindFirst has already filled in the first name, so the body runs before FindNext; 0 from
    // FindNext means another name follows. A file that cannot be opened or has no readable name is
    // skipped, and the first match wins.
    for (int more = 0; more == 0; more = files.FindNext(search, &name)) {
        CFileStream stream(&files);
        CRefWString stored;
        if (stream.Open(name.GetText(), kStreamRead) != 0 && ReadStoredProfileName(stream, &stored) &&
            SameStoredName(stored, wanted)) {
            found = name;
            break;
        }
    }
    // Reached after a match as well as after the last file, so the search handle is closed either
    // way.
    files.FindClose(search);
    return found;
}

int CProfiles::ListProfiles(IProfileNameList& list)
{
    CFileSystem& files = Files();
    const CRefString pattern = StringOr(kProfileSearchString, "Players\\*\\UserInfo.dat");
    CRefString name;
    const int search = files.FindFirst(pattern.GetText(), &name);
    if (search < 0)
        return 0;
    for (int more = 0; more == 0; more = files.FindNext(search, &name)) {
        CFileStream stream(&files);
        CRefWString stored;
        // Unreadable files are left out silently, so the result can be 1 with nothing added. Names
        // already in the list stay.
        if (stream.Open(name.GetText(), kStreamRead) != 0 && ReadStoredProfileName(stream, &stored))
            list.InsertString(stored);
    }
    files.FindClose(search);
    return 1;
}

CRefString CProfiles::MakeNewProfilePath(const CRefWString& name)
{
    const std::string folder = FolderNameFor(name);
    if (folder.empty())
        return {};
    const CRefString format = StringOr(kProfilePathString, "Players\\%s\\UserInfo.dat");
    CRefString path;
    path.Format(format.GetText(), folder.c_str());
    // With "Bob" taken, the loop tries "Bob01", "Bob02" and so on; %02d is a minimum width, so 100
    // gives "Bob100". Number 9999 is still tested, and if that is taken too the result is empty.
    // The number is always added to the plain folder name, not to the previous attempt.
    for (int n = 1; Files().FindFile(path.GetText(), nullptr) != nullptr; ++n) {
        if (n > kMaxFolderNumber)
            return {};
        CRefString numbered;
        numbered.Format("%s%02d", folder.c_str(), n);
        path.Format(format.GetText(), numbered.GetText());
    }
    return path;
}

bool CProfiles::IsValidProfileName(const CRefWString& name)
{
    if (name.IsEmpty())
        return false;
    // These four characters are refused only in first place: "#Bob" fails and "Bob#1" passes. The
    // empty test above must come first because name[0] is read here.
    const char16_t first = name[0];
    if (first == u'#' || first == u'$' || first == u'%' || first == u'@')
        return false;
    for (int32_t i = 0; i < name.GetLength(); ++i)
        if (name[i] == u'<')
            return false;
    return true;
}

int CProfiles::CreateProfile(const CRefWString& name)
{
    // Names are unique by exact comparison, so "bob" can be created beside "Bob".
    if (!IsValidProfileName(name) || !FindProfileFile(name).IsEmpty())
        return 0;
    const CRefString path = MakeNewProfilePath(name);
    if (path.IsEmpty() || !IsSafeProfileFolder(path.GetText()))
        return 0;

    // The new profile is built apart: the current one stays as it is.
    SPlayerProfile profile;
    profile.name = name;
    const int campaigns = Host().CampaignCount();
    // Index 255 means the network game, so campaign indexes stop at 254 even if the host counts
    // more. An intro video whose file is found is entered as already seen under its campaign's
    // index.
    for (int index = 0; index < campaigns && index < kCampaignNetwork; ++index) {
        SProfileCampaign campaign;
        if (!Host().GetCampaign(index, &campaign) || campaign.introVideo.IsEmpty())
            continue;
        CRefString video;
        FormatResourcePath(&video, 5889, "", campaign.introVideo.GetText());
        if (Files().FindFile(video.GetText(), nullptr) != nullptr)
            profile.seenVideos.FindOrInsert(uint32_t(index)).Add(campaign.introVideo);
    }
    // Resetting the options gives the default schemes to the current record; the new profile
    // takes them and the current record gets its own back.
    CRefString gameScheme = m_current.gameInterfaceScheme;
    CRefString editorScheme = m_current.editorInterfaceScheme;
    Host().ResetOptions(*this);
    profile.gameInterfaceScheme = m_current.gameInterfaceScheme;
    profile.editorInterfaceScheme = m_current.editorInterfaceScheme;
    m_current.gameInterfaceScheme = gameScheme;
    m_current.editorInterfaceScheme = editorScheme;
    // Built after ResetOptions, so the new file carries the options as the reset left them.
    SOptionsRecord options{};
    Host().BuildOptionsRecord(&options);

    CFileStream stream(&Files());
    if (stream.Open(path.GetText(), kStreamWrite) == 0)
        return 0;
    const int written = WriteProfileFile(stream, profile, options);
    // Close comes first in the condition so that it runs even after a failed write; 1 needs both
    // to succeed.
    return stream.Close() != 0 && written != 0 ? 1 : 0;
}

int CProfiles::LoadProfile(const CRefWString& name)
{
    const CRefString path = FindProfileFile(name);
    if (path.IsEmpty())
        return 0;
    CFileStream stream(&Files());
    if (stream.Open(path.GetText(), kStreamRead) == 0)
        return 0;
    // The file is read into a local record, so a failed read returns before m_current or the
    // host's options are touched.
    SPlayerProfile profile;
    SOptionsRecord options{};
    if (ReadProfileFile(stream, &profile, &options) == 0)
        return 0;
    uint32_t word = 0;
    // The record is a plain byte array; memcpy reads and writes the word without needing it to be
    // aligned. The mark bits are added to whatever the file held, and the other bits stay.
    std::memcpy(&word, options.data() + kOptionsMarkOffset, sizeof word);
    word |= kOptionsMarkBits;
    std::memcpy(options.data() + kOptionsMarkOffset, &word, sizeof word);
    const int32_t slash = std::string_view(path.GetText()).rfind('\\');
    // Keeps the trailing backslash: in "Players\Bob\UserInfo.dat" the last one is at 11, so 12
    // characters give "Players\Bob\". A non-empty folder is also SaveProfile's sign that a profile
    // was loaded.
    profile.folder = CRefString(path.GetText(), slash + 1);
    // The record is replaced before the options are applied, so a host that looks at the current
    // profile while applying them finds the new one.
    m_current = std::move(profile);
    Host().ApplyOptionsRecord(options);
    return 1;
}

int CProfiles::SaveProfile()
{
    // Only a profile that was loaded has a file: an empty record must not overwrite a profile
    // file that happens to store an empty name.
    if (m_current.folder.IsEmpty())
        return 0;
    // The file is found again by the record's name, not by its folder. If the name in memory no
    // longer equals the stored one, no file is found and nothing is written.
    const CRefString path = FindProfileFile(m_current.name);
    if (path.IsEmpty() || !IsSafeProfileFolder(path.GetText()))
        return 0;
    SOptionsRecord options{};
    Host().BuildOptionsRecord(&options);
    CFileStream stream(&Files());
    if (stream.Open(path.GetText(), kStreamWrite) == 0)
        return 0;
    const int written = WriteProfileFile(stream, m_current, options);
    return stream.Close() != 0 && written != 0 ? 1 : 0;
}

int CProfiles::DeleteProfileFolder(const char* path)
{
    if (!IsProfileFilePath(path) || Files().GetOutputPath().IsEmpty())
        return 0;
    std::string folder = path;
    folder = folder.substr(0, folder.rfind('\\'));
    const std::string real = std::string(Files().GetOutputPath().GetText()) + folder;
    // The profile's folder itself must be a folder of the output tree, not a link to elsewhere.
    if (!platform::IsRealDirectory(real.c_str()))
        return 0;
    return DeleteFolderTree(folder.c_str(), real.c_str());
}

int CProfiles::DeleteFolderTree(const char* name, const char* real)
{
    // Two parallel names are carried down: the file-system name for Unregister and the disk path
    // for the removals. Both get a trailing separator so that entry names can be appended
    // directly.
    std::string folderName = name != nullptr ? name : "";
    std::string folderReal = real != nullptr ? real : "";
    if (folderName.empty() || folderName.back() != '\\')
        folderName += '\\';
    if (folderReal.empty() || (folderReal.back() != '\\' && folderReal.back() != '/'))
        folderReal += '\\';
    std::vector<platform::SDiskEntry> entries;
    // The separator is cut off again for this test, because a path ending in one can be resolved
    // through the link to its target. The test is repeated at each level of the recursion.
    if (platform::IsSymbolicLink(folderReal.substr(0, folderReal.size() - 1).c_str()) ||
        !platform::ListDirectory(folderReal.c_str(), &entries))
        return 0;
    for (const platform::SDiskEntry& entry : entries) {
        // Following "." would recurse into the same folder without end, and ".." would climb to
        // the parent.
        if (entry.name == "." || entry.name == "..")
            continue;
        const std::string entryName = folderName + entry.name;
        const std::string entryReal = folderReal + entry.name;
        if (entry.isDirectory && !platform::IsSymbolicLink(entryReal.c_str())) {
            DeleteFolderTree(entryName.c_str(), entryReal.c_str());
            continue;
        }
        // A file, or a link of any kind: the entry itself goes, never what a link points to.
        platform::RemoveFile(entryReal.c_str());
        Files().Unregister(entryName.c_str());
    }
    // Works only once the contents are gone, hence after the loop. The return value says that the
    // folder could be listed; the results of the single removals are not part of it.
    platform::RemoveEmptyDirectory(folderReal.c_str());
    return 1;
}

// --- settings of the current profile -------------------------------------------------------------

bool CProfiles::IsValidCampaign(int index, SProfileCampaign* out)
{
    // Skirmish (0) and network (255) have no campaign record. With a CampaignCount of 5, indexes 1
    // to 4 can pass. The out record is written only on success.
    if (index < 1 || index >= kCampaignNetwork || index >= Host().CampaignCount())
        return false;
    SProfileCampaign campaign;
    if (!Host().GetCampaign(index, &campaign))
        return false;
    if (out != nullptr)
        *out = campaign;
    return true;
}

CRefString& CProfiles::CampaignScheme(int index)
{
    CStringArray& schemes = m_current.campaignInterfaceSchemes;
    // The list is indexed by the campaign index itself: index 3 needs 4 entries. Callers check
    // IsValidCampaign first, as a negative index is not caught here. Growing the list may move its
    // entries, so use the reference at once.
    if (schemes.GetCount() < index + 1)
        schemes.SetSize(index + 1);
    return schemes[index];
}

CRefString CProfiles::GetModeProfileRecord(int mode)
{
    if (mode == -1)
        mode = Host().InterfaceMode();
    SProfileCampaign campaign;
    const int index = Host().CampaignIndex();
    if (mode == kProfileModeGame && IsValidCampaign(index, &campaign)) {
        CRefString& scheme = CampaignScheme(index);
        // Reading can change the profile: an empty entry takes the campaign's default scheme and
        // keeps it in the record, though nothing is saved here.
        if (scheme.IsEmpty() && !campaign.defaultScheme.IsEmpty())
            scheme = campaign.defaultScheme;
        return scheme;
    }
    if (mode == kProfileModeEditor)
        return m_current.editorInterfaceScheme;
    return m_current.gameInterfaceScheme;
}

int CProfiles::SetModeProfileRecord(const char* name, int mode)
{
    if (mode == -1)
        mode = Host().InterfaceMode();
    const CRefString scheme(name != nullptr ? name : "");
    const int index = Host().CampaignIndex();
    if (mode == kProfileModeGame && IsValidCampaign(index))
        CampaignScheme(index) = scheme;
    else if (mode == 1 || mode == 2)
        m_current.gameInterfaceScheme = scheme;
    else if (mode == kProfileModeEditor)
        m_current.editorInterfaceScheme = scheme;
    // The layout runs whether or not a branch stored the name: in the front end (mode 4) nothing
    // is kept, yet the interface is laid out with the scheme.
    return Host().LayoutInterface(scheme.GetText());
}

int CProfiles::SetProfileRecordForType(const char* name, int type)
{
    const CRefString scheme(name != nullptr ? name : "");
    if (type == -1)
        m_current.editorInterfaceScheme = scheme;
    else if (type == 0)
        m_current.gameInterfaceScheme = scheme;
    else if (IsValidCampaign(type))
        CampaignScheme(type) = scheme;
    // A type that is no valid campaign index changes nothing and still gives 1.
    return 1;
}

void CProfiles::GetSavesFolder(CRefString* out, int index)
{
    *out = m_current.folder;
    // LoadProfile stores the folder with its backslash, so this adds one only for a folder set in
    // another way. With no profile loaded the result starts empty.
    if (!out->IsEmpty() && (*out)[out->GetLength() - 1] != '\\')
        *out += "\\";
    CRefWString folder;
    SProfileCampaign campaign;
    if (index == kCampaignNetwork) {
        folder = Translate("translateSavesDirectoryNetwork");
    } else if (index == kCampaignSkirmish) {
        folder = Translate("translateSavesDirectorySkirmish");
    } else if (IsValidCampaign(index, &campaign)) {
        // A campaign named "X" looks for the text "translateSavesX"; without that translation, the
        // race name for the same index is used.
        const std::string key = std::string("translateSaves") + campaign.name.GetText();
        if (HasTranslation(key.c_str()) != 0) {
            folder = Translate(key.c_str());
        } else {
            GetRaceName(folder, index);
            // Windows drops a dot at the end of a folder name, so one trailing dot is cut to keep
            // the name the same as the folder on disk.
            if (!folder.IsEmpty() && folder[folder.GetLength() - 1] == u'.')
                folder = CRefWString(folder.GetText(), folder.GetLength() - 1);
        }
    }
    // With no name for the index, the result stays the profile's own folder.
    if (folder.IsEmpty())
        return;
    folder += u"\\";
    CRefString narrow;
    folder.ToNarrow(narrow);
    *out += narrow;
}

void CProfiles::GetModeSavesFolder(CRefString* out) { GetSavesFolder(out, Host().CampaignIndex()); }

int CProfiles::FindName(const CStringArray& list, const char* name)
{
    // Campaign names are compared without regard to case and null counts as an empty name, unlike
    // profile names and seen videos, which must match exactly.
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (EqualsNoCase(list[i], name != nullptr ? name : "") != 0)
            return i;
    return -1;
}

void CProfiles::AddName(CStringArray& list, const char* name)
{
    // After "Alpha", adding "ALPHA" changes nothing and the first spelling stays.
    if (FindName(list, name) < 0)
        list.Add(CRefString(name != nullptr ? name : ""));
}

void CProfiles::RemoveName(CStringArray& list, const char* name)
{
    const int index = FindName(list, name);
    if (index >= 0)
        list.RemoveAt(index);
}

void CProfiles::EnableCampaign(const char* name, bool enable)
{
    // Removing from the opposite list first keeps a name from standing in both. The save result is
    // ignored, so without a loaded profile the change lives in memory only.
    if (enable) {
        RemoveDisabledCampaignName(name);
        AddCampaignName(name);
    } else {
        RemoveCampaignName(name);
        AddDisabledCampaignName(name);
    }
    SaveProfile();
}

CStringArray& CProfiles::GetCampaignVideoList()
{
    // The reference points into the current record, which LoadProfile replaces, so do not hold it
    // across a load.
    return m_current.seenVideos.FindOrInsert(uint32_t(Host().CampaignIndex()));
}

int CProfiles::AddSeenVideo(const char* name)
{
    const CRefString video(name != nullptr ? name : "");
    CStringArray& list = GetCampaignVideoList();
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (list[i].GetLength() == video.GetLength() &&
            std::memcmp(list[i].GetText(), video.GetText(), size_t(video.GetLength())) == 0)
            return i;
    // The count before adding is the index of the new entry: with 3 videos stored, the fourth gets
    // 3. A known video returned above without saving.
    const int32_t count = list.GetCount();
    list.Add(video);
    SaveProfile();
    return count;
}

CProfiles& Profiles()
{
    // Built on the first call with null pointers, so it uses the program's FileSystem() and its
    // own default host until SetHost gives another.
    static CProfiles profiles;
    return profiles;
}
