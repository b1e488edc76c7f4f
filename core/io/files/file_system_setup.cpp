/*
 * Rebuilds a file system from two settings, which are both read before the old contents are
 * dropped. The names of the settings come from string resources, with English literals as the
 * fallback.
 */
#include "core/io/files/file_system_setup.h"

#include "build_config.h"
#include "core/io/files/file_system.h"
#include "core/text/resource_path.h"
#include "platform/process/process.h"

namespace {

std::string ResourceText(uint32_t id, const char* fallback)
{
    CRefString text;
    return LoadResourceString(id, &text) ? std::string(text.GetText()) : std::string(fallback);
}

} // namespace

void MountProgramFileSystem(CFileSystem& fs, CSettings& settings)
{
    const CSettingsSection section = settings.Section(ResourceText(7939, "FileSystem"));
    const std::string output = section.ReadString(ResourceText(7953, "OutputDir"), TORVANE_DEFAULT_OUTPUT_DIR);
    // The default is two entries joined by ';', the data folder before the output folder.
    const std::string dataPath =
        section.ReadString(ResourceText(7952, "DataPath"),
                           TORVANE_DEFAULT_DATA_DIR "/>;" TORVANE_DEFAULT_OUTPUT_DIR "/>");
    fs.Reset();
    fs.SetOutputPath(output.c_str());
    fs.MountDataPath(dataPath.c_str());
    fs.RegisterProgram(kProgramFileName, kProgramDisplayName, kProgramKeyText, kProgramValue, ProgramPath().c_str());
}
