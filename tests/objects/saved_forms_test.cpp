// Every class linked into this program loads exactly what it saves. An object made by the class
// registry is saved; then each byte of its saved fields is changed in turn, and every changed form
// that loads without error must save back to the same bytes. A field read into another member,
// read with another width than it was written, or not read at all changes the second save.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"
#include "core/io/saved/serializable.h"
#include "objects/game_object.h"
#include "objects/system/class_registry.h"
#include "tests/objects/object_fakes.h"

using namespace objtest;

namespace {

using Bytes = std::vector<uint8_t>;

// The reference id and the class id in front of the saved fields.
constexpr size_t kHeaderSize = 8;
// The widest saved field: a change of byte i lies within bytes i - 3 .. i + 3 of its field.
constexpr size_t kWidestField = 4;

// The object's saved form through an object stream; empty when saving failed.
Bytes Save(CRefPersistent* object)
{
    void* data = nullptr;
    int length = 0;
    CObjectStream writer(std::make_unique<CMemoryStream>(&data, &length, kStreamWrite));
    writer.WriteReference(object);
    const bool saved = writer.Detach() == 1;
    Bytes bytes;
    if (saved && data)
        bytes.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
    std::free(data);
    return bytes;
}

// The object that the bytes load into, or null when the load failed or left bytes unread.
CRefPersistent* Load(const Bytes& bytes)
{
    Bytes copy = bytes;
    void* data = copy.data();
    int length = int(copy.size());
    CObjectStream reader(std::make_unique<CMemoryStream>(&data, &length, kStreamRead));
    CRefPersistent* object = nullptr;
    reader.ReadReference(&object);
    uint8_t extra = 0;
    const bool good = reader.IsGood();
    const bool allRead = good && reader.Read(&extra, 1).GetError() == kStreamEnd;
    reader.Detach();
    data = nullptr; // the block belongs to copy
    if (object && !(good && allRead)) {
        object->Release();
        object = nullptr;
    }
    return object;
}

// "" when equal, else where the two forms first differ.
std::string FirstDifference(const Bytes& got, const Bytes& want)
{
    if (got == want)
        return "";
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    if (i == got.size() || i == want.size())
        return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
    return "byte " + std::to_string(i) + ": " + std::to_string(got[i]) + " instead of " + std::to_string(want[i]);
}

// Saved values whose loader takes back only a few values and puts any other one back to its
// default: no change of their upper bytes can come back. Given by class and by their place
// counted from the end of the saved form.
struct SRangeCheckedField {
    CTypeMask classId;
    size_t fromEnd;
    size_t width;
};
const SRangeCheckedField kRangeCheckedFields[] = {
    {ClassId::Active, 5, 4}, // the queue position: -2, -1 or an entry of the (empty) queue
};

// The reference count saved with every object (after its flags) is skipped on loading: the
// holders that the load meets decide the count. No change of it comes back.
constexpr size_t kSavedCountStart = kHeaderSize + 4;

bool IsRangeChecked(CTypeMask classId, const Bytes& saved, size_t i)
{
    if (i >= kSavedCountStart && i < kSavedCountStart + 4)
        return true;
    for (const SRangeCheckedField& field : kRangeCheckedFields) {
        const size_t start = saved.size() - field.fromEnd;
        if (field.classId == classId && i >= start && i < start + field.width)
            return true;
    }
    return false;
}

// Changes byte i of the saved form in a few ways and loads each changed form. A loader may bring
// a value it refuses back into range (a level above the highest, a position past the queue), so a
// form that loads need not come back unchanged; but what it saves is a fixed point, differs from
// the changed form only within the changed field, and at least one of the changes comes back
// exactly unless the field is one the loader range-checks. A field that is not loaded, or loaded
// into another member, fails the last rule. Returns how many changed forms loaded.
int CheckChangedByte(CTypeMask classId, const Bytes& saved, size_t i)
{
    int loaded = 0;
    bool oneCameBack = false;
    for (uint8_t change : {0x01, 0x5A, 0x80}) {
        Bytes changed = saved;
        changed[i] ^= change;
        CRefPersistent* object = Load(changed);
        if (!object)
            continue; // refused: nothing to compare
        ++loaded;
        const Bytes again = Save(object);
        object->Release();
        if (again == changed) {
            oneCameBack = true;
            continue;
        }
        if (again.size() != changed.size()) {
            ADD_FAILURE() << "changing byte " << i << " changed the size of the saved form";
            continue;
        }
        for (size_t k = 0; k < again.size(); ++k) {
            if (k + kWidestField <= i || k >= i + kWidestField) {
                EXPECT_EQ(again[k], changed[k]) << "byte " << k << " after changing byte " << i;
            }
        }
        CRefPersistent* reloaded = Load(again);
        if (!reloaded) {
            ADD_FAILURE() << "the form saved after changing byte " << i << " does not load";
            continue;
        }
        EXPECT_EQ(FirstDifference(Save(reloaded), again), "") << "byte " << i;
        reloaded->Release();
    }
    if (loaded > 0 && !IsRangeChecked(classId, saved, i)) {
        EXPECT_TRUE(oneCameBack) << "no change of byte " << i << " survived a load and a save";
    }
    return loaded;
}

class SavedFormsTest : public testing::Test {
protected:
    SavedFormsTest() { services.AddMesh("m"); }

    // A game object is saved with its template, so it first gets a record of its own class.
    void GiveTemplate(CRefPersistent* object, CTypeMask classId)
    {
        auto* gameObject = dynamic_cast<CGameObject*>(object);
        if (!gameObject)
            return;
        const int32_t ref = 0x10000 + int32_t(services.records.size());
        services.AddRecord(ref, "Saved" + std::to_string(ref), "m", int32_t(classId));
        gameObject->InitFromTemplate(ref);
    }

    FakeServices services;
    FakeWorld world;
};

} // namespace

TEST_F(SavedFormsTest, EveryRegisteredClassSavesWhatItLoads)
{
    int classes = 0;
    int changedForms = 0;
    for (const SClassEntry* entry = ClassRegistry::Head(); entry; entry = entry->next) {
        CRefPersistent* object = entry->create ? entry->create() : nullptr;
        if (!object)
            continue;
        SCOPED_TRACE(testing::Message() << "class " << std::hex << entry->classId);
        GiveTemplate(object, entry->classId);
        const Bytes saved = Save(object);
        object->Release();
        if (saved.empty())
            continue; // a test class made to fail its save
        ++classes;
        ASSERT_GE(saved.size(), kHeaderSize);

        // Unchanged: load, save again, the same bytes.
        CRefPersistent* loaded = Load(saved);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(FirstDifference(Save(loaded), saved), "");
        loaded->Release();

        // A changed byte can turn a null reference into an id followed by a class id that some
        // class has: the stream makes that object, and when the load then fails nobody holds
        // it. The object stream abandons such objects by design; they are not counted as leaks.
#if defined(__SANITIZE_ADDRESS__)
        __lsan::ScopedDisabler abandonedObjects;
#endif
        for (size_t i = kHeaderSize; i < saved.size(); ++i)
            changedForms += CheckChangedByte(entry->classId, saved, i);
    }
    // Not vacuous: the game's classes were among them and their forms loaded.
    EXPECT_GE(classes, 7);
    EXPECT_GT(changedForms, 100);
}
