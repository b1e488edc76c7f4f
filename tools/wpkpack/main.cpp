// wpkpack: writes a wave pack (".wpk") from its readable description.
//
// Usage: wpkpack <source.txt> <out.wpk>
//
// The description, one directive per line ("#" starts a comment):
//   group 0|1               the entries that follow belong to that group (group 0 first)
//   <volume> <wave name>    an entry: the volume in percent (0 to 100) and the wave's name as the
//                           sample folders hold it ("Units\Yes.wav"); the name runs to the end of
//                           the line
// Every group 0 entry comes before the first group 1 entry. Exit status 1 with "line N: ..." on
// a bad description or when the output cannot be written.

#include "audio/packs/wave_pack.h"
#include "core/io/streams/raw_file_stream.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool Parse(std::istream& in, SWavePackFile* pack, std::string* error)
{
    int group = -1;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.pop_back();
        std::istringstream words(line);
        std::string first;
        if (!(words >> first))
            continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (first == "group") {
            int next = -1;
            std::string rest;
            if (!(words >> next) || (words >> rest) || next < 0 || next > 1 || next < group) {
                *error = where + "\"group 0\" or \"group 1\" expected, group 0 first";
                return false;
            }
            group = next;
            continue;
        }
        char* end = nullptr;
        const unsigned long volume = std::strtoul(first.c_str(), &end, 10);
        std::string wave;
        std::getline(words >> std::ws, wave);
        if (*end != '\0' || volume > 100 || wave.empty()) {
            *error = where + "an entry is a volume 0 to 100 and a wave name";
            return false;
        }
        if (group < 0) {
            *error = where + "an entry before any \"group\"";
            return false;
        }
        pack->entries.push_back({static_cast<uint32_t>(volume), wave});
        ++pack->groupSizes[group];
    }
    if (pack->entries.empty()) {
        *error = "no entries";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: wpkpack <source.txt> <out.wpk>\n");
        return 1;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "wpkpack: cannot read %s\n", argv[1]);
        return 1;
    }
    SWavePackFile pack;
    std::string error;
    if (!Parse(in, &pack, &error)) {
        std::fprintf(stderr, "wpkpack: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    CRawFileStream out(argv[2], kStreamWrite);
    if (!out.IsGood() || !WriteWavePackFile(out, pack) || out.Close() == 0) {
        std::remove(argv[2]);
        std::fprintf(stderr, "wpkpack: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
