/*
 * Reads and writes one research entry and works out its cost and time under the rules of the
 * running game. Load and Save forward to Read and Write, which must keep the same field order.
 * Reading leaves every required index at -1, so Requires matches nothing until the indices are
 * resolved. The cost and time getters ask for the rules on each call, so a change of rules needs
 * no change to the record.
 */
#include "objects/parameters/research_record.h"

#include "core/io/streams/stream.h"

#include <algorithm>

namespace {

const CResearchRules s_plainRules;
const TServiceSlot<const CResearchRules> s_rulesSlot{"CResearchRules", &s_plainRules};

int32_t ReadInt(CStream& stream)
{
    int32_t v = 0;
    stream.Read(&v, 4);
    return v;
}

void WriteInt(CStream& stream, int32_t v) { stream.Write(&v, 4); }

} // namespace

const CResearchRules& ResearchRules::Get() { return s_rulesSlot.Get(); }

int SResearchRecord::Load(CStream* stream) { return stream != nullptr ? Read(*stream, nullptr) : 0; }

int SResearchRecord::Read(CStream& stream, size_t* memoryLeft)
{
    Clear();
    race = ReadInt(stream);
    campaignCost = ReadInt(stream);
    cost = ReadInt(stream);
    campaignTime = ReadInt(stream);
    time = ReadInt(stream);
    name = ReadParameterText(stream, kMaxText, memoryLeft);
    text2 = ReadParameterText(stream, kMaxText, memoryLeft);
    value2 = ReadInt(stream);
    text3 = ReadParameterText(stream, kMaxText, memoryLeft);
    value3 = ReadInt(stream);
    // The numbers up to here are read unchecked; the stream is tested before count is used, and a
    // failure at the end clears them all.
    const int32_t count = ReadInt(stream);
    if (stream.IsGood()) {
        // Every name takes at least its 4-byte length in the stream.
        const int64_t left = stream.GetMaxBytesLeft();
        // Pays for one slot in each of the two vectors filled below; the characters are charged
        // later by ReadParameterText. With 10 bytes left in the stream, 10 / 4 admits at most 2
        // names.
        const size_t entryMemory = sizeof(ParameterText) + sizeof(int32_t);
        const bool fits = count >= 0 && count <= kMaxRequired && (left < 0 || count <= left / 4) &&
                          (memoryLeft == nullptr || size_t(count) * entryMemory <= *memoryLeft);
        if (!fits)
            stream.SetError(kStreamRefused);
        else if (memoryLeft != nullptr)
            *memoryLeft -= size_t(count) * entryMemory;
    }
    if (stream.IsGood()) {
        requiredNames.reserve(size_t(count));
        for (int32_t i = 0; i < count && stream.IsGood(); ++i)
            requiredNames.push_back(ReadParameterText(stream, kMaxText, memoryLeft));
        requiredIndices.assign(requiredNames.size(), -1);
    }
    if (!stream.IsGood()) {
        Clear();
        return 0;
    }
    return 1;
}

int SResearchRecord::Save(CStream* stream) { return stream != nullptr ? Write(*stream) : 0; }

int SResearchRecord::Write(CStream& s) const
{
    WriteInt(s, race);
    WriteInt(s, campaignCost);
    WriteInt(s, cost);
    WriteInt(s, campaignTime);
    WriteInt(s, time);
    WriteParameterText(s, name);
    WriteParameterText(s, text2);
    WriteInt(s, value2);
    WriteParameterText(s, text3);
    WriteInt(s, value3);
    WriteInt(s, GetRequiredCount());
    for (const ParameterText& required : requiredNames)
        WriteParameterText(s, required);
    return s.IsGood() ? 1 : 0;
}

bool SResearchRecord::Requires(int32_t researchIndex) const
{
    // The sign test keeps -1 from matching an unresolved entry.
    return researchIndex >= 0 &&
           std::find(requiredIndices.begin(), requiredIndices.end(), researchIndex) != requiredIndices.end();
}

int32_t SResearchRecord::GetCost() const
{
    const CResearchRules& rules = ResearchRules::Get();
    const int32_t value = rules.UsesCampaignValues() ? campaignCost : cost;
    // Integer division drops the remainder: 100 with divisor 3 costs 33.
    return value / std::max(rules.GetCostDivisor(), 1);
}

int32_t SResearchRecord::GetTimeValue() const
{
    return ResearchRules::Get().UsesCampaignValues() ? campaignTime : time;
}

int32_t SResearchRecord::GetTimeTicks() const
{
    // The product is made in 64 bits, since 2,000,000 * 1200 exceeds int32_t. Multiplying first
    // keeps small values: time 1 with divisor 7 gives 1200 / 7 = 171 ticks.
    const int64_t ticks =
        int64_t(GetTimeValue()) * kTicksPerTimeUnit / std::max(ResearchRules::Get().GetTimeDivisor(), 1);
    return int32_t(std::clamp<int64_t>(ticks, INT32_MIN, INT32_MAX));
}
