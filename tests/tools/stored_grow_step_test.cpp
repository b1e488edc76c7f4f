// Saved arrays read their grow step from the stream, and a grow step decides how much the next
// growth allocates: a stored step that no array of the program ever had asks for gigabytes. Every
// reader of the product code that hands a stored grow step to an array (SetSize's second argument,
// or a container's m_growStep) checks it against the shared cap first (IsStoredGrowStep,
// AcceptStoredGrowStep or kMaxStoredGrowStep, core/containers/array_stream.h), in the function
// itself or in a helper of the same file that read the step. A step that is the function's own
// parameter is its caller's business (the arrays' setters themselves).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace stored_grow_step_test {
namespace {

namespace fs = std::filesystem;

const char* const kChecks[] = {"IsStoredGrowStep", "AcceptStoredGrowStep", "kMaxStoredGrowStep"};

// The text with comments, string and character literals blanked out (line ends kept).
std::string StripComments(const std::string& text)
{
    std::string out = text;
    enum { kCode, kLine, kBlock, kString, kChar } state = kCode;
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        switch (state) {
        case kCode:
            if (c == '/' && next == '/')
                state = kLine;
            else if (c == '/' && next == '*')
                state = kBlock;
            else if (c == '"')
                state = kString;
            else if (c == '\'')
                state = kChar;
            else
                continue;
            if (state == kLine || state == kBlock)
                out[i] = ' ';
            continue;
        case kLine:
            if (c == '\n')
                state = kCode;
            else
                out[i] = ' ';
            continue;
        case kBlock:
            if (c == '*' && next == '/') {
                out[i] = out[i + 1] = ' ';
                ++i;
                state = kCode;
            } else if (c != '\n') {
                out[i] = ' ';
            }
            continue;
        case kString:
        case kChar:
            if (c == '\\') {
                out[i] = ' ';
                if (i + 1 < out.size() && text[i + 1] != '\n')
                    out[++i] = ' ';
            } else if (c == (state == kString ? '"' : '\'')) {
                state = kCode;
            } else if (c != '\n') {
                out[i] = ' ';
            }
            continue;
        }
    }
    return out;
}

// A function body: the text from its '{' to its '}', its name and its parameter names.
struct SFunction {
    size_t begin = 0;
    size_t end = 0;
    std::string name;
    std::set<std::string> parameters;
};

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The outermost function bodies of the text: blocks whose opener (the text since the last ';',
// '{' or '}') holds a parameter list and is no type, namespace or control statement.
std::vector<SFunction> FindFunctions(const std::string& code)
{
    static const std::regex kScope(R"(\b(namespace|class|struct|union|enum|extern)\b)");
    static const std::regex kControl(R"(^\s*(if|for|while|switch|catch|do|else|try)\b)");
    std::vector<SFunction> functions;
    std::vector<bool> stack; // per open block: a function body
    int inFunction = 0;      // function blocks open
    size_t openerStart = 0;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == ';') {
            openerStart = i + 1;
        } else if (c == '{') {
            const std::string opener = code.substr(openerStart, i - openerStart);
            const size_t open = opener.find('(');
            const bool function =
                open != std::string::npos && !std::regex_search(opener, kScope) && !std::regex_search(opener, kControl);
            if (function && inFunction == 0) {
                SFunction f;
                f.begin = i;
                size_t nameEnd = open;
                while (nameEnd > 0 && std::isspace(static_cast<unsigned char>(opener[nameEnd - 1])))
                    --nameEnd;
                size_t nameBegin = nameEnd;
                while (nameBegin > 0 && (IsWordChar(opener[nameBegin - 1]) || opener[nameBegin - 1] == ':'))
                    --nameBegin;
                f.name = opener.substr(nameBegin, nameEnd - nameBegin);
                if (const size_t colon = f.name.rfind(':'); colon != std::string::npos)
                    f.name = f.name.substr(colon + 1);
                const size_t close = opener.find(')', open);
                static const std::regex kParameter(R"(([A-Za-z_]\w*)\s*(?:=[^,]*)?(?:,|$))");
                const std::string list = opener.substr(open + 1, close == std::string::npos ? 0 : close - open - 1);
                for (std::sregex_iterator it(list.begin(), list.end(), kParameter), last; it != last; ++it)
                    f.parameters.insert((*it)[1]);
                functions.push_back(f);
            }
            stack.push_back(function);
            inFunction += function ? 1 : 0;
            openerStart = i + 1;
        } else if (c == '}') {
            if (!stack.empty()) {
                const bool function = stack.back();
                stack.pop_back();
                inFunction -= function ? 1 : 0;
                if (function && inFunction == 0 && !functions.empty() && functions.back().end == 0)
                    functions.back().end = i;
            }
            openerStart = i + 1;
        }
    }
    return functions;
}

bool MentionsCheck(const std::string& text)
{
    return std::any_of(std::begin(kChecks), std::end(kChecks),
                       [&](const char* check) { return text.find(check) != std::string::npos; });
}

// The name of the function whose call's argument list holds position `at` (the innermost open
// parenthesis before it), or "".
std::string CalleeAround(const std::string& text, size_t at)
{
    int depth = 0;
    for (size_t i = at; i-- > 0;) {
        if (text[i] == ')')
            ++depth;
        else if (text[i] == '(' && depth-- == 0) {
            size_t end = i;
            while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])))
                --end;
            size_t begin = end;
            while (begin > 0 && IsWordChar(text[begin - 1]))
                --begin;
            return text.substr(begin, end - begin);
        } else if (text[i] == ';' || text[i] == '{' || text[i] == '}')
            return {};
    }
    return {};
}

// The places of one file (its path for the messages) that hand a stored grow step to an array
// unchecked.
std::vector<std::string> UncheckedSites(const std::string& name, const std::string& text)
{
    // SetSize(count, step ...) with the step a plain name or a cast of one; m_growStep = name;
    static const std::regex kSite(
        R"(SetSize\s*\(\s*[^,();]+,\s*(?:(?:static_cast\s*<\s*\w+\s*>|\w+)\s*\(\s*)?([A-Za-z_]\w*)\s*\)?\s*[,)]|m_growStep\s*=\s*([A-Za-z_]\w*)\s*;)");
    const std::string code = StripComments(text);
    const std::vector<SFunction> functions = FindFunctions(code);
    std::vector<std::string> faults;
    for (std::sregex_iterator it(code.begin(), code.end(), kSite), last; it != last; ++it) {
        const std::string step = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
        const size_t at = size_t(it->position());
        const auto owner = std::find_if(functions.begin(), functions.end(),
                                        [&](const SFunction& f) { return f.begin < at && at < f.end; });
        if (owner == functions.end() || owner->parameters.count(step) != 0)
            continue;
        const std::string body = code.substr(owner->begin, owner->end - owner->begin);
        if (MentionsCheck(body.substr(0, at - owner->begin)))
            continue;
        // A helper of the same file that read the step into it (Helper(..., &step)) and checks it.
        bool helped = false;
        const std::regex address("&\\s*" + step + R"(\b)");
        for (std::sregex_iterator a(body.begin(), body.end(), address), none; a != none && !helped; ++a) {
            const std::string callee = CalleeAround(body, size_t(a->position()));
            for (const SFunction& f : functions)
                if (!callee.empty() && f.name == callee && MentionsCheck(code.substr(f.begin, f.end - f.begin)))
                    helped = true;
        }
        if (helped)
            continue;
        const size_t line = size_t(std::count(code.begin(), code.begin() + std::ptrdiff_t(at), '\n')) + 1;
        faults.push_back(name + ":" + std::to_string(line) + " (" + owner->name + ") hands " + step +
                         " to an array unchecked");
    }
    return faults;
}

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(StoredGrowSteps, EveryReaderChecksAStoredGrowStepBeforeAnArrayTakesIt)
{
    const fs::path root = TORVANE_SOURCE_DIR;
    std::vector<std::string> folders;
    std::ifstream layers(root / "layers.txt");
    for (std::string line; std::getline(layers, line);)
        if (!line.empty() && line[0] != '#')
            folders.push_back(line);
    ASSERT_GT(folders.size(), 10u);
    std::vector<std::string> faults;
    size_t scanned = 0;
    for (const std::string& folder : folders) {
        if (!fs::exists(root / folder))
            continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
                continue;
            ++scanned;
            const std::vector<std::string> found =
                UncheckedSites(fs::relative(entry.path(), root).generic_string(), ReadFile(entry.path()));
            faults.insert(faults.end(), found.begin(), found.end());
        }
    }
    EXPECT_GT(scanned, 500u);
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
}

// The scan itself: the shapes of reader it must catch and those it must leave alone.
TEST(StoredGrowSteps, TheScanTellsCheckedReadersFromUncheckedOnes)
{
    struct SCase {
        const char* what;
        const char* text;
        size_t faults;
    };
    const SCase cases[] = {
        {"a step read and handed on", R"(
int CList::Load(CStream* s) {
    int32_t growStep = 0;
    ReadValue(*s, growStep);
    SetSize(0, growStep, 1);
    return 1;
})",
         1},
        {"a cast step", R"(
int CList::Load(CStream* s) { uint32_t step = 0; s->Read(&step, 4); SetSize(4, int32_t(step)); return 1; })",
         1},
        {"a member taking it", R"(
int CList::Load(CStream* s) { int32_t grow = 0; ReadValue(*s, grow); if (grow != -1) m_growStep = grow; return 1; })",
         1},
        {"checked first", R"(
int CList::Load(CStream* s) {
    int32_t growStep = 0;
    ReadValue(*s, growStep); // SetSize(0, growStep) unchecked would be wrong
    if (!AcceptStoredGrowStep(*s, growStep)) return 0;
    SetSize(0, growStep, 1);
    return 1;
})",
         0},
        {"checked by a helper of the file", R"(
bool ReadHeader(CStream& s, int32_t* step) { ReadValue(s, *step); return IsStoredGrowStep(*step); }
int CList::Load(CStream* s) { int32_t growStep = 0; if (!ReadHeader(*s, &growStep)) return 0; SetSize(0, growStep); return 1; })",
         0},
        {"the setter's own parameter", R"(
class CList { void SetSize(int32_t n, int32_t growStep, int f) { if (growStep != -1) m_growStep = growStep; } };)",
         0},
        {"a literal step", "void F() { list.SetSize(0, 64, 1); list.SetSize(0, -1, 1); }", 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(UncheckedSites("case", c.text).size(), c.faults) << c.what;
}

} // namespace
} // namespace stored_grow_step_test
