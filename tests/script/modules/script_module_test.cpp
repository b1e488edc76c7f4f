#include <gtest/gtest.h>

#include <cstring>

#include "script/modules/script_module.h"
#include "script/modules/script_module_map.h"
#include "support/fuzz.h"
#include "tests/script/script_runtime_fakes.h"

namespace {

using namespace scripttest;

// A hand-made module: state 0 at code offset 0 is "mov eax, 7; ret 4", no data, no relocations.
void MakeTinyImage(CScriptImage& image)
{
    const uint8_t code[] = {0xB8, 0x07, 0x00, 0x00, 0x00, 0xC2, 0x04, 0x00};
    image.m_code.SetSize(sizeof code);
    std::memcpy(image.m_code.m_data, code, sizeof code);
    image.m_states = {0};
    image.m_events = {0, 0};
    image.m_commands = {SScriptCommandEntry{}};
    image.m_variableSize = 8;
}

TEST(ScriptModuleMap, BucketsBlocksAndTakeOver)
{
    // h = h * 33 + byte over all 16 bytes.
    FileKey key{};
    key[15] = 5;
    EXPECT_EQ(CScriptModuleMap::Hash(key), 5u);
    key[14] = 1;
    EXPECT_EQ(CScriptModuleMap::Hash(key), 38u);
    key.fill(0xFF);
    uint32_t h = 0;
    for (int i = 0; i < 16; ++i)
        h = h * 33 + 0xFF;
    EXPECT_EQ(CScriptModuleMap::Hash(key), h);

    CScriptModuleMap map;
    EXPECT_FALSE(map.HoldsMemory());
    auto* a = reinterpret_cast<CScriptModule*>(0x10);
    auto* b = reinterpret_cast<CScriptModule*>(0x20);
    // 25 keys take three blocks of 10; keys 0 and 17 share a bucket.
    for (uint8_t i = 0; i < 25; ++i)
        map.Set(Key(0, i), a);
    EXPECT_EQ(map.Count(), 25);
    EXPECT_EQ(map.Find(Key(0, 17)), a);
    EXPECT_EQ(map.Find(Key(1)), nullptr);

    // A module that took a key over keeps it when the old one leaves.
    map.Set(Key(0, 3), b);
    EXPECT_EQ(map.Count(), 25);
    EXPECT_FALSE(map.Remove(Key(0, 3), a));
    EXPECT_EQ(map.Find(Key(0, 3)), b);
    EXPECT_TRUE(map.Remove(Key(0, 3), b));
    EXPECT_EQ(map.Find(Key(0, 3)), nullptr);

    // Removing a key in the middle of a bucket keeps the others of that bucket.
    EXPECT_TRUE(map.Remove(Key(0, 0), a));
    EXPECT_EQ(map.Find(Key(0, 17)), a);
    for (uint8_t i = 1; i < 25; ++i) {
        if (i != 3) {
            EXPECT_TRUE(map.Remove(Key(0, i), a)) << int(i);
        }
    }
    EXPECT_EQ(map.Count(), 0);
    EXPECT_FALSE(map.HoldsMemory()) << "the last removal releases buckets and blocks";
    map.Set(Key(9), a);
    EXPECT_TRUE(map.HoldsMemory());
    EXPECT_EQ(map.Find(Key(9)), a);
}

struct ScriptModuleLoading : ::testing::Test {
    SScriptMachine script;
    CFakeModuleFiles files;
};

TEST_F(ScriptModuleLoading, SameFileGivesOneCountedModule)
{
    const FileKey key = files.AddBuilt("Scripts\\Campaigns\\Test.qso", "instance_calls");
    CScriptModule* first = LoadScriptModule("Scripts\\Campaigns\\Test.qso");
    ASSERT_NE(first, nullptr);
    CScriptModule* second = LoadScriptModuleByKey(key);
    EXPECT_EQ(second, first) << "by name and by key the same module";
    EXPECT_EQ(first->m_refCount, 2);
    EXPECT_EQ(files.m_opens, 1) << "the second load comes from the cache";
    EXPECT_EQ(first->GetKey(), key);
    EXPECT_EQ(ScriptModuleCache().Count(), 1);

    EXPECT_EQ(first->Release(), 1);
    EXPECT_EQ(ScriptModuleCache().Find(key), first);
    EXPECT_EQ(second->Release(), 0);
    EXPECT_EQ(ScriptModuleCache().Count(), 0);
    EXPECT_FALSE(ScriptModuleCache().HoldsMemory());

    // The next load reads the file again and builds the buckets again.
    CScriptModule* again = LoadScriptModuleByKey(key);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(files.m_opens, 2);
    EXPECT_TRUE(ScriptModuleCache().HoldsMemory());
    again->Release();
}

TEST_F(ScriptModuleLoading, MissingOrBrokenFilesGiveNull)
{
    CScriptImage tiny;
    MakeTinyImage(tiny);
    // A file whose header carries the all-zero key is never looked up or cached.
    files.Add("Zero.qso", FileKey{}, {});
    files.AddImage("ZeroModule.qso", FileKey{}, tiny);
    files.AddWithoutKey("NoKey.qso");
    files.Add("NotModule.qso", Key(3), Bytes{'Q', 'S', 'O', 0, 0, 0, 2, 0});
    CScriptImage badCall;
    MakeTinyImage(badCall);
    badCall.m_nativeCalls = {{6, 0}}; // the operand runs past the end of the code
    files.AddImage("BadCall.qso", Key(4), badCall);
    CScriptImage badIndex;
    MakeTinyImage(badIndex);
    badIndex.m_nativeCalls = {{1, 2515}};
    files.AddImage("BadIndex.qso", Key(5), badIndex);

    for (const char* name :
         {"Unknown.qso", "Zero.qso", "ZeroModule.qso", "NoKey.qso", "NotModule.qso", "BadCall.qso", "BadIndex.qso"}) {
        EXPECT_EQ(LoadScriptModule(name), nullptr) << name;
    }
    EXPECT_EQ(LoadScriptModuleByKey(FileKey{}), nullptr);
    EXPECT_EQ(ScriptModuleCache().Count(), 0) << "nothing half-made is cached";
    EXPECT_FALSE(ScriptModuleCache().HoldsMemory());
}

TEST_F(ScriptModuleLoading, ExistsLooksAtTheFileOnly)
{
    files.AddBuilt("Good.qso", "instance_calls");
    files.Add("OtherVersion.qso", Key(3), Bytes{'Q', 'S', 'O', 0, 0, 0, 2, 0});
    files.AddWithoutKey("NoKey.qso");
    EXPECT_EQ(ScriptModuleExists("Good.qso"), 1);
    EXPECT_EQ(ScriptModuleExists("OtherVersion.qso"), 0);
    EXPECT_EQ(ScriptModuleExists("NoKey.qso"), 0);
    EXPECT_EQ(ScriptModuleExists("Missing.qso"), 0);
    EXPECT_EQ(ScriptModuleCache().Count(), 0) << "nothing is loaded";
}

TEST_F(ScriptModuleLoading, LinkingPlacesEntriesAndCodeInGuestMemory)
{
    CScriptImage tiny;
    MakeTinyImage(tiny);
    files.AddImage("Tiny.qso", Key(7), tiny);
    CScriptModule* module = LoadScriptModule("Tiny.qso");
    ASSERT_NE(module, nullptr);
    const uint32_t code = module->GetCodeAddress();
    EXPECT_NE(code, 0u);
    EXPECT_EQ(module->GetStateEntry(0), code) << "state offset 0 is the first code byte";
    EXPECT_EQ(module->GetEventEntry(1), 0u) << "event offset 0 stays empty";
    EXPECT_EQ(module->GetCommandEntry(0), 0u);
    for (int n : {-1, 1, 1000})
        EXPECT_EQ(module->GetStateEntry(n), 0u) << n;
    EXPECT_EQ(module->GetUnlinkedImage().m_states, std::vector<uint32_t>{0});

    // The empty data block links and the state runs.
    uint32_t result = 0;
    ASSERT_TRUE(script.machine.Call(module->GetStateEntry(0), std::vector<uint32_t>{0}, result));
    EXPECT_EQ(result, 7u);
    module->Release();
}

TEST_F(ScriptModuleLoading, CallsAreLinkedAgainstTheGivenHandlers)
{
    // Two call sites to built-ins 1 and 2, linked against handlers at made-up addresses.
    CScriptImage image;
    MakeTinyImage(image);
    image.m_code.SetSize(16);
    image.m_nativeCalls = {{4, 1}, {9, 2}};
    files.AddImage("Calls.qso", Key(8), image);
    CScriptModule* module = LoadScriptModule("Calls.qso");
    ASSERT_NE(module, nullptr);
    const std::vector<uint32_t> handlers = {0x1000, 0x50000, 0x7FFF0000};
    module->LinkNativeCalls(handlers);
    const uint8_t* code = script.machine.HostPointer(module->GetCodeAddress(), 16);
    ASSERT_NE(code, nullptr);
    auto word = [&](int at) {
        uint32_t w;
        std::memcpy(&w, code + at, 4);
        return w;
    };
    EXPECT_EQ(word(4), 0x50000 - (module->GetCodeAddress() + 4) - 4);
    EXPECT_EQ(word(9), 0x7FFF0000 - (module->GetCodeAddress() + 9) - 4);
    module->Release();
}

// Saves a module through its own Save into a memory block.
Bytes SaveModule(CScriptModule& module)
{
    void* block = nullptr;
    int length = 0;
    {
        CMemoryStream out(&block, &length, kStreamWrite);
        EXPECT_EQ(module.Save(&out), 1);
    }
    Bytes bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length);
    std::free(block);
    return bytes;
}

int LoadModule(CScriptModule& module, Bytes bytes)
{
    void* block = bytes.data();
    int length = int(bytes.size());
    CMemoryStream in(&block, &length, kStreamRead);
    return module.Load(&in);
}

TEST_F(ScriptModuleLoading, SavedModuleTakesOverItsKeyAndOldReleaseKeepsIt)
{
    const FileKey key = files.AddBuilt("Test.qso", "instance_calls");
    CScriptModule* old = LoadScriptModule("Test.qso");
    ASSERT_NE(old, nullptr);
    const Bytes saved = SaveModule(*old);
    EXPECT_GT(saved.size(), 4u + 4 + 16 + 8);

    auto* loaded = new CScriptModule;
    ASSERT_EQ(LoadModule(*loaded, saved), 1);
    EXPECT_EQ(loaded->m_refCount, 1) << "the count at the time of saving";
    EXPECT_EQ(loaded->GetKey(), key);
    EXPECT_EQ(ScriptModuleCache().Find(key), loaded);
    EXPECT_EQ(old->Release(), 0);
    EXPECT_EQ(ScriptModuleCache().Find(key), loaded) << "releasing the old module keeps the new entry";
    EXPECT_EQ(LoadScriptModule("Test.qso"), loaded);
    EXPECT_EQ(loaded->Release(), 1);
    EXPECT_EQ(loaded->Release(), 0);
    EXPECT_EQ(ScriptModuleCache().Count(), 0);

    // A damaged saved module fails to load and leaves the cache alone.
    for (size_t cut : {size_t(10), size_t(30), saved.size() - 1}) {
        CScriptModule damaged;
        EXPECT_EQ(LoadModule(damaged, Bytes(saved.begin(), saved.begin() + long(cut))), 0) << cut;
    }
    EXPECT_EQ(ScriptModuleCache().Count(), 0);
}

// A module whose state 0 writes 0x0BADF00D to the guest address it is given:
// "mov eax, [esp+4]; mov dword [eax], 0x0BADF00D; xor eax, eax; ret 4".
void MakeWriterImage(CScriptImage& image)
{
    const uint8_t code[] = {0x8B, 0x44, 0x24, 0x04, 0xC7, 0x00, 0x0D, 0xF0, 0xAD, 0x0B, 0x31, 0xC0, 0xC2, 0x04, 0x00};
    image.m_code.SetSize(sizeof code);
    std::memcpy(image.m_code.m_data, code, sizeof code);
    image.m_states = {0};
    image.m_events = {0, 0};
    image.m_commands = {SScriptCommandEntry{}};
    image.m_variableSize = 8;
}

// The module a saved game brings back when it carries this image under this key.
CScriptModule* LoadSavedImage(CGuestMachine& machine, const CScriptImage& image, const FileKey& key)
{
    auto* source = new CScriptModule;
    source->SetKey(key);
    source->Image().CopyImage(image);
    EXPECT_EQ(source->LinkImage(machine), 1);
    const Bytes saved = SaveModule(*source);
    source->Release();
    auto* loaded = new CScriptModule;
    if (LoadModule(*loaded, saved) != 1) {
        loaded->Release();
        return nullptr;
    }
    return loaded;
}

TEST_F(ScriptModuleLoading, SavedModulesOtherThanTheInstalledOnesRunInGuestSpacesOfTheirOwn)
{
    CScriptImage installedImage;
    MakeTinyImage(installedImage);
    installedImage.m_data.SetSize(16);
    std::memset(installedImage.m_data.m_data, 0, 16);
    files.AddImage("Installed.qso", Key(1), installedImage);
    CScriptModule* installed = LoadScriptModule("Installed.qso");
    ASSERT_NE(installed, nullptr);
    ASSERT_EQ(installed->GetMachine(), &script.machine);
    const uint32_t target = installed->GetDataAddress();
    auto installedWord = [&] {
        uint32_t word;
        std::memcpy(&word, installed->GetDataHost(), 4);
        return word;
    };
    CScriptImage writer;
    MakeWriterImage(writer);
    uint32_t result = 0;

    // Linked beside the installed modules, the writer reaches their data: what the spaces stop.
    auto* beside = new CScriptModule;
    beside->Image().CopyImage(writer);
    ASSERT_EQ(beside->LinkImage(script.machine), 1);
    ASSERT_TRUE(script.machine.Call(beside->GetStateEntry(0), std::vector<uint32_t>{target}, result));
    EXPECT_EQ(installedWord(), 0x0BADF00Du);
    std::memset(const_cast<uint8_t*>(installed->GetDataHost()), 0, 4);
    beside->Release();

    struct SCase {
        const char* what;
        FileKey key;
    };
    const SCase foreignCases[] = {
        {"a key that no installed file has", Key(2)},
        {"another image under an installed key", Key(1)},
        {"the zero key", FileKey{}},
    };
    std::vector<CScriptModule*> foreign;
    for (const SCase& c : foreignCases) {
        CScriptModule* module = LoadSavedImage(script.machine, writer, c.key);
        ASSERT_NE(module, nullptr) << c.what;
        EXPECT_NE(module->GetGuestSpace(), nullptr) << c.what;
        ASSERT_NE(module->GetMachine(), &script.machine) << c.what;
        EXPECT_EQ(module->GetMachine()->Engine(), script.machine.Engine()) << c.what;
        // Whatever lies at that address in its own space (nothing, or its own code), the
        // installed module's data stays as it was.
        module->GetMachine()->Call(module->GetStateEntry(0), std::vector<uint32_t>{target}, result);
        EXPECT_EQ(installedWord(), 0u) << c.what;
        for (CScriptModule* earlier : foreign)
            EXPECT_NE(module->GetMachine(), earlier->GetMachine()) << c.what << ": nor each other";
        foreign.push_back(module);
    }
    EXPECT_EQ(ScriptModuleCache().Find(Key(1)), foreign[1]) << "it still takes over the key";

    // An instance keeps its module's space until its variable block is freed, after the module
    // itself is gone.
    CScriptInstance* instance = CreateScriptInstance(foreign[0], nullptr);
    ASSERT_NE(instance, nullptr);
    for (CScriptModule* module : foreign)
        module->Release();
    DestroyScriptInstance(instance);

    // The installed image itself, from a saved game, is linked with the installed modules.
    CScriptModule* same = LoadSavedImage(script.machine, installedImage, Key(1));
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->GetMachine(), &script.machine);
    EXPECT_EQ(same->GetGuestSpace(), nullptr);
    same->Release();
    installed->Release();
}

// Damaged saved modules, from one the installed file holds and one that runs in a space of its
// own: each load links fully or fails and takes nothing with it (the sanitizers watch the freed
// blocks and spaces), and the installed module's data is never touched.
TEST_F(ScriptModuleLoading, DamagedSavedModulesLoadWholeOrNotAtAll)
{
    // A small budget: damaged code that loops ends soon. Spaces take the program's budget.
    SScriptMachine small(SGuestMachineConfig{.workBudget = 100'000});
    CScriptImage installedImage;
    MakeTinyImage(installedImage);
    installedImage.m_data.SetSize(16);
    std::memset(installedImage.m_data.m_data, 0, 16);
    installedImage.m_relocations = {1};
    files.AddImage("Installed.qso", Key(1), installedImage);
    CScriptModule* installed = LoadScriptModule("Installed.qso");
    ASSERT_NE(installed, nullptr);
    const Bytes saved = SaveModule(*installed);
    CScriptImage writer;
    MakeWriterImage(writer);
    auto* foreign = new CScriptModule;
    foreign->SetKey(Key(2));
    foreign->Image().CopyImage(writer);
    ASSERT_EQ(foreign->LinkImage(small.machine), 1);
    const Bytes savedForeign = SaveModule(*foreign);
    foreign->Release();
    const std::vector<uint8_t> before(installed->GetDataHost(), installed->GetDataHost() + 16);

    testsupport::FuzzReader({saved, savedForeign}, 400, [&](const uint8_t* data, size_t size) {
        auto* module = new CScriptModule;
        if (LoadModule(*module, Bytes(data, data + size)) == 1) {
            EXPECT_NE(module->GetMachine(), nullptr);
            uint32_t result = 0;
            if (module->GetGuestSpace() != nullptr)
                module->GetMachine()->Call(module->GetStateEntry(0), std::vector<uint32_t>{installed->GetDataAddress()},
                                           result);
        }
        module->m_refCount = 1;
        module->Release();
    });
    EXPECT_EQ(std::vector<uint8_t>(installed->GetDataHost(), installed->GetDataHost() + 16), before);
    installed->Release();
}

// A module in a space of its own calls a built-in whose handler runs an installed module's state
// in the program's machine: the nested call and the return to the outer code work in either
// processor (the outer code goes on with its own stack and memory afterwards).
TEST(ScriptGuestSpaces, CallsNestAcrossTheProgramsMachineAndASpace)
{
    for (EGuestEngine engine : {EGuestEngine::eEmulated, EGuestEngine::eTranslated}) {
        if (engine == EGuestEngine::eTranslated && !CanTranslateGuestCode())
            continue;
        SScriptMachine script(SGuestMachineConfig{.engine = engine});
        CFakeModuleFiles files;
        CScriptImage tiny;
        MakeTinyImage(tiny);
        files.AddImage("Installed.qso", Key(1), tiny);
        CScriptModule* installed = LoadScriptModule("Installed.qso");
        ASSERT_NE(installed, nullptr);
        // "call built-in 1; add eax, 1; ret 4"
        CScriptImage caller;
        MakeTinyImage(caller);
        const uint8_t code[] = {0xE8, 0, 0, 0, 0, 0x05, 0x01, 0x00, 0x00, 0x00, 0xC2, 0x04, 0x00};
        caller.m_code.SetSize(sizeof code);
        std::memcpy(caller.m_code.m_data, code, sizeof code);
        caller.m_nativeCalls = {{1, 1}};
        CScriptModule* foreign = LoadSavedImage(script.machine, caller, Key(2));
        ASSERT_NE(foreign, nullptr);
        ASSERT_NE(foreign->GetMachine(), &script.machine);
        EXPECT_EQ(foreign->GetMachine()->Engine(), script.machine.Engine());
        struct SNested {
            CGuestMachine* machine;
            uint32_t entry;
        } nested{&script.machine, installed->GetStateEntry(0)};
        auto handler = [](CGuestCallFrame&, void* context) -> uint32_t {
            auto* n = static_cast<SNested*>(context);
            uint32_t inner = 0;
            return n->machine->Call(n->entry, std::vector<uint32_t>{0}, inner) ? inner : 0;
        };
        ASSERT_TRUE(foreign->GetMachine()->SetBuiltin(1, handler, &nested, 0));
        for (int round = 0; round < 3; ++round) {
            uint32_t result = 0;
            ASSERT_TRUE(foreign->GetMachine()->Call(foreign->GetStateEntry(0), std::vector<uint32_t>{0}, result))
                << GuestEngineName(engine);
            EXPECT_EQ(result, 8u) << GuestEngineName(engine);
        }
        EXPECT_TRUE(script.errors.empty()) << GuestEngineName(engine);
        foreign->Release();
        installed->Release();
    }
}

} // namespace
