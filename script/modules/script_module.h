#pragma once
// CScriptModule: one compiled script module ready to run, shared by every script instance of
// its file. Loading reads the image, keeps an unlinked copy (what saved games carry), places
// the code and data blocks in the script machine's guest memory and links them there:
// built-in calls are patched to the machine's thunks, data references get the data block's
// guest address, and the entry tables become guest addresses. From then on the code is
// read+execute for the guest and never moves.
//
// Modules are counted (CRefPersistent): the loader's caller and every instance hold one
// reference each, and the last Release destroys the module. While it exists a module is found
// through the module cache (script_module_map.h) under its file's key, so loading the same file
// again returns the same module. A saved game writes a module once, as class 0x20004 holding
// its unlinked image; loading links it again and lets it take over its key in the cache.
//
// Where a module from a saved game runs: a saved game may come from another player, and so may
// the code it carries. Its image is compared with the installed file of its key: the same image
// is linked into the program's machine with the installed modules; any other image (another
// build of the file, a key no installed file has) gets a guest space of its own, a machine of the
// same processor and budget with the built-ins bound, so that it can reach neither the installed
// modules' blocks nor those of other modules from saved games.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/io/saved/file_header.h"
#include "core/io/saved/serializable.h"
#include "platform/x86/guest_machine.h"
#include "script/modules/script_image.h"

class CRefWString;
class CScriptInstance;

class CScriptModuleMap;

class CScriptModule : public CRefPersistent {
public:
    static constexpr uint32_t kClassId = 0x20004;

    // An empty module: count 1, no key, both images empty, nothing linked.
    CScriptModule() = default;
    // Frees the guest blocks and leaves the cache when the cache leads to this module.
    ~CScriptModule() override;

    uint32_t GetClassId() const override { return kClassId; }
    // Flags, count, key, then the unlinked image in the module file layout.
    int Save(CStream* stream) override;
    // Reads what Save wrote, links the image in the script machine and enters the module into
    // the cache under its key (keeping the count read). 0 when the image is not a module,
    // breaks a module's invariants, or cannot be placed.
    int Load(CStream* stream) override;

    // Steps of linking the image that has just been read into Image(): keeps the unlinked copy,
    // places code and data in the machine, links the calls, relocates data and entries and makes
    // the code executable. 0 (nothing placed) for an image that breaks a module's invariants or
    // when the machine has no room.
    int LinkImage(CGuestMachine& machine);
    // Writes handlers[index] - site - 4 into every call operand (site = its guest address);
    // `handlers` holds the guest address of every built-in's thunk.
    void LinkNativeCalls(std::span<const uint32_t> handlers);
    // Turn code offsets into guest addresses: non-zero command and event offsets, and every
    // state offset (0 is the first code byte).
    void RelocateCommands();
    void RelocateEvents();
    void RelocateStates();

    // Guest addresses of the linked entries; 0 for an empty entry or a number outside the table.
    uint32_t GetStateEntry(int32_t number) const;
    uint32_t GetCommandEntry(int32_t number) const;
    uint32_t GetEventEntry(int32_t number) const;
    int32_t GetVariableSize() const { return m_image.m_variableSize; }

    const FileKey& GetKey() const { return m_key; }
    void SetKey(const FileKey& key) { m_key = key; }
    // Enters the module into a cache under its key; it leaves that cache when it is destroyed,
    // unless the cache forgot it first (ForgetCache: the cache's session ended).
    void EnterCache(CScriptModuleMap& cache);
    void ForgetCache() { m_cache = nullptr; }
    // The image being linked, then linked: its entry tables hold guest addresses afterwards; its
    // code and data live in guest memory (CodeAddress, DataAddress).
    CScriptImage& Image() { return m_image; }
    const CScriptImage& GetUnlinkedImage() const { return m_unlinked; }
    CGuestMachine* GetMachine() const { return m_machine; }
    // The guest space of its own that a module from a saved game was linked into; null for a
    // module linked into the program's machine.
    const std::shared_ptr<CGuestMachine>& GetGuestSpace() const { return m_guestSpace; }
    uint32_t GetCodeAddress() const { return m_codeBlock.address; }
    uint32_t GetDataAddress() const { return m_dataBlock.address; }
    // Host view of the linked data block (what the option rows read), and its size.
    const uint8_t* GetDataHost() const { return m_dataBlock.host; }
    uint32_t GetDataSize() const { return m_dataSize; }

    // --- option rows: how the commands describe themselves (script_options.cpp) ---------------
    // Row r exists when command entry r has code; its option descriptor in the data block holds
    // the value count N, the position of the variable with the current value index, the display
    // word, the flag word, then N value items and a title item of {data word, text key, hint
    // key}. A row with N = 0 and variable position 0 has no values: its title item is its value 0.
    // The current value is read from the instance's variables. Texts come translated; a row
    // that does not exist gives empty texts, -1 data words and 0 words.
    // The current value index; -1 when the variable is not below N (or there is no row).
    int32_t GetOptionValue(int32_t row, const CScriptInstance& instance) const;
    // Text, hint and data word of the current value ("???" and -1 when it is out of range).
    void GetOptionValueText2(int32_t row, const CScriptInstance& instance, CRefWString* out) const;
    void GetOptionValueHint(int32_t row, const CScriptInstance& instance, CRefWString* out) const;
    int32_t GetOptionValueData(int32_t row, const CScriptInstance& instance) const;
    // Text, hint and data word of value `index`; false (and -1) past the values.
    bool GetOptionValueText(int32_t row, int32_t index, CRefWString* out) const;
    bool GetOptionHintAt(int32_t row, int32_t index, CRefWString* out) const;
    int32_t GetOptionDataAt(int32_t row, int32_t index) const;
    // The title item: the row's caption, its hint and data word.
    void GetOptionCaption(int32_t row, CRefWString* out) const;
    void GetOptionTitleHint(int32_t row, CRefWString* out) const;
    int32_t GetOptionTitleData(int32_t row) const;
    uint32_t GetOptionDisplayWord(int32_t row) const;
    uint32_t GetOptionFlagWord(int32_t row) const;
    // The flag word's bit value 4 (4 or 0).
    uint32_t GetOptionFlag4(int32_t row) const { return GetOptionFlagWord(row) & 4; }
    // Linking checks every row's descriptor against the data block and the variable block: the
    // header, the N value items and the title item lie in the data block, each item's data word
    // too, its text and hint keys end inside it, and the variable that holds the current value
    // lies in the variable block (IsOptionDescriptorValid). A row that fails counts as no row;
    // the module's other rows and its code are not affected.
    static bool IsValidOptionRow(const CScriptImage& image, int32_t row);
    bool HasOptionRow(int32_t row) const;

private:
    void FreeBlocks();
    // Fills m_optionRows from the unlinked image (script_options.cpp).
    void CheckOptionRows();

    FileKey m_key{};
    CScriptModuleMap* m_cache = nullptr; // the cache it was entered into
    CScriptImage m_image;
    CScriptImage m_unlinked;
    CGuestMachine* m_machine = nullptr;
    std::shared_ptr<CGuestMachine> m_guestSpace; // outlives the blocks freed in the destructor
    SGuestBlock m_codeBlock;
    SGuestBlock m_dataBlock;
    uint32_t m_dataSize = 0;
    std::vector<uint8_t> m_optionRows; // per command row: 1 when its descriptor passed the check
};

// The module of the named file with one more reference (the caller owns it), or null: the name
// is not known, its file carries no key, or the file is not a sound module.
CScriptModule* LoadScriptModule(const char* name);
// The same for a file's key. The all-zero key names no module: null.
CScriptModule* LoadScriptModuleByKey(const FileKey& key);
// 1 when the name resolves to a file that begins like a module; nothing is loaded.
int ScriptModuleExists(const char* name);
