/*
 * Tests an installation in two independent checks: a data path in the machine settings, and
 * archives known to the file system. Names come from the string table; the key, value and folder
 * names have built-in fallbacks, the archive names do not. Each check ends at its first failure.
 */
#include "core/app/installation_check.h"

#include "core/io/files/file_system.h"
#include "core/io/saved/guid_text.h"
#include "core/text/resource_path.h"
#include "platform/settings/settings.h"

#include <cstring>

namespace {

std::string ResourceText(uint32_t id, const char* fallback)
{
    CRefString text;
    return LoadResourceString(id, &text) ? std::string(text.GetText()) : std::string(fallback);
}

} // namespace

bool CheckInstalledDataPath(CSettings& settings)
{
    // Only the machine store counts: the installation writes it, the game never does.
    CSettingsKey root = settings.MachineRoot();
    if (!root.IsValid())
        return false;
    CSettingsKey key = root.OpenKey(ResourceText(7939, "FileSystem"));
    SSettingValue value;
    std::string text;
    if (!key.IsValid() || key.QueryValue(ResourceText(7952, "DataPath"), &value) != eSettingsOk)
        return false;
    return value.type == eSettingString && value.GetString(&text) && !text.empty();
}

bool CheckInstalledArchives(const CFileSystem& fs, std::string* problem)
{
    uint8_t expected[16];
    TextToGuid(expected, kUpdateArchiveKeyText);
    const std::string folder = ResourceText(kArchiveFolderId, "WDFiles");
    for (uint32_t id = kFirstArchiveId; id <= kLastArchiveId; ++id) {
        CRefString name;
        // An id without a string names no archive, so gaps in the range are not failures.
        if (!LoadResourceString(id, &name))
            continue;
        const std::string prefixed = folder + "\\" + name.GetText();
        SFileInfo info;
        const char* found = fs.FindFile(prefixed.c_str(), &info);
        // The bare name is tried only when the folder form is unknown; info then serves the key
        // test below.
        if (found == nullptr)
            found = fs.FindFile(name.GetText(), &info);
        if (found == nullptr) {
            if (problem != nullptr)
                *problem = "the game archive " + prefixed + " is missing";
            return false;
        }
        // Both bounds are 8209, so of the 20 ids only that one has its key compared; the others
        // need only be present.
        if (id >= kFirstKeyedArchiveId && id <= kLastKeyedArchiveId &&
            (!info.hasKey || std::memcmp(info.key.bytes, expected, 16) != 0)) {
            if (problem != nullptr)
                *problem = "the game archive " + prefixed + " is not the one this build expects";
            return false;
        }
    }
    return true;
}
