/*
 * A vector leads from handle to object and a hash map back; both must change together.
 */
#include "platform/x86/guest_handles.h"

uint32_t CGuestHandles::HandleOf(void* object)
{
    if (!object)
        return 0;
    if (auto it = m_handles.find(object); it != m_handles.end())
        return it->second;
    if (m_objects.size() > 0xFFFFFFFEull)
        return 0;
    const auto handle = static_cast<uint32_t>(m_objects.size());
    m_objects.push_back(object);
    m_handles.emplace(object, handle);
    return handle;
}

void* CGuestHandles::ObjectOf(uint32_t handle) const { return handle < m_objects.size() ? m_objects[handle] : nullptr; }

// Blanking the slot keeps later indices valid; a new object at the same address gets a fresh
// handle.
void CGuestHandles::Forget(void* object)
{
    auto it = m_handles.find(object);
    if (it == m_handles.end())
        return;
    m_objects[it->second] = nullptr;
    m_handles.erase(it);
}
