#pragma once
// The determinism harness: a simulation is run twice from one seed and one list of commands, and
// its state hash is compared after every tick. Two runs of a lockstep game must agree on every
// tick; the first tick where they do not is reported. Each run has a fresh game session of its own
// (world/game/game_session.h), current while the run lasts; state the session does not own yet
// (the world's planes) is shared, so runs go one after the other, each from a clean start.
//
// A simulation hashes what a peer would have to agree on: the saved form of its objects (the
// bytes of their save walk) and the grids they write. HashBytes is FNV-1a over 64 bits.

#include "world/game/game_session.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace determinism {

// One command of the list: applied before the tick `tick` runs. What kind and the arguments mean
// is the simulation's business.
struct SCommand {
    uint32_t tick = 0;
    int kind = 0;
    int a = 0;
    int b = 0;
    int c = 0;
};

class ISimulation {
public:
    virtual ~ISimulation() = default;
    // A clean start from the seed (random streams, world, objects), in the run's fresh session.
    virtual void Start(uint32_t seed) = 0;
    virtual void Apply(const SCommand& command) = 0;
    virtual void Step() = 0;
    virtual uint64_t StateHash() = 0;
    // Ends the run and frees what it made.
    virtual void Stop() = 0;
};

constexpr uint64_t kHashStart = 1469598103934665603ull;

inline uint64_t HashBytes(const void* data, size_t size, uint64_t hash = kHashStart)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// The hashes after each of `ticks` ticks of one run, in a game session of its own.
inline std::vector<uint64_t> Run(ISimulation& simulation, uint32_t seed, const std::vector<SCommand>& commands,
                                 uint32_t ticks)
{
    CGameSession session;
    CGameSessionScope current(session);
    std::vector<uint64_t> hashes;
    simulation.Start(seed);
    for (uint32_t tick = 0; tick < ticks; ++tick) {
        for (const SCommand& command : commands)
            if (command.tick == tick)
                simulation.Apply(command);
        simulation.Step();
        hashes.push_back(simulation.StateHash());
    }
    simulation.Stop();
    return hashes;
}

// Runs `first` from `firstSeed` and `second` from `secondSeed` side by side, each in a game session
// of its own, taking turns tick by tick (as two peers in one process do); their hashes, which
// must be those of each run alone. Only for simulations whose whole state lies in their session:
// the world's planes and cell lists do not yet.
inline std::pair<std::vector<uint64_t>, std::vector<uint64_t>> RunInTurns(ISimulation& first, uint32_t firstSeed,
                                                                          ISimulation& second, uint32_t secondSeed,
                                                                          const std::vector<SCommand>& commands,
                                                                          uint32_t ticks)
{
    ISimulation* const simulations[2] = {&first, &second};
    const uint32_t seeds[2] = {firstSeed, secondSeed};
    CGameSession sessions[2];
    std::vector<uint64_t> hashes[2];
    for (int i = 0; i < 2; ++i) {
        CGameSessionScope current(sessions[i]);
        simulations[i]->Start(seeds[i]);
    }
    for (uint32_t tick = 0; tick < ticks; ++tick)
        for (int i = 0; i < 2; ++i) {
            CGameSessionScope current(sessions[i]);
            for (const SCommand& command : commands)
                if (command.tick == tick)
                    simulations[i]->Apply(command);
            simulations[i]->Step();
            hashes[i].push_back(simulations[i]->StateHash());
        }
    for (int i = 0; i < 2; ++i) {
        CGameSessionScope current(sessions[i]);
        simulations[i]->Stop();
    }
    return {hashes[0], hashes[1]};
}

// Runs `first` and `second` from the same seed and commands; the first tick whose hashes differ,
// or -1 when they agree on every tick.
inline int FindDivergence(ISimulation& first, ISimulation& second, uint32_t seed, const std::vector<SCommand>& commands,
                          uint32_t ticks)
{
    const std::vector<uint64_t> a = Run(first, seed, commands, ticks);
    const std::vector<uint64_t> b = Run(second, seed, commands, ticks);
    for (uint32_t tick = 0; tick < ticks; ++tick)
        if (a[tick] != b[tick])
            return int(tick);
    return -1;
}

} // namespace determinism
