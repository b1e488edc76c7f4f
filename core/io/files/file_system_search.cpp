// Searches over the registered names and unique names from patterns.
#include "core/io/files/file_system.h"

#include <string>

namespace {

constexpr int32_t kSearchOpen = 1;
constexpr int32_t kSearchExhausted = 0;
constexpr int32_t kSearchClosed = -2;

} // namespace

int CFileSystem::FindFirst(const char* pattern, CRefString* name)
{
    SettleWrites();
    size_t slot = 0;
    while (slot < m_searches.size() && m_searches[slot].state != kSearchClosed)
        ++slot;
    if (slot == m_searches.size())
        m_searches.emplace_back();
    SSearch& search = m_searches[slot];
    search.pattern = pattern != nullptr ? pattern : "";
    search.state = m_names.IsEmpty() ? kSearchExhausted : kSearchOpen;
    search.bucket = 0;
    search.position = 0;
    const int handle = static_cast<int>(slot);
    if (FindNext(handle, name) != 0) {
        FindClose(handle);
        return -1;
    }
    return handle;
}

int CFileSystem::FindNext(int handle, CRefString* name)
{
    if (handle < 0 || handle >= static_cast<int>(m_searches.size()) || m_searches[handle].state == kSearchClosed)
        return -2;
    SSearch& search = m_searches[handle];
    if (search.state == kSearchExhausted)
        return -1;
    while (const CFileNameTable::SNode* node = m_names.Next(&search.bucket, &search.position)) {
        if (WildcardMatch(node->key.GetText(), search.pattern.GetText())) {
            *name = node->key;
            return 0;
        }
    }
    search.state = kSearchExhausted;
    return -1;
}

int CFileSystem::FindClose(int handle)
{
    if (handle < 0 || handle >= static_cast<int>(m_searches.size()) || m_searches[handle].state == kSearchClosed)
        return -2;
    m_searches[handle].state = kSearchClosed;
    while (!m_searches.empty() && m_searches.back().state == kSearchClosed)
        m_searches.pop_back();
    return -1;
}

namespace {

// Adds one to text as a decimal number: from the last character back, a character other than
// '9' goes up by one and ends the step; a '9' becomes '0' and carries (all nines wrap to zeros).
void Increment(std::string* text)
{
    for (size_t i = text->size(); i-- > 0;) {
        if ((*text)[i] != '9') {
            ++(*text)[i];
            return;
        }
        (*text)[i] = '0';
    }
}

} // namespace

int CFileSystem::MakeUniqueName(CRefString* out, const char* pattern) const
{
    SettleBeforeLookup();
    const std::string form = pattern != nullptr ? pattern : "";
    std::vector<size_t> slots;
    for (size_t i = 0; i < form.size(); ++i)
        if (form[i] == '?')
            slots.push_back(i);

    std::string greatest;
    bool any = false;
    m_names.ForEach([&](const CRefString& name, const SFileInfo&) {
        if (!WildcardMatch(name.GetText(), form.c_str()))
            return;
        std::string digits;
        for (size_t i : slots)
            digits += name.GetAt(static_cast<int32_t>(i));
        if (!digits.empty() && digits[0] == '!')
            return;
        if (!any || digits > greatest)
            greatest = digits;
        any = true;
    });

    std::string number = any ? greatest : std::string(slots.size(), '0');
    if (any)
        Increment(&number);
    // Numbers may wrap or sit between names in use: step on until a free name comes up. Each
    // step makes a new name until the numbers wrap around, so one step more than there are
    // names either finds a free one or proves that every name is taken.
    std::string candidate = form;
    for (int32_t step = 0; step <= m_names.GetCount() + 1; ++step) {
        for (size_t k = 0; k < slots.size(); ++k)
            candidate[slots[k]] = number[k];
        if (m_names.Find(candidate.c_str()) == nullptr) {
            *out = candidate.c_str();
            return 1;
        }
        if (slots.empty())
            break;
        Increment(&number);
    }
    out->Empty();
    return 0;
}
