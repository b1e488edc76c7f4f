#pragma once
// Screenshots and numbered frame pictures as 24-bit BMP files in the output folder:
// "SShot000.bmp" .. "SShot999.bmp" ("Graph.ScreenShot") and "Avi000.bmp" .. "Avi999.bmp" (one
// per presented frame while "Graph.Avi" is set). The back buffer is read when the renderer ends
// a frame, before it is presented, since its content is undefined after the swap: the command
// only asks for the next frame's picture.

#include <cstdint>

// Asks for a screenshot of the next presented frame: 1, or 0 (reported on the screen text) when
// every name from "SShot000.bmp" to "SShot999.bmp" is taken.
int32_t TakeScreenshot();
// Called by the renderer's EndFrame before presenting: writes the screenshot asked for and,
// while "Graph.Avi" is set, the next frame picture.
void CaptureFramePictures();
// Writes the whole back buffer as a 24-bit BMP file of the name (rows bottom-up, each padded to
// four bytes): 1 when written.
int32_t WriteScreenshotBmp(const char* name);
// The first of "<prefix>000.bmp" .. "<prefix>999.bmp" that no file has; false when all exist.
bool FindFreePictureName(const char* prefix, char (&name)[32]);
