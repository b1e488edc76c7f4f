#pragma once
// SResearchRecord: one entry of the research table of the parameter database. It carries the
// research's race (0: open to every race), its cost and research time (a second pair applies in
// the campaigns that use campaign values), its name, two further texts with a number each, and
// the names of the researches it needs, which the database resolves to research indices after
// every load (-1 for a name it does not hold). The research tree reads the second text as the
// name of the mesh its button shows, the second number as its category (0 to 3) and the third
// text as the name of the mesh-button record (CMeshButtonData) that places that mesh.
//
// What a research costs and how long it takes also depends on the running game: the campaign
// decides which pair applies, and two game-wide divisors scale them. The game flow binds those in
// the program's context (ProgramContext().Bind<const CResearchRules>); without them the plain pair
// applies and both divisors are 1.

#include "core/app/program_context.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/io/saved/serializable.h"
#include "objects/parameters/parameter_text.h"

class CStream;

struct SResearchRecord : CSerializable {
    // Texts and name lists longer than this mark a damaged entry.
    static constexpr int32_t kMaxText = 1 << 16;
    static constexpr int32_t kMaxRequired = 1 << 12;
    // Research time values are in minutes of 1200 ticks.
    static constexpr int32_t kTicksPerTimeUnit = 1200;

    int32_t race = 0;
    int32_t campaignCost = 0;
    int32_t cost = 0;
    int32_t campaignTime = 0;
    int32_t time = 0;
    ParameterText name;
    ParameterText text2;
    int32_t value2 = 0;
    ParameterText text3;
    int32_t value3 = 0;
    std::vector<ParameterText> requiredNames;
    // Resolved by the database after loading; the same length as requiredNames, -1 unresolved.
    std::vector<int32_t> requiredIndices;

    // Stream form: race, campaign cost, cost, campaign time, time; name and second text; value 2;
    // third text; value 3; the number of required names and the names. The indices are not
    // stored. A length or count that is negative, above its maximum or beyond what is left of the
    // stream refuses the stream (kStreamRefused) before anything is allocated; on any failure the
    // record is left empty and the result is 0.
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    // As Load; the texts are also paid for from *memoryLeft (the reader of a whole file keeps
    // what its records take in memory under one limit).
    int Read(CStream& stream, size_t* memoryLeft);
    // As Save; 1 when the stream is still good.
    int Write(CStream& stream) const;

    // Deep copy of every field (the indices as the other record has them).
    void Assign(const SResearchRecord& other) { *this = other; }
    void Clear() { *this = SResearchRecord{}; }

    const char* GetName() const { return name ? name->c_str() : nullptr; }
    int32_t GetRequiredCount() const { return int32_t(requiredNames.size()); }
    // The required research index i (-1 when unresolved or i is out of range).
    int32_t GetRequiredIndex(int32_t i) const
    {
        return i >= 0 && size_t(i) < requiredIndices.size() ? requiredIndices[size_t(i)] : -1;
    }
    bool Requires(int32_t researchIndex) const;
    // A gate research: its only prerequisite is itself (the record at `selfIndex`).
    bool IsGate(int32_t selfIndex) const { return GetRequiredCount() == 1 && GetRequiredIndex(0) == selfIndex; }
    int32_t GetCategory() const { return value2; }
    const char* GetMeshName() const { return text2 ? text2->c_str() : nullptr; }
    const char* GetMeshButtonName() const { return text3 ? text3->c_str() : nullptr; }

    // The cost of the pair that applies, divided by the game's research cost divisor.
    int32_t GetCost() const;
    // The time value of the pair that applies.
    int32_t GetTimeValue() const;
    // The time value in game ticks: x 1200 / the game's research time divisor.
    int32_t GetTimeTicks() const;
};

// What research costs and times depend on in the running game.
class CResearchRules {
public:
    virtual ~CResearchRules() = default;
    // Whether the running campaign uses the campaign cost and time of research records.
    virtual bool UsesCampaignValues() const { return false; }
    // Both are at least 1.
    virtual int32_t GetCostDivisor() const { return 1; }
    virtual int32_t GetTimeDivisor() const { return 1; }
};

namespace ResearchRules {
// The installed rules, or the plain ones.
const CResearchRules& Get();
} // namespace ResearchRules
