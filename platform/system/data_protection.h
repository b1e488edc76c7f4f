#pragma once
// Protection of small secrets of the user (a stored account password) at rest: the text is
// sealed with AES-256-GCM under a key that belongs to the user, kept in a file that only the
// user may read ($XDG_CONFIG_HOME/torvane/protection.key, made with 32 random bytes on first
// use). The sealed form is printable text: the marker "tvp1:" and the hex digits of the nonce,
// the ciphertext and the tag, so that it can stand wherever a narrow string is stored.
//
// A file copied to another user's account cannot be opened there: the key stays behind.

#include <string>
#include <string_view>

// The sealed form of the text; false (out emptied) when the user's key cannot be read or made.
bool ProtectUserData(std::string_view plain, std::string* out);
// The text of a sealed form; false when the text is not a sealed form or does not open with the
// user's key (a damaged or foreign value).
bool UnprotectUserData(std::string_view sealed, std::string* out);
// Whether the text carries the sealed form's marker.
bool LooksProtected(std::string_view text);

// The key file (tests use their own; empty restores the default).
void SetUserDataKeyPath(const std::string& path);
std::string DefaultUserDataKeyPath();
