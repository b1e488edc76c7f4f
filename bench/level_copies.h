#pragma once
// The level lists' benchmarks: many levels made from the sample data's own.
#include "build_config.h"
#include "core/io/files/file_system.h"
#include "core/io/streams/raw_file_stream.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace benchlevels {

// A levels folder of `count` copies of the sample level "Ridge", each under a key of its own
// (sharing the sample's land and terrain), mounted beside the sample data; removed with the
// object.
class CLevelFolder {
public:
    explicit CLevelFolder(int count)
    {
        m_root = std::filesystem::temp_directory_path() /
                 ("torvane_bench_levels_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(m_root / "Levels");
        CFileSystem& files = FileSystem();
        files.Reset();
        files.MountPattern(TORVANE_DEFAULT_DATA_DIR, ">");
        SFileInfo sample;
        const char* path = files.FindFile("Levels\\Ridge.mis", &sample);
        if (path == nullptr || !sample.hasKey) {
            std::fprintf(stderr, "The sample level Levels/Ridge.mis is not in %s.\n", TORVANE_DEFAULT_DATA_DIR);
            return;
        }
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Level%03d.mis", i);
            const std::string file = (m_root / "Levels" / name).string();
            // The sample's header under a key of its own, then the sample's body as it is.
            SKey16 key = sample.key;
            key.bytes[14] = uint8_t(i);
            key.bytes[15] = uint8_t(i >> 8);
            {
                CRawFileStream header;
                header.Open(file.c_str(), kStreamWriteCompressed);
                header.WriteHeader(key.bytes, sample.name.GetText(), sample.value, 0);
                header.Close();
            }
            std::ofstream(file, std::ios::binary | std::ios::app)
                .write(bytes.data() + sample.offset, std::streamsize(bytes.size()) - sample.offset);
        }
        // The copies beside the sample data, whose land and terrain they share.
        files.MountPattern(m_root.string().c_str(), ">");
    }
    ~CLevelFolder()
    {
        FileSystem().Reset();
        std::filesystem::remove_all(m_root);
    }

private:
    std::filesystem::path m_root;
};

} // namespace benchlevels
