#pragma once
// Whether the game is installed: the machine settings name a data path, and the file system
// knows every game archive the program's string table lists, the update archive with the
// identity key this build expects.

#include <cstdint>
#include <string>

class CFileSystem;
class CSettings;

// The identity key, as text, that the update archive ("Update001.wd") must carry.
constexpr char kUpdateArchiveKeyText[] = "3b9e4c1d-7a52-4f08-b6e3-91d2c5a8f047";

// String ids of the archive names: the folder, the first and last name, and the names whose
// identity key is compared.
constexpr uint32_t kArchiveFolderId = 8192;
constexpr uint32_t kFirstArchiveId = 8193;
constexpr uint32_t kLastArchiveId = 8212;
constexpr uint32_t kFirstKeyedArchiveId = 8209;
constexpr uint32_t kLastKeyedArchiveId = 8209;

// The machine key "FileSystem" holds a non-empty text "DataPath".
bool CheckInstalledDataPath(CSettings& settings);
// Every listed archive, "<folder>\<name>" or else the bare name, is known to fs, and the keyed
// ones carry the expected key. When one is not, problem (if given) says which and what is wrong.
bool CheckInstalledArchives(const CFileSystem& fs, std::string* problem = nullptr);
