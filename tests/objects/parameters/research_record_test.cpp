/*
 * Saves and loads single research records, feeds damaged bytes to the loader, and checks the cost
 * and time derived from a record. Damaged input is put together field by field, so that a length
 * or count can disagree with the bytes behind it. The game rules come from a fake that is bound to
 * the program context for as long as it lives, and the cost and time getters look them up there at
 * each call.
 */
#include "objects/parameters/research_record.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/fuzz.h"
#include "tests/objects/parameters/parameter_fixture.h"

using namespace partest;

namespace {

Bytes Saved(const SResearchRecord& record)
{
    void* block = nullptr;
    int length = 0;
    {
        CMemoryStream out(&block, &length, kStreamWrite);
        EXPECT_EQ(record.Write(out), 1);
    }
    Bytes bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length);
    std::free(block);
    return bytes;
}

SResearchRecord Sample()
{
    SResearchRecord r;
    r.race = 2;
    r.campaignCost = 700;
    // Not a multiple of 10, so the division test also shows that the remainder is dropped.
    r.cost = 1005;
    r.campaignTime = 5;
    r.time = 3;
    r.name = "Shields";
    r.text3 = "third";
    r.value2 = -4;
    r.value3 = 9;
    r.requiredNames = {std::string("Armour"), std::nullopt, std::string("Cannon")};
    // One index per required name, all unresolved, as a load would leave them.
    r.requiredIndices = {-1, -1, -1};
    return r;
}

void PutInt(Bytes& b, int32_t v)
{
    uint8_t raw[4];
    std::memcpy(raw, &v, 4);
    b.insert(b.end(), raw, raw + 4);
}

// The record's fields up to the count of required names: a name of nameLength with nameBytes
// bytes after it, no other texts.
Bytes Header(int32_t nameLength, int32_t count, size_t nameBytes)
{
    Bytes b;
    for (int32_t v : {1, 2, 3, 4, 5})
        PutInt(b, v);
    // The declared length and the bytes that follow are separate arguments: 1000 with 10 bytes
    // makes a name that runs past the end.
    PutInt(b, nameLength);
    b.insert(b.end(), nameBytes, 'n');
    PutInt(b, 0); // second text
    PutInt(b, 6);
    PutInt(b, 0); // third text
    PutInt(b, 7);
    PutInt(b, count);
    return b;
}

// Binds itself on construction and unbinds on destruction. Two of these must not overlap, since
// the end of either one leaves no rules bound at all; the tests therefore give each its own block.
class CFakeRules : public CResearchRules {
public:
    CFakeRules(bool campaign, int32_t costDivisor, int32_t timeDivisor)
        : m_campaign(campaign), m_cost(costDivisor), m_time(timeDivisor)
    {
        ProgramContext().Bind<const CResearchRules>(this);
    }
    ~CFakeRules() override { ProgramContext().Bind<const CResearchRules>(nullptr); }
    bool UsesCampaignValues() const override { return m_campaign; }
    int32_t GetCostDivisor() const override { return m_cost; }
    int32_t GetTimeDivisor() const override { return m_time; }

private:
    bool m_campaign;
    int32_t m_cost, m_time;
};

} // namespace

TEST(ResearchRecord, RoundTripsAndKeepsIndicesOutOfTheStream)
{
    const Bytes bytes = Saved(Sample());
    CBytesStream in(bytes);
    SResearchRecord read;
    ASSERT_EQ(read.Load(&in), 1);
    EXPECT_EQ(read.race, 2);
    EXPECT_STREQ(read.GetName(), "Shields");
    EXPECT_FALSE(read.text2.has_value());
    EXPECT_EQ(*read.text3, "third");
    EXPECT_EQ(read.GetRequiredCount(), 3);
    EXPECT_FALSE(read.requiredNames[1].has_value());
    // The indices are not in the stream. The load makes one -1 for each name, including the
    // missing one, to be resolved later.
    EXPECT_EQ(read.requiredIndices, (std::vector<int32_t>{-1, -1, -1}));
    EXPECT_EQ(Saved(read), bytes);

    // Without required researches the record ends with a count of 0.
    SResearchRecord plain;
    plain.name = "Plain";
    const Bytes plainBytes = Saved(plain);
    ASSERT_GE(plainBytes.size(), 4u);
    EXPECT_EQ(Bytes(plainBytes.end() - 4, plainBytes.end()), (Bytes{0, 0, 0, 0}));
}

TEST(ResearchRecord, DamagedEntriesAreRefusedAndLeaveTheRecordEmpty)
{
    struct Case {
        const char* what;
        Bytes bytes;
        int32_t error;
    };
    // Each extra name is a zero length of four bytes, so the stream really holds as many as it
    // declares and just the maximum can refuse it.
    Bytes tooMany = Header(4, SResearchRecord::kMaxRequired + 1, 4);
    tooMany.resize(tooMany.size() + 4 * size_t(SResearchRecord::kMaxRequired + 1), 0);
    // One name is announced with length 10 but has 3 bytes, so the count passes and the text
    // itself is refused.
    Bytes cutInText = Header(4, 1, 4);
    PutInt(cutInText, 10);
    cutInText.insert(cutInText.end(), 3, 'x');
    // This one is complete. Cut to 10 bytes it ends inside the third number, which is reported as
    // the end of the stream and not as a refused value.
    const Bytes good = Header(4, 0, 4);
    const Case cases[] = {
        {"negative text length", Header(-1, 0, 0), kStreamRefused},
        {"text longer than the stream", Header(1000, 0, 10), kStreamRefused},
        {"text longer than the maximum", Header(SResearchRecord::kMaxText + 1, 0, SResearchRecord::kMaxText + 1),
         kStreamRefused},
        {"negative name count", Header(4, -1, 4), kStreamRefused},
        {"more names than the stream can hold", Header(4, 2, 4), kStreamRefused},
        {"more names than the maximum", tooMany, kStreamRefused},
        {"a name longer than the rest", cutInText, kStreamRefused},
        {"cut inside the numbers", Bytes(good.begin(), good.begin() + 10), kStreamEnd},
    };
    for (const Case& c : cases) {
        CBytesStream in(c.bytes);
        // The record starts out filled, so the empty fields below show that a failed load clears
        // old content and does not just leave it.
        SResearchRecord record = Sample();
        EXPECT_EQ(record.Load(&in), 0) << c.what;
        EXPECT_EQ(in.GetError(), c.error) << c.what;
        EXPECT_EQ(record.GetName(), nullptr) << c.what;
        EXPECT_EQ(record.race, 0) << c.what;
        EXPECT_EQ(record.GetRequiredCount(), 0) << c.what;
        EXPECT_TRUE(record.requiredIndices.empty()) << c.what;
    }

    // Whatever the damage, reading never runs past the input or crashes, and a refused record
    // is always empty.
    testsupport::FuzzReader({Saved(Sample())}, 2000, [](const uint8_t* data, size_t size) {
        CBytesStream in(Bytes(data, data + size));
        SResearchRecord record;
        if (record.Load(&in) == 0)
            EXPECT_TRUE(record.GetName() == nullptr && record.requiredNames.empty());
        else
            EXPECT_EQ(record.requiredIndices.size(), record.requiredNames.size());
    });
}

TEST(ResearchRecord, CostAndTimeFollowTheGameRules)
{
    const SResearchRecord r = Sample();
    EXPECT_EQ(r.GetCost(), 1005) << "without rules: the plain pair, divisors 1";
    // One unit of time is 1200 ticks: the plain time 3 gives 3600.
    EXPECT_EQ(r.GetTimeTicks(), 3600);
    {
        CFakeRules rules(false, 10, 10);
        // 1005 / 10 is 100 in whole numbers.
        EXPECT_EQ(r.GetCost(), 100);
        // The time divisor acts on the ticks alone, 3600 / 10 = 360, while the time value stays 3.
        EXPECT_EQ(r.GetTimeValue(), 3);
        EXPECT_EQ(r.GetTimeTicks(), 360);
    }
    {
        CFakeRules rules(true, 1, 1);
        // The campaign pair replaces the plain one: cost 700, and time 5 gives 5 * 1200 = 6000
        // ticks.
        EXPECT_EQ(r.GetCost(), 700);
        EXPECT_EQ(r.GetTimeValue(), 5);
        EXPECT_EQ(r.GetTimeTicks(), 6000);
    }
    {
        // A huge time value does not wrap into a negative tick count.
        CFakeRules rules(false, 1, 1);
        SResearchRecord slow;
        // Multiplied by 1200 this is about 2.6 million million, far beyond 32 bits, so the product
        // needs a wider type or a limit to stay positive.
        slow.time = 0x7FFFFFFF;
        EXPECT_GT(slow.GetTimeTicks(), 0);
    }
}
