#pragma once
// The terminal's and the system's requests to end the program (SIGINT, SIGTERM) as a request to
// quit: the first one is noted, and the program's frame loop ends the game through its own quit
// (settings saved, instance lock released). A second one ends the process at once with the
// signal's default action, for a program that no longer answers.

// Installs the handlers for SIGINT and SIGTERM (again after a noted signal).
void InstallQuitSignals();
// The signal noted since the handlers were installed (SIGINT or SIGTERM), or 0.
int QuitSignal();
// Gives both signals their default action back and forgets a noted one.
void RemoveQuitSignals();
