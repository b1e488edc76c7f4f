#pragma once
// The program's command line. "-player NAME" (the option in any case) makes the profile NAME the
// current player profile, creating it when it does not exist, and then lets the game start past
// the profile screen. Other words are ignored.

class IPlayerProfiles;
class IGameInterfaceService;

void ApplyCommandLine(const char* commandLine, IPlayerProfiles& profiles, IGameInterfaceService& gameInterface);
