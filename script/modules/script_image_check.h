#pragma once
// ValidateScriptImage: the checks an unlinked image must pass before it is linked or run.
// A module from a damaged file or from another player could otherwise make linking write
// outside its code block or make the option rows read outside its data block.

#include <cstdint>

class CScriptImage;

// Entries in the game's built-in table; every built-in index of a module lies below it.
inline constexpr uint32_t kScriptBuiltinCount = 2515;

enum class EScriptImageFault : uint8_t {
    eNone,
    eVariableSize, // below 8 bytes, or too large for an instance block
    eRelocation,   // a relocated word does not lie wholly inside the code
    eCallSite,     // a call operand does not lie wholly inside the code
    eBuiltinIndex, // a built-in index at or past the table's end
    eState,        // a non-zero state offset outside the code
    eCommand,      // a non-zero command offset outside the code
    eEvent,        // a non-zero event offset outside the code
    eDescriptor,   // an option descriptor (or one of its items or texts) outside the data
};

// Which checks ValidateScriptImage makes: all of them (what the module builder makes must be
// whole), or all but the option descriptors (linking: a bad option row only counts as no row,
// see CScriptModule::HasOptionRow).
enum class EDescriptorCheck : uint8_t { eCheck, eSkip };

// Checks every invariant of a well-formed module; returns eNone when the image may be linked.
// An option descriptor is checked for every command that has code (unless skipped): see
// IsOptionDescriptorValid.
EScriptImageFault ValidateScriptImage(const CScriptImage& image, uint32_t builtinCount = kScriptBuiltinCount,
                                      EDescriptorCheck descriptors = EDescriptorCheck::eCheck);

// Whether the option descriptor at the data-block offset fits: its header and N + 1 items
// inside the data block, every item's data word inside it and its text and hint keys ending
// inside it, and the row's variable inside the variable block (a row with N = 0 and variable
// position 0 has no variable).
bool IsOptionDescriptorValid(const CScriptImage& image, uint32_t descriptor);
