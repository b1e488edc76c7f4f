#pragma once
// CMoviePlayer: the intro movies, shown full screen before the interface exists. Start-up opens
// each intro ("video\intro%d.twv" with its sound track ".tws"), shows one picture per call until
// the stream ends (or the player presses Esc) and closes it. The picture goes into one texture of
// three 256 x 256 strips (picture columns 0-255, 252-507 and 504-631, rows 0-253 in texture rows
// 2-255) converted straight from the decoder's planes when the renderer uploads each strip, and is
// drawn letterboxed into a 640 x 480 frame scaled to the screen. A strip shows only what the
// picture has: columns and rows past the picture's edge, and the two unused top rows, are black.
//
// Pacing: the picture due is the elapsed time times the stream's picture rate; a player that
// falls behind skips up to three pictures a frame instead of decoding them, one ahead waits.
// Main thread only.

#include "audio/video/video_decoder.h"

#include <cstdint>
#include <memory>

class CFileSystem;
class CTexture;
class IClock;

class CMoviePlayer {
public:
    // The clock paces the pictures; the file system finds the video (the program's by default).
    explicit CMoviePlayer(IClock& clock, CFileSystem* files = nullptr);
    ~CMoviePlayer();
    CMoviePlayer(const CMoviePlayer&) = delete;
    CMoviePlayer& operator=(const CMoviePlayer&) = delete;

    // Starts the sound track when a name is given, opens the video and sets up the movie texture.
    // 1 when the video opened (0: the caller skips it, and CloseMovie stops the sound).
    int OpenMovie(const char* videoPath, const char* soundPath);
    // Decodes, paces and draws one picture: 0 at the end of the stream or for a stream without a
    // picture rate, else 1.
    int ShowMovieFrame();
    // Deletes the decoder and its stream and stops the music. 1.
    int CloseMovie();

    // Pictures taken from the stream since the movie opened (decoded or skipped).
    uint64_t GetPicturesTaken() const { return m_pictures; }
    CTexture* GetTexture() const { return m_texture; }
    const CVideoDecoder* GetDecoder() const { return m_decoder.get(); }

    // Fills strip 1, 2 or 3 (256 x 256 pixels of a format 1 to 5, pitch 256) from the decoder's
    // last picture. Other strips or formats write nothing.
    static void UploadMovieStrip(const CVideoDecoder* decoder, int32_t strip, int32_t format, void* destination);

private:
    struct SStrip {
        CMoviePlayer* player;
        int32_t number;
    };
    void ReleaseTexture();
    void Draw();

    IClock& m_clock;
    CFileSystem* m_files;
    std::unique_ptr<CVideoDecoder> m_decoder;
    CTexture* m_texture = nullptr; // counted
    SStrip m_strips[3];
    uint64_t m_startNs = 0;
    uint64_t m_pictures = 0;
};
