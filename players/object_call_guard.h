#pragma once
// The one rule for walks that run an operation of many objects in turn (handing an order to each
// selected object, telling each object that a world leaves play, and the like), where one
// object's failure must not end the walk for the others.
//
// Only C++ exceptions that code throws on purpose (std::exception and what derives from it) are
// caught: the object is reported on the terminal and killed, which takes it out of play through
// the ordinary removal path, and the walk goes on. Processor faults (a bad memory access, a
// division by zero) are never caught here: they reach the crash handler and its report, since
// after one the program's state cannot be trusted.

#include <exception>

class CGameObject;

// Reports the failure and kills the object when it is still alive.
void ReportFailedObjectCall(CGameObject* object, const char* what);

template <class F>
void RunGuardedObjectCall(CGameObject* object, F&& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        ReportFailedObjectCall(object, e.what());
    }
}
