#pragma once
// One store of typed settings values: a tree of keys, each with named values, kept in memory and,
// for file-backed stores, written through to a text file in the REGEDIT4 export syntax after every
// change (temporary file + rename, so a crash never leaves a half-written file).
//
// Keys are addressed by backslash paths ("Software\Kestrune\...\Graphics"); key names and value
// names are matched without regard to case (ASCII letters) and keep the spelling they were created
// with. Values and subkeys are enumerated by index in the order they were created, which is also
// the order of the file, so indices are stable across saves and loads.
//
// Error codes are the numbers the game's callers compare with (0 success, 2 not found, 5 access
// denied, 259 no more items, ...). A read-only store (the machine store) refuses every change with
// eSettingsAccessDenied and never writes its file.
//
// A store is safe to use from several threads: every operation takes the store's lock.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

enum ESettingsError : int32_t {
    eSettingsOk = 0,
    eSettingsNotFound = 2,
    eSettingsAccessDenied = 5,
    eSettingsInvalidName = 123,
    eSettingsInvalidParameter = 87, // a value its type cannot be (a dword of other than 4 bytes)
    eSettingsWriteFault = 29,       // the change is in memory but the file could not be written
    eSettingsWrongType = 1629,      // a typed query met a value of another type
    eSettingsNoMoreItems = 259,
};

// Value types, numbered as the stored files number them.
enum ESettingType : uint32_t {
    eSettingString = 1,
    eSettingBinary = 3,
    eSettingDword = 4,
};

// A stored value: its type and its bytes. Strings are 8-bit text without a terminator; dwords
// are 4 little-endian bytes. Values of other type numbers read from a file are kept as they are.
struct SSettingValue {
    uint32_t type = eSettingBinary;
    std::vector<uint8_t> data;

    static SSettingValue Dword(uint32_t v);
    static SSettingValue String(const std::string& s);
    static SSettingValue Binary(const std::vector<uint8_t>& bytes);

    // Each returns false (and leaves *out alone) when the type or size does not fit.
    bool GetDword(uint32_t* out) const;
    bool GetString(std::string* out) const;

    bool operator==(const SSettingValue&) const = default;
};

class CSettingsStore;
struct SSettingsNode;

// A handle to one key of a store: the store and the key's path. Cheap to copy. A handle whose
// key was deleted behaves like a missing key (queries fail with eSettingsNotFound).
class CSettingsKey {
public:
    CSettingsKey() = default;
    bool IsValid() const { return m_store != nullptr; }
    const std::string& Path() const { return m_path; }
    CSettingsStore* Store() const { return m_store; }

    // The subkey at a relative backslash path; an invalid handle when it does not exist.
    CSettingsKey OpenKey(const std::string& subPath) const;
    // Opens the subkey, creating every missing key on the way. In a read-only store an existing
    // key opens and a missing one fails with eSettingsAccessDenied.
    CSettingsKey CreateKey(const std::string& subPath, int32_t* error = nullptr) const;

    int32_t QueryValue(const std::string& name, SSettingValue* out) const;
    int32_t QueryDword(const std::string& name, uint32_t* out) const;
    int32_t QueryString(const std::string& name, std::string* out) const;
    int32_t QueryBinary(const std::string& name, std::vector<uint8_t>* out) const;

    // Stores the value as it will read back from the file; a dword value must be 4 bytes
    // (eSettingsInvalidParameter otherwise).
    int32_t SetValue(const std::string& name, const SSettingValue& value) const;
    int32_t SetDword(const std::string& name, uint32_t value) const;
    int32_t SetString(const std::string& name, const std::string& value) const;
    int32_t SetBinary(const std::string& name, const std::vector<uint8_t>& value) const;

    int32_t DeleteValue(const std::string& name) const;
    // Deletes the subkey with everything below it.
    int32_t DeleteKey(const std::string& subPath) const;

    // The value or subkey at an index: eSettingsNoMoreItems past the last one.
    int32_t EnumValue(uint32_t index, std::string* name, SSettingValue* value = nullptr) const;
    int32_t EnumKey(uint32_t index, std::string* name) const;

private:
    friend class CSettingsStore;
    CSettingsKey(CSettingsStore* store, std::string path) : m_store(store), m_path(std::move(path)) {}
    // Runs f on this key's node under the store's lock; the errors of a missing key or, for a
    // change, of a read-only store come first.
    template <class F>
    int32_t WithNode(bool change, F f) const;

    CSettingsStore* m_store = nullptr;
    std::string m_path; // full path from the store's top, components separated by one backslash
};

class CSettingsStore {
public:
    // hiveName heads every key line of the file ("HKEY_CURRENT_USER").
    CSettingsStore(std::string hiveName, bool readOnly);
    ~CSettingsStore();
    CSettingsStore(const CSettingsStore&) = delete;
    CSettingsStore& operator=(const CSettingsStore&) = delete;

    // Empties the store and keeps it in memory only.
    void UseMemory();
    // Empties the store and loads it from the file at path (a missing file gives an empty store).
    // Returns false when the file exists but could not be read or was damaged; whatever was valid
    // has been loaded and Problems() says what was wrong. Later changes are written to the path;
    // a damaged file is first kept as path + ".damaged".
    bool LoadFile(const std::string& path);

    // Replaces the contents by the REGEDIT4 text (no file involved). Returns false when damaged.
    bool LoadText(const std::string& text);
    // The contents as REGEDIT4 text.
    std::string SaveText() const;

    bool IsReadOnly() const { return m_readOnly; }
    const std::string& FilePath() const { return m_path; }
    const std::string& HiveName() const { return m_hive; }
    // What was wrong with the last loaded file or text, one line per problem.
    std::vector<std::string> Problems() const;

    // The top of the tree (the hive itself).
    CSettingsKey Root() { return CSettingsKey(this, std::string()); }

private:
    friend class CSettingsKey;

    SSettingsNode* Find(const std::string& path) const;
    int32_t Commit(); // writes the file after a change; eSettingsOk for memory stores

    std::string m_hive;
    bool m_readOnly;
    std::string m_path; // the backing file, empty for a memory store
    // The text of a damaged file as it was loaded; saved beside it (".damaged") before the first
    // write replaces it, so that what could not be read is not lost.
    std::string m_damagedText;
    std::unique_ptr<SSettingsNode> m_root;
    std::vector<std::string> m_problems;
    mutable std::mutex m_mutex;
};
