// The test programs compile their files in batches, several files to one translation unit, and a
// batch's files change as files come and go. So no two files of one test program may declare the
// same name outside their functions: in one batch the second is a redefinition, or, worse, hides
// the first or a fixture header's name of the same spelling and changes what a test means. The
// check reads the files as text, in the layout the formatter gives them: what a file declares at
// namespace scope starts at column 0, and a block opened at column 0 closes at column 0.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace batch_names_test {

namespace {

namespace fs = std::filesystem;

struct SDeclaration {
    std::string name;  // with the named namespaces around it: "playertest::Fake"
    std::string where; // "players/a_test.cpp:12"
    std::string text;  // the line, for declarations that may repeat (identical aliases)
};

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The identifier that ends just before `end` (spaces skipped), "" when none; `qualified` tells
// whether "::" stands right before it.
std::string IdentifierBefore(const std::string& line, size_t end, bool* qualified)
{
    while (end > 0 && line[end - 1] == ' ')
        --end;
    size_t start = end;
    while (start > 0 && IsIdentifierChar(line[start - 1]))
        --start;
    *qualified = start >= 2 && line.compare(start - 2, 2, "::") == 0;
    const std::string name = line.substr(start, end - start);
    return name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) != 0 ? std::string() : name;
}

// The name a namespace-scope line declares: a class, an alias, a variable or a function; ""
// for anything else (declarations only, forward declarations, macros, tests, qualified members).
std::string DeclaredName(const std::string& line)
{
    static const char* const kSkipped[] = {"#",          "//",
                                           "/*",         "}",
                                           "{",          "TEST",
                                           "TYPED_TEST", "INSTANTIATE",
                                           "namespace",  "using namespace",
                                           "template",   "extern",
                                           "friend",     "static_assert",
                                           "public:",    "private:",
                                           "protected:"};
    for (const char* prefix : kSkipped)
        if (StartsWith(line, prefix))
            return {};
    for (const char* kind : {"class ", "struct ", "union ", "enum class ", "enum struct ", "enum "}) {
        if (!StartsWith(line, kind))
            continue;
        const size_t start = std::string(kind).size();
        size_t end = start;
        while (end < line.size() && IsIdentifierChar(line[end]))
            ++end;
        const bool forward = line.find('{') == std::string::npos && line.back() == ';';
        return forward ? std::string() : line.substr(start, end - start);
    }
    if (StartsWith(line, "using ")) {
        const size_t equals = line.find(" = ");
        return equals == std::string::npos ? std::string() : line.substr(6, equals - 6);
    }
    const size_t end = line.find_first_of("(=[{;");
    if (end == std::string::npos || end == 0)
        return {};
    bool qualified = false;
    const std::string name = IdentifierBefore(line, end, &qualified);
    // A line that starts with its name is a macro's use ("MATCHER(...)"); a function declared
    // and not defined here may be declared again.
    if (name.empty() || qualified || StartsWith(line, name) || name == "operator")
        return {};
    if (line[end] == '(' && line.find('{') == std::string::npos && line.back() == ';')
        return {};
    return name;
}

// The names a source file declares at namespace scope (enumerators of unscoped enumerations
// included), each with the named namespaces around it.
std::vector<SDeclaration> FileScopeDeclarations(const std::vector<std::string>& lines, const std::string& file)
{
    std::vector<SDeclaration> declarations;
    // The blocks opened at column 0: a namespace's name ("" for an anonymous one) or "{" for any
    // other block (a class, a function, a table).
    std::vector<std::string> blocks;
    std::string rawEnd; // inside a raw string literal until this closes it
    bool inComment = false;
    bool inEnum = false;
    const auto scope = [&] {
        std::string path;
        for (const std::string& block : blocks)
            if (!block.empty() && block != "{")
                path += block + "::";
        return path;
    };
    const auto add = [&](const std::string& name, size_t n, const std::string& text) {
        declarations.push_back({scope() + name, file + ":" + std::to_string(n + 1), text});
    };
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string line = lines[n];
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!rawEnd.empty()) {
            if (line.find(rawEnd) != std::string::npos)
                rawEnd.clear();
            continue;
        }
        if (inComment) {
            inComment = line.find("*/") == std::string::npos;
            continue;
        }
        if (const size_t raw = line.find("R\""); raw != std::string::npos) {
            const size_t open = line.find('(', raw);
            const std::string end = ")" + line.substr(raw + 2, open - raw - 2) + "\"";
            if (open != std::string::npos && line.find(end, open) == std::string::npos)
                rawEnd = end;
        }
        if (StartsWith(line, "/*") && line.find("*/") == std::string::npos)
            inComment = true;
        const bool inBlock = std::find(blocks.begin(), blocks.end(), "{") != blocks.end();
        if (inEnum && !line.empty() && line[0] == ' ') {
            // An enumerator a line: its name first.
            size_t start = line.find_first_not_of(' ');
            size_t end = start;
            while (end < line.size() && IsIdentifierChar(line[end]))
                ++end;
            if (end > start && !StartsWith(line.substr(start), "//"))
                add(line.substr(start, end - start), n, line);
            continue;
        }
        if (line.empty() || line[0] == ' ' || line[0] == '#')
            continue;
        if (StartsWith(line, "}")) {
            if (!blocks.empty())
                blocks.pop_back();
            inEnum = false;
            continue;
        }
        if (StartsWith(line, "namespace ") && line.back() == '{') {
            const std::string name = line.substr(10, line.size() - 11);
            const size_t last = name.find_last_not_of(' ');
            blocks.push_back(last == std::string::npos ? std::string() : name.substr(0, last + 1));
            continue;
        }
        if (inBlock)
            continue;
        const std::string name = DeclaredName(line);
        if (!name.empty())
            add(name, n, line);
        const bool unscopedEnum =
            StartsWith(line, "enum ") && !StartsWith(line, "enum class") && !StartsWith(line, "enum struct");
        const size_t open = line.find('{');
        const size_t close = line.rfind('}');
        if (unscopedEnum && open != std::string::npos && close != std::string::npos && close > open) {
            // The enumerators on the line itself: "enum E { A, B = 2, C };".
            const std::string list = line.substr(open + 1, close - open - 1);
            size_t at = 0;
            while (at < list.size()) {
                const size_t start = list.find_first_not_of(" ,", at);
                if (start == std::string::npos)
                    break;
                size_t end = start;
                while (end < list.size() && IsIdentifierChar(list[end]))
                    ++end;
                add(list.substr(start, end - start), n, line);
                at = list.find(',', end);
                if (at == std::string::npos)
                    break;
            }
        }
        if (line == "{" || (open != std::string::npos && (close == std::string::npos || close < open))) {
            blocks.push_back("{");
            inEnum = unscopedEnum;
        }
    }
    return declarations;
}

// Declarations that may stand together: one alias, word for word.
bool SameAlias(const std::vector<SDeclaration>& declarations)
{
    return StartsWith(declarations[0].text, "using ") &&
           std::all_of(declarations.begin(), declarations.end(),
                       [&](const SDeclaration& d) { return d.text == declarations[0].text; });
}

std::vector<std::string> ReadLines(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The names two files of one test program (a folder under `testsRoot`) both declare, one line
// each: "NAME: FILE:LINE and FILE:LINE". Identical aliases may repeat.
std::vector<std::string> SharedNames(const fs::path& testsRoot)
{
    std::vector<std::string> faults;
    for (const fs::directory_entry& program : fs::directory_iterator(testsRoot)) {
        // support/ is a library (its per-test session files go one to a program); tsan/ builds
        // one file alone.
        const std::string folder = program.path().filename().string();
        if (!program.is_directory() || folder == "support" || folder == "tsan")
            continue;
        std::vector<fs::path> files;
        std::vector<fs::path> headers;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(program.path())) {
            if (entry.is_regular_file() && entry.path().extension() == ".cpp")
                files.push_back(entry.path());
            else if (entry.is_regular_file() && entry.path().extension() == ".h")
                headers.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        std::sort(headers.begin(), headers.end());
        // What the program's own headers declare, in any namespace, by its last name: a file
        // that declares such a name outside every named namespace hides the header's from the
        // files after it in a batch that reach the header's through a using-directive.
        std::map<std::string, SDeclaration> headerNames;
        for (const fs::path& header : headers) {
            const std::string name = fs::relative(header, testsRoot).generic_string();
            for (const SDeclaration& declaration : FileScopeDeclarations(ReadLines(header), name))
                headerNames.emplace(declaration.name.substr(declaration.name.rfind(':') + 1), declaration);
        }
        std::map<std::string, std::vector<SDeclaration>> byName;
        for (const fs::path& file : files) {
            const std::string name = fs::relative(file, testsRoot).generic_string();
            std::set<std::string> seen; // overloads within one file are the compiler's business
            for (SDeclaration& declaration : FileScopeDeclarations(ReadLines(file), name)) {
                const auto header = headerNames.find(declaration.name);
                if (header != headerNames.end() && !SameAlias({header->second, declaration}))
                    faults.push_back(declaration.name + ": " + declaration.where + " hides " + header->second.where);
                if (seen.insert(declaration.name).second)
                    byName[declaration.name].push_back(std::move(declaration));
            }
        }
        for (const auto& [name, declarations] : byName) {
            if (declarations.size() < 2)
                continue;
            if (SameAlias(declarations))
                continue;
            std::string fault = name + ":";
            for (size_t i = 0; i < declarations.size(); ++i)
                fault += (i == 0 ? " " : " and ") + declarations[i].where;
            faults.push_back(fault);
        }
    }
    std::sort(faults.begin(), faults.end());
    return faults;
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST(TestBatches, NoTwoFilesOfATestProgramDeclareOneName)
{
    const std::vector<std::string> faults = SharedNames(fs::path(TORVANE_SOURCE_DIR) / "tests");
    EXPECT_TRUE(faults.empty()) << "Give these names of their own, or wrap a file's helpers and tests in a "
                                   "namespace named after the file:\n"
                                << Lines(faults);
}

TEST(TestBatches, SharedNamesAreFoundAndNamedNamespacesKeepThemApart)
{
    testsupport::TempDir dir;
    const auto write = [&](const std::string& name, const std::string& text) {
        fs::create_directories(dir.Path() / fs::path(name).parent_path());
        testsupport::WriteTextFile(dir.File(name), text);
    };
    write("a/one_test.cpp", "namespace {\n"
                            "\n"
                            "constexpr int kTank = 1;\n"
                            "enum Research : int { Optics, Armour };\n"
                            "enum Level {\n"
                            "    Surface, // comment\n"
                            "    Tunnels,\n"
                            "};\n"
                            "struct SProbe {\n"
                            "    int kTank = 2;\n"
                            "};\n"
                            "int Count(int a)\n"
                            "{\n"
                            "    return a;\n"
                            "}\n"
                            "using Bytes = std::vector<char>;\n"
                            "using Text = std::string;\n"
                            "class CWorld;\n"
                            "int Declared(int);\n"
                            "const char* kScript = R\"(\n"
                            "int Count(int b) {}\n"
                            ")\";\n"
                            "MATCHER(IsEven, \"\") { return arg % 2 == 0; }\n"
                            "TEST(One, Works) {}\n"
                            "\n"
                            "} // namespace\n");
    write("a/sub/two_test.cpp", "namespace {\n"
                                "int kTank = 3;\n"
                                "enum class Shade { Surface };\n"
                                "struct SProbe;\n"
                                "void Count(long a) {}\n"
                                "using Bytes = std::vector<char>;\n"
                                "using Text = std::u16string;\n"
                                "class CWorld;\n"
                                "int Declared(int);\n"
                                "MATCHER(IsEven, \"\") { return arg % 2 == 0; }\n"
                                "TEST(Two, Works) {}\n"
                                "} // namespace\n"
                                "namespace playertest {\n"
                                "namespace {\n"
                                "constexpr int Armour = 5;\n"
                                "int Tunnels = 6;\n"
                                "}\n"
                                "} // namespace playertest\n");
    write("a/three_test.cpp", "namespace three_test {\n"
                              "namespace {\n"
                              "constexpr int kTank = 1;\n"
                              "int Count(int a) { return a; }\n"
                              "} // namespace\n"
                              "} // namespace three_test\n"
                              "namespace playertest {\n"
                              "int Tunnels = 7;\n"
                              "}\n");
    write("b/other_test.cpp", "namespace {\nconstexpr int kTank = 1;\nusing Bytes = std::vector<char>;\n"
                              "int Steps(int a) { return a; }\n}\n");
    write("b/fixture.h", "#pragma once\nnamespace fixture {\nconstexpr int Steps = 15;\n"
                         "using Bytes = std::vector<char>;\n} // namespace fixture\n");

    const std::vector<std::string> expected = {
        "Count: a/one_test.cpp:12 and a/sub/two_test.cpp:5",
        "Steps: b/other_test.cpp:4 hides b/fixture.h:3",
        "Text: a/one_test.cpp:17 and a/sub/two_test.cpp:7",
        "kTank: a/one_test.cpp:3 and a/sub/two_test.cpp:2",
        "playertest::Tunnels: a/sub/two_test.cpp:16 and a/three_test.cpp:8",
    };
    EXPECT_EQ(SharedNames(dir.Path()), expected) << Lines(SharedNames(dir.Path()));
}

} // namespace

} // namespace batch_names_test
