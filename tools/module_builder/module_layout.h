#pragma once
// Turns a compiled object into a script module image: the code sections become the code block,
// the data sections the data block; data references in the code become relocations, calls of
// built-ins native-call records, and the entries, option rows and variable size come from the
// symbol names of script_module.h.

#include <string>

class CElfObject;
class CScriptImage;

// False with `error` set when the object uses something a module cannot hold. The built-ins a
// module declares are checked against the game's table (index, parameter words) unless
// `ownBuiltins` says the program running the module binds built-ins of its own (tests, benchmarks).
bool BuildModuleImage(const CElfObject& object, CScriptImage& image, std::string& error, bool ownBuiltins = false);
