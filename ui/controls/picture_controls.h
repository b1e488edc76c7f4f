#pragma once
// Picture and video controls. CTextureImage shows a texture inside a dialog, or a picture larger
// than one texture image stored as a grid of tiles (one image per tile); dialog resources make it
// for the class "Tex" with the texture's name as item text. It is never the target of the mouse:
// a click on it reaches the dialog under it. CVideoControl plays a ".twv" video (folder "Video")
// with its ".tws" sound track into a converted texture that the picture shows; resources make it
// for the class "Video". It advances once a frame when it is drawn, decodes the picture that is
// due, skips up to three when it has fallen behind, and tells the root dialog of its end with
// message 19 (once), or starts again from the beginning with its loop bit.
//
// Tiled screen pictures (style bit 0x10000) come as 6, 12 or 20 images of 256 x 256 texels, each
// holding 252 x 252 texels of the picture inside a 2-texel border: 3 x 2, 4 x 3 and 5 x 4 tiles,
// for screens of 640 x 480, 1008 x 756 and 1024 x 768.

#include "audio/video/video_decoder.h"
#include "core/text/ref_string.h"
#include "ui/controls/control.h"

#include <cstdint>

class CToolkitTexture;
class IClock;

// State bits of pictures and videos.
constexpr uint32_t kPictureBorderless = 0x10000; // tiles without a border, drawn without smoothing
constexpr uint32_t kVideoLoops = 0x20000;
// Style bits.
constexpr uint32_t kPictureStyleScreenTiles = 0x10000;
constexpr uint32_t kPictureStyleBorderless = 0x80000;
constexpr uint32_t kPictureStyleRectBy16 = 0x8000000;
constexpr uint32_t kVideoStyleLoop = 0x10000;
// The message a video sends its root dialog when it has ended.
constexpr uint32_t kVideoEndedMessage = 19;

class CTextureImage : public CControl {
public:
    ~CTextureImage() override;

    CUIElement* ElementFromPoint(int32_t, int32_t) override { return nullptr; }
    void Refresh() override;
    // Builds the picture's quads for the current look.
    virtual bool RebuildImage();

    // A name with a backslash or a dot is a texture path; any other name N is
    // "Interface\N.tex". An empty or null name makes a control without a picture.
    bool Create(const char16_t* name, uint32_t style, uint32_t extendedStyle, const SUiRect& rect, CDialog* owner,
                int32_t id);
    bool CreateA(const char* name, uint32_t style, uint32_t extendedStyle, const SUiRect& rect, CDialog* owner,
                 int32_t id);
    // The creation with a texture already loaded (counted). False for a tiled screen picture whose
    // image count is not 6, 12 or 20.
    bool SetTexture(CToolkitTexture* texture, uint32_t style, uint32_t extendedStyle, const SUiRect& rect,
                    CDialog* owner, int32_t id);
    // Replaces the picture (counted; null none), and the texture rectangle {u0, u1, v0, v1} and
    // the grid {columns, rows, layers} when given; rebuilds the image.
    void SetImage(CToolkitTexture* texture, const float* textureRect, const int32_t* grid);

    CToolkitTexture* GetTexture() const { return m_texture; }
    const float* GetTextureRect() const { return m_textureRect; }
    const int32_t* GetGrid() const { return m_grid; }

protected:
    void AddTileQuads(CDrawBlock* block);

    float m_textureRect[4] = {0.0f, 1.0f, 0.0f, 1.0f}; // u0, u1, v0, v1 of the whole grid
    int32_t m_grid[3] = {1, 1, 1};
    CToolkitTexture* m_texture = nullptr; // counted
};

class CVideoControl : public CTextureImage {
public:
    CVideoControl();
    ~CVideoControl() override;

    // Without a sound name the video's own ".tws" plays; an empty video name makes the control
    // without a video. False when the video cannot be opened.
    bool Create(const char16_t* video, const char* sound, uint32_t style, uint32_t extendedStyle, const SUiRect& rect,
                CDialog* owner, int32_t id);
    bool CreateA(const char* video, const char* sound, uint32_t style, uint32_t extendedStyle, const SUiRect& rect,
                 CDialog* owner, int32_t id);
    // Opens "Video\<name>.twv" and sets up the tiles of its size.
    bool OpenVideo(const char* video, const char* sound);
    // Starts the sound track again and restarts the clock. 1.
    int Restart();
    void Draw(uint32_t flags) override;

    // The clock the pictures are paced by (the system clock unless a test gives another).
    void SetClock(IClock* clock);
    const CVideoDecoder& GetDecoder() const { return m_decoder; }
    int32_t GetPicturesShown() const { return m_shown; }

    // The upload of tile `image` of the control's video texture.
    static void ConvertTile(void* control, int32_t image, int32_t format, void* destination);

private:
    void StartSound();
    void Advance();
    void ReportEnd();

    CVideoDecoder m_decoder;
    CRefString m_videoName;
    CRefString m_soundName;
    int32_t m_soundPlaying = 0;
    uint64_t m_startNs = 0;
    int32_t m_shown = 0;
    bool m_endReported = false;
    IClock* m_clock;
};
