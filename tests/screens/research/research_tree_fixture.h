#pragma once
// A research table and a player's technology for the research tree's tests and benchmark: records
// made by name with their prerequisites, invented and disabled sets and a queue.

#include "objects/parameters/research_record.h"
#include "screens/research/research_tree.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace researchtest {

class CTechSource final : public IResearchTreeSource {
public:
    int32_t race = 1;
    std::vector<SResearchRecord> records;
    std::set<int32_t> invented;
    std::set<int32_t> disabled;
    std::vector<SResearchEntry> queue;
    float timeFactor = 1.0f;

    // A record of race `recordRace` and category, cost and time value (minutes), needing the
    // researches of the given indices (its own index for a gate). Answers its index.
    int32_t Add(const std::string& name, std::vector<int32_t> needs = {}, int32_t category = 0, int32_t cost = 100,
                int32_t time = 1, int32_t recordRace = 0)
    {
        SResearchRecord r;
        r.name = name;
        r.race = recordRace;
        r.cost = cost;
        r.time = time;
        r.value2 = category;
        for (int32_t n : needs) {
            r.requiredNames.push_back(std::string("r") + std::to_string(n));
            r.requiredIndices.push_back(n);
        }
        records.push_back(std::move(r));
        return static_cast<int32_t>(records.size()) - 1;
    }
    // A gate: its only prerequisite is itself.
    int32_t AddGate(const std::string& name)
    {
        const int32_t index = static_cast<int32_t>(records.size());
        return Add(name, {index});
    }
    SResearchEntry& Queue(int32_t research, uint8_t state, int32_t paid, int32_t price, int32_t left, int32_t total)
    {
        SResearchEntry e;
        e.research = research;
        e.state = state;
        e.paid = paid;
        e.price = price;
        e.ticksLeft = left;
        e.totalTicks = total;
        queue.push_back(e);
        Renumber();
        return queue.back();
    }
    void Renumber()
    {
        int32_t n = 0;
        for (SResearchEntry& e : queue)
            e.number = e.state == SResearchEntry::kHeld ? -1 : ++n;
    }

    int32_t Race() const override { return race; }
    std::span<const SResearchRecord> Records() const override { return records; }
    bool IsInvented(int32_t r) const override { return invented.count(r) != 0; }
    bool IsDisabled(int32_t r) const override { return disabled.count(r) != 0; }
    std::span<const SResearchEntry> Queue() const override { return queue; }
    int32_t ScaleResearchTime(int32_t ticks) const override { return static_cast<int32_t>(ticks * timeFactor); }
};

// A generated forest of `count` researches: each later one needs one earlier research (some need
// an invented gate too), a few are roots, categories mixed.
inline void GenerateTable(CTechSource& source, int32_t count, uint32_t seed)
{
    uint32_t state = seed;
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const int32_t gate = source.AddGate("Gate");
    source.invented.insert(gate);
    for (int32_t i = 1; i < count; ++i) {
        const int32_t category = static_cast<int32_t>(next() % 4);
        if (i < 4 || next() % 23 == 0) {
            source.Add("Root" + std::to_string(i), {}, category);
            continue;
        }
        // Mostly recent parents, so that chains grow deep and subtrees wide.
        const int32_t span = std::min(i - 1, 40);
        const int32_t parent = i - 1 - static_cast<int32_t>(next() % static_cast<uint32_t>(span));
        if (next() % 5 == 0)
            source.Add("R" + std::to_string(i), {parent, gate}, category);
        else
            source.Add("R" + std::to_string(i), {parent < 1 ? 1 : parent}, category);
    }
}

} // namespace researchtest
