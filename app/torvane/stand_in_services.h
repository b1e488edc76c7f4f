#pragma once
// Which of the program's services still answer with their stand-in defaults: the do-nothing
// bodies of their interfaces, in place until the subsystem that implements one is built and
// bound. The program names them in one line of its log once the first game has started, so that
// what the running game leaves out can be read there; a program test checks that no service the
// tree implements is on the list.

#include <string>
#include <vector>

struct SAppServices;

// The interface names of the services on their stand-ins, in a fixed order.
std::vector<std::string> ServicesOnStandIn(const SAppServices& app);
// "Services on their stand-in defaults: A, B, C" (or "none").
std::string StandInServicesLine(const SAppServices& app);
