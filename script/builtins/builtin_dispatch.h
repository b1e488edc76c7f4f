#pragma once
// Connects NativeTable to the emulated processor: every built-in thunk of a guest machine
// traps to one dispatcher, which hands the argument words to the handler NativeTable holds for
// that index at the time of the call (so handlers bound later are picked up), and removes the
// descriptor's number of words. A handler that ends the script call makes the machine end
// that call as a fault; the report has been written by then.

class CGuestMachine;

// Binds all 2515 thunks of the machine. False when the machine has fewer thunks.
bool BindBuiltinsToMachine(CGuestMachine& machine);
