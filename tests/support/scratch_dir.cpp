/*
 * Makes a uniquely named folder for one test, removes it with the object, and reads and writes
 * whole text files in binary mode, so line ends stay as they are.
 */
#include "support/scratch_dir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>

namespace testsupport {

CScratchDir::CScratchDir()
{
    static std::atomic<unsigned> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (;;) {
        m_path = std::filesystem::temp_directory_path() /
                 ("torvane-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        // False means the folder exists already; the counter has moved on, so a clash on "-0" is
        // retried as "-1".
        if (std::filesystem::create_directory(m_path))
            break;
    }
}

CScratchDir::~CScratchDir()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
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
