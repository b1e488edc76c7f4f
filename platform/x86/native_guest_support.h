#pragma once
// Whether this process could run 32-bit script code on the processor itself, and if not, why.
//
// A 64-bit process can execute 32-bit code natively only in a 32-bit code segment it may switch
// to: the kernel's 32-bit user segment, or a segment of the process's own local descriptor
// table. Native execution would also need the low 4 GB of the address space to itself, so that
// each guest address is the host address of the same byte and nothing of the host lies within
// reach of 32-bit code. This check asks the processor and the kernel for both and says what is
// missing; the script runtime logs its answer once at start-up.
//
// Every module runs in the emulated processor (guest_machine.h) today: native execution is not
// part of the program, and the machines it is built and tested on (a hypervisor without 32-bit
// user segments or local descriptor tables) could not run it.

#include <string>
#include <string_view>

struct SNativeGuestSupport {
    bool codeSegment = false;  // a usable 32-bit ring-3 code segment exists
    bool lowSpaceFree = false; // nothing of the process lies below 4 GB
    std::string reason;        // what is missing, in a sentence; empty when nothing is
    bool Possible() const { return codeSegment && lowSpaceFree; }
};

// Looks at this process; the check leaves no descriptor behind.
SNativeGuestSupport CheckNativeGuestSupport();

// The first line of a /proc/<pid>/maps text whose range starts below 4 GB, or empty when there
// is none (or the text holds no readable range).
std::string FindLowMapping(std::string_view maps);
