#include "core/io/saved/object_stream.h"

#include <gtest/gtest.h>

#include <memory>

#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include <zlib.h>

#include "core/containers/tables.h"
#include "core/io/streams/memory_stream.h"
#include "core/io/saved/serializable.h"
#include "tests/objects/object_fakes.h"
#include "support/fuzz.h"
#include "objects/system/class_registry.h"
#include "objects/designs/research_variant.h"
#include "objects/map_object.h"

using namespace objtest;

namespace {

using Bytes = std::vector<uint8_t>;

// A saveable node: a value, a counted link to another node (which it holds) and a plain one
// (which it does not). Loading fails on request.
class Node : public CRefPersistent {
public:
    static constexpr CTypeMask kClassId = 0x01000014;
    static inline int live = 0;
    static inline int32_t failValue = -1;

    int32_t value = 0;
    Node* link = nullptr;
    Node* peer = nullptr;

    Node() { ++live; }
    ~Node() override
    {
        --live;
        Node::DropObjectLinks();
    }
    void DropObjectLinks() override
    {
        if (Node* held = std::exchange(link, nullptr))
            held->Release();
        peer = nullptr;
    }
    void Hold(Node* other)
    {
        other->AddRef();
        link = other;
    }
    uint32_t GetClassId() const override { return kClassId; }
    int Save(CStream* stream) override
    {
        CRefPersistent::Save(stream);
        stream->Write(&value, 4);
        WriteObjectReference(stream, link);
        WriteObjectReference(stream, peer);
        return value == failValue ? 0 : 1;
    }
    int Load(CStream* stream) override
    {
        CRefPersistent::Load(stream);
        stream->Read(&value, 4);
        link = ReadHeldObject<Node>(stream, this);
        peer = ReadLinkedObject<Node>(stream);
        return stream->IsGood() && value != failValue ? 1 : 0;
    }
};
TClassRegistration<Node> s_nodeRegistration;

// A node carried by another: after the node's fields, a link to its carrier, which must hold it.
class Rider : public Node {
public:
    static constexpr CTypeMask kClassId = 0x01000015;
    Node* carrier = nullptr;

    void DropObjectLinks() override
    {
        carrier = nullptr;
        Node::DropObjectLinks();
    }
    uint32_t GetClassId() const override { return kClassId; }
    int Save(CStream* stream) override
    {
        const int saved = Node::Save(stream);
        WriteObjectReference(stream, carrier);
        return saved;
    }
    int Load(CStream* stream) override
    {
        const int loaded = Node::Load(stream);
        carrier = ReadLinkedHolder<Node>(stream, this);
        return loaded && stream->IsGood() ? 1 : 0;
    }
};
TClassRegistration<Rider> s_riderRegistration;

// Stands in for the game object kind whose class id has only bit 31 set.
class TopBitKind : public CRefPersistent {
public:
    static constexpr CTypeMask kClassId = 0x80000000u;
    uint32_t GetClassId() const override { return kClassId; }
};

// An object whose class is not registered.
class Stranger : public CRefPersistent {
public:
    uint32_t GetClassId() const override { return 0x7777; }
};

// A memory block that a writing object stream fills and a reading one reads.
struct Block {
    void* data = nullptr;
    int length = 0;
    ~Block() { std::free(data); }
    Bytes ToBytes() const
    {
        const auto* p = static_cast<const uint8_t*>(data);
        return Bytes(p, p + length);
    }
    void Reset()
    {
        std::free(data);
        data = nullptr;
        length = 0;
    }
    void Set(const Bytes& bytes)
    {
        std::free(data);
        data = std::malloc(bytes.size() + 1);
        if (!bytes.empty())
            std::memcpy(data, bytes.data(), bytes.size());
        length = int(bytes.size());
    }
};

void AddWord(Bytes& bytes, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(word >> (8 * i)));
}

// The bytes of a node as it appears the first time: id, class id, flags, count, value; its
// link and peer follow.
void AddNode(Bytes& bytes, uint32_t id, int32_t value, int32_t count = 1)
{
    AddWord(bytes, id);
    AddWord(bytes, Node::kClassId);
    AddWord(bytes, 0);
    AddWord(bytes, uint32_t(count));
    AddWord(bytes, uint32_t(value));
}

class ObjectStreamTest : public ::testing::Test {
protected:
    Block block;

    void TearDown() override
    {
        Node::failValue = -1;
        EXPECT_EQ(Node::live, 0) << "nodes leaked or deleted twice";
    }
    CObjectStream* NewWriter(uint32_t mode = kStreamWrite)
    {
        return new CObjectStream(std::make_unique<CMemoryStream>(&block.data, &block.length, mode));
    }
    CObjectStream* NewReader(uint32_t mode = kStreamRead)
    {
        return new CObjectStream(std::make_unique<CMemoryStream>(&block.data, &block.length, mode));
    }
};

} // namespace

TEST_F(ObjectStreamTest, EachObjectIsWrittenOnceAndNullIsFourZeroBytes)
{
    auto* node = new Node;
    node->value = 0x55;
    CObjectStream* writer = NewWriter();
    writer->WriteReference(node).WriteReference(node).WriteReference(nullptr);
    EXPECT_EQ(writer->Detach(), 1);
    delete writer;
    node->Release();

    Bytes expected;
    AddNode(expected, 1, 0x55);
    AddWord(expected, 0); // its link
    AddWord(expected, 0); // its peer
    AddWord(expected, 1); // second reference: the id only
    AddWord(expected, 0); // null
    EXPECT_EQ(block.ToBytes(), expected);

    CObjectStream* reader = NewReader();
    CRefPersistent* first = nullptr;
    CRefPersistent* second = nullptr;
    CRefPersistent* third = reinterpret_cast<CRefPersistent*>(uintptr_t(1));
    reader->ReadReference(&first).ReadReference(&second).ReadReference(&third);
    EXPECT_TRUE(reader->IsGood());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(third, nullptr);
    EXPECT_EQ(static_cast<Node*>(first)->value, 0x55);
    EXPECT_EQ(reader->EndLoad(), 1);
    EXPECT_EQ(first->m_refCount, 2); // one per read
    delete reader;
    first->Release();
    second->Release();
}

TEST_F(ObjectStreamTest, CyclesComeBackPointingAtEachOther)
{
    for (uint32_t mode : {kStreamWrite, kStreamWriteCompressed}) {
        SCOPED_TRACE(mode);
        auto* a = new Node;
        auto* b = new Node;
        a->value = 1;
        b->value = 2;
        a->Hold(b);
        b->Hold(a);
        b->peer = a;
        CObjectStream* writer = NewWriter(mode);
        writer->WriteReference(a).WriteReference(b);
        EXPECT_EQ(writer->Detach(), 1);
        delete writer;
        a->DropObjectLinks();
        a->Release();
        b->Release();

        CObjectStream* reader = NewReader(mode == kStreamWrite ? kStreamRead : kStreamReadCompressed);
        CRefPersistent* ra = nullptr;
        CRefPersistent* rb = nullptr;
        reader->ReadReference(&ra).ReadReference(&rb);
        ASSERT_TRUE(ra && rb);
        EXPECT_EQ(static_cast<Node*>(ra)->link, rb);
        EXPECT_EQ(static_cast<Node*>(rb)->link, ra);
        EXPECT_EQ(static_cast<Node*>(rb)->peer, ra);
        EXPECT_EQ(static_cast<Node*>(rb)->value, 2);
        delete reader;
        EXPECT_EQ(ra->m_refCount, 2);              // the test's and b's
        static_cast<Node*>(ra)->DropObjectLinks(); // the cycle is the holder's to break
        ra->Release();
        rb->Release();
        block.Reset();
    }
}

TEST_F(ObjectStreamTest, BadStreamsReadAsNull)
{
    struct Case {
        const char* name;
        Bytes bytes;
        int32_t error;
    };
    Bytes unregistered;
    AddWord(unregistered, 9);
    AddWord(unregistered, 0x7777);
    AddNode(unregistered, 10, 3); // a good object after it is still not handed out
    AddWord(unregistered, 0);
    Bytes failing;
    AddNode(failing, 4, 13);
    AddWord(failing, 0);
    AddWord(failing, 0);
    Bytes truncatedInFields;
    AddNode(truncatedInFields, 4, 3);
    truncatedInFields.pop_back();
    truncatedInFields.pop_back();
    Bytes shortClassId;
    AddWord(shortClassId, 4);
    shortClassId.push_back(0x04);
    shortClassId.push_back(0x00);
    Bytes nestedTooDeep;
    for (int i = 1; i <= CObjectStream::kMaxNesting + 10; ++i)
        AddNode(nestedTooDeep, uint32_t(i), i);
    AddWord(nestedTooDeep, 0);

    const Case cases[] = {
        {"unregistered class", unregistered, kStreamRefused},   {"load fails", failing, kStreamRefused},
        {"truncated in fields", truncatedInFields, kStreamEnd}, {"short class id", shortClassId, kStreamEnd},
        {"nested too deep", nestedTooDeep, kStreamRefused},
    };
    Node::failValue = 13;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        block.Set(c.bytes);
        CObjectStream* reader = NewReader();
        CRefPersistent* out = reinterpret_cast<CRefPersistent*>(uintptr_t(1));
        CRefPersistent* later = reinterpret_cast<CRefPersistent*>(uintptr_t(1));
        reader->ReadReference(&out).ReadReference(&later);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(later, nullptr);
        EXPECT_EQ(reader->GetError(), c.error);
        EXPECT_EQ(reader->EndLoad(), 0);
        EXPECT_EQ(Node::live, 0); // whatever was made for the bad object is gone
        delete reader;
    }
}

// Damaged graphs: the load fails as a whole, every node it made is freed exactly once (the
// fixture counts them; the sanitizers see a double free), and what the caller read before the
// failure stays safe to release.
TEST_F(ObjectStreamTest, DamagedGraphsAreTakenBackWhole)
{
    struct Case {
        const char* name;
        Bytes bytes;
        int reads;
    };
    // 1 holds 2, 2 holds 1 back; 1's own load then fails, after 2 took it.
    Bytes failsAfterBeingHeld;
    AddNode(failsAfterBeingHeld, 1, 13);
    AddNode(failsAfterBeingHeld, 2, 2);
    AddWord(failsAfterBeingHeld, 1); // 2 holds 1
    AddWord(failsAfterBeingHeld, 0);
    AddWord(failsAfterBeingHeld, 0); // 1's peer
    // A good cycle read first, then a node that fails: the caller holds a node of the cycle.
    Bytes failsAfterAGoodCycle;
    AddNode(failsAfterAGoodCycle, 1, 1);
    AddNode(failsAfterAGoodCycle, 2, 2);
    AddWord(failsAfterAGoodCycle, 1);
    AddWord(failsAfterAGoodCycle, 1);
    AddWord(failsAfterAGoodCycle, 0);
    AddNode(failsAfterAGoodCycle, 3, 13);
    AddWord(failsAfterAGoodCycle, 0);
    AddWord(failsAfterAGoodCycle, 0);
    // A node that only a plain link reaches: no holder would keep it.
    Bytes onlyLinked;
    AddNode(onlyLinked, 1, 1);
    AddWord(onlyLinked, 0);
    AddNode(onlyLinked, 2, 2);
    AddWord(onlyLinked, 0);
    AddWord(onlyLinked, 0);
    // A cycle that only a plain link reaches: it holds itself, nothing outside holds it.
    Bytes detachedCycle;
    AddNode(detachedCycle, 1, 1);
    AddWord(detachedCycle, 0);
    AddNode(detachedCycle, 2, 2);
    AddNode(detachedCycle, 3, 3);
    AddWord(detachedCycle, 2);
    AddWord(detachedCycle, 0);
    AddWord(detachedCycle, 0);
    // Saved counts that lie (0 and INT_MIN) around a node that a failing one held.
    Bytes lyingCounts;
    AddNode(lyingCounts, 1, 1, 0);
    AddNode(lyingCounts, 2, 13, INT32_MIN);
    AddWord(lyingCounts, 1);
    AddWord(lyingCounts, 1);
    AddWord(lyingCounts, 0);

    const Case cases[] = {
        {"fails after being held", failsAfterBeingHeld, 1},
        {"fails after a good cycle", failsAfterAGoodCycle, 2},
        {"only linked", onlyLinked, 1},
        {"detached cycle", detachedCycle, 1},
        {"lying counts", lyingCounts, 1},
    };
    Node::failValue = 13;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        block.Set(c.bytes);
        CObjectStream* reader = NewReader();
        std::vector<CRefPersistent*> read;
        for (int i = 0; i < c.reads; ++i) {
            CRefPersistent* out = nullptr;
            reader->ReadReference(&out);
            if (out)
                read.push_back(out);
        }
        EXPECT_EQ(reader->EndLoad(), 0);
        EXPECT_EQ(reader->GetError(), kStreamRefused);
        for (CRefPersistent* object : read) {
            // An emptied node: it links to nothing any more.
            EXPECT_EQ(static_cast<Node*>(object)->link, nullptr);
            EXPECT_EQ(static_cast<Node*>(object)->peer, nullptr);
            object->Release();
        }
        delete reader;
        EXPECT_EQ(Node::live, 0);
    }
}

// A carried object's link to its carrier loads only when the carrier holds it: the carrier is what
// clears that link before either goes, so a link to any other object would be left dangling.
TEST_F(ObjectStreamTest, ACarrierLinkMustPointAtAHolder)
{
    const auto addRider = [](Bytes& bytes, uint32_t id) {
        AddWord(bytes, id);
        AddWord(bytes, Rider::kClassId);
        AddWord(bytes, 0);
        AddWord(bytes, 1);
        AddWord(bytes, id);
        AddWord(bytes, 0); // link
        AddWord(bytes, 0); // peer
    };
    // Node 1 holds rider 2, whose carrier is 1.
    Bytes carriedByHolder;
    AddNode(carriedByHolder, 1, 1);
    addRider(carriedByHolder, 2);
    AddWord(carriedByHolder, 1);
    AddWord(carriedByHolder, 0);
    // Node 1 holds rider 2, whose carrier is node 3: the caller holds 3, but 3 does not hold 2.
    Bytes carriedByAnother;
    AddNode(carriedByAnother, 1, 1);
    addRider(carriedByAnother, 2);
    AddNode(carriedByAnother, 3, 3);
    AddWord(carriedByAnother, 0);
    AddWord(carriedByAnother, 0);
    AddWord(carriedByAnother, 0); // 1's peer
    AddWord(carriedByAnother, 3); // the caller's second read
    for (const auto& [name, bytes, reads, good] : {std::tuple{"carried by its holder", carriedByHolder, 1, 1},
                                                   std::tuple{"carried by another", carriedByAnother, 2, 0}}) {
        SCOPED_TRACE(name);
        block.Set(bytes);
        CObjectStream* reader = NewReader();
        std::vector<CRefPersistent*> read;
        for (int i = 0; i < reads; ++i) {
            CRefPersistent* out = nullptr;
            reader->ReadReference(&out);
            ASSERT_NE(out, nullptr);
            read.push_back(out);
        }
        EXPECT_EQ(reader->EndLoad(), good);
        delete reader;
        auto* rider = dynamic_cast<Rider*>(static_cast<Node*>(read[0])->link);
        if (good) {
            ASSERT_NE(rider, nullptr);
            EXPECT_EQ(rider->carrier, read[0]);
        } else {
            EXPECT_EQ(rider, nullptr) << "a refused load is taken back";
        }
        for (CRefPersistent* object : read)
            object->Release();
        EXPECT_EQ(Node::live, 0);
    }
}

// Counts come from the holders the load meets, whatever the stream says.
TEST_F(ObjectStreamTest, LoadedCountsAreTheHoldersSeen)
{
    for (int32_t saved : {0, 1, 1000, INT32_MIN}) {
        SCOPED_TRACE(saved);
        // Nodes 1 and 2 both hold node 3; the caller holds 1 and 2.
        Bytes bytes;
        AddNode(bytes, 1, 1, saved);
        AddNode(bytes, 3, 3, saved);
        AddWord(bytes, 0);
        AddWord(bytes, 0);
        AddWord(bytes, 0);
        AddNode(bytes, 2, 2, saved);
        AddWord(bytes, 3);
        AddWord(bytes, 1); // a plain link back to 1
        block.Set(bytes);
        CObjectStream* reader = NewReader();
        CRefPersistent* one = nullptr;
        CRefPersistent* two = nullptr;
        reader->ReadReference(&one).ReadReference(&two);
        ASSERT_TRUE(one && two);
        EXPECT_EQ(reader->EndLoad(), 1);
        delete reader;
        Node* three = static_cast<Node*>(one)->link;
        ASSERT_NE(three, nullptr);
        EXPECT_EQ(static_cast<Node*>(two)->link, three);
        EXPECT_EQ(one->m_refCount, 1);
        EXPECT_EQ(two->m_refCount, 1);
        EXPECT_EQ(three->m_refCount, 2);
        one->Release();
        EXPECT_EQ(three->m_refCount, 1);
        two->Release();
        EXPECT_EQ(Node::live, 0);
    }
}

TEST_F(ObjectStreamTest, FailedSaveReachesTheBaseStream)
{
    // A base that reports the state it is closed in.
    struct WatchedBase : CMemoryStream {
        int32_t* closedWith;
        WatchedBase(void** b, int* l, int32_t* c) : CMemoryStream(b, l, kStreamWrite), closedWith(c) {}
        int Close() override
        {
            *closedWith = GetError();
            return CMemoryStream::Close();
        }
    };
    struct Case {
        const char* name;
        bool stranger;
        int32_t failValue;
        int detached;
        int32_t baseClosedWith;
    };
    const Case cases[] = {
        {"good", false, -1, 1, kStreamGood},
        {"unregistered class", true, -1, 0, kStreamRefused},
        {"save fails", false, 5, 0, kStreamRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node::failValue = c.failValue;
        int32_t closedWith = -1;
        block.Reset();
        CObjectStream writer(std::make_unique<WatchedBase>(&block.data, &block.length, &closedWith));
        CRefPersistent* object = c.stranger ? static_cast<CRefPersistent*>(new Stranger) : new Node;
        if (!c.stranger)
            static_cast<Node*>(object)->value = 5;
        writer.WriteReference(object);
        EXPECT_EQ(writer.Detach(), c.detached);
        EXPECT_EQ(closedWith, c.baseClosedWith);
        EXPECT_EQ(writer.GetMode(), 0u); // the base's final state: closed
        object->Release();
    }
}

TEST_F(ObjectStreamTest, ClassIdsThroughTheRegistry)
{
    // 0x8004 is written as 04 80 00 00.
    struct Command : CRefPersistent {
        uint32_t GetClassId() const override { return 0x8004; }
    };
    static SClassEntry commandEntry{nullptr, 0x8004, sizeof(Command), [] { return (CRefPersistent*)nullptr; }};
    if (!ClassRegistry::Find(0x8004))
        ClassRegistry::Register(&commandEntry);
    Command command;
    void* data = nullptr;
    int length = 0;
    {
        CMemoryStream stream(&data, &length, kStreamWrite);
        EXPECT_TRUE(WriteObjectClassId(&stream, &command));
        Stranger stranger;
        EXPECT_FALSE(WriteObjectClassId(&stream, &stranger)); // writes nothing
    }
    ASSERT_EQ(length, 4);
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + 4), (Bytes{0x04, 0x80, 0x00, 0x00}));
    std::free(data);

    // A short read creates nothing; a registered id creates its class.
    for (int available : {2, 4}) {
        block.Set({0x14, 0x00, 0x00, 0x01});
        block.length = available;
        CMemoryStream stream(&block.data, &block.length, kStreamRead);
        CRefPersistent* object = ReadObjectWithClassId(&stream);
        EXPECT_EQ(object != nullptr, available == 4);
        EXPECT_EQ(Node::live, available == 4 ? 1 : 0);
        if (object) {
            EXPECT_EQ(object->GetClassId(), Node::kClassId);
            EXPECT_EQ(object->m_refCount, 1);
            object->Release();
        }
    }
}

TEST_F(ObjectStreamTest, CreatesRegisteredClassesOnly)
{
    // Bit 31 is an ordinary class bit; 4 and 3 name no class. The game's own class of that id
    // belongs to a later subsystem; a double stands in until it is linked.
    static bool registered = false;
    if (!ClassRegistry::Find(0x80000000u) && !registered) {
        registered = true;
        new TClassRegistration<TopBitKind>; // lives, like every registration, for the whole run
    }
    CRefPersistent* top = CreateObjectByClassId(0x80000000u);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetClassId(), 0x80000000u);
    EXPECT_EQ(top->m_refCount, 1);
    top->Release();
    EXPECT_EQ(CreateObjectByClassId(0x4), nullptr);
    EXPECT_EQ(CreateObjectByClassId(0x3), nullptr);
    for (CTypeMask id : {ClassId::GameObject, ClassId::MapObject, ClassId::MapEffect}) {
        CRefPersistent* object = CreateObjectByClassId(id);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassId(), id);
        EXPECT_EQ(object->m_refCount, 1);
        object->Release();
    }
}

TEST_F(ObjectStreamTest, MapObjectsRoundTripWithTemplateByName)
{
    FakeServices services;
    FakeWorld world;
    services.AddMesh("hull");
    services.AddRecord(0x20003, "Hull-3", "hull", ClassId::MapObject).numbers[16] = 500;

    auto* carrier = new CMapObject;
    ASSERT_EQ(carrier->InitFromTemplate(0x20003), 1);
    auto* object = new CMapEffect;
    ASSERT_EQ(object->InitFromTemplate(0x20003), 1);
    object->SetPosition({0x1234, 0x5678, 0x2100}, {10, 20, 30}, 0);
    object->SetHitPoints(321);
    object->SetSeenMask(0x0F0F);
    object->SetLife(9);
    object->SetLights(0);
    object->MarkStateFlags(0x21);

    CObjectStream* writer = NewWriter();
    writer->WriteReference(object).WriteReference(carrier);
    ASSERT_EQ(writer->Detach(), 1);
    delete writer;

    // The record moved: the name finds it again.
    FakeRecord moved = services.records[0x20003];
    services.records.erase(0x20003);
    services.records[0x50001] = moved;

    CObjectStream* reader = NewReader();
    CRefPersistent* loadedObject = nullptr;
    CRefPersistent* loadedCarrier = nullptr;
    reader->ReadReference(&loadedObject).ReadReference(&loadedCarrier);
    ASSERT_TRUE(reader->IsGood());
    delete reader;
    auto* effect = dynamic_cast<CMapEffect*>(loadedObject);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetTemplateRef(), 0x50001);
    EXPECT_EQ(effect->GetPosition(), (SMapPosition{0x1234, 0x5678, 0x2100}));
    EXPECT_EQ(effect->GetDirection(), (SDirection{10, 20, 30}));
    EXPECT_EQ(effect->GetCarrier(), nullptr);
    EXPECT_EQ(effect->GetHitPoints(), 321);
    EXPECT_EQ(effect->GetMaxHitPoints(), 500);
    EXPECT_EQ(effect->GetSeenMask(), 0x0F0F);
    EXPECT_EQ(effect->GetRemainingLife(), 9);
    EXPECT_EQ(effect->GetLights(), 0);
    EXPECT_EQ(effect->GetStateByte(), 0x21);
    EXPECT_EQ(effect->GetVariant(), object->GetVariant());
    EXPECT_EQ(effect->GetMesh(), services.meshes["hull"].get());
    EXPECT_TRUE(effect->HasFlags(ObjectFlag::Initialised | ObjectFlag::Alive));

    effect->Release();
    static_cast<CGameObject*>(loadedCarrier)->Release();
    object->Release();
    carrier->Release();
    EXPECT_EQ(services.meshes["hull"]->refs, 1);
}

TEST_F(ObjectStreamTest, GameObjectWithoutResolvableTemplateDoesNotLoad)
{
    FakeServices services;
    services.AddMesh("hull");
    services.AddRecord(0x20003, "Hull-3", "hull");
    struct Case {
        int32_t templateRef;
        bool recordKept;
    };
    for (const Case c : {Case{-1, true}, Case{0x20003, false}}) {
        auto* object = new CGameObject;
        ASSERT_EQ(object->InitFromTemplate(c.templateRef), 1);
        CObjectStream* writer = NewWriter();
        writer->WriteReference(object);
        ASSERT_EQ(writer->Detach(), 1);
        delete writer;
        object->Release();
        FakeRecord kept = services.records[0x20003];
        if (!c.recordKept)
            services.records.clear();

        const int before = CGameObject::GetLiveObjectCount();
        CObjectStream* reader = NewReader();
        CRefPersistent* loaded = reinterpret_cast<CRefPersistent*>(uintptr_t(1));
        reader->ReadReference(&loaded);
        EXPECT_EQ(loaded, nullptr);
        EXPECT_EQ(reader->GetError(), kStreamRefused);
        delete reader;
        EXPECT_EQ(CGameObject::GetLiveObjectCount(), before);
        services.records[0x20003] = kept;
        block.Reset();
    }
}

TEST_F(ObjectStreamTest, ResearchVariantSavesResearchByName)
{
    FakeServices services;
    services.research = {"alpha", "beta", "gamma"};
    auto* slot = new CResearchVariant;
    EXPECT_EQ(slot->GetGroup(), CResearchVariant::kNoGroup);
    for (int32_t reference : {1, -1, 9, 2})
        slot->GetResearches().Add(reference);
    slot->SetGroup(2);
    CObjectStream* writer = NewWriter();
    writer->WriteReference(slot);
    ASSERT_EQ(writer->Detach(), 1);
    delete writer;
    slot->Release();

    // The table was reordered and lost an entry: names find what is still there.
    services.research = {"gamma", "beta"};
    CObjectStream* reader = NewReader();
    CRefPersistent* loaded = nullptr;
    reader->ReadReference(&loaded);
    ASSERT_TRUE(reader->IsGood());
    delete reader;
    auto* loadedSlot = dynamic_cast<CResearchVariant*>(loaded);
    ASSERT_NE(loadedSlot, nullptr);
    std::vector<int32_t> research(loadedSlot->GetResearches().begin(), loadedSlot->GetResearches().end());
    EXPECT_EQ(research, (std::vector<int32_t>{1, -1, -1, 0}));
    EXPECT_EQ(loadedSlot->GetGroup(), 2);
    loaded->Release();

    // A negative research count (the top byte of the count after id, class id, flags and
    // reference count) is refused, not read as an empty list.
    Bytes damaged = block.ToBytes();
    damaged[19] |= 0x80;
    block.Set(damaged);
    reader = NewReader();
    loaded = nullptr;
    reader->ReadReference(&loaded);
    EXPECT_FALSE(reader->IsGood());
    EXPECT_EQ(loaded, nullptr);
    delete reader;
}

TEST_F(ObjectStreamTest, DamagedStreamsNeverCrashOrLeak)
{
    // Seeds: a chain with a repeated reference and a cycle, written by the stream itself.
    std::vector<testsupport::Bytes> seeds;
    for (int shape = 0; shape < 2; ++shape) {
        std::vector<Node*> nodes;
        for (int i = 0; i < 4; ++i) {
            nodes.push_back(new Node);
            nodes.back()->value = i;
        }
        nodes[0]->Hold(nodes[1]);
        nodes[1]->Hold(nodes[2]);
        nodes[2]->Hold(shape == 0 ? nodes[1] : nodes[0]);
        nodes[3]->peer = nodes[0];
        CObjectStream* writer = NewWriter();
        for (Node* node : nodes)
            writer->WriteReference(node).WriteReference(nullptr);
        writer->Detach();
        delete writer;
        seeds.push_back(block.ToBytes());
        block.Reset();
        for (Node* node : nodes)
            node->DropObjectLinks();
        for (Node* node : nodes)
            node->Release();
    }
    // Whatever the damage, the load ends good or taken back, with no node left but the ones
    // the caller still holds. Objects of other classes that a mutated class id makes are freed
    // the same way (the leak checker sees them).
    testsupport::FuzzReader(seeds, 3000, [this](const uint8_t* data, size_t size) {
        block.Set(testsupport::Bytes(data, data + size));
        CObjectStream* reader = NewReader();
        std::vector<CRefPersistent*> read;
        for (int i = 0; i < 16 && reader->IsGood(); ++i) {
            CRefPersistent* out = nullptr;
            reader->ReadReference(&out);
            if (out)
                read.push_back(out);
        }
        reader->EndLoad();
        delete reader;
        for (CRefPersistent* object : read)
            if (auto* node = dynamic_cast<Node*>(object))
                node->DropObjectLinks(); // cycles of a good load are the caller's to break
        for (CRefPersistent* object : read)
            object->Release();
        ASSERT_EQ(Node::live, 0);
    });
}

TEST_F(ObjectStreamTest, CompressedOutputIsOneZlibStream)
{
    // The object stream compresses; the base's own compressor must not append a stream of its own.
    auto* node = new Node;
    node->value = 77;
    CObjectStream* writer = NewWriter(kStreamWriteCompressed);
    writer->WriteReference(node);
    ASSERT_EQ(writer->Detach(), 1);
    delete writer;
    node->Release();

    Bytes out(256);
    z_stream z{};
    ASSERT_EQ(inflateInit(&z), Z_OK);
    z.next_in = static_cast<Bytef*>(block.data);
    z.avail_in = uInt(block.length);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the object stream's zlib stream";
    EXPECT_EQ(z.total_out, 28u); // id, class id, flags, count, value, null link and peer
    inflateEnd(&z);
}
