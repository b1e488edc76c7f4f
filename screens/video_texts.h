#pragma once
// The texts of the video screen, from the "Language" folder: "credits.txt", the groups of names
// that scroll over the credits video, and "subtitles.txt", the timed subtitles of the other
// videos.
//
// credits.txt is UTF-16 when it starts with a byte-order mark, else 8-bit text (each byte one
// character). One entry a line (at most 260 characters; leading blanks and tabs and trailing
// control characters dropped; empty lines and "//" lines skipped):
//     group <title>     a group of names; "{" on the next line opens its names, "}" closes them
// Each group becomes the title line "<*>title", each name "<0xd0d0d0d0>name", and an empty line
// follows each group; a group whose "{" is missing spoils the whole text.
//
// subtitles.txt is UTF-16 (lines up to 1024 characters, a CR before the LF dropped):
//     cutscene <video name>      the block of that video (the name matched exactly)
//     {
//     PosY 0.5                   the top of the following texts, a share of the video's height
//     text 1.5 "The words"       a subtitle from 1.5 seconds after the video's start
//     }
// Only the first block of the video counts; a malformed block gives no subtitles at all.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SSubtitle {
    std::u16string text;
    float time = 0.0f; // seconds after the start
    float posY = 0.95f;
};

// Appends the credits text built from the file's bytes to *text: 1, or 0 (nothing added) when
// the file holds no group or is malformed.
int ParseCreditsText(const uint8_t* data, size_t size, std::u16string* text);
// The subtitles of the video from the file's bytes: 1 with *out filled (possibly empty), or 0
// with it empty.
int ParseSubtitles(const uint8_t* data, size_t size, const char* video, std::vector<SSubtitle>* out);

// The same read from the files of the "Language" folder; 0 when the file cannot be read.
int ReadCreditsText(std::u16string* text);
int ReadSubtitles(const char* video, std::vector<SSubtitle>* out);
