#pragma once
// Inside the settings store: the key tree and its REGEDIT4 text form.

#include "platform/settings/settings_store.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Key and value names compare without regard to the case of ASCII letters.
bool SettingsNameEquals(const std::string& a, const std::string& b);

struct SSettingsNode {
    std::string name;
    std::vector<std::unique_ptr<SSettingsNode>> children;      // creation order
    std::vector<std::pair<std::string, SSettingValue>> values; // creation order

    SSettingsNode* FindChild(const std::string& childName) const;
    SSettingsNode* AddChild(const std::string& childName); // returns the existing child if any
    // Index of the named value, or -1.
    int FindValue(const std::string& valueName) const;
    void SetValue(const std::string& valueName, const SSettingValue& value);
};

// A name the file can hold: no line break and no NUL.
bool SettingsNameIsStorable(const std::string& name);

// Splits a backslash path into its components. Returns false for an empty component (a leading,
// trailing or doubled backslash) or a character the file cannot hold; an empty path gives no
// components.
bool SplitSettingsPath(const std::string& path, std::vector<std::string>* parts);

// Parses REGEDIT4 text into root (which should be empty). Key lines must name hiveName first.
// Whatever is valid is loaded; every damaged line is skipped and described in problems.
// Returns true when nothing was damaged.
bool ParseRegeditText(const std::string& text, const std::string& hiveName, SSettingsNode* root,
                      std::vector<std::string>* problems);

// The whole tree as REGEDIT4 text: every key (also empty ones) in creation order, parents first.
std::string FormatRegeditText(const SSettingsNode& root, const std::string& hiveName);
