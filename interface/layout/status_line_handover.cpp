/*
 * Passes status texts from the posting threads to the main thread through one pending slot under
 * one lock, so a newer text replaces one not yet taken. SetLine refreshes the copies that posts
 * consult, and TakePending empties the slot.
 */
#include "interface/layout/status_line_handover.h"

int CStatusLineHandover::Post(const char16_t* text, bool onlyIfUnchanged)
{
    const std::u16string given = text != nullptr ? std::u16string(text) : std::u16string();
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_lineExists)
        return 0;
    if (!onlyIfUnchanged) {
        m_pendingText = given.empty() ? m_lastPosted : given;
        m_pending = true;
    } else {
        // A text still waiting counts as shown: with "A" last posted and "B" pending, a
        // conditional post of "C" is recorded but does not become pending.
        const std::u16string& shown = m_pending ? m_pendingText : m_shown;
        if (shown == m_lastPosted) {
            m_pendingText = given;
            m_pending = true;
        }
        m_lastPosted = given;
    }
    return 1;
}

int CStatusLineHandover::SetText(const char16_t* text)
{
    const std::u16string given = text != nullptr ? std::u16string(text) : std::u16string();
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_lineExists)
        return 0;
    m_pendingText = given;
    m_pending = true;
    return 1;
}

void CStatusLineHandover::SetLine(bool exists, std::u16string_view shown)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_lineExists = exists;
    m_shown.assign(shown);
}

bool CStatusLineHandover::TakePending(std::u16string* out)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_pending)
        return false;
    m_pending = false;
    *out = m_pendingText;
    // Updated here so that a conditional post before the next SetLine compares against the text
    // just taken.
    m_shown = m_pendingText;
    return true;
}

void CStatusLineHandover::ClearPending()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_pending = false;
}
