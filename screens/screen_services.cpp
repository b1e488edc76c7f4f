#include "screens/screen_services.h"

#include "screens/video_screen.h"
#include "world/missions/missions.h"

TRefPtr<CDialog> CFrontEndScreenServices::OpenCreditsScreen(uint32_t backgroundCode, uint32_t returnCode)
{
    return TRefPtr<CDialog>(
        ShowVideoScreen("credits", nullptr, 1, 0, int32_t(backgroundCode), int32_t(returnCode)));
}

bool CFrontEndScreenServices::StartLevelEditor() { return StartEditor() != 0; }

void CScreenServices::CloseVideoScreen(int closeFlag, int frontEndFlag) { ::CloseVideoScreen(closeFlag, frontEndFlag); }
