#pragma once
// The sample intro: a dusk sky with a sun that rises, two rows of hills drifting at different
// speeds and a title in block letters sliding in from the left. Its description file holds one
// setting a line ("#" starts a comment):
//   size W H        picture size in samples (16 to 2048 each)
//   rate R          pictures a second
//   frames N        pictures in the video
//   keyframe K      every K-th picture is an I picture, the others P pictures
//   quantiser Q     1 (finest) to 31
//   search S        motion search reach in whole samples
//   title TEXT      capital letters and spaces

#include "twv_encoder.h"

#include <string>

struct SIntroScene {
    int32_t width = 320;
    int32_t height = 240;
    int32_t rate = 25;
    int32_t frames = 25;
    int32_t keyframe = 12;
    int32_t quantiser = 6;
    int32_t search = 7;
    std::string title = "TORVANE";
};

bool ReadIntroScene(const std::string& path, SIntroScene* scene, std::string* error);
SYuvPicture RenderIntroFrame(const SIntroScene& scene, int32_t frame);
