// stylepack: writes an interface style file (".dat") from its readable description.
//
// Usage: stylepack <source.txt> <out.dat>
//
// The description's statements are listed in style_source.h. Exit status 1 with a message on
// a bad description or when the output cannot be written.

#include "core/io/streams/raw_file_stream.h"
#include "style_source.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: stylepack <source.txt> <out.dat>\n");
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "stylepack: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    SInterfaceStyleSource source;
    std::string error;
    if (!ParseStyleSource(text.str(), &source, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    CRawFileStream out(argv[2], kStreamWrite);
    const bool written = out.IsGood() && WriteInterfaceStyle(out, source);
    if (!written || out.Close() == 0) {
        std::fprintf(stderr, "stylepack: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
