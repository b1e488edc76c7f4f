#pragma once
// Files with the common header (key, display name, value) written into a test's folder, for the
// tests that find files through a real file system.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/containers/hash_map.h"
#include "core/io/streams/raw_file_stream.h"

namespace objtest {

inline void WriteHeadedFile(const std::string& path, const SKey16* key, const char* name, uint32_t value,
                            const std::string& body)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    CRawFileStream out(path.c_str(), kStreamWrite);
    out.WriteHeader(key != nullptr ? key->bytes : nullptr, name, value, 0);
    out.Write(body.data(), static_cast<int>(body.size()));
    EXPECT_EQ(out.Close(), 1) << path;
}

} // namespace objtest
