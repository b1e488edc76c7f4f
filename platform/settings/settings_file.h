#pragma once
// File access of the settings store.

#include <string>

// Reads the whole file. Returns false when it cannot be read; *exists tells a missing file apart.
bool ReadSettingsFile(const std::string& path, std::string* text, bool* exists);

// Replaces the file by text atomically: the text goes to path + ".tmp" in the same folder, is
// flushed to the disk and renamed over path, so that readers see the old or the new file and
// never a part of one. Missing parent folders are created. On failure the old file is left as it
// was and the temporary file is removed; *error then says why.
bool WriteSettingsFileAtomically(const std::string& path, const std::string& text, std::string* error);
