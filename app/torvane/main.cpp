// The game program's entry point.
#include "build_config.h"

#include <cstdio>

int main(int, char**)
{
    std::printf("Torvane %s\nSample data: %s\n", TORVANE_VERSION_TEXT, TORVANE_DEFAULT_DATA_DIR);
    return 0;
}
