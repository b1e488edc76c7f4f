/*
 * Gives a test a new folder that lasts as long as its TempDir object, and moves whole files in and
 * out of it. The members join the names they get to that folder's path, while the two free
 * functions take a path as it stands; writing text goes through one of them. Files are opened in
 * binary mode, so bytes are not translated.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>

namespace testsupport {

// Test programs run in parallel: the name takes a clock stamp and a counter, and a folder that
// exists already (another program's) is never taken over.
TempDir::TempDir()
{
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (;;) {
        m_path = std::filesystem::temp_directory_path() /
                 ("torvane-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        if (std::filesystem::create_directory(m_path))
            break;
    }
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    const std::filesystem::path path = m_path / name;
    // The stream creates no folders itself, so for "a/b.bin" the folder "a" must be there before
    // the file is opened.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void TempDir::Write(const std::string& name, const std::string& text) const { WriteTextFile(File(name), text); }

std::vector<uint8_t> TempDir::Read(const std::string& name) const
{
    std::ifstream in(m_path / name, std::ios::binary);
    // Stream buffer iterators skip no whitespace, so every byte is kept; a missing file gives an
    // empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteTextFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace testsupport
