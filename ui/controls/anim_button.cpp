/*
 * Draws a button whose face is a model rendered through the shared model preview, with keyed extra
 * meshes and an overlay dialog of controls on top. Create sets up the overlay, the starting angles
 * and the state bits; the setters then fill in meshes, view and keyed attachments, which Draw
 * reads afresh on every call. Meshes are reference counted, and each attachment holds its own mesh
 * reference. The overlay points back at the button without counting it, so the button cuts that
 * link before letting the overlay go.
 */
#include "ui/controls/anim_button.h"

#include "objects/system/object_services.h"
#include "ui/model_preview.h"
#include "ui/skin.h"
#include "ui/toolkit.h"

#include <algorithm>

namespace {

constexpr float kTenthOfPi = 3.1415925f * 0.1f;

// The dialog laid over an animated button: it draws only its controls, belongs to the button
// (so its controls report to the dialog that holds the button) and shows or hides by its hidden
// bit alone.
class COverlayDialog final : public CDialog {
public:
    explicit COverlayDialog(CUIElement* button) : m_button(button) {}
    CUIElement* GetParentDialog() override { return m_button; }
    void Draw(uint32_t flags) override
    {
        // The overlay's own frame and background are left out, and bit 4 is cleared from the flags
        // its controls receive.
        for (int32_t i = 0; CUIElement* child = GetChild(i); ++i)
            child->Draw(flags & ~4u);
    }
    int ShowWindow(int command) override
    {
        // The return value tells whether the dialog was shown before the call, not whether it is
        // now.
        const int wasShown = (GetStateWord() & kDialogHidden) == 0 ? 1 : 0;
        SetStateWord(command != 0 ? GetStateWord() & ~kDialogHidden : GetStateWord() | kDialogHidden);
        return wasShown;
    }
    // Called before the button releases the overlay: another holder may keep the dialog alive, and
    // its parent must then read as null instead of a destroyed button.
    void DropButton() { m_button = nullptr; }

private:
    CUIElement* m_button; // not counted: the button owns the overlay
};

void AddMeshRef(IObjectMesh* mesh)
{
    if (mesh != nullptr)
        mesh->AddRef();
}

void ReleaseMeshRef(IObjectMesh*& mesh)
{
    if (mesh != nullptr)
        mesh->Release();
    mesh = nullptr;
}

} // namespace

// The angles and offset are copied, so the caller's arrays may be temporaries, as they are in
// SetKey.
CAnimAttachment::CAnimAttachment(IObjectMesh* attached, const float a[3], const float o[3])
    : mesh(attached), angles{a[0], a[1], a[2]}, offset{o[0], o[1], o[2]}
{
    AddMeshRef(mesh);
}

CAnimAttachment::~CAnimAttachment() { ReleaseMeshRef(mesh); }

CAnimButton::CAnimButton() = default;

CAnimButton::~CAnimButton()
{
    // Buckets hold plain pointers, so clearing the vector alone would leak the attachments and the
    // mesh references they hold.
    for (auto& bucket : m_buckets)
        for (SKeyed& k : bucket)
            ReleaseRef(&k.attachment);
    m_buckets.clear();
    for (IObjectMesh*& mesh : m_meshes)
        ReleaseMeshRef(mesh);
    if (m_overlay != nullptr)
        static_cast<COverlayDialog*>(m_overlay)->DropButton();
    ReleaseRef(&m_overlay);
}

bool CAnimButton::Create(uint32_t style, const SUiRect& rect, CDialog* parent, int32_t id, CSkin* skin)
{
    const uint32_t kind = style & 0xF;
    // The low four bits of the style are the button kind. Kind 7 is refused outright; kinds 2, 3,
    // 4 and 9 pass only when a kAnimStyleCheckKinds bit is set.
    if (kind == 7)
        return false;
    if ((style & kAnimStyleCheckKinds) == 0 && (kind == 2 || kind == 3 || kind == 4 || kind == 9))
        return false;
    if (skin == nullptr)
        skin = Toolkit().GetSkin(kAnimButtonSkin);
    if (!CreateEx(CRefWString(), style, 0, rect, parent, id, skin))
        return false;
    TRefPtr<COverlayDialog> overlay = TRefPtr<COverlayDialog>::Adopt(new COverlayDialog(this));
    overlay->Create(style | kDialogFrame | kDialogPixels, rect, Toolkit().GetSkin(2));
    // A repeated Create replaces the overlay, so the old one loses its link to the button first.
    if (m_overlay != nullptr)
        static_cast<COverlayDialog*>(m_overlay)->DropButton();
    ReleaseRef(&m_overlay);
    m_overlay = overlay.Get();
    // The local smart pointer gives up its reference on return; this one belongs to the button and
    // is released in the destructor or by the next Create.
    m_overlay->AddRef();
    // While spinning, angles are multiplied by a counter, so 0.125 is a step per count: after 8
    // counts the first angle is 1.0.
    m_angles[0] = 0.125f;
    m_angles[1] = m_angles[2] = 0.0f;
    if ((style & kAnimStyleStill) == 0)
        m_state |= kAnimSpinning;
    else
        m_state &= ~kAnimSpinning;
    if ((style & kAnimStyleNoDepthTest) != 0)
        m_state |= kAnimNoDepthTest;
    m_viewWord = 0;
    m_spareViewWord = 0;
    return true;
}

void CAnimButton::SetMeshes(IObjectMesh* const meshes[9], int32_t viewWord, float camera, float offsetX, float offsetY,
                            float camera2, float camera3)
{
    for (int32_t i = 0; i < 9; ++i) {
        IObjectMesh* mesh = meshes != nullptr ? meshes[i] : nullptr;
        // The new mesh is referenced before the old one is released, so passing the mesh already
        // in the slot cannot destroy it. A null array empties all nine slots.
        AddMeshRef(mesh);
        ReleaseMeshRef(m_meshes[i]);
        m_meshes[i] = mesh;
    }
    SetView(viewWord, camera, offsetX, offsetY, camera2, camera3);
}

void CAnimButton::SetView(int32_t viewWord, float camera, float offsetX, float offsetY, float camera2, float camera3)
{
    m_viewWord = viewWord;
    m_camera = camera;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    m_camera2 = camera2;
    m_camera3 = camera3;
    m_spareViewWord = 0;
}

void CAnimButton::SetRotation(float x, float y, float z)
{
    // Arguments count tenths of pi: x = 5 gives about 1.571. SetAngles stores its values unscaled.
    m_angles[0] = x * kTenthOfPi;
    m_angles[1] = y * kTenthOfPi;
    m_angles[2] = z * kTenthOfPi;
}

void CAnimButton::SetAngles(float x, float y, float z)
{
    m_angles[0] = x;
    m_angles[1] = y;
    m_angles[2] = z;
}

void CAnimButton::GetAngles(uint32_t gameTick, float* x, float* y, float* z) const
{
    // A still button uses the stored angles as they are, which is why the factor is 1 and not 0.
    const float m = (m_state & kAnimSpinning) != 0 ? static_cast<float>(gameTick) : 1.0f;
    *x = m_angles[0] * m;
    *y = m_angles[1] * m;
    *z = m_angles[2] * m;
}

CAnimButton::SKeyed* CAnimButton::FindKey(uint32_t key)
{
    // The bucket table exists only while there are keys, so it must be checked before indexing.
    if (m_buckets.empty())
        return nullptr;
    for (SKeyed& k : m_buckets[KeyBucket(key)])
        if (k.key == key)
            return &k;
    return nullptr;
}

const CAnimButton::SKeyed* CAnimButton::FindKey(uint32_t key) const
{
    return const_cast<CAnimButton*>(this)->FindKey(key);
}

void CAnimButton::SetKey(uint32_t key, IObjectMesh* mesh, float angle1, float angle2, float angle3, float offsetX,
                         float offsetY, float offsetZ)
{
    const float angles[3] = {angle1, angle2, angle3};
    const float offset[3] = {offsetX, offsetY, offsetZ};
    // Built before the old attachment is released, so a mesh shared by both keeps a reference
    // throughout the replacement.
    CAnimAttachment* attachment = new CAnimAttachment(mesh, angles, offset);
    if (SKeyed* found = FindKey(key)) {
        ReleaseRef(&found->attachment);
        found->attachment = attachment;
        return;
    }
    if (m_buckets.empty())
        m_buckets.resize(kBuckets);
    m_buckets[KeyBucket(key)].push_back({key, attachment});
}

void CAnimButton::SetKeyAngles(uint32_t key, float angle1, float angle2, float angle3)
{
    if (SKeyed* found = FindKey(key)) {
        found->attachment->angles[0] = angle1;
        found->attachment->angles[1] = angle2;
        found->attachment->angles[2] = angle3;
    }
}

int32_t CAnimButton::GetKeyDrawn(uint32_t key) const
{
    const SKeyed* found = FindKey(key);
    return found != nullptr ? found->attachment->drawn : 0;
}

void CAnimButton::RemoveKey(uint32_t key)
{
    if (m_buckets.empty())
        return;
    std::vector<SKeyed>& bucket = m_buckets[KeyBucket(key)];
    for (auto it = bucket.begin(); it != bucket.end(); ++it)
        if (it->key == key) {
            ReleaseRef(&it->attachment);
            bucket.erase(it);
            break;
        }
    // Swapping with an empty vector frees the table's storage and returns to the state FindKey and
    // SetKey treat as having no keys.
    if (GetKeyCount() == 0)
        std::vector<std::vector<SKeyed>>().swap(m_buckets);
}

int32_t CAnimButton::GetKeyCount() const
{
    int32_t count = 0;
    for (const auto& bucket : m_buckets)
        count += static_cast<int32_t>(bucket.size());
    return count;
}

CUIElement* CAnimButton::GetChild(int32_t index) { return index == 0 ? m_overlay : nullptr; }

void CAnimButton::DrawClearingRect(CSkinPart* part)
{
    // Opaque black is the fallback. A look whose centre rectangle has an area gives colour 0
    // instead; failing that, its text colour record is used if it has one.
    uint32_t colour = 0xFF000000;
    if (part != nullptr) {
        const SUiRect& own = part->m_rects[kRectCentre].rect;
        if (own.Width() > 0 && own.Height() > 0)
            colour = 0;
        else if (const int32_t* record = FindTaggedRecord(part->m_data, kTagTextColour))
            colour = static_cast<uint32_t>(record[0]);
    }
    IToolkitRenderer& renderer = Toolkit().Renderer();
    renderer.EnableTexturing(false);
    renderer.SetBlendAlpha();
    const SUiRect client = GetClientRect();
    const float offset = renderer.GetPixelOffset(true);
    const float left = static_cast<float>(client.left) + offset, top = static_cast<float>(client.top) + offset;
    const float right = static_cast<float>(client.right) + offset, bottom = static_cast<float>(client.bottom) + offset;
    // With a depth-tested interface the test is switched off around the rectangle, so depths
    // already stored cannot reject it, and on again for what follows.
    if (renderer.GetDepthTestForInterface()) {
        renderer.SetDepthTest(false);
        renderer.DrawScreenRectLit(left, right, top, bottom, 0.0f, 1.0f, 0.0f, 1.0f, colour,
                                   renderer.GetInterfaceDepth() - 0.001f);
        renderer.SetDepthTest(true);
    } else {
        renderer.EnableTexturing(false);
        renderer.DrawScreenRectLit(left, right, top, bottom, 0.0f, 1.0f, 0.0f, 1.0f, colour,
                                   renderer.GetInterfaceDepth() - 0.001f);
    }
}

void CAnimButton::Draw(uint32_t flags)
{
    CToolkit& toolkit = Toolkit();
    IModelPreview& preview = ModelPreview();
    preview.SetInterfacePhase(toolkit.GetInterfacePhase());
    preview.SetMeshAnimationCounters(toolkit.GetMeshAnimationCounters());
    const int state = GetState();
    // A negative state draws nothing, though the preview has already received the current phase
    // and counters.
    if (state < 0)
        return;
    (void)flags;
    DrawBlocks(0);
    uint16_t partId = 0;
    CSkinPart* part = GetStatePart(state, &partId);
    DrawClearingRect(part);
    preview.Begin();
    // The light of the look; a look without one leaves the preview's light as it is.
    int32_t length = 0;
    const int32_t* light = part != nullptr ? FindTaggedRecord(part->m_data, kTagPreviewLight, &length) : nullptr;
    // The record needs five words: the first two are passed as they are, the last three converted
    // from integers to floats.
    if (light != nullptr && length >= 5)
        preview.SetLighting(static_cast<uint32_t>(light[0]), static_cast<uint32_t>(light[1]),
                            static_cast<float>(light[2]), static_cast<float>(light[3]), static_cast<float>(light[4]));
    IToolkitRenderer& renderer = toolkit.Renderer();
    if ((m_state & kAnimNoDepthTest) != 0)
        renderer.SetDepthTest(false);
    // Without a mesh in slot 0 the model is skipped, but keyed attachments and the overlay are
    // still drawn.
    if (m_meshes[0] != nullptr) {
        const float m = (m_state & kAnimSpinning) != 0 ? static_cast<float>(toolkit.GetFrameCounter()) : 1.0f;
        SPreviewModel model;
        model.chassis = m_meshes[0];
        // Slots 1 to 4 are mounts and 5 to 8 their sub-mounts: i = 2 pairs slots 3 and 7.
        for (int32_t i = 0; i < 4; ++i) {
            model.mounts[i] = m_meshes[1 + i];
            model.subMounts[i] = m_meshes[5 + i];
        }
        SPreviewView view;
        view.viewport = GetClientRect();
        view.distance = m_camera;
        view.alpha = m_camera2;
        view.viewAngle = m_camera3;
        view.yaw = m_angles[0] * m;
        view.pitch = m_angles[1] * m;
        view.roll = m_angles[2] * m;
        view.offsetX = m_offsetX;
        view.offsetY = m_offsetY;
        view.variant = m_viewWord;
        view.spare = m_spareViewWord;
        preview.DrawModel(model, view);
    }
    for (auto& bucket : m_buckets)
        for (SKeyed& k : bucket) {
            CAnimAttachment& a = *k.attachment;
            // The result is kept per attachment, so GetKeyDrawn reports the outcome of the latest
            // Draw.
            a.drawn = preview.DrawAttachment(a.mesh, a.angles[0], a.angles[1], a.angles[2], a.offset[0], a.offset[1],
                                             a.offset[2]);
        }
    preview.End();
    if ((m_state & kAnimNoDepthTest) != 0)
        renderer.SetDepthTest(true);
    // The overlay comes after the preview has ended, so its controls are drawn over the model.
    for (int32_t i = 0; CUIElement* child = GetChild(i); ++i)
        child->Draw(0);
}
