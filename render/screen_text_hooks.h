#pragma once
// What the renderer core needs of the screen text before it exists in this build: a line printed
// on the screen (the texture uploads report evictions of images drawn in the current frame).
// Without a printer installed the lines go nowhere.

using ScreenPrintHook = void (*)(const char* line);
void SetScreenPrintHook(ScreenPrintHook hook);
void ScreenPrintLine(const char* line);
