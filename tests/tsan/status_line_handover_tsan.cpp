// The game thread posts pause and wait texts for the console strip's message line while the main
// thread applies them once per frame; built with the thread sanitizer, any access of either side
// outside the hand-over's lock ends the program with a report. The texts the main thread shows
// must be texts that were posted.

#include "interface/layout/status_line_handover.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

int main()
{
    CStatusLineHandover line;
    line.SetLine(true, u"");
    std::atomic<bool> done{false};
    const char16_t* texts[] = {u"Paused", u"Waiting for players", u"Game resumed"};

    std::thread game([&] {
        for (int i = 0; i < 20000; ++i)
            line.Post(texts[i % 3], (i & 1) != 0);
        done = true;
    });
    int applied = 0, wrong = 0;
    std::u16string shown;
    while (!done.load() || applied == 0) {
        std::u16string text;
        if (line.TakePending(&text)) {
            ++applied;
            if (text != texts[0] && text != texts[1] && text != texts[2] && !text.empty())
                ++wrong;
            shown = text;
        }
        line.SetLine(true, shown);
    }
    game.join();
    if (wrong != 0) {
        std::fprintf(stderr, "%d texts shown that were never posted\n", wrong);
        return 1;
    }
    std::printf("%d texts applied\n", applied);
    return 0;
}
