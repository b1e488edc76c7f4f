// Unit script modules for object creation, served by the module cache.
#include "script/modules/unit_script_modules.h"

#include <gtest/gtest.h>

#include <cstring>

#include "objects/system/class_registry.h"
#include "objects/game_object.h"
#include "objects/system/object_creation.h"
#include "objects/object_fakes.h"
#include "objects/designs/unit_design.h"
#include "objects/designs/unit_scripts.h"
#include "script/modules/script_module_map.h"
#include "tests/script/script_runtime_fakes.h"

namespace {

using namespace scripttest;

FileKey ToFileKey(const SKey16& key)
{
    // Left uninitialised because the copy below fills it. The 16 bytes are taken as they lie, so a
    // key built for units and a key registered with the files compare equal byte for byte.
    FileKey out;
    std::memcpy(out.data(), key.bytes, 16);
    return out;
}

// A commandable object that keeps the module it is given, as a script instance would.
class Commandable : public CGameObject {
public:
    // The design test puts this id in its object record, which is how creation arrives at this
    // class and why the cast there holds.
    static constexpr CTypeMask kClassId = 0x100101;
    ~Commandable() override
    {
        if (module != nullptr)
            module->Release();
    }
    uint32_t GetClassId() const override { return kClassId; }
    CScriptInstance* SetScriptModule(CScriptModule* m) override
    {
        // The object takes its own reference here and gives it back in the destructor, so the
        // module outlives the caller's release.
        m->AddRef();
        module = m;
        return nullptr;
    }
    CScriptModule* module = nullptr;
};
TClassRegistration<Commandable> s_commandable;

struct UnitScriptModules : ::testing::Test {
    // The source is bound for the length of one test. The destructor body unbinds it while the
    // members below still exist.
    UnitScriptModules() { ProgramContext().Bind<CUnitScriptSource>(&ScriptUnitModules()); }
    ~UnitScriptModules() override { ProgramContext().Bind<CUnitScriptSource>(nullptr); }

    // The built test module "instance_calls" registered under `key` as `name` (its file is the
    // plain header of signature, flags and key, then the body).
    void AddModule(const std::string& name, const SKey16& key)
    {
        const auto path = std::filesystem::path(TORVANE_BUILD_DIR) / "tests/modules/instance_calls.qso";
        std::ifstream in(path, std::ios::binary);
        const Bytes file{std::istreambuf_iterator<char>(in), {}};
        // The 20 bytes are 3 of signature, 1 of flags and 16 of key. The file's own key is skipped
        // and the body registered under the caller's. A failed assertion leaves only this helper,
        // so the test itself goes on.
        ASSERT_GE(file.size(), 20u) << path;
        files.Add(name, ToFileKey(key), Bytes(file.begin() + 20, file.end()));
    }

    SScriptMachine script;
    CFakeModuleFiles files;
};

TEST_F(UnitScriptModules, ModulesByKeyFromTheCache)
{
    const SKey16 key = MakeUnitScriptKey(1, 0);
    AddModule("Scripts\\Units\\Scout.qso", key);
    CUnitScriptSource& source = ScriptUnitModules();
    CScriptModule* module = source.LoadModuleByKey(key);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(LoadScriptModuleByKey(ToFileKey(key)), module);
    // Both loads gave the same module and each added a reference. One is dropped directly and one
    // through the source, and the cache is empty only after both.
    EXPECT_EQ(module->m_refCount, 2);
    module->Release();
    source.ReleaseModule(module);
    EXPECT_EQ(ScriptModuleCache().Count(), 0);

    EXPECT_EQ(source.LoadModuleByKey(SKey16{}), nullptr);
    // The cache is already empty here, so the answer comes from the registered files and needs no
    // loaded module.
    EXPECT_TRUE(source.IsModuleFile("Scripts\\Units\\Scout.qso"));
    EXPECT_FALSE(source.IsModuleFile("Scripts\\Units\\Missing.qso"));
    EXPECT_FALSE(source.IsModuleFile(nullptr));
}

TEST_F(UnitScriptModules, DesignedObjectGetsItsDefaultModule)
{
    objtest::FakeServices services;
    services.AddMesh("m");
    services.AddRecord(1, "Chassis", "m", Commandable::kClassId);
    CUnitDesign design;
    // Matches the record number added above, which leads to the mesh and the class id.
    design.templateRef = 1;

    // Not armed, on the ground, no owner: kind 1 of the first variant.
    EXPECT_EQ(CreateObjectFromDesign(design, nullptr), nullptr) << "no module under the default key yet";
    // The same design now succeeds, so the earlier failure must not be remembered.
    AddModule("Scripts\\Units\\Default.qso", MakeUnitScriptKey(1, 0));
    CGameObject* object = CreateObjectFromDesign(design, nullptr);
    ASSERT_NE(object, nullptr);
    CScriptModule* module = static_cast<Commandable*>(object)->module;
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetKey(), ToFileKey(MakeUnitScriptKey(1, 0)));
    EXPECT_EQ(module->m_refCount, 1) << "creation dropped its own reference";
    // Destroys the object, whose destructor drops the last module reference and so empties the
    // cache.
    object->Release();
    EXPECT_EQ(ScriptModuleCache().Count(), 0);
}

} // namespace
