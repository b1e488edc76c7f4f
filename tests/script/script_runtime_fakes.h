#pragma once
// Fakes for tests of the module cache and of script instances: module files kept in memory
// (names to keys, keys to module bodies), a script machine with the built-ins bound, and a
// saved-game stream that writes each module once through its own Save and Load.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/io/streams/memory_stream.h"
#include "platform/x86/guest_machine.h"
#include "script/builtins/builtin_dispatch.h"
#include "script/modules/script_image.h"
#include "script/script_instance.h"
#include "script/script_machine.h"
#include "script/modules/script_module.h"
#include "script/modules/script_module_files.h"
#include "script_test_fakes.h"

namespace scripttest {

using Bytes = std::vector<uint8_t>;

inline FileKey Key(uint8_t first, uint8_t last = 0)
{
    FileKey key{};
    key[0] = first;
    key[15] = last;
    return key;
}

// Reads a byte vector that outlives it.
class CBytesStream : public CMemoryStream {
public:
    explicit CBytesStream(const Bytes& bytes) : m_block(const_cast<uint8_t*>(bytes.data())), m_length(int(bytes.size()))
    {
        Open(&m_block, &m_length, kStreamRead);
    }

private:
    void* m_block;
    int m_length;
};

class CFakeModuleFiles : public IScriptModuleFiles {
public:
    CFakeModuleFiles() { m_previous = ProgramContext().Bind<IScriptModuleFiles>(this); }
    ~CFakeModuleFiles() override { ProgramContext().Bind<IScriptModuleFiles>(m_previous); }

    bool FindKey(const char* name, FileKey& key) override
    {
        auto it = m_names.find(name);
        if (it == m_names.end() || !it->second.first)
            return false;
        key = it->second.second;
        return true;
    }
    std::unique_ptr<CStream> OpenByKey(const FileKey& key) override
    {
        ++m_opens;
        auto it = m_bodies.find(key);
        if (it == m_bodies.end())
            return nullptr;
        return std::make_unique<CBytesStream>(it->second);
    }

    void Add(const std::string& name, const FileKey& key, Bytes body)
    {
        m_names[name] = {true, key};
        m_bodies[key] = std::move(body);
    }
    void AddImage(const std::string& name, const FileKey& key, const CScriptImage& image)
    {
        void* block = nullptr;
        int length = 0;
        {
            CMemoryStream out(&block, &length, kStreamWrite);
            image.WriteScriptImage(out);
        }
        Add(name, key, Bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length));
        std::free(block);
    }
    // A file that the name finds but whose header carries no key.
    void AddWithoutKey(const std::string& name) { m_names[name] = {false, FileKey{}}; }

    // A module built by the tests' module builder (plain header with a key), under `name`.
    FileKey AddBuilt(const std::string& name, const std::string& module)
    {
        const auto path = std::filesystem::path(TORVANE_BUILD_DIR) / "tests/modules" / (module + ".qso");
        std::ifstream in(path, std::ios::binary);
        const Bytes file{std::istreambuf_iterator<char>(in), {}};
        EXPECT_GE(file.size(), 20u) << path;
        FileKey key{};
        if (file.size() < 20)
            return key;
        std::copy(file.begin() + 4, file.begin() + 20, key.begin());
        Add(name, key, Bytes(file.begin() + 20, file.end()));
        return key;
    }

    int m_opens = 0;

private:
    std::map<std::string, std::pair<bool, FileKey>> m_names;
    std::map<FileKey, Bytes> m_bodies;
    IScriptModuleFiles* m_previous;
};

// A script machine installed for the test, with every built-in bound through the table.
struct SScriptMachine {
    explicit SScriptMachine(const SGuestMachineConfig& config = {}) : machine(config)
    {
        EXPECT_TRUE(machine.IsValid());
        EXPECT_TRUE(BindBuiltinsToMachine(machine));
        machine.SetErrorCallback([this](const SGuestError& e) { errors.push_back(e); });
        previous = SetScriptMachine(&machine);
    }
    ~SScriptMachine() { SetScriptMachine(previous); }

    CGuestMachine machine;
    std::vector<SGuestError> errors;
    CGuestMachine* previous;
};

// Words in a queue; a module is written in full (its Save into a memory block) the first time,
// then by number, and read back through a new module's Load, as a saved game does.
class CFakeInstanceStream : public IScriptInstanceStream {
public:
    ~CFakeInstanceStream() override
    {
        for (auto& [block, length] : m_blocks)
            std::free(block);
    }
    bool IsLoading() const override { return m_words.m_loading; }
    bool ReadWord(uint32_t& value) override { return m_words.ReadWord(value); }
    void WriteWord(uint32_t value) override { m_words.WriteWord(value); }
    uint32_t ReadObjectReference() override { return m_words.ReadObjectReference(); }
    uint32_t ReadObjectLink() override { return m_words.ReadObjectLink(); }
    void WriteObjectReference(uint32_t object) override { m_words.WriteObjectReference(object); }

    void WriteModuleReference(CScriptModule* module) override
    {
        if (!module) {
            WriteWord(0);
            return;
        }
        auto it = m_written.find(module);
        if (it != m_written.end()) {
            WriteWord(it->second);
            return;
        }
        void* block = nullptr;
        int length = 0;
        {
            CMemoryStream out(&block, &length, kStreamWrite);
            module->Save(&out);
        }
        m_blocks.push_back({block, length});
        const uint32_t id = uint32_t(m_blocks.size());
        m_written[module] = id;
        WriteWord(id);
    }
    CScriptModule* ReadModuleReference() override
    {
        uint32_t id = 0;
        if (!ReadWord(id) || id == 0 || id > m_blocks.size())
            return nullptr;
        if (auto it = m_read.find(id); it != m_read.end()) {
            it->second->AddRef(); // each read gives the reader a reference, as an object stream does
            return it->second;
        }
        auto* module = new CScriptModule;
        auto [block, length] = m_blocks[id - 1];
        CMemoryStream in(&block, &length, kStreamRead);
        if (!module->Load(&in)) {
            delete module;
            return nullptr;
        }
        m_read[id] = module;
        return module;
    }

    // Turns the written stream around for reading.
    void Rewind() { m_words.m_loading = true; }

    CFakeSerializeStream m_words;
    std::vector<std::pair<void*, int>> m_blocks;

private:
    std::map<CScriptModule*, uint32_t> m_written;
    std::map<uint32_t, CScriptModule*> m_read;
};

} // namespace scripttest
