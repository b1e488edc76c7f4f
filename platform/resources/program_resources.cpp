// The compiled resources of the program, embedded as bytes at build time (TORVANE_RESOURCE_BLOB
// names the ".res" file made from resources/*.rc).
#include "platform/resources/resource_file.h"

#include <cstddef>
#include <cstdint>

#define TORVANE_STRINGIFY2(x) #x
#define TORVANE_STRINGIFY(x) TORVANE_STRINGIFY2(x)

extern "C" const uint8_t torvane_resource_blob[];
extern "C" const uint8_t torvane_resource_blob_end[];

__asm__(".section .rodata\n"
        ".balign 4\n"
        ".global torvane_resource_blob\n"
        "torvane_resource_blob:\n"
        ".incbin \"" TORVANE_STRINGIFY(TORVANE_RESOURCE_BLOB) "\"\n"
                                                              ".global torvane_resource_blob_end\n"
                                                              "torvane_resource_blob_end:\n"
                                                              ".previous\n");

namespace platform {

const CResourceFile& ProgramResources()
{
    static const CResourceFile resources = [] {
        CResourceFile file;
        file.Load(torvane_resource_blob, static_cast<size_t>(torvane_resource_blob_end - torvane_resource_blob));
        return file;
    }();
    return resources;
}

} // namespace platform
