#pragma once
// Building the program's file system at start-up from the settings: key "FileSystem", value
// "DataPath" (the mount list) and "OutputDir" (where written files go), each read by the
// settings rule (user store, machine store, else the default written back into the user store).
// The defaults are the sample data of the build tree and its output folder.

#include "platform/settings/settings.h"

class CFileSystem;

// The identity the program registers itself under ("Torvane.exe").
constexpr char kProgramFileName[] = "Torvane.exe";
constexpr char kProgramDisplayName[] = "Torvane";
constexpr char kProgramKeyText[] = "5d2f7a31-9c4e-4b1a-8e6f-0c3b7d9a2e14";
constexpr uint32_t kProgramValue = 18245;

// Empties fs, sets its output folder, mounts the data path and registers the program.
void MountProgramFileSystem(CFileSystem& fs, CSettings& settings);
