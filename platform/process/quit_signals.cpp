#include "platform/process/quit_signals.h"

#include <csignal>
#include <initializer_list>

namespace {

// Written by the handler, read by the frame loop; a signal handler can reach nothing else.
volatile std::sig_atomic_t g_quitSignal = 0;

extern "C" void NoteQuitSignal(int signal) { g_quitSignal = signal; }

void SetAction(int signal, void (*handler)(int), int flags)
{
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

} // namespace

void InstallQuitSignals()
{
    g_quitSignal = 0;
    // SA_RESETHAND: the handler runs once, a second signal takes the default action.
    for (int signal : {SIGINT, SIGTERM})
        SetAction(signal, &NoteQuitSignal, SA_RESTART | SA_RESETHAND);
}

int QuitSignal() { return g_quitSignal; }

void RemoveQuitSignals()
{
    for (int signal : {SIGINT, SIGTERM})
        SetAction(signal, SIG_DFL, 0);
    g_quitSignal = 0;
}
