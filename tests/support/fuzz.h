#pragma once
// Deterministic mutation fuzzing for readers of outside data, run as an ordinary test under the
// sanitizers: each seed input is mutated (bit flips, byte changes, truncation, duplication,
// insertion of boundary values) with a fixed random sequence and fed to the reader, which must
// neither crash nor read out of bounds. Longer campaigns set TORVANE_FUZZ_SEED (another sequence)
// and TORVANE_FUZZ_SCALE (that many times the iterations) in the environment.

#include <cstdint>
#include <functional>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

// Calls `reader` on every seed and on `iterations` mutations of them.
void FuzzReader(const std::vector<Bytes>& seeds, int iterations,
                const std::function<void(const uint8_t* data, size_t size)>& reader, uint32_t randomSeed = 12345);

} // namespace testsupport
