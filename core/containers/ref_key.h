#pragma once
// CRefKey: a counted 16-byte identity key (levels, saved games and files are also found by
// key). The key bytes follow the object's table pointer and reference count.

#include <cstdint>
#include <cstring>

#include "core/containers/ref_object.h"

class CRefKey : public CRefObject {
public:
    CRefKey() = default;
    explicit CRefKey(const uint8_t* bytes) { std::memcpy(m_bytes, bytes, sizeof m_bytes); }

    uint8_t m_bytes[16] = {};
};

// The address of the 16 key bytes.
inline const uint8_t* GetKeyBytes(const CRefKey* key) { return key->m_bytes; }
