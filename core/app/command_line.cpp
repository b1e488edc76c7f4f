/*
 * Splits the command line into words at spaces, then acts on each "-player NAME" pair through the
 * profile and interface services.
 */
#include "core/app/command_line.h"

#include "core/app/app_services.h"
#include "core/text/name_hash.h"

#include <string>
#include <vector>

void ApplyCommandLine(const char* commandLine, IPlayerProfiles& profiles, IGameInterfaceService& gameInterface)
{
    if (commandLine == nullptr || *commandLine == '\0')
        return;
    std::vector<std::string> words;
    std::string word;
    for (const char* p = commandLine;; ++p) {
        // The terminator also ends a word, so the last one is stored before the loop stops.
        if (*p == ' ' || *p == '\0') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            if (*p == '\0')
                break;
        } else {
            word += *p;
        }
    }
    // Stops one word early: a final "-player" without a name is ignored.
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (EqualsNoCaseText(words[i].c_str(), "-player") == 0)
            continue;
        const char* name = words[++i].c_str();
        int loaded = profiles.LoadPlayerProfile(name);
        if (loaded == 0 && profiles.CreatePlayerProfile(name) != 0)
            loaded = profiles.LoadPlayerProfile(name);
        if (loaded != 0)
            gameInterface.SkipProfileScreen();
    }
}
