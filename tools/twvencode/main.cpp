// twvencode: writes a ".twv" video of the sample intro scene (intro_scene.h) from its description
// file. Usage:
//   twvencode [--standard] <scene.txt> <output>
// --standard writes the same pictures as a plain MPEG-1 video stream, for comparing decoders.
#include "intro_scene.h"
#include "twv_encoder.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    bool standard = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--standard") == 0) {
        standard = true;
        first = 2;
    }
    if (argc - first != 2) {
        std::fprintf(stderr, "usage: twvencode [--standard] <scene.txt> <output>\n");
        return 2;
    }
    SIntroScene scene;
    std::string error;
    if (!ReadIntroScene(argv[first], &scene, &error)) {
        std::fprintf(stderr, "twvencode: %s\n", error.c_str());
        return 1;
    }
    STwvOptions options;
    options.quantiser = scene.quantiser;
    options.searchRange = scene.search;
    options.standard = standard;
    CTwvEncoder encoder(scene.width, scene.height, static_cast<uint32_t>(scene.rate) << 16, options);
    for (int32_t frame = 0; frame < scene.frames; ++frame)
        encoder.AddPicture(RenderIntroFrame(scene, frame), frame % scene.keyframe == 0);
    const std::vector<uint8_t> file = encoder.Finish();
    std::ofstream out(argv[first + 1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out) {
        std::fprintf(stderr, "twvencode: cannot write %s\n", argv[first + 1]);
        return 1;
    }
    return 0;
}
