/*
 * Expands the entry point list twice, once into an array of names and once into the lookups that
 * fill an SGLFunctions.
 */
#include "platform/gl/gl_functions.h"

#define TORVANE_GL_NAME(result, name, params) #name,
// The header's extern declaration gives this const array external linkage; without it the array
// would be private to this unit.
const char* const kGLFunctionNames[] = {TORVANE_GL_FUNCTIONS(TORVANE_GL_NAME)};
#undef TORVANE_GL_NAME
const int kGLFunctionCount = sizeof(kGLFunctionNames) / sizeof(kGLFunctionNames[0]);

int BindGLFunctions(SGLFunctions& functions, void* (*lookup)(const char* name))
{
    int missing = 0;
#define TORVANE_GL_BIND(result, name, params)                                                                          \
    functions.name = reinterpret_cast<result(*) params>(lookup(#name));                                                \
    if (functions.name == nullptr)                                                                                     \
        ++missing;
    TORVANE_GL_FUNCTIONS(TORVANE_GL_BIND)
#undef TORVANE_GL_BIND
    return missing;
}
