// module_builder: compiles one C source into a compiled script module (".qso").
// See Usage() for the conventions.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "elf_object.h"
#include "module_layout.h"
#include "core/io/streams/memory_stream.h"
#include "script/modules/script_image.h"

namespace {

// A raw string keeps its line breaks and quotes as typed. Usage writes it with fputs, not as a
// format, so a percent sign in it needs no doubling.
const char* const kUsage = R"(usage: module_builder [options] SOURCE.c -o OUTPUT.qso

Compiles a script written in C with "gcc -m32 -c" (freestanding, no SSE, Pentium II code) and
writes it as a compiled script module with the common file header and a 16-byte key.

Options:
  -o FILE        the module file to write
  --key HEX      the module's key as 32 hexadecimal digits (byte order as written);
                 by default a key made from the output file's name
  --value N      the 32-bit value of the file header (a campaign's kind, for example)
  --name TEXT    the display name of the file header
  -I DIR         an extra include folder
  --cc PROGRAM   the C compiler (default gcc)
  --own-builtins the program that runs the module binds built-ins of its own (tests,
                 benchmarks): their indices and parameter counts are not checked against
                 the game's built-in table

Conventions of the source (include "script_module.h", which this tool finds by itself):
  state_N, event_N, command_N   entries, declared SCRIPT_ENTRY: int f(vars*, args...)
                                states 0..max must all exist; events and commands may skip
  option_N                      the option row of command N (SCRIPT_OPTION_ROW); a command
                                without one gets a row without values
  script_variable_size          SCRIPT_VARIABLES(type): the variable block's size (default 8)
  builtin_N                     SCRIPT_BUILTIN(N, ret, Name, (params)): built-in N, called
                                directly with the callee-cleans convention; its parameters
                                must match the game's built-in table
A script may not take a function's address, keep addresses in data outside option rows, or
call anything but built-ins and its own functions (no C library). The compiler's helpers for
64-bit division and bit counts come with "script_helpers.h", which a source may include.
)";

// Returns 2 so that main can end with "return Usage(...)" on a bad command line. A null problem
// means help was asked for: the text then goes to stdout and main replaces the 2 with 0.
int Usage(const char* problem)
{
    if (problem)
        std::fprintf(stderr, "module_builder: %s\n", problem);
    std::fputs(kUsage, problem ? stderr : stdout);
    return 2;
}

// Quotes an argument for the shell.
std::string Quote(const std::string& s)
{
    // Inside single quotes a POSIX shell takes every character as it stands except the quote
    // itself, so that one closes the string, adds an escaped quote and opens it again: it's
    // becomes 'it'\''s'.
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// False means only that the file could not be opened; an empty file gives true and no bytes, and
// is left to the object parser.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

bool ParseKey(const std::string& hex, uint8_t key[16])
{
    // With exactly 32 digits the index 2 * i + 1 below ends at 31, the last character.
    if (hex.size() != 32)
        return false;
    for (int i = 0; i < 16; ++i) {
        char pair[3] = {hex[2 * i], hex[2 * i + 1], 0};
        char* end = nullptr;
        const long v = std::strtol(pair, &end, 16);
        // strtol stops at the first character that is no digit, so both must have been used: "4g"
        // ends one short and fails. Bytes before the bad pair are already written by then, so the
        // key counts only on true.
        if (end != pair + 2)
            return false;
        key[i] = uint8_t(v);
    }
    return true;
}

// A key made from the file's base name (case folded), so that builds repeat exactly.
void KeyFromName(const std::string& path, uint8_t key[16])
{
    // Without a folder in the path find_last_of gives npos, and npos + 1 wraps to 0, which takes
    // the whole string. "out/Foo.qso" gives "foo.qso": the folder does not change the key, but the
    // extension counts.
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // a is the 64-bit FNV-1a hash of the name. b starts from the same basis with its halves
    // swapped and adds a constant at each step, so the two halves of the key differ. Overflow of
    // the unsigned products wraps and is wanted.
    uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
    for (unsigned char c : name) {
        a = (a ^ c) * 0x100000001b3ull;
        b = (b ^ c) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
    }
    // Shifting out the low byte first gives the same key whatever the byte order of the host.
    for (int i = 0; i < 8; ++i) {
        key[i] = uint8_t(a >> (8 * i));
        key[8 + i] = uint8_t(b >> (8 * i));
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string source, output, name, cc = "gcc", includes;
    // Read with base 0, so --value takes 16, 0x10 and 020 as the same number.
    uint32_t value = 0;
    uint8_t key[16];
    bool haveKey = false, ownBuiltins = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last matches none of the branches below and ends
        // as an unknown argument, so argv[++i] stays inside the array. A second source file ends
        // there too.
        const bool more = i + 1 < argc;
        if (arg == "-h" || arg == "--help")
            return Usage(nullptr), 0;
        if (arg == "-o" && more)
            output = argv[++i];
        else if (arg == "--key" && more) {
            if (!ParseKey(argv[++i], key))
                return Usage("--key needs 32 hexadecimal digits");
            haveKey = true;
        } else if (arg == "--value" && more)
            value = uint32_t(std::strtoul(argv[++i], nullptr, 0));
        else if (arg == "--name" && more) {
            name = argv[++i];
            if (name.size() > 255)
                return Usage("--name takes at most 255 characters");
        } else if (arg == "-I" && more)
            includes += " -I" + Quote(argv[++i]);
        else if (arg == "--cc" && more)
            cc = argv[++i];
        else if (arg == "--own-builtins")
            ownBuiltins = true;
        else if (!arg.empty() && arg[0] != '-' && source.empty())
            source = arg;
        else
            return Usage(("unknown argument " + arg).c_str());
    }
    if (source.empty() || output.empty())
        return Usage("a source and -o OUTPUT are needed");
    // Waits until all arguments are read, since -o may come after any other option.
    if (!haveKey)
        KeyFromName(output, key);

    // The object lies beside the output, so the output folder must be writable even before the
    // module is written.
    const std::string object = output + ".o";
    // The guest machine knows script_helpers.h's bodies as these flags make them: a change here or
    // there wants platform/x86/guest_helper_bodies.inc made again (tools/guest_helpers).
    const std::string command =
        Quote(cc) +
        " -m32 -c -std=gnu11 -ffreestanding -fno-builtin -fno-pic -fno-pie -march=pentium2"
        " -mno-sse -mno-sse2 -mno-mmx -mno-3dnow -mpreferred-stack-boundary=2 -O2 -fno-common -fno-optimize-sibling-calls"
        " -fno-jump-tables -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector"
        " -fcf-protection=none -fno-tree-loop-distribute-patterns -Wall -I" +
        Quote(MODULE_BUILDER_INCLUDE) + includes + " -o " + Quote(object) + " " + Quote(source);
    // Nonzero covers a shell that cannot start as well as a compiler error, whose own messages
    // have already gone to stderr. CLayout relies on some of the flags: without -fno-jump-tables a
    // switch could put code addresses into data, which LinkData refuses, and without -fno-common
    // an uninitialised variable could have no section to be placed by.
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "module_builder: compiling %s failed\n", source.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes;
    const bool read = ReadFile(object, bytes);
    // Removed before any check, so a failed read or parse leaves no object behind.
    std::remove(object.c_str());
    CElfObject elf;
    // When the read failed Parse does not run, and the message then says "no object" instead of
    // asking elf for an error.
    if (!read || !elf.Parse(std::move(bytes))) {
        std::fprintf(stderr, "module_builder: %s: %s\n", source.c_str(), read ? elf.Error().c_str() : "no object");
        return 1;
    }
    CScriptImage image;
    std::string error;
    if (!BuildModuleImage(elf, image, error, ownBuiltins)) {
        std::fprintf(stderr, "module_builder: %s: %s\n", source.c_str(), error.c_str());
        return 1;
    }
    // The common file header, plain (module files are read without decompression), then the module.
    void* block = nullptr;
    int length = 0;
    bool written = false;
    {
        // The stream gets the addresses of block and length, so both are used only after Close,
        // and the braces end the stream before the block is freed.
        CMemoryStream file(&block, &length, kStreamWrite);
        file.WriteHeader(key, name.empty() ? nullptr : name.c_str(), value, 0);
        image.WriteScriptImage(file);
        written = file.Close() != 0;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(block), length);
    out.close();
    std::free(block);
    // A failed open, write or close leaves its mark on the stream, so this one test covers all
    // three.
    if (!written || !out) {
        std::fprintf(stderr, "module_builder: cannot write %s\n", output.c_str());
        // A partly written module must not stay under the output name, where a later step could
        // take it for a finished one.
        std::remove(output.c_str());
        return 1;
    }
    return 0;
}
