/*
 * Exercises script instances from creation through stepping, numbered commands and events,
 * destruction, saving and loading. The fixture installs a script machine, binds three test
 * built-ins, then loads one module that the instances share by reference count while each keeps
 * its own variable words. Script code reaches back into the tests through a hooks structure passed
 * as the context of those built-ins. Saving goes first through a fake word stream and later
 * through the real object stream. Instances have to be destroyed before a test ends, because the
 * module cache is expected to be empty afterwards.
 */
#include <gtest/gtest.h>

#include <memory>

#include <cstring>
#include <stdexcept>

#include "script/script_instance.h"
#include "script/modules/script_module_map.h"
#include "script_runtime_fakes.h"

namespace {

using namespace scripttest;

// Variable words of the test script.
enum { kState = 0, kWord1 = 1, kSaved = 2, kUnsaved = 3, kTicks = 4 };

// The context of the test built-ins. other must be set before a script reaches built-in 300, and
// cleanups keeps the arguments of built-in 302 in call order, so it also shows the order in which
// instances were destroyed.
struct SHooks {
    CScriptInstance* other = nullptr;
    std::vector<uint32_t> cleanups;
};

// Built-in 300: runs command 2 of another instance with the argument.
uint32_t RunOther(CGuestCallFrame& frame, void* context)
{
    auto* hooks = static_cast<SHooks*>(context);
    return CallScriptCommand1(hooks->other, 2, frame.Word(0));
}

// Lets a C++ exception start inside a built-in, so a test can check that it ends as a script error
// and does not leave the script call.
uint32_t Throwing(CGuestCallFrame&, void*) { throw std::runtime_error("handler failed"); }

// Command 0 of the test module ends up here when an instance is destroyed, passing that instance's
// kSaved word.
uint32_t CleanedUp(CGuestCallFrame& frame, void* context)
{
    static_cast<SHooks*>(context)->cleanups.push_back(frame.Word(0));
    return 0;
}

// The handlers get the address of hooks on later calls, so hooks must stay alive until the last
// instance using this machine is destroyed, as destruction itself runs script code.
void BindHooks(CGuestMachine& machine, SHooks& hooks)
{
    machine.SetBuiltin(300, &RunOther, &hooks, 1);
    machine.SetBuiltin(301, &Throwing, &hooks, 1);
    machine.SetBuiltin(302, &CleanedUp, &hooks, 1);
}

// module is the fixture's own reference. A test that gives it up and outlives the module sets the
// pointer to null, which keeps TearDown from releasing it a second time.
struct ScriptInstances : ::testing::Test {
    void SetUp() override
    {
        BindHooks(script.machine, hooks);
        files.AddBuilt("Test.qso", "instance_calls");
        module = LoadScriptModule("Test.qso");
        // A fatal failure here skips the test body but TearDown still runs, which is why it tests
        // module for null.
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override
    {
        if (module)
            module->Release();
        // With the fixture's reference gone, a count above zero means that an instance or a
        // reference was left behind by the test.
        EXPECT_EQ(ScriptModuleCache().Count(), 0);
    }

    SScriptMachine script;
    CFakeModuleFiles files;
    SHooks hooks;
    CScriptModule* module = nullptr;
    // Only the address matters: the tests compare it with GetOwner and do not use the value.
    int owner = 0;
};

TEST_F(ScriptInstances, CreationStepsAndWaits)
{
    CScriptInstance* instance = CreateScriptInstance(module, &owner);
    ASSERT_NE(instance, nullptr);
    // One reference belongs to the fixture and one to the instance.
    EXPECT_EQ(module->m_refCount, 2);
    EXPECT_EQ(instance->GetOwner(), &owner);
    EXPECT_EQ(instance->GetWaitCounter(), 0);
    EXPECT_EQ(instance->GetVariableWord(kWord1), 200u);
    EXPECT_EQ(instance->GetVariableWord(kTicks), 0u) << "no entry runs at creation";

    // State 0 returns 3: it runs on the first step and again on the fourth step after it.
    std::vector<uint32_t> ticks;
    // The nine steps contain three runs, at steps 1, 5 and 9, with three waiting steps after each
    // of the first two.
    for (int step = 0; step < 9; ++step) {
        StepScriptInstance(instance);
        ticks.push_back(instance->GetVariableWord(kTicks));
    }
    EXPECT_EQ(ticks, (std::vector<uint32_t>{1, 1, 1, 1, 2, 2, 2, 2, 3}));

    // Writing word 0 switches the state after the wait; state 1 returns -1 and switches back.
    EXPECT_EQ(CallScriptCommand(instance, 9), 0u);
    EXPECT_EQ(instance->GetVariableWord(kState), 1u);
    // The run on step 9 left a wait of 3. Three of these steps use it up and the fourth runs state
    // 1, which takes the ticks from 3 to 103.
    for (int step = 0; step < 4; ++step)
        StepScriptInstance(instance);
    EXPECT_EQ(instance->GetVariableWord(kTicks), 103u);
    EXPECT_EQ(instance->GetWaitCounter(), -1);
    StepScriptInstance(instance);
    EXPECT_EQ(instance->GetVariableWord(kTicks), 104u) << "a negative wait runs on the next step";

    // Event 1 returns word 1 plus its argument, here 65536 + 5. A value above 16 bits shows that
    // the whole word is carried.
    instance->SetVariableWord1(65536);
    EXPECT_EQ(CallScriptEvent1(instance, 1, 5), 65541u);
    DestroyScriptInstance(instance);
    EXPECT_EQ(module->m_refCount, 1);
}

TEST_F(ScriptInstances, NumberedCallsPassTheirArguments)
{
    CScriptInstance* instance = CreateScriptInstance(module, nullptr);
    ASSERT_NE(instance, nullptr);
    struct SCase {
        const char* call;
        uint32_t result, expected;
    };
    // The calls run while this table is being filled, from top to bottom, and the loop below only
    // compares results. Digits make the argument order visible: 1, 2, 3 must give 123, so a
    // swapped or dropped argument changes the number.
    const SCase cases[] = {
        {"command 2, one argument (data reference)", CallScriptCommand1(instance, 2, 1), 21},
        {"command 3", CallScriptCommand3(instance, 3, 1, 2, 3), 123},
        {"command 5", CallScriptCommand5(instance, 5, 1, 2, 3, 4, 5), 12345},
        {"command 6", CallScriptCommand6(instance, 6, 1, 2, 3, 4, 5, 6), 123456},
        {"event 1", CallScriptEvent1(instance, 1, 7), 207},
        {"event 2", CallScriptEvent2(instance, 2, 1, 2), 12},
        {"event 3", CallScriptEvent3(instance, 3, 1, 2, 3), 123},
        {"event 4", CallScriptEvent4(instance, 4, 1, 2, 3, 4), 1234},
        // Empty entries and numbers outside the tables call nothing.
        {"event 0 (not handled)", CallScriptEvent(instance, 0), 0},
        {"event past the table", CallScriptEvent4(instance, 25, 1, 2, 3, 4), 0},
        {"negative event", CallScriptEvent(instance, -1), 0},
        {"command 4 (empty)", CallScriptCommand(instance, 4), 0},
        {"command past the table", CallScriptCommand1(instance, 134, 1), 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.call;
    // Command 2 stores its argument in kSaved and twice that in kUnsaved.
    EXPECT_EQ(instance->GetVariableWord(kSaved), 1u);
    EXPECT_EQ(instance->GetVariableWord(kUnsaved), 2u);
    // The same call gave 21 in the table. The second run finds the data block as the first one
    // left it, so this line depends on command 2 having run exactly once before.
    EXPECT_EQ(CallScriptCommand1(instance, 2, 1), 22) << "the data block is the module's own, and writable";
    // Empty entries and numbers outside the tables return 0 without reporting an error.
    EXPECT_TRUE(script.errors.empty());
    DestroyScriptInstance(instance);
}

TEST_F(ScriptInstances, SharedModuleSeparateVariablesAndReentry)
{
    CScriptInstance* a = CreateScriptInstance(module, nullptr);
    CScriptInstance* b = CreateScriptInstance(module, nullptr);
    ASSERT_TRUE(a && b);
    // Release returns the count that remains. From here module is a borrowed pointer, valid only
    // while a or b exists.
    EXPECT_EQ(module->Release(), 2) << "the two instances hold the module from here on";
    EXPECT_NE(a->GetVariableAddress(), b->GetVariableAddress());
    CallScriptCommand1(a, 2, 3);
    EXPECT_EQ(a->GetVariableWord(kSaved), 3u);
    EXPECT_EQ(b->GetVariableWord(kSaved), 0u);

    // a's command 7 calls a built-in that runs b's command 2 while a's call waits.
    hooks.other = b;
    // The nested call must work on b's variables and then return to a's. The argument 2 lands in
    // b's kSaved, while a stores 31 and returns 32.
    EXPECT_EQ(CallScriptCommand1(a, 7, 2), 32u);
    EXPECT_EQ(a->GetVariableWord(kSaved), 31u);
    EXPECT_EQ(b->GetVariableWord(kSaved), 2u);
    // Both the outer and the nested call have to be unwound.
    EXPECT_EQ(script.machine.Depth(), 0);

    // Destroy runs command 0 with the variables of that instance; the last one frees the module.
    b->SetVariableWord(kSaved, 77);
    // Destroying a first fixes the expected order of the cleanups, 31 from a and then 77 from b.
    DestroyScriptInstance(a);
    EXPECT_EQ(module->m_refCount, 1);
    DestroyScriptInstance(b);
    EXPECT_EQ(hooks.cleanups, (std::vector<uint32_t>{31, 77}));
    module = nullptr;
}

TEST_F(ScriptInstances, ExceptionInAHandlerEndsOnlyThatCall)
{
    CScriptInstance* instance = CreateScriptInstance(module, nullptr);
    ASSERT_NE(instance, nullptr);
    // Starting at 1 makes the later check for 0 meaningful, since the failed call has to supply
    // that value.
    uint32_t result = 1;
    EXPECT_NO_THROW(result = CallScriptCommand(instance, 8));
    EXPECT_EQ(result, 0u);
    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_EQ(script.errors[0].fault, EGuestFault::eHandlerFailed);
    EXPECT_EQ(instance->GetVariableWord(kUnsaved), 5u) << "what ran before the handler stays";
    EXPECT_EQ(script.machine.Depth(), 0);
    EXPECT_EQ(CallScriptCommand3(instance, 3, 4, 5, 6), 456u) << "the next call runs normally";
    DestroyScriptInstance(instance);
}

TEST_F(ScriptInstances, SavedInstanceRunsInAProgramWithOtherAddresses)
{
    CFakeInstanceStream stream;
    uint32_t oldCode = 0;
    {
        CScriptInstance* instance = CreateScriptInstance(module, &owner);
        ASSERT_NE(instance, nullptr);
        // The instance becomes the only holder, so destroying it frees the module and the later
        // read cannot pick up the old one from the cache.
        module->Release();
        oldCode = module->GetCodeAddress();
        CallScriptCommand1(instance, 2, 5); // saved 5, unsaved 10
        StepScriptInstance(instance);       // ticks 1, wait 3
        EXPECT_EQ(WriteScriptInstance(stream, instance), 1);
        // A null instance is a valid record of its own: reading it succeeds and yields null.
        EXPECT_EQ(WriteScriptInstance(stream, nullptr), 1);
        DestroyScriptInstance(instance);
        module = nullptr;
    }
    EXPECT_EQ(hooks.cleanups.size(), 1u);

    // Another program: its machine places the module elsewhere.
    SScriptMachine other;
    SHooks otherHooks;
    BindHooks(other.machine, otherHooks);
    // Taking 1 MiB before the load moves the module to another address, so code addresses kept
    // from the first machine would not fit.
    other.machine.Allocate(EGuestBlockKind::eData, 1 << 20);
    stream.Rewind();
    int newOwner = 0;
    CScriptInstance* loaded = nullptr;
    ASSERT_EQ(ReadScriptInstance(stream, &loaded, &newOwner), 1);
    ASSERT_NE(loaded, nullptr);
    // A pointer that is not null shows that reading an absent instance really clears the slot.
    CScriptInstance* absent = reinterpret_cast<CScriptInstance*>(1);
    EXPECT_EQ(ReadScriptInstance(stream, &absent, &newOwner), 1);
    EXPECT_EQ(absent, nullptr);

    CScriptModule* relinked = loaded->GetModule();
    ASSERT_NE(relinked, nullptr);
    EXPECT_EQ(relinked->GetMachine(), &other.machine);
    EXPECT_NE(relinked->GetCodeAddress(), oldCode);
    EXPECT_EQ(relinked->m_refCount, 1);
    EXPECT_EQ(loaded->GetOwner(), &newOwner);
    // The wait was saved halfway through: three steps use it up and the fourth runs state 0, which
    // takes the ticks from 1 to 2.
    EXPECT_EQ(loaded->GetWaitCounter(), 3);
    EXPECT_EQ(loaded->GetVariableWord(kSaved), 5u);
    EXPECT_EQ(loaded->GetVariableWord(kTicks), 1u);
    EXPECT_EQ(loaded->GetVariableWord(kUnsaved), 0u) << "command 1 does not save it";
    EXPECT_EQ(loaded->GetVariableWord(kWord1), 200u);
    for (int step = 0; step < 4; ++step)
        StepScriptInstance(loaded);
    EXPECT_EQ(loaded->GetVariableWord(kTicks), 2u);
    EXPECT_EQ(CallScriptCommand5(loaded, 5, 9, 8, 7, 6, 5), 98765u);
    DestroyScriptInstance(loaded);
    // The 5 is the loaded kSaved word, and it arrives in the hooks of the second machine, not in
    // those of the first.
    EXPECT_EQ(otherHooks.cleanups, std::vector<uint32_t>{5}) << "the built-in call was linked again";
    EXPECT_TRUE(other.errors.empty());
    EXPECT_EQ(ScriptModuleCache().Count(), 0);
}

// The serialise built-ins reach the stream only while the instance's save or load command
// runs: a script calling them later (here command 1 called directly after the save, with the
// stream gone) ends that call instead of touching a stream that no longer exists.
TEST_F(ScriptInstances, SerialiseBuiltinsReachNoStreamOutsideSaveAndLoad)
{
    CScriptInstance* instance = CreateScriptInstance(module, nullptr);
    ASSERT_NE(instance, nullptr);
    CallScriptCommand1(instance, 2, 7);
    {
        CFakeInstanceStream stream;
        EXPECT_EQ(WriteScriptInstance(stream, instance), 1);
        // Four words of record (present, size, module id, wait) plus three variables make 7.
        EXPECT_EQ(stream.m_words.m_words.size(), 7u); // the record and three variables
    }
    // Only growth is checked, so errors reported earlier do not disturb the test.
    const size_t errors = script.errors.size();
    EXPECT_EQ(CallScriptCommand(instance, 1), 0u);
    EXPECT_GT(script.errors.size(), errors);
    // The call that ended early must not have overwritten the variable.
    EXPECT_EQ(instance->GetVariableWord(kSaved), 7u);
    DestroyScriptInstance(instance);
}

TEST_F(ScriptInstances, DamagedInstanceRecordsAreRefused)
{
    CScriptInstance* instance = CreateScriptInstance(module, nullptr);
    ASSERT_NE(instance, nullptr);
    module->Release();
    module = nullptr;
    CFakeInstanceStream saved;
    WriteScriptInstance(saved, instance);
    DestroyScriptInstance(instance);
    EXPECT_EQ(ScriptModuleCache().Count(), 0);
    const std::deque<uint32_t> good = saved.m_words.m_words; // present, size, module id, wait, variables
    ASSERT_GE(good.size(), 4u);

    // Each case overwrites one word of a good record and then cuts the record to keep words. The
    // two cases that only shorten it write 1 into the presence word, so the reader still expects
    // an instance.
    struct SCase {
        const char* what;
        size_t word;
        uint32_t value;
        size_t keep;
    };
    // With 3 words kept, the module has been read before the missing wait counter is noticed, so
    // the refusal must also give that module back. With 1 word kept, reading stops before any
    // module is reached.
    const SCase cases[] = {
        {"no module", 2, 0, good.size()},
        {"variable size not the module's", 1, 24, good.size()},
        {"variable size too small", 1, 4, good.size()},
        {"ends before the wait counter", 0, 1, 3},
        {"ends before the size", 0, 1, 1},
    };
    for (const SCase& c : cases) {
        CFakeInstanceStream stream;
        // The stream's destructor frees its blocks, so just one stream may list them at a time.
        // They are lent to this one and returned at the end of the loop body, before it is
        // destroyed; otherwise the same memory would be freed twice.
        stream.m_blocks = saved.m_blocks;
        saved.m_blocks.clear(); // handed on: freed by the stream that holds them
        stream.m_words.m_words = good;
        stream.m_words.m_words[c.word] = c.value;
        stream.m_words.m_words.resize(c.keep);
        stream.Rewind();
        // Starts as a value that is not null, so the check below proves that a refused read resets
        // the slot.
        CScriptInstance* slot = reinterpret_cast<CScriptInstance*>(1);
        EXPECT_EQ(ReadScriptInstance(stream, &slot, nullptr), 0) << c.what;
        EXPECT_EQ(slot, nullptr) << c.what;
        saved.m_blocks = stream.m_blocks;
        stream.m_blocks.clear();
    }
    EXPECT_EQ(ScriptModuleCache().Count(), 0) << "a refused record gives its module reference up";
}

} // namespace

#include "core/io/saved/object_stream.h"
#include "objects/system/class_registry.h"
#include "script/object_instance_stream.h"
#include "support/fuzz.h"

namespace {

using namespace scripttest;

TEST(ScriptModuleClass, RegistryMakesEmptyModules)
{
    CRefPersistent* made = CreateObjectByClassId(CScriptModule::kClassId);
    auto* module = dynamic_cast<CScriptModule*>(made);
    ASSERT_NE(module, nullptr);
    // A module from the registry starts with one reference that belongs to the caller, and has no
    // machine because nothing was loaded into it. The Release below is therefore the last one.
    EXPECT_EQ(module->m_refCount, 1);
    EXPECT_EQ(module->GetMachine(), nullptr);
    EXPECT_EQ(module->Release(), 0);
}

// Saves two instances of one module, with 11 and 22 in their saved variable, as a saved game
// holds them; empty when the save fails.
std::vector<uint8_t> SaveTwoInstancesOfOneModule()
{
    void* block = nullptr;
    int length = 0;
    {
        // The inner scope ends the streams and the machine before block and length are used, so
        // the result does not depend on anything still open.
        SScriptMachine script;
        CFakeModuleFiles files;
        files.AddBuilt("Test.qso", "instance_calls");
        CScriptModule* module = LoadScriptModule("Test.qso");
        // ASSERT_NE works only in functions returning void, so the failure is recorded here and
        // the empty vector tells the caller to stop.
        EXPECT_NE(module, nullptr);
        if (module == nullptr)
            return {};
        CScriptInstance* a = CreateScriptInstance(module, nullptr);
        CScriptInstance* b = CreateScriptInstance(module, nullptr);
        module->Release();
        CallScriptCommand1(a, 2, 11);
        CallScriptCommand1(b, 2, 22);

        CObjectStream out(std::make_unique<CMemoryStream>(&block, &length, kStreamWrite));
        CObjectInstanceStream instances(out, false);
        EXPECT_EQ(WriteScriptInstance(instances, a), 1);
        EXPECT_EQ(WriteScriptInstance(instances, b), 1);
        EXPECT_EQ(out.Detach(), 1);
        DestroyScriptInstance(a);
        DestroyScriptInstance(b);
    }
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length);
    // The memory stream leaves its block to the caller, so it is copied into the vector and freed
    // here.
    std::free(block);
    return bytes;
}

TEST(ScriptObjectStream, SavedGameCarriesTheModuleOnceForTwoInstances)
{
    std::vector<uint8_t> saved = SaveTwoInstancesOfOneModule();
    ASSERT_FALSE(saved.empty());
    void* block = saved.data();
    int length = int(saved.size());

    // No CFakeModuleFiles is set up here, so the module's code has to come out of the saved bytes.
    SScriptMachine script;
    CObjectStream in(std::make_unique<CMemoryStream>(&block, &length, kStreamRead));
    CObjectInstanceStream instances(in, true);
    CScriptInstance* a = nullptr;
    CScriptInstance* b = nullptr;
    ASSERT_EQ(ReadScriptInstance(instances, &a, nullptr), 1);
    ASSERT_EQ(ReadScriptInstance(instances, &b, nullptr), 1);
    ASSERT_TRUE(a && b);
    // The second record refers to the module already read, so both instances must share one
    // object.
    EXPECT_EQ(a->GetModule(), b->GetModule());
    EXPECT_EQ(a->GetVariableWord(kSaved), 11u);
    EXPECT_EQ(b->GetVariableWord(kSaved), 22u);
    // Running a command shows that the module restored from the stream can be executed, not just
    // that its variables came back.
    EXPECT_EQ(CallScriptCommand3(b, 3, 7, 8, 9), 789u);
    EXPECT_EQ(in.Detach(), 1);
    EXPECT_EQ(a->GetModule()->m_refCount, 2); // one per instance, whatever the stream says
    DestroyScriptInstance(a);
    DestroyScriptInstance(b);
    EXPECT_EQ(ScriptModuleCache().Count(), 0);
}

// Saved games of two instances sharing a module: whatever count the stream holds for the
// module, the loaded module is held by the instances that take it, and damaged records never
// free it under an instance or keep it past the last one.
TEST(ScriptObjectStream, ModulesAreHeldByTheInstancesThatTakeThem)
{
    const std::vector<uint8_t> seed = SaveTwoInstancesOfOneModule();
    ASSERT_FALSE(seed.empty());

    SScriptMachine script;
    // Reads up to two instances from `bytes`; true when the load was good.
    auto load = [](std::vector<uint8_t> bytes, int32_t* moduleCount) {
        void* data = bytes.data();
        int size = int(bytes.size());
        // Slots that are not reached stay null, and the cleanup loop below hands them to
        // DestroyScriptInstance as they are.
        CScriptInstance* read[2] = {};
        bool good = false;
        {
            // The stream lives in its own scope so that references it may hold are gone before the
            // module count is taken.
            CObjectStream in(std::make_unique<CMemoryStream>(&data, &size, kStreamRead));
            CObjectInstanceStream instances(in, true);
            for (CScriptInstance*& slot : read)
                if (ReadScriptInstance(instances, &slot, nullptr) == 0)
                    break;
            // A failed read only stops the loop; the result of EndLoad decides whether the load
            // was good.
            good = in.EndLoad() == 1;
        }
        if (moduleCount)
            *moduleCount = read[0] && read[0]->GetModule() ? read[0]->GetModule()->m_refCount : 0;
        for (CScriptInstance* instance : read)
            DestroyScriptInstance(instance);
        // Checked for damaged input too: once the instances are destroyed, no module may remain.
        EXPECT_EQ(ScriptModuleCache().Count(), 0);
        return good;
    };
    // The first record: presence, variable size, then the module's id, class id, flags and count.
    constexpr size_t kModuleCount = 20;
    // Counts that are too low, right, too high and negative must all end as 2, one for each
    // instance.
    for (int32_t saved : {0, 1, 2, 1000, INT32_MIN}) {
        std::vector<uint8_t> bytes = seed;
        // Five words of four bytes come before the count, which puts it at offset 20.
        std::memcpy(&bytes[kModuleCount], &saved, 4);
        int32_t count = 0;
        EXPECT_TRUE(load(bytes, &count)) << saved;
        EXPECT_EQ(count, 2) << saved;
    }
    // The result of load is ignored because altered bytes may or may not still form a good save.
    // What is tested is that load gets through them and leaves the cache empty.
    testsupport::FuzzReader(
        {seed}, 400, [&](const uint8_t* data, size_t size) { load(std::vector<uint8_t>(data, data + size), nullptr); });
}

} // namespace
