// wdpack: packs every file below a folder into a ".wd" archive.
//
//   wdpack [-c] [-z] [-n NAME] [-k KEY] [-t TIME] FOLDER ARCHIVE
//
//   -c       store every member as a zlib stream of its own
//   -z       compress the archive's header and directory
//   -n NAME  the archive's display name
//   -k KEY   the archive's identity key, as text: 8-4-4-4-12 hexadecimal digits
//   -t TIME  the archive time (a 64-bit Windows file time, decimal); by default the newest
//            modification time of the packed files
//
// Members are named by their path below FOLDER with backslashes, in sorted order. A file that
// begins with the common file header is packed as its body, and its entry takes the header's
// display name, value, key and flags (a compressed body stays compressed).

#include "core/io/files/archive.h"
#include "core/io/streams/raw_file_stream.h"
#include "core/io/saved/guid_text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct SOptions {
    bool compressMembers = false;
    bool compressedDirectory = false;
    std::string name;
    bool hasKey = false;
    FileKey key{};
    bool hasTime = false;
    uint64_t time = 0;
    std::string folder;
    std::string archive;
};

int Usage()
{
    std::fprintf(stderr, "usage: wdpack [-c] [-z] [-n NAME] [-k KEY] [-t TIME] FOLDER ARCHIVE\n");
    return 2;
}

bool ParseOptions(int argc, char** argv, SOptions* o)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "-c") {
            o->compressMembers = true;
        } else if (arg == "-z") {
            o->compressedDirectory = true;
        } else if (arg == "-n" && hasValue) {
            o->name = argv[++i];
        } else if (arg == "-k" && hasValue) {
            if (!TextToGuid(o->key.data(), argv[++i]))
                return false;
            o->hasKey = true;
        } else if (arg == "-t" && hasValue) {
            char* end = nullptr;
            o->time = std::strtoull(argv[++i], &end, 10);
            if (end == nullptr || *end != 0)
                return false;
            o->hasTime = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return false;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2)
        return false;
    o->folder = positional[0];
    o->archive = positional[1];
    return true;
}

// A file's last-write time as a Windows file time (100 ns units since 1601).
uint64_t WindowsFileTime(const fs::path& path)
{
    using namespace std::chrono;
    const auto written = file_clock::to_sys(fs::last_write_time(path));
    const auto since1970 = duration_cast<nanoseconds>(written.time_since_epoch()).count() / 100;
    constexpr int64_t k1601To1970 = 116444736000000000LL;
    return static_cast<uint64_t>(since1970 + k1601To1970);
}

bool ReadWholeFile(const std::string& path, int from, std::vector<uint8_t>* out)
{
    CRawFileStream in(path.c_str(), kStreamRead, from, -1);
    if (!in.IsGood())
        return false;
    out->assign(static_cast<size_t>(in.GetSize()), 0);
    in.Read(out->data(), static_cast<int>(out->size()));
    return in.IsGood() || out->empty();
}

bool AddFile(CArchiveWriter& writer, const fs::path& path, const std::string& name, bool compress)
{
    CFileStreamSource source(path.string());
    SFileHeader header;
    const EHeaderRead kind = ReadFileHeader(source, &header);
    SArchiveMember member;
    member.name = name;
    int from = 0;
    if (kind == EHeaderRead::Header) {
        from = header.dataOffset;
        member.flags = header.flags & (kFileCompressed | kFileStandaloneCompressed | kFileText);
        if ((header.flags & kFileCompressed) != 0) {
            // The body is a zlib stream already; copied out, it stays one.
            member.flags |= kFileStandaloneCompressed;
            compress = false;
        }
        member.displayName = header.name;
        member.value = header.value;
        member.hasKey = header.hasKey;
        member.key = header.key;
        member.link = header.link;
    }
    std::vector<uint8_t> data;
    if (!ReadWholeFile(path.string(), from, &data)) {
        std::fprintf(stderr, "wdpack: cannot read %s\n", path.string().c_str());
        return false;
    }
    if (!writer.AddMember(member, data.data(), static_cast<int>(data.size()), compress)) {
        std::fprintf(stderr, "wdpack: cannot add %s\n", name.c_str());
        return false;
    }
    return true;
}

int Pack(const SOptions& o)
{
    std::error_code error;
    if (!fs::is_directory(o.folder, error)) {
        std::fprintf(stderr, "wdpack: %s is not a folder\n", o.folder.c_str());
        return 1;
    }
    const fs::path output = fs::absolute(o.archive);
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(o.folder, error)) {
        if (entry.is_regular_file() && fs::absolute(entry.path()) != output)
            files.push_back(entry.path());
    }
    if (error) {
        std::fprintf(stderr, "wdpack: cannot list %s\n", o.folder.c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());

    uint64_t time = o.time;
    bool ok = true;
    {
        CRawFileStream out(o.archive.c_str(), kStreamWrite);
        CArchiveWriter writer(&out);
        ok =
            writer.Begin(o.compressedDirectory, o.hasKey ? &o.key : nullptr, o.name.empty() ? nullptr : o.name.c_str());
        for (const fs::path& file : files) {
            if (!ok)
                break;
            std::string name = fs::relative(file, o.folder).generic_string();
            std::replace(name.begin(), name.end(), '/', '\\');
            ok = AddFile(writer, file, name, o.compressMembers);
            if (!o.hasTime)
                time = std::max(time, WindowsFileTime(file));
        }
        ok = ok && writer.Finish(time);
        ok = out.Close() != 0 && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "wdpack: writing %s failed\n", o.archive.c_str());
        fs::remove(o.archive, error);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    SOptions options;
    if (!ParseOptions(argc, argv, &options))
        return Usage();
    return Pack(options);
}
