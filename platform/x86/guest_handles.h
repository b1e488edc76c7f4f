#pragma once
// CGuestHandles: game objects as 32-bit words for guest code. Guest memory never holds a host
// pointer: an object gets a handle the first time it is handed to a script, and the handle is
// turned back into the object when a script passes it in. 0 is null. Handles are not reused,
// so the handle of a forgotten (destroyed) object resolves to null instead of to a newcomer.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CGuestHandles {
public:
    // The handle of an object, made on first use; 0 for null (and 0 once handles run out).
    uint32_t HandleOf(void* object);
    // The object of a handle, or null for 0, unknown and forgotten handles.
    void* ObjectOf(uint32_t handle) const;
    // Drops the object's handle; call it when the object is destroyed.
    void Forget(void* object);
    size_t Count() const { return m_handles.size(); }

private:
    std::vector<void*> m_objects{nullptr}; // index = handle; slot 0 is null
    std::unordered_map<void*, uint32_t> m_handles;
};
