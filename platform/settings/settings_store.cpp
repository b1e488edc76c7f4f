// The settings store: key tree operations and write-through to the file.
#include "platform/settings/settings_store.h"

#include "platform/settings/settings_file.h"
#include "platform/settings/settings_node.h"

#include <cstdio>

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// An empty base, the hive itself, adds no separator: "" with {"A", "B"} gives "A\B", and "S" with
// the same parts gives "S\A\B".
std::string JoinPath(const std::string& base, const std::vector<std::string>& parts)
{
    std::string path = base;
    for (const std::string& p : parts) {
        if (!path.empty())
            path.push_back('\\');
        path += p;
    }
    return path;
}

} // namespace

bool SettingsNameEquals(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

bool SettingsNameIsStorable(const std::string& name)
{
    // The length 3 is needed: built from the bare literal, the string would end at the NUL and the
    // search would miss that character.
    return name.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// On failure, parts may already hold the components in front of the bad one, so callers use it
// only after a true result.
bool SplitSettingsPath(const std::string& path, std::vector<std::string>* parts)
{
    parts->clear();
    if (path.empty())
        return true;
    if (!SettingsNameIsStorable(path))
        return false;
    size_t start = 0;
    for (;;) {
        size_t end = path.find('\\', start);
        // For "A\" the second round starts at 2, the length of the path, where substr still gives
        // an empty string; the trailing backslash is thus refused like a doubled one.
        std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty())
            return false;
        parts->push_back(std::move(part));
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

// Searches in creation order. The node lives on the heap, so the pointer stays good while siblings
// are added and ends only when this child is erased.
SSettingsNode* SSettingsNode::FindChild(const std::string& childName) const
{
    for (const auto& child : children) {
        if (SettingsNameEquals(child->name, childName))
            return child.get();
    }
    return nullptr;
}

SSettingsNode* SSettingsNode::AddChild(const std::string& childName)
{
    if (SSettingsNode* existing = FindChild(childName))
        return existing;
    children.push_back(std::make_unique<SSettingsNode>());
    children.back()->name = childName;
    return children.back().get();
}

int SSettingsNode::FindValue(const std::string& valueName) const
{
    for (size_t i = 0; i < values.size(); ++i) {
        if (SettingsNameEquals(values[i].first, valueName))
            return int(i);
    }
    return -1;
}

void SSettingsNode::SetValue(const std::string& valueName, const SSettingValue& value)
{
    int i = FindValue(valueName);
    if (i >= 0)
        values[size_t(i)].second = value; // keeps the name's first spelling and its index
    else
        values.emplace_back(valueName, value);
}

// ---- SSettingValue

SSettingValue SSettingValue::Dword(uint32_t v)
{
    SSettingValue value;
    value.type = eSettingDword;
    // The casts keep the low eight bits of each shift: 0x12345678 is stored as 78 56 34 12,
    // whatever the byte order of the machine.
    value.data = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return value;
}

SSettingValue SSettingValue::String(const std::string& s)
{
    SSettingValue value;
    value.type = eSettingString;
    value.data.assign(s.begin(), s.end());
    return value;
}

SSettingValue SSettingValue::Binary(const std::vector<uint8_t>& bytes)
{
    SSettingValue value;
    value.type = eSettingBinary;
    value.data = bytes;
    return value;
}

bool SSettingValue::GetDword(uint32_t* out) const
{
    // data is a public field, so the size is checked before the four bytes are indexed.
    if (type != eSettingDword || data.size() != 4)
        return false;
    *out = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    return true;
}

bool SSettingValue::GetString(std::string* out) const
{
    if (type != eSettingString)
        return false;
    out->assign(data.begin(), data.end());
    return true;
}

// ---- CSettingsStore

CSettingsStore::CSettingsStore(std::string hiveName, bool readOnly)
    : m_hive(std::move(hiveName)), m_readOnly(readOnly), m_root(std::make_unique<SSettingsNode>())
{
}

// Defined here because the header only declares SSettingsNode, and destroying the unique_ptr needs
// the complete type.
CSettingsStore::~CSettingsStore() = default;

void CSettingsStore::UseMemory()
{
    std::lock_guard lock(m_mutex);
    // The empty path is what turns Commit into a no-op.
    m_path.clear();
    m_damagedText.clear();
    m_problems.clear();
    m_root = std::make_unique<SSettingsNode>();
}

// The file is read before the lock is taken, so other threads wait only for the parsing. Existing
// key handles stay usable: they hold a path, which is looked up in the new tree at their next
// call.
bool CSettingsStore::LoadFile(const std::string& path)
{
    std::string text;
    bool exists = false;
    bool read = ReadSettingsFile(path, &text, &exists);
    std::lock_guard lock(m_mutex);
    m_path = path;
    m_damagedText.clear();
    m_problems.clear();
    m_root = std::make_unique<SSettingsNode>();
    if (!read) {
        // A missing file is no error, and m_path stays set, so the first change creates the file.
        if (!exists)
            return true;
        // Nothing was loaded; writing would replace a file we could not even look at, so the
        // changes of this run stay in memory.
        m_problems.push_back("cannot read " + path + "; changes are not saved");
        m_path.clear();
        return false;
    }
    if (ParseRegeditText(text, m_hive, m_root.get(), &m_problems))
        return true;
    // Kept until the first Commit, which saves it beside the file before anything is overwritten.
    m_damagedText = std::move(text);
    return false;
}

bool CSettingsStore::LoadText(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_problems.clear();
    m_root = std::make_unique<SSettingsNode>();
    return ParseRegeditText(text, m_hive, m_root.get(), &m_problems);
}

std::string CSettingsStore::SaveText() const
{
    std::lock_guard lock(m_mutex);
    return FormatRegeditText(*m_root, m_hive);
}

std::vector<std::string> CSettingsStore::Problems() const
{
    std::lock_guard lock(m_mutex);
    return m_problems;
}

// Takes no lock: the caller must hold m_mutex, and the node may be used only as long as it does.
// An empty path gives the root; a malformed one gives null, like a missing key.
SSettingsNode* CSettingsStore::Find(const std::string& path) const
{
    std::vector<std::string> parts;
    if (!SplitSettingsPath(path, &parts))
        return nullptr;
    SSettingsNode* node = m_root.get();
    for (const std::string& part : parts) {
        node = node->FindChild(part);
        if (!node)
            return nullptr;
    }
    return node;
}

// Runs with m_mutex held by the caller and writes the whole tree, not just the change. On a
// failure the change stays in memory, and the next Commit writes it along with its own.
int32_t CSettingsStore::Commit()
{
    if (m_path.empty())
        return eSettingsOk;
    std::string error;
    // The damaged text goes out first. If that fails, the original file is not replaced and
    // m_damagedText stays set, so the next change tries again.
    if (!m_damagedText.empty()) {
        if (!WriteSettingsFileAtomically(m_path + ".damaged", m_damagedText, &error)) {
            std::fprintf(stderr, "settings: %s\n", error.c_str());
            return eSettingsWriteFault;
        }
        // Cleared after the copy succeeded, so later commits do not write it again.
        m_damagedText.clear();
    }
    if (!WriteSettingsFileAtomically(m_path, FormatRegeditText(*m_root, m_hive), &error)) {
        std::fprintf(stderr, "settings: %s\n", error.c_str());
        return eSettingsWriteFault;
    }
    return eSettingsOk;
}

// ---- CSettingsKey

template <class F>
int32_t CSettingsKey::WithNode(bool change, F f) const
{
    if (!m_store)
        return eSettingsNotFound;
    // m_readOnly is set once by the constructor and can be read without the lock. Since this test
    // precedes the look-up, a change in a read-only store reports access denied even for a missing
    // key.
    if (change && m_store->m_readOnly)
        return eSettingsAccessDenied;
    // The lock is held while f runs, and std::mutex cannot be locked twice by one thread: f must
    // not call a method that locks the store, such as SaveText or QueryValue.
    std::lock_guard lock(m_store->m_mutex);
    SSettingsNode* node = m_store->Find(m_path);
    if (!node)
        return eSettingsNotFound;
    return f(node);
}

CSettingsKey CSettingsKey::OpenKey(const std::string& subPath) const
{
    if (!m_store)
        return {};
    std::vector<std::string> parts;
    if (!SplitSettingsPath(subPath, &parts))
        return {};
    std::lock_guard lock(m_store->m_mutex);
    SSettingsNode* node = m_store->Find(m_path);
    if (!node)
        return {};
    for (std::string& part : parts) {
        node = node->FindChild(part);
        if (!node)
            return {};
        // Takes over the stored spelling, so Path() of a key created as "Graphics" and opened as
        // "GRAPHICS" ends in "Graphics".
        part = node->name;
    }
    return CSettingsKey(m_store, JoinPath(m_path, parts));
}

CSettingsKey CSettingsKey::CreateKey(const std::string& subPath, int32_t* error) const
{
    int32_t dummy;
    int32_t& result = error ? *error : dummy;
    // The default for the early returns that follow: a handle without a store, or one whose own
    // key is gone.
    result = eSettingsNotFound;
    if (!m_store)
        return {};
    std::vector<std::string> parts;
    if (!SplitSettingsPath(subPath, &parts)) {
        result = eSettingsInvalidName;
        return {};
    }
    std::lock_guard lock(m_store->m_mutex);
    SSettingsNode* node = m_store->Find(m_path);
    if (!node)
        return {};
    bool created = false;
    for (std::string& part : parts) {
        SSettingsNode* child = node->FindChild(part);
        if (!child) {
            // Checked per component, so a read-only store opens existing keys and stops at the
            // first missing one without having added anything.
            if (m_store->m_readOnly) {
                result = eSettingsAccessDenied;
                return {};
            }
            child = node->AddChild(part);
            created = true;
        }
        part = child->name;
        node = child;
    }
    // One write covers all the keys created above; if each of them existed, the file is left
    // alone.
    result = created ? m_store->Commit() : eSettingsOk;
    // A key that could not be saved still exists in memory and opens.
    return CSettingsKey(m_store, JoinPath(m_path, parts));
}

// A null out only tests whether the value exists. On an error *out keeps its old contents.
int32_t CSettingsKey::QueryValue(const std::string& name, SSettingValue* out) const
{
    return WithNode(false, [&](SSettingsNode* node) {
        int i = node->FindValue(name);
        // Each return of the lambda is cast to int32_t because its return type is deduced and must
        // be the same everywhere.
        if (i < 0)
            return int32_t(eSettingsNotFound);
        if (out)
            *out = node->values[size_t(i)].second;
        return int32_t(eSettingsOk);
    });
}

int32_t CSettingsKey::QueryDword(const std::string& name, uint32_t* out) const
{
    SSettingValue value;
    int32_t result = QueryValue(name, &value);
    // A dword of the wrong size is reported as a wrong type too, and *out is left alone.
    if (result == eSettingsOk && !value.GetDword(out))
        return eSettingsWrongType;
    return result;
}

int32_t CSettingsKey::QueryString(const std::string& name, std::string* out) const
{
    SSettingValue value;
    int32_t result = QueryValue(name, &value);
    if (result == eSettingsOk && !value.GetString(out))
        return eSettingsWrongType;
    return result;
}

int32_t CSettingsKey::QueryBinary(const std::string& name, std::vector<uint8_t>* out) const
{
    SSettingValue value;
    int32_t result = QueryValue(name, &value);
    if (result != eSettingsOk)
        return result;
    if (value.type != eSettingBinary)
        return eSettingsWrongType;
    *out = std::move(value.data);
    return eSettingsOk;
}

int32_t CSettingsKey::SetValue(const std::string& name, const SSettingValue& value) const
{
    // Unlike a key path, the name is not split, so a backslash or an empty name passes this check.
    if (!SettingsNameIsStorable(name))
        return eSettingsInvalidName;
    // The file holds a dword as exactly four bytes; any other size would not read back.
    if (value.type == eSettingDword && value.data.size() != 4)
        return eSettingsInvalidParameter;
    return WithNode(true, [&](SSettingsNode* node) {
        int i = node->FindValue(name);
        if (i >= 0 && node->values[size_t(i)].second == value)
            return int32_t(eSettingsOk); // unchanged: no need to rewrite the file
        node->SetValue(name, value);
        return m_store->Commit();
    });
}

int32_t CSettingsKey::SetDword(const std::string& name, uint32_t value) const
{
    return SetValue(name, SSettingValue::Dword(value));
}

int32_t CSettingsKey::SetString(const std::string& name, const std::string& value) const
{
    return SetValue(name, SSettingValue::String(value));
}

int32_t CSettingsKey::SetBinary(const std::string& name, const std::vector<uint8_t>& value) const
{
    return SetValue(name, SSettingValue::Binary(value));
}

int32_t CSettingsKey::DeleteValue(const std::string& name) const
{
    return WithNode(true, [&](SSettingsNode* node) {
        int i = node->FindValue(name);
        if (i < 0)
            return int32_t(eSettingsNotFound);
        // The later values move down by one: after value 1 of three is erased, the former value 2
        // answers to index 1. A loop that deletes while enumerating must allow for this.
        node->values.erase(node->values.begin() + i);
        return m_store->Commit();
    });
}

int32_t CSettingsKey::DeleteKey(const std::string& subPath) const
{
    std::vector<std::string> parts;
    // An empty path would mean this key itself, which only its parent can remove; the root
    // therefore cannot be deleted.
    if (!SplitSettingsPath(subPath, &parts) || parts.empty())
        return eSettingsInvalidName;
    return WithNode(true, [&](SSettingsNode* node) {
        // Walks to the parent of the last component: for "A\B\C" it stops at B, and C is looked
        // for among the children of B.
        for (size_t p = 0; p + 1 < parts.size(); ++p) {
            node = node->FindChild(parts[p]);
            if (!node)
                return int32_t(eSettingsNotFound);
        }
        for (auto it = node->children.begin(); it != node->children.end(); ++it) {
            if (SettingsNameEquals((*it)->name, parts.back())) {
                // Erasing the pointer frees the whole subtree. Handles into it find no node at
                // their next call.
                node->children.erase(it);
                return m_store->Commit();
            }
        }
        return int32_t(eSettingsNotFound);
    });
}

// Callers count up from 0 until eSettingsNoMoreItems. Each call locks on its own, so a change by
// another thread between two calls can shift the indices.
int32_t CSettingsKey::EnumValue(uint32_t index, std::string* name, SSettingValue* value) const
{
    return WithNode(false, [&](SSettingsNode* node) {
        if (index >= node->values.size())
            return int32_t(eSettingsNoMoreItems);
        if (name)
            *name = node->values[index].first;
        if (value)
            *value = node->values[index].second;
        return int32_t(eSettingsOk);
    });
}

// Unlike in EnumValue, name must not be null.
int32_t CSettingsKey::EnumKey(uint32_t index, std::string* name) const
{
    return WithNode(false, [&](SSettingsNode* node) {
        if (index >= node->children.size())
            return int32_t(eSettingsNoMoreItems);
        *name = node->children[index]->name;
        return int32_t(eSettingsOk);
    });
}
