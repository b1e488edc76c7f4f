#pragma once
// Identity keys: 16-byte GUIDs in the memory layout of one 32-bit, two 16-bit and eight 8-bit
// fields (the first three little-endian). Their text form is
// "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x": 36 characters, lowercase digits.

#include "core/text/ref_string.h"

#include <cstdint>

void GuidToText(CRefString* out, const uint8_t key[16]);
// Text that does not hold all eleven fields (followed by the end of the text) gives the all-zero
// key. Returns whether the text was well formed.
bool TextToGuid(uint8_t out[16], const char* text);
// A new random key (version 4 layout) from the system's generator. False when the system gave
// no random bytes (the key is then all zero).
bool CreateGuid(uint8_t out[16]);
// Whether all 16 bytes are zero.
bool IsNullGuid(const uint8_t key[16]);
