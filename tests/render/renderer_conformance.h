#pragma once
// The renderer conformance table: one table of slot contracts that every renderer passes, run
// against each registered renderer (the probe renderer of every type here; a real renderer
// registers itself from its own test file with a SConformanceRegistration).
//
// A target opens its renderer on a device of 640 x 480 through OpenRenderer, with the render
// state and the table as the program would have them, and closes it again.

#include <functional>
#include <string>
#include <vector>

#include "core/app/renderer_type.h"

namespace rendertest {

struct SConformanceTarget {
    std::string name;
    ERendererType type = ERendererType::None;
    // False when the renderer cannot run here (the test is skipped then).
    std::function<bool()> open;
    std::function<void()> close;
};

std::vector<SConformanceTarget>& ConformanceTargets();

struct SConformanceRegistration {
    explicit SConformanceRegistration(SConformanceTarget target) { ConformanceTargets().push_back(std::move(target)); }
};

// One contract of the table: the slots it covers, what it says, and its check (gtest
// assertions) against the open renderer of the type.
struct SSlotContract {
    const char* slots;
    const char* contract;
    void (*check)(ERendererType type);
};
extern const SSlotContract kSlotContracts[];
extern const int kSlotContractCount;

} // namespace rendertest
