#pragma once
// The conformance programs (tests/script/conformance): each is compiled twice, as a script module
// for the guest machine and natively, and both must compute the same words.

#include <cstdint>
#include <string>

extern "C" {
void conformance_sort(unsigned seed, unsigned* out);
void conformance_sha256(unsigned seed, unsigned* out);
void conformance_int64(unsigned seed, unsigned* out);
void conformance_float(unsigned seed, unsigned* out);
void conformance_interp(unsigned seed, unsigned* out);
void conformance_recursion(unsigned seed, unsigned* out);
void conformance_tables(unsigned seed, unsigned* out);
}

namespace testsupport {

constexpr int kConformanceWords = 64; // CONFORMANCE_WORDS of the programs

struct SConformanceProgram {
    const char* name;
    void (*native)(unsigned seed, unsigned* out);
    bool x87; // floating point, on the x87 unit in the guest and natively
};

inline constexpr SConformanceProgram kConformancePrograms[] = {
    {"sort", conformance_sort, false},     {"sha256", conformance_sha256, false},
    {"int64", conformance_int64, false},   {"float", conformance_float, true},
    {"interp", conformance_interp, false}, {"recursion", conformance_recursion, false},
    {"tables", conformance_tables, false},
};

// The module file of a program, built by the module builder into the build tree.
inline std::string ConformanceModulePath(const char* buildDir, const char* name)
{
    return std::string(buildDir) + "/tests/conformance/" + name + ".qso";
}

} // namespace testsupport
