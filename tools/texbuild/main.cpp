// texbuild: builds a texture file (".tex") from its readable description.
//
//   texbuild <description.txt> <output.tex>
//
// The description's syntax is in texture_source.h. The file is written by the texture file
// writer of the renderer core and read back with its reader before it is kept, so the sample
// data always loads.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/io/streams/memory_stream.h"
#include "tools/texbuild/texture_source.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: texbuild <description.txt> <output.tex>\n");
        return 2;
    }
    const std::string input = argv[1];
    std::ifstream in(input);
    if (!in) {
        std::fprintf(stderr, "texbuild: cannot read %s\n", input.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    const size_t slash = input.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : input.substr(0, slash);
    STexFileSource source;
    std::string error;
    if (!ParseTextureSource(text.str(), folder, &source, &error)) {
        std::fprintf(stderr, "texbuild: %s: %s\n", input.c_str(), error.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes = WriteTexBytes(source);
    {
        std::vector<uint8_t> copy = bytes;
        void* block = copy.data();
        int length = int(copy.size());
        CMemoryStream stream(&block, &length, kStreamRead);
        CSurfaceArray images;
        if (!ReadTexStream(images, stream, nullptr)) {
            std::fprintf(stderr, "texbuild: %s: the written file does not read back\n", input.c_str());
            return 1;
        }
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "texbuild: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
