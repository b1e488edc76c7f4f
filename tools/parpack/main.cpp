// parpack: builds a parameter file (".par") from its readable description.
//
//   parpack <description.txt> <output.par>
//
// The description's syntax is in parameter_source.h. The tables are written by the parameter
// database's own save code behind the common file header (key, title and value of the
// description), then read back into a database and checked against the compiled record layouts:
// a size that does not match or a name link that names no record fails the build, so the sample
// data always loads cleanly.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/io/streams/memory_stream.h"
#include "objects/parameters/parameter_database.h"
#include "tools/parpack/parameter_source.h"

namespace {

int Usage(const char* problem)
{
    if (problem != nullptr)
        std::fprintf(stderr, "parpack: %s\n", problem);
    std::fprintf(stderr, "usage: parpack <description.txt> <output.par>\n");
    return 2;
}

// The file's bytes: header, then the tables and research entries.
bool WriteFile(const SParameterSource& source, std::string* bytes)
{
    void* block = nullptr;
    int length = 0;
    bool written = false;
    {
        CMemoryStream file(&block, &length, kStreamWrite);
        file.WriteHeader(source.hasKey ? source.key.bytes : nullptr,
                         source.title.empty() ? nullptr : source.title.c_str(), source.value, 0);
        written = WriteParameterContent(file, source.file) && file.Close() != 0;
    }
    bytes->assign(static_cast<const char*>(block), static_cast<size_t>(length));
    std::free(block);
    return written;
}

// Reads the tables back as the game does and reports what the layout check finds.
bool CheckContent(const SParameterFile& content)
{
    void* block = nullptr;
    int length = 0;
    {
        CMemoryStream out(&block, &length, kStreamWrite);
        WriteParameterContent(out, content);
    }
    CParameterDatabase database;
    bool read = false;
    {
        CMemoryStream in(&block, &length, kStreamRead);
        read = database.ReadParameterFile(in);
    }
    std::free(block);
    if (!read) {
        std::fprintf(stderr, "parpack: the written tables do not read back\n");
        return false;
    }
    database.FinishLoad();
    for (const std::string& line : database.GetLastCheckReport())
        std::fprintf(stderr, "parpack: %s\n", line.c_str());
    return database.GetLastCheckResult();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Usage(argc == 2 && std::string(argv[1]) == "--help" ? nullptr
                                                                   : "a description and an output are needed");
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
        return Usage((std::string("cannot read ") + argv[1]).c_str());
    std::stringstream text;
    text << in.rdbuf();

    SParameterSource source;
    std::string error;
    if (!ParseParameterSource(text.str(), &source, &error)) {
        std::fprintf(stderr, "parpack: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!CheckContent(source.file)) {
        std::fprintf(stderr, "parpack: %s: the records do not match the compiled layouts\n", argv[1]);
        return 1;
    }
    std::string bytes;
    if (!WriteFile(source, &bytes)) {
        std::fprintf(stderr, "parpack: cannot write the tables\n");
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "parpack: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
