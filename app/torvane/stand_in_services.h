#pragma once
// Which of the program's services still answer with their stand-in defaults: the do-nothing
// bodies of their interfaces, in place until the subsystem that implements one is built and
// bound. The list is read from the bindings themselves: the program's context (SAppServices) and
// every seam the layers declare (core/app/service_seam.h). Each service the program may start
// without is declared here with the later work that will bind it; the program names them in one
// line of its log once the first game has started, and a further line names any service found
// unbound that nothing is declared to bring (a fault: the program test fails on it).

#include <string>
#include <vector>

struct SAppServices;

// A service on its stand-in and the work that binds it ("" when none is declared).
struct SStandInService {
    std::string name;
    std::string awaits;
};

// The services on their stand-ins, by name.
std::vector<SStandInService> ServicesOnStandIn(const SAppServices& app);
// "Services on their stand-in defaults: A (until W), B (until X)" (or "none"), and, when some
// service is unbound with no work declared to bind it, a second line "Services unbound with no
// work named to bind them: C, D".
std::string StandInServicesLine(const SAppServices& app);
