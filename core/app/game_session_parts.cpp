/*
 * Keeps a session's parts in a table indexed by program-wide kind number, beside a list of
 * creation order that Clear unwinds from the back.
 */
#include "core/app/game_session_parts.h"

#include <atomic>

namespace {
// The parts of the current game session (set by its scope).
CGameSessionParts* g_currentParts = nullptr;
} // namespace

size_t CGameSessionParts::NextKind()
{
    static std::atomic<size_t> next{0};
    return next++;
}

void* CGameSessionParts::Make(size_t kind, void* (*make)(), void (*free)(void*))
{
    // A session whose first part is kind 5 grows to 6 slots, the unused ones null.
    if (kind >= m_parts.size())
        m_parts.resize(kind + 1);
    m_parts[kind] = {make(), free};
    m_order.push_back(kind);
    return m_parts[kind].part;
}

void CGameSessionParts::Clear()
{
    while (!m_order.empty()) {
        SSlot& slot = m_parts[m_order.back()];
        m_order.pop_back();
        void* part = slot.part;
        // Emptied before the free call, so Find cannot return a part being destroyed.
        slot.part = nullptr;
        slot.free(part);
    }
}

void SetCurrentGameSessionParts(CGameSessionParts* parts) { g_currentParts = parts; }

CGameSessionParts* FindCurrentGameSessionParts() { return g_currentParts; }
