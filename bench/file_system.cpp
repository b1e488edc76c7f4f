// File system: mounting 10,000 loose files and a set of archives, and name look-ups.
#include "core/io/files/archive.h"
#include "core/io/files/file_system.h"
#include "core/io/streams/raw_file_stream.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr int kArchives = 5;
constexpr int kMembersPerArchive = 1000;

// The data folder, made once per run and removed at exit.
class CBenchData {
public:
    CBenchData()
    {
        m_root = std::filesystem::temp_directory_path() /
                 ("torvane_bench_fs_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::remove_all(m_root);
        for (int f = 0; f < kFolders; ++f) {
            const auto folder = m_root / "Loose" / ("Folder" + std::to_string(f));
            std::filesystem::create_directories(folder);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const std::string name = "File" + std::to_string(i) + ".dat";
                std::ofstream(folder / name) << "loose file body " << f << ' ' << i;
                // Names are kept relative to the root and with backslashes, as the look-ups pass
                // them: Loose\Folder3\File7.dat.
                m_names.push_back("Loose\\Folder" + std::to_string(f) + "\\" + name);
            }
        }
        std::filesystem::create_directories(m_root / "WDFiles");
        for (int a = 0; a < kArchives; ++a) {
            const std::string path = (m_root / "WDFiles" / ("Pack" + std::to_string(a) + ".wd")).string();
            // The writer is given a pointer to the stream, so the stream is declared first and
            // outlives it. Begin, the members, Finish and then Close have to come in this order.
            CRawFileStream out(path.c_str(), kStreamWrite);
            CArchiveWriter writer(&out);
            writer.Begin(true, nullptr, nullptr);
            for (int m = 0; m < kMembersPerArchive; ++m) {
                SArchiveMember member;
                member.name = "Pack" + std::to_string(a) + "\\Member" + std::to_string(m) + ".bin";
                const std::string body = "member " + std::to_string(m);
                writer.AddMember(member, body.data(), static_cast<int>(body.size()), false);
                // A member is listed by its stored name alone, such as Pack2\Member17.bin, without
                // the archive's path. With the loose files the list ends at 15,000 names.
                m_names.push_back(member.name);
            }
            writer.Finish(132223104000000000ull + static_cast<uint64_t>(a));
            out.Close();
        }
    }
    ~CBenchData() { std::filesystem::remove_all(m_root); }

    std::string Root() const { return m_root.string(); }
    const std::vector<std::string>& Names() const { return m_names; }

private:
    std::filesystem::path m_root;
    std::vector<std::string> m_names;
};

// Built on the first call and shared by both benchmarks, so the files are written once, and only
// if one of them runs. Both call it before their timed loop.
CBenchData& Data()
{
    static CBenchData data;
    return data;
}

void BM_MountLooseFilesAndArchives(benchmark::State& state)
{
    const std::string root = Data().Root();
    for (auto _ : state) {
        // A fresh file system for each pass, so no mount finds names from the last one; its
        // construction and destruction are timed along with the mount.
        CFileSystem fs;
        fs.MountPattern(root.c_str(), ">");
        benchmark::DoNotOptimize(fs.GetNameCount());
        // 10,000 loose files plus 5 x 1,001 make 15,005: each archive adds one name beyond its
        // 1,000 members. The files counter below leaves that extra name out and shows 15,000.
        if (fs.GetNameCount() != kFolders * kFilesPerFolder + kArchives * (kMembersPerArchive + 1))
            state.SkipWithError("not every file was mounted");
    }
    state.counters["files"] = kFolders * kFilesPerFolder + kArchives * kMembersPerArchive;
}
BENCHMARK(BM_MountLooseFilesAndArchives)->Unit(benchmark::kMillisecond);

void BM_FindFile(benchmark::State& state)
{
    CFileSystem fs;
    fs.MountPattern(Data().Root().c_str(), ">");
    // Every name in upper case, and as many names that are not registered.
    std::vector<std::string> queries;
    for (const std::string& name : Data().Names()) {
        std::string upper = name;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        queries.push_back(upper);
        queries.push_back(name + ".missing");
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fs.FindFile(queries[i].c_str(), nullptr));
        // Wraps to 0 after query 29,999. Registered and missing names alternate, so the figure is
        // a mean over both kinds.
        i = (i + 1) % queries.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindFile);

} // namespace
