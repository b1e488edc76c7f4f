#pragma once
// Crash report: an unhandled fault (SIGSEGV, SIGFPE, SIGILL, SIGBUS, SIGTRAP, SIGABRT) appends a
// plain-text report to "<output folder><host name>.err": a header once per process, the fault's
// code and name, its address, the registers and a walk of the frame-pointer chain with a module
// line each time the module changes. The process then ends as the signal would have ended it.
//
// The handler runs on its own stack and uses only async-signal-safe calls (write, stat, the
// frame reads go through a pipe so that a bad frame pointer cannot fault again); everything else
// it needs (file name, program path and time, time zone offset) is prepared at install time.

#include <cstdint>
#include <string>

// Installs the handler for the whole process. outputFolder ends with '/' (or is empty for the
// current folder). Calling it again only changes the folder.
void InstallCrashHandler(const std::string& outputFolder);

// The report file the handler appends to.
std::string CrashReportPath();

// The exception code a signal is reported as, and the code's name (null when unnamed).
uint32_t CrashCodeForSignal(int signal, int signalCode);
const char* CrashCodeName(uint32_t code);

// Writes the call-stack part of a report for the frame chain starting at framePointer to the
// open report file (the header first when not written yet). For tests and the handler.
void CrashWriteStack(uintptr_t framePointer, uintptr_t instructionPointer);
