/*
 * Turns an unlinked script image into code and data blocks that a guest machine can run, and
 * shares modules by file key through a cache. An image comes from a module file or from a saved
 * stream. LinkImage validates it, keeps an unlinked copy, moves code and data into guest blocks
 * and patches calls, data words and entry tables with guest addresses. Saving writes the unlinked
 * copy, which can be linked again at other addresses. The destructor takes the module out of the
 * cache and frees its blocks.
 */
#include "script/modules/script_module.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/io/streams/memory_stream.h"
#include "core/io/streams/stream.h"
#include "objects/system/class_registry.h"
#include "script/modules/script_image_check.h"
#include "script/script_machine.h"
#include "script/modules/script_module_files.h"
#include "script/modules/script_module_map.h"

namespace {

// Saved games make modules through the class registry before loading them.
TClassRegistration<CScriptModule> s_registration;

void AddToWord(uint8_t* at, uint32_t value)
{
    uint32_t word;
    // Patched words can lie at any byte offset in the code, so they are copied rather than
    // accessed through a word pointer.
    std::memcpy(&word, at, 4);
    word += value;
    std::memcpy(at, &word, 4);
}

// The image as the module file layout writes it.
std::vector<uint8_t> ImageBytes(const CScriptImage& image)
{
    void* block = nullptr;
    int length = 0;
    {
        // The inner scope ends the stream before block and length are used.
        CMemoryStream out(&block, &length, kStreamWrite);
        image.WriteScriptImage(out);
    }
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length);
    std::free(block);
    return bytes;
}

// Whether the installed file of the key holds this very image (both as read, before linking).
bool IsInstalledImage(const FileKey& key, const CScriptImage& image)
{
    if (IsZeroKey(key))
        return false;
    CScriptImage installed;
    // Both images are compared as file bytes, so a difference in any table, block or in the
    // variable size counts.
    return OpenScriptImage(installed, key) == 1 && ImageBytes(installed) == ImageBytes(image);
}

uint32_t TableEntry(const std::vector<uint32_t>& table, int32_t number)
{
    // Negative numbers, numbers past the end and absent entries all give 0, so callers have one
    // value to test.
    return number >= 0 && uint32_t(number) < table.size() ? table[size_t(number)] : 0;
}

} // namespace

CScriptModule::~CScriptModule()
{
    if (m_cache != nullptr)
        m_cache->Remove(m_key, this);
    FreeBlocks();
}

void CScriptModule::EnterCache(CScriptModuleMap& cache)
{
    // The key must be set before this call, since the destructor uses the same key to remove the
    // entry.
    cache.Set(m_key, this);
    m_cache = &cache;
}

void CScriptModule::FreeBlocks()
{
    // The machine is stored before the blocks are allocated, so this also cleans up when just one
    // of the two allocations succeeded.
    if (m_machine) {
        if (m_codeBlock)
            m_machine->Free(m_codeBlock.address);
        if (m_dataBlock)
            m_machine->Free(m_dataBlock.address);
    }
    m_codeBlock = {};
    m_dataBlock = {};
    m_machine = nullptr;
}

int CScriptModule::LinkImage(CGuestMachine& machine)
{
    // The smaller count is used for both the validation and the handler table, so every index that
    // passes has a handler address to link to.
    const uint32_t builtins = std::min(kScriptBuiltinCount, machine.Config().builtinCount);
    // A set machine means the module is linked already. Linking twice would add the block
    // addresses a second time.
    if (m_machine || ValidateScriptImage(m_image, builtins, EDescriptorCheck::eSkip) != EScriptImageFault::eNone)
        return 0;
    // The copy has to be taken before any patching, because Save and the option rows need plain
    // offsets.
    m_unlinked.CopyImage(m_image);
    CheckOptionRows();

    const uint32_t codeSize = uint32_t(m_image.m_code.m_count);
    m_dataSize = uint32_t(m_image.m_data.m_count);
    m_machine = &machine;
    m_codeBlock = machine.Allocate(EGuestBlockKind::eCode, codeSize);
    m_dataBlock = machine.Allocate(EGuestBlockKind::eData, m_dataSize);
    if (!m_codeBlock || !m_dataBlock) {
        FreeBlocks();
        return 0;
    }
    if (codeSize)
        std::memcpy(m_codeBlock.host, m_image.m_code.m_data, codeSize);
    if (m_dataSize)
        std::memcpy(m_dataBlock.host, m_image.m_data.m_data, m_dataSize);
    // The guest blocks are the linked image's code and data from here on.
    m_image.m_code.SetSize(0);
    m_image.m_data.SetSize(0);

    std::vector<uint32_t> handlers(builtins);
    for (uint32_t i = 0; i < builtins; ++i)
        handlers[i] = machine.BuiltinAddress(i);
    LinkNativeCalls(handlers);
    // The word already holds a data-block offset, so adding the block's address completes it:
    // offset 0x20 with data at 0x8000 becomes 0x8020.
    for (uint32_t site : m_image.m_relocations)
        AddToWord(m_codeBlock.host + site, m_dataBlock.address);
    RelocateCommands();
    RelocateEvents();
    RelocateStates();
    // This comes after all patching, because the code block is given read and execute rights
    // without write.
    if (!machine.Protect(m_codeBlock.address, eGuestRead | eGuestExecute)) {
        FreeBlocks();
        return 0;
    }
    return 1;
}

void CScriptModule::LinkNativeCalls(std::span<const uint32_t> handlers)
{
    for (const SScriptNativeCall& call : m_image.m_nativeCalls) {
        if (call.index >= handlers.size())
            continue; // refused by the validation before linking
        const uint32_t site = m_codeBlock.address + call.site;
        // An x86 relative call counts from the end of its 4-byte operand. A handler at 0x5000 and
        // an operand at 0x1010 give 0x5000 - 0x1010 - 4 = 0x3FEC. For a handler below the call the
        // unsigned subtraction wraps to the right negative displacement.
        const uint32_t displacement = handlers[call.index] - site - 4;
        std::memcpy(m_codeBlock.host + call.site, &displacement, 4);
    }
}

void CScriptModule::RelocateCommands()
{
    for (SScriptCommandEntry& command : m_image.m_commands) {
        // Zero must stay zero, since GetCommandEntry reports an absent command that way.
        if (command.code != 0)
            command.code += m_codeBlock.address;
    }
}

void CScriptModule::RelocateEvents()
{
    for (uint32_t& event : m_image.m_events) {
        if (event != 0)
            event += m_codeBlock.address;
    }
}

void CScriptModule::RelocateStates()
{
    for (uint32_t& state : m_image.m_states)
        state += m_codeBlock.address;
}

uint32_t CScriptModule::GetStateEntry(int32_t number) const { return TableEntry(m_image.m_states, number); }

uint32_t CScriptModule::GetEventEntry(int32_t number) const { return TableEntry(m_image.m_events, number); }

uint32_t CScriptModule::GetCommandEntry(int32_t number) const
{
    const auto& commands = m_image.m_commands;
    return number >= 0 && uint32_t(number) < commands.size() ? commands[size_t(number)].code : 0;
}

int CScriptModule::Save(CStream* stream)
{
    CRefPersistent::Save(stream);
    stream->Write(m_key.data(), int(m_key.size()));
    // The linked image no longer holds code or data bytes and its entries are guest addresses, so
    // the unlinked copy is written instead.
    m_unlinked.WriteScriptImage(*stream);
    return 1;
}

int CScriptModule::Load(CStream* stream)
{
    CRefPersistent::Load(stream);
    stream->Read(m_key.data(), int(m_key.size()));
    if (!stream->IsGood())
        return 0;
    CGuestMachine* machine = GetScriptMachine();
    if (!machine || m_image.ReadScriptImage(*stream) != 1)
        return 0;
    // An image that differs from the installed file, or has no key to compare by, is linked in a
    // guest space of its own instead of the shared machine.
    if (!IsInstalledImage(m_key, m_image)) {
        m_guestSpace = MakeGuestSpace(*machine);
        if (!m_guestSpace)
            return 0;
        machine = m_guestSpace.get();
    }
    if (!LinkImage(*machine)) {
        m_guestSpace.reset();
        return 0;
    }
    // A zero key names no file, so such a module is not entered in the cache.
    if (!IsZeroKey(m_key))
        EnterCache(ScriptModuleCache());
    return 1;
}

CScriptModule* LoadScriptModuleByKey(const FileKey& key)
{
    if (IsZeroKey(key))
        return nullptr;
    CScriptModuleMap& cache = ScriptModuleCache();
    if (CScriptModule* cached = cache.Find(key)) {
        // A cache hit takes a reference for the caller, who gives it back with Release.
        cached->AddRef();
        return cached;
    }
    CGuestMachine* machine = GetScriptMachine();
    if (!machine)
        return nullptr;
    auto* module = new CScriptModule;
    if (!OpenScriptImage(module->Image(), key) || !module->LinkImage(*machine)) {
        // The module is not in the cache yet and nobody else holds it, so it can be deleted
        // directly.
        delete module;
        return nullptr;
    }
    // The key comes first because EnterCache files the module under it.
    module->SetKey(key);
    module->EnterCache(cache);
    return module;
}

namespace {

// The key of the named file; false for an unknown name or a file without a key.
bool KeyOfName(const char* name, FileKey& key)
{
    IScriptModuleFiles* files = GetScriptModuleFiles();
    key = {};
    // The key is cleared above and tested for zero here, so a lookup that succeeds with an empty
    // key still counts as unknown.
    return name && files && files->FindKey(name, key) && !IsZeroKey(key);
}

} // namespace

CScriptModule* LoadScriptModule(const char* name)
{
    FileKey key;
    return KeyOfName(name, key) ? LoadScriptModuleByKey(key) : nullptr;
}

int ScriptModuleExists(const char* name)
{
    FileKey key;
    // This goes by the file alone: nothing is linked or cached, and no script machine is asked for
    // here.
    return KeyOfName(name, key) ? IsScriptImageFile(key) : 0;
}
