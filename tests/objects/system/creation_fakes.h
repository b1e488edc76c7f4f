/*
 * Stands in for the services and classes that object creation calls, and records those calls as
 * short text lines in one shared log that a test can compare as a whole. The two service fakes
 * bind themselves in ProgramContext when built and bind null when destroyed, so they must outlive
 * the creation calls that use them. Created objects come from the class registry and not from the
 * test, so they reach the log and its failure switches through Log(). Script modules are plain
 * records whose addresses pass as CScriptModule pointers, and their reference counts show a module
 * that was not given back.
 */
#pragma once
// Fakes of object creation's neighbours: game-object classes registered under the class ids that
// creation decides on (logging every operation creation calls), unit script modules by key with
// their option rows, and the owner services.

#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/containers/hash_map.h"
#include "objects/game_object.h"
#include "objects/system/object_creation.h"
#include "objects/designs/unit_design.h"
#include "objects/designs/unit_script_source.h"
#include "objects/designs/unit_scripts.h"

namespace creationtest {

// What the fakes did, in order, and which steps they are told to fail.
struct SCreationLog {
    std::vector<std::string> calls;
    // Checked after the call is logged, so a failing set-up still leaves its init line.
    std::set<int32_t> failInit; // template references whose set-up fails
    // Applies to calls with an index of 0 or more; the nested call with index -1 that stacks an
    // object ignores it.
    std::set<int> failMount;    // mount slots (of the host) that refuse
    bool failOwner = false;
};
SCreationLog& Log();

std::string Hex(uint32_t value);
// "kind K variant V" of a unit script key made by MakeUnitScriptKey.
std::string DescribeScriptKey(const SKey16& key);

class FakeScripts : public CUnitScriptSource, public CScriptOptionRows {
public:
    struct SRow {
        std::vector<std::optional<std::u16string>> texts;
        std::vector<std::optional<std::u16string>> hints;
        std::vector<int32_t> data;
        bool marked = false;
        uint32_t flags = 0;
    };
    struct SModule {
        SKey16 key{};
        int refs = 0;
        std::map<int, SRow> rows;
    };

    FakeScripts()
    {
        ProgramContext().Bind<CUnitScriptSource>(this);
        ProgramContext().Bind<CScriptOptionRows>(this);
    }
    ~FakeScripts() override
    {
        ProgramContext().Bind<CUnitScriptSource>(nullptr);
        ProgramContext().Bind<CScriptOptionRows>(nullptr);
    }

    // The returned reference stays valid as more modules are added, since the growing vector moves
    // only the owning pointers. With two modules of one key, loading finds the one added first.
    SModule& Add(const SKey16& key)
    {
        modules.push_back(std::make_unique<SModule>());
        modules.back()->key = key;
        return *modules.back();
    }
    // Compares addresses only, so a pointer that is not in the list gives null without being read.
    SModule* Find(CScriptModule* module)
    {
        for (auto& m : modules)
            if (reinterpret_cast<CScriptModule*>(m.get()) == module)
                return m.get();
        return nullptr;
    }
    int TotalRefs() const
    {
        int n = 0;
        for (const auto& m : modules)
            n += m->refs;
        return n;
    }

    CScriptModule* LoadModuleByKey(const SKey16& key) override
    {
        // Noted before the search, so a key that has no module is recorded too.
        requested.push_back(key);
        for (auto& m : modules)
            if (m->key == key) {
                ++m->refs;
                return reinterpret_cast<CScriptModule*>(m.get());
            }
        return nullptr;
    }
    // The module must still be in the list, as its count is reached through Find.
    void ReleaseModule(CScriptModule* module) override { --Find(module)->refs; }
    bool IsModuleFile(const char* name) override { return notModules.count(name) == 0; }

    bool GetOptionItemText(CScriptModule* module, int row, int item, CRefWString* out) override
    {
        return Text(Row(module, row), &SRow::texts, item, out);
    }
    bool GetOptionItemHint(CScriptModule* module, int row, int item, CRefWString* out) override
    {
        return Text(Row(module, row), &SRow::hints, item, out);
    }
    int32_t GetOptionItemData(CScriptModule* module, int row, int item) override
    {
        const SRow* r = Row(module, row);
        // A negative item becomes a huge size_t and fails the range check like one past the end;
        // both give -1, as a missing row does.
        return r != nullptr && size_t(item) < r->data.size() ? r->data[size_t(item)] : -1;
    }
    bool IsOptionMarked(CScriptModule* module, int row) override
    {
        const SRow* r = Row(module, row);
        return r != nullptr && r->marked;
    }
    uint32_t GetOptionFlags(CScriptModule* module, int row) override
    {
        const SRow* r = Row(module, row);
        return r != nullptr ? r->flags : 0;
    }

    std::vector<std::unique_ptr<SModule>> modules;
    std::vector<SKey16> requested;
    std::set<std::string> notModules;

private:
    const SRow* Row(CScriptModule* module, int row)
    {
        SModule* m = Find(module);
        if (m == nullptr)
            return nullptr;
        auto it = m->rows.find(row);
        return it == m->rows.end() ? nullptr : &it->second;
    }
    // The member pointer picks the texts or the hints of the row. A missing row answers true with
    // empty text for item 0 and false for other items. In a row that exists, an item past the end
    // or without a value is false, while a present but empty string is true.
    static bool Text(const SRow* row, std::vector<std::optional<std::u16string>> SRow::*list, int item,
                     CRefWString* out)
    {
        out->Empty();
        if (row == nullptr)
            return item == 0;
        const auto& texts = row->*list;
        if (size_t(item) >= texts.size() || !texts[size_t(item)])
            return false;
        *out = texts[size_t(item)]->c_str();
        return true;
    }
};

class FakeCreationServices : public CCreationServices {
public:
    int playerType = 0;
    FakeCreationServices() { ProgramContext().Bind<CCreationServices>(this); }
    ~FakeCreationServices() override { ProgramContext().Bind<CCreationServices>(nullptr); }
    // Ignores which owner is asked about, so a test can pass a pointer that leads to no real
    // player.
    int GetOwnerPlayerType(CWorldPlayer*) override { return playerType; }
    void SetObjectName(CGameObject*, const CRefWString& name) override
    {
        CRefString narrow;
        name.ToNarrow(narrow);
        Log().calls.push_back(std::string("name ") + narrow.GetText());
    }
    // The fixed text lets the log tell a type name from a name the design brings itself.
    void GetTypeName(CRefWString* out, const CUnitDesign&) override { *out = u"Type"; }
};

// A game object of class Id that logs creation's calls and holds four mounts, each with one
// stacked object.
class CFakeCreated : public CGameObject {
public:
    // Covers an object destroyed without Uninitialise; after Uninitialise the slots are null and
    // this does nothing.
    ~CFakeCreated() override { ReleaseMounts(); }
    int InitFromTemplate(int32_t ref) override
    {
        Log().calls.push_back("init " + Hex(uint32_t(ref)));
        return Log().failInit.count(ref) != 0 ? 0 : CGameObject::InitFromTemplate(ref);
    }
    int SetOwner(CWorldPlayer*) override
    {
        Log().calls.push_back("owner");
        return Log().failOwner ? 0 : 1;
    }
    void AfterCreate(int32_t value) override
    {
        Log().calls.push_back("after create " + Hex(uint32_t(GetTemplateRef())) + " " + std::to_string(value));
    }
    void SetDesignNumber(int32_t n) override { Log().calls.push_back("design number " + std::to_string(n)); }
    void SetShield(int n) override { Log().calls.push_back("shield " + std::to_string(n)); }
    CScriptInstance* SetScriptModule(CScriptModule* module) override
    {
        // The pointer must come from FakeScripts, because it is cast back to that class's module
        // record to read the key.
        Log().calls.push_back("script " + DescribeScriptKey(reinterpret_cast<FakeScripts::SModule*>(module)->key));
        return nullptr;
    }
    const CUnitDesign* ApplyDesign(const CUnitDesign* design) override
    {
        Log().calls.push_back("apply design");
        return design;
    }
    CGameObject* GetMountedObject(int index, int) override
    {
        return index >= 0 && index < 4 ? m_mounts[index] : nullptr;
    }
    // Index -1 means slot 0, but the log keeps the index as passed. An occupied slot refuses stack
    // 0; with another stack value the object goes onto the one already there. Stacking a flare
    // 20001 on a gun in slot 0 thus logs "mount 20001 0 1" for the host, then "mount 20001 -1 0"
    // for the gun.
    int MountObject(CGameObject* object, int index, int stack) override
    {
        const int slot = index < 0 ? 0 : index;
        Log().calls.push_back("mount " + Hex(uint32_t(object->GetTemplateRef())) + " " + std::to_string(index) + " " +
                              std::to_string(stack));
        if (slot > 3 || (index >= 0 && Log().failMount.count(slot) != 0))
            return 0;
        if (m_mounts[slot] != nullptr) {
            if (stack == 0)
                return 0;
            return m_mounts[slot]->MountObject(object, -1, 0) != 0 ? 1 : 0;
        }
        // The mount takes a reference of its own, so the caller still has to release the one it
        // holds.
        object->AddRef();
        m_mounts[slot] = object;
        return 1;
    }
    void Uninitialise() override
    {
        ReleaseMounts();
        CGameObject::Uninitialise();
    }

private:
    void ReleaseMounts()
    {
        // Iterates by reference so that the slot itself is cleared, which lets Uninitialise and
        // the destructor both call this.
        for (CGameObject*& m : m_mounts)
            if (m != nullptr) {
                m->Release();
                m = nullptr;
            }
    }
    CGameObject* m_mounts[4] = {};
};

// Lets one implementation be registered under several class ids, with the static id and the one
// the object reports kept equal.
template <uint32_t Id>
class TFakeCreated : public CFakeCreated {
public:
    static constexpr CTypeMask kClassId = Id;
    uint32_t GetClassId() const override { return Id; }
};

} // namespace creationtest
