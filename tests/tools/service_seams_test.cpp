// Every binding of a service with a do-nothing default in the product code is a slot of the
// program's context (core/app/program_context.h), which is its own seam; a binding kept outside
// the context (a file-scope object of the interface and a file-scope pointer to it, the pair a
// setter switches between) declares its seam (core/app/service_seam.h), so that the program's
// start-up line of stand-ins, which is read from the seams, cannot leave a binding out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::set<std::string> kNotProduct = {"app", "bench", "content", "tests", "tools", "platform"};

// For "Type g_name;" the type and false, for "Type* g_name = ..." the type and true; "" for any
// other line.
std::pair<std::string, bool> Declared(const std::string& line)
{
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || !std::isupper(static_cast<unsigned char>(line[at])))
        return {};
    const size_t typeEnd =
        line.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_", at);
    if (typeEnd == std::string::npos)
        return {};
    const std::string type = line.substr(at, typeEnd - at);
    at = line.find_first_not_of(" ", typeEnd);
    const bool pointer = at != std::string::npos && line[at] == '*';
    if (pointer)
        at = line.find_first_not_of(" ", at + 1);
    if (at == std::string::npos || line.compare(at, 2, "g_") != 0)
        return {};
    const size_t nameEnd =
        line.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_", at);
    const size_t next = nameEnd == std::string::npos ? nameEnd : line.find_first_not_of(" ", nameEnd);
    if (next == std::string::npos || line[next] != (pointer ? '=' : ';'))
        return {};
    return {type, pointer};
}

TEST(ServiceSeams, EveryBindingWithADefaultDeclaresItsSeam)
{
    const fs::path root = TORVANE_SOURCE_DIR;
    std::vector<std::string> missing;
    size_t bindings = 0;
    size_t slots = 0;
    for (const auto& top : fs::directory_iterator(root)) {
        const std::string folder = top.path().filename().string();
        if (!top.is_directory() || kNotProduct.count(folder) != 0 || folder[0] == '.' || folder.rfind("build", 0) == 0)
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
            if (!entry.is_regular_file() || entry.path().extension() != ".cpp")
                continue;
            std::ifstream in(entry.path());
            std::set<std::string> objects, pointers;
            std::string text;
            for (std::string line; std::getline(in, line);) {
                const auto [type, pointer] = Declared(line);
                if (!type.empty())
                    (pointer ? pointers : objects).insert(type);
                text += line + '\n';
                if (line.rfind("const TServiceSlot<", 0) == 0 || line.find(" TServiceSlot<") != std::string::npos)
                    ++slots;
            }
            for (const std::string& type : objects)
                if (pointers.count(type) != 0) {
                    ++bindings;
                    if (text.find("CServiceSeam") == std::string::npos)
                        missing.push_back(type + " in " + fs::relative(entry.path(), root).string());
                }
        }
    }
    EXPECT_GT(bindings + slots, 40u) << "the scan finds the bindings and the slots";
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

} // namespace
