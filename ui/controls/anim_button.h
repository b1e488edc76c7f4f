#pragma once
// CAnimButton: a button that shows a small 3-D scene under its skin: a main mesh with up to eight
// mounted meshes (slots 1-4 on the main mesh's mount points, 5-8 on those), turned by three
// angles that spin with the frame counter unless the style asks for a still model, plus any
// number of extra meshes attached under integer keys. It behaves like any push button and owns an
// overlay dialog over its rectangle whose controls (texts, bars) are drawn on top of the model and
// report to the dialog that holds the button. The scene draws the model (model_preview.h).
//
// The light comes from tagged record 4 of the skin part of the button's look (two colours and a
// direction); a look without it draws the model unlit by the button (the style file's loader
// names such skins).

#include "ui/controls/button.h"
#include "ui/dialog.h"

#include <cstdint>
#include <vector>

class IObjectMesh;

// State bits of animated buttons.
constexpr uint32_t kAnimSpinning = 0x100000;
constexpr uint32_t kAnimNoDepthTest = 0x200000;
// Style bits.
constexpr uint32_t kAnimStyleCheckKinds = 0x1000;
constexpr uint32_t kAnimStyleNoDepthTest = 0x2000;
constexpr uint32_t kAnimStyleStill = 0x4000;
// The skin table entry of animated buttons and the record that holds their light.
constexpr int32_t kAnimButtonSkin = 20;
constexpr uint16_t kTagPreviewLight = 4;

// A mesh drawn with the button's model under a key.
class CAnimAttachment : public CRefObject {
public:
    CAnimAttachment(IObjectMesh* mesh, const float angles[3], const float offset[3]);
    ~CAnimAttachment() override;

    IObjectMesh* mesh;
    float angles[3];
    float offset[3];
    int32_t drawn = 0;
};

class CAnimButton : public CButton {
public:
    CAnimButton();
    ~CAnimButton() override;

    // False for kind 7 (group box), for check boxes and radio buttons unless style bit 0x1000 is
    // set, and when the button cannot be made. A null skin means skin table entry 20.
    bool Create(uint32_t style, const SUiRect& rect, CDialog* parent, int32_t id, CSkin* skin);

    // Nine meshes (null allowed, counted) and the six view values: view word, camera distance,
    // x and y offset, camera turn and view angle.
    void SetMeshes(IObjectMesh* const meshes[9], int32_t viewWord, float camera, float offsetX, float offsetY,
                   float camera2, float camera3);
    void SetView(int32_t viewWord, float camera, float offsetX, float offsetY, float camera2, float camera3);
    // In tenths of pi (radians per frame while spinning).
    void SetRotation(float x, float y, float z);
    void SetAngles(float x, float y, float z);
    // The angles; while spinning, multiplied by the game tick given.
    void GetAngles(uint32_t gameTick, float* x, float* y, float* z) const;

    void SetKey(uint32_t key, IObjectMesh* mesh, float angle1, float angle2, float angle3, float offsetX, float offsetY,
                float offsetZ);
    // Changes the angles of the attachment under the key; an absent key is ignored.
    void SetKeyAngles(uint32_t key, float angle1, float angle2, float angle3);
    // The drawn flag of the attachment (whether the mouse point lay on it when last drawn), 0 when
    // the key is absent.
    int32_t GetKeyDrawn(uint32_t key) const;
    void RemoveKey(uint32_t key);
    int32_t GetKeyCount() const;

    CUIElement* GetChild(int32_t index) override;
    void Draw(uint32_t flags) override;

    CDialog* GetOverlay() const { return m_overlay; }
    IObjectMesh* GetMesh(int32_t slot) const { return slot >= 0 && slot < 9 ? m_meshes[slot] : nullptr; }
    int32_t GetViewWord() const { return m_viewWord; }

    // The bucket of a key in the attachment table.
    static uint32_t KeyBucket(uint32_t key) { return (key / 16) % kBuckets; }

private:
    static constexpr uint32_t kBuckets = 17;
    struct SKeyed {
        uint32_t key;
        CAnimAttachment* attachment; // counted
    };
    SKeyed* FindKey(uint32_t key);
    const SKeyed* FindKey(uint32_t key) const;
    void DrawClearingRect(CSkinPart* part);

    CDialog* m_overlay = nullptr; // counted
    IObjectMesh* m_meshes[9] = {};
    int32_t m_viewWord = 0;
    float m_camera = 0.0f;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    float m_camera2 = 0.0f;
    float m_camera3 = 0.0f;
    int32_t m_spareViewWord = 0;
    float m_angles[3] = {};
    // Chained by bucket; emptied (and freed) when the last attachment goes.
    std::vector<std::vector<SKeyed>> m_buckets;
};
