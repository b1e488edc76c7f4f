#pragma once
// The Direct3D renderer: the renderer table's slots carried out on a device of the Direct3D 8
// layer (platform/d3d8). It opens the device on the main window (back-buffer and depth formats
// tried against what the device offers, capability-driven slot variants), draws everything as
// pre-transformed screen vertices (single triangles and rectangles straight from the stack, the
// sorted triangle queue batched by texture through two dynamic buffers), uploads texture images
// in the formats the device offers, and reads and writes the back buffer's pixels.
//
// One instance, Direct3D(); its slots are plain functions that forward to it, filled into the
// table by StartDirect3D8Renderer. The system it opens devices from is replaceable, so that tests
// run it on the recording device.

#include "platform/d3d8/d3d8_device.h"
#include "render/direct3d/direct3d_vertex.h"
#include "render/renderer_table.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class IWindowSystem;
struct SGraphicsDevice;
struct SRendererBackEnd;

// Capacities of the two dynamic buffers.
inline constexpr uint32_t kDynamicVertices = 20000;
inline constexpr uint32_t kDynamicIndices = 60000;
inline constexpr int32_t kScreenTriangleVertices = 32;

class CDirect3DRenderer {
public:
    // --- device and frame ---
    // Opens the device (adapter, device type, mode, full screen) and fills the slots; false after
    // a full clean-up when any step fails.
    bool Open(uint32_t adapter, d3d8::EDeviceType type, int32_t width, int32_t height, int32_t bitDepth,
              int32_t refreshRate, bool fullScreen, IWindowSystem* window);
    // (Re)creates the device's buffers and states; false (after a full clean-up) when the
    // capabilities cannot be read.
    bool SetUpDevice();
    void ChooseTextureFormats();
    void Close(bool restoreWindow);
    int32_t BeginFrame(const SColor4* colour, int32_t clear);
    int32_t EndFrame(int32_t present);
    void SetDepthRange(float nearDepth, float farDepth);
    void SetCursorPosition(float x, float y);
    int32_t HasVertexFog() const { return m_vertexFog ? 1 : 0; }
    void SetGamma(float red, float green, float blue);
    bool IsOpen() const { return m_device != nullptr; }

    // --- primitives ---
    // One screen triangle of any of the eight triangle slots: the corners' positions, diffuse and
    // specular words and texture coordinates; culled drops back faces.
    struct SCorner {
        const SScreenPoint* p;
        uint32_t diffuse;
        uint32_t specular;
        float u, v;
    };
    void DrawScreenTriangle(const SCorner corners[3], bool culled);
    void DrawScreenRect(float x1, float x2, float y1, float y2, float u1, float u2, float v1, float v2, uint32_t colour,
                        float z);
    void DrawScreenRectLit(float x1, float x2, float y1, float y2, float u1, float u2, float v1, float v2,
                           uint32_t colour, float z);
    void DrawScreenTriangles(const float* xy, const float* uv, int32_t vertexCount, int32_t triangleCount,
                             const uint16_t* indices, float z);
    int32_t FlushTriangleQueue();
    // The faces of the transformed-vertex array of the pass mask: drawn, or queued when the
    // texture is drawn sorted. True from HitTestFaces when the hit-test point lies strictly
    // inside a visible face.
    void DrawMeshFaces(CTexture* texture, const SFaceList* faces, int32_t mask);
    int32_t HitTestFaces(const SFaceList* faces) const;
    void ReserveVertices(int32_t vertexCount, int32_t queueVertexCount);
    void TransformVertexRange(int32_t start, int32_t end);
    void ClearVertexRange(int32_t start, int32_t end);

    // --- mesh transforms ---
    // A part's vertices into the transformed-vertex array from index 0, with their records
    // (clip flags, screen points, sampled light). The lit transform answers whether the hit-test
    // point lies in the screen box of the part's positions.
    int32_t TransformMeshLit(const CMeshPart& part);
    int32_t TransformMeshUnlit(const CMeshPart& part);
    // Every vertex of an effect part in one colour (0..255), fogged by the terrain under it or
    // by the override when it is above 0.
    int32_t TransformEffectVertices(const CMeshPart& part, const SColor4& colour, float fogOverride);
    // Adds the bone's weighted vertices (its transform after its inverse bind matrix) to the
    // root's entries, which the caller cleared; TransformVertexRange projects them afterwards.
    void TransformSkinnedPart(const CMeshPart& root, const CMeshPart& bone);
    void SetPlanarTexCoords(const CMeshPart& part, float uBase, float uScale, float vBase, float vScale);
    // The specular stage set-up of the normal-mapped passes: the three-stage form when the device
    // validates it, else the two-stage form; the choice is kept until the renderer opens again.
    void SpecularStageSetup();
    // Vertices of the last transformed part.
    int32_t BatchVertexCount() const { return m_batchVertexCount; }

    // --- states ---
    void SetBlendOff();
    void SetBlendAdditive();
    void SetBlendAlpha();
    void SetDepthWrite(int32_t on);
    void SetDepthTest(int32_t on);
    void SetTextureWrap(int32_t on);
    void SetFog(int32_t on);
    void SetTextureFilter(int32_t smooth, int32_t mipmap);
    void SetTextureFilterModes(int32_t minification, int32_t magnification);
    void SetSpecular(int32_t on);
    void SetDither(int32_t on);
    void SetFogColor(const SColor3* rgb);

    // --- surfaces and screen pixels ---
    void EnableTexturing(int32_t on);
    int32_t BindSurface(CTextureSurface* surface);
    int32_t UploadSurface(CTextureSurface* surface);
    void FreeSurface(CTextureSurface* surface);
    void WriteScreenPixels(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint32_t* pixels);
    void ReadScreenPixels(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t* out);

    // --- state the other parts read ---
    std::unique_ptr<d3d8::ISystem> system; // the Direct3D object
    d3d8::IDevice* Device() const { return m_device.get(); }
    d3d8::EFormat displayFormat = d3d8::kFmtUnknown;
    d3d8::EFormat depthFormat = d3d8::kFmtUnknown;
    d3d8::EFormat opaqueFormat = d3d8::kFmtUnknown;
    d3d8::EFormat sixteenBitFormat = d3d8::kFmtUnknown;
    d3d8::EFormat oneBitAlphaFormat = d3d8::kFmtUnknown;
    d3d8::EFormat fourBitAlphaFormat = d3d8::kFmtUnknown;
    d3d8::Result lastResult = d3d8::kOk;
    // Transformed vertices (filled by the mesh transforms) and the queue's vertex half.
    std::vector<SD3DVertex> vertices;
    std::vector<SD3DVertex> queueVertices;
    SColor3 fogColour{};
    // The fill positions of the dynamic buffers.
    uint32_t vertexFill = 0, indexFill = 0;
    // Makes the system when the renderer opens and there is none (the OpenGL device by default;
    // tests put the recording device in its place).
    std::unique_ptr<d3d8::ISystem> (*makeSystem)(IWindowSystem& window) = &d3d8::CreateGLSystem;

private:
    void ReleaseEverything(bool restoreWindow);
    d3d8::Result Track(d3d8::Result r) { return lastResult = r; }
    void MakeVertex(SD3DVertex* out, float x, float y, float z, float rhw, uint32_t diffuse, uint32_t specular, float u,
                    float v) const;
    void StreamBatch(const SD3DVertex* source, uint32_t triangleCount);
    static void GrowArray(std::vector<SD3DVertex>& array, int32_t count);
    bool FaceVisible(const SMeshFace& face) const;
    void EnsureVertexRoom(int32_t count);
    bool TransformPositions(const CMeshPart& part, bool lit, float box[4]);
    void ComputeIntensities(const CMeshPart& part, const float objectLight[3]);
    void EncodeSurfaceVectors(const CMeshPart& part, bool lit);
    void UnlitColours(const CMeshPart& part, int32_t count);
    // The passes of a normal-mapped texture.
    enum EStageSetup {
        kStagesDefault,
        kStagesNormalLight,
        kStagesLightConstant,
        kStagesColour,
        kStagesSpecular2,
        kStagesSpecular3,
        kStagesFogOverlay
    };
    void ApplyStageSetup(EStageSetup setup);
    void DrawIndexed(uint32_t triangles, uint16_t low, uint16_t high);

    std::unique_ptr<d3d8::IDevice> m_device;
    std::unique_ptr<d3d8::IBuffer> m_vertexBuffer;
    std::unique_ptr<d3d8::IBuffer> m_indexBuffer;
    std::vector<uint16_t> m_indexScratch;
    // Directional intensity of each transformed vertex.
    std::vector<float> m_intensity;
    int32_t m_batchVertexCount = 0;
    // 0 until the specular set-up is chosen, then 2 or 3 stages.
    int32_t m_specularStages = 0;
    d3d8::SPresentParameters m_parameters;
    uint32_t m_adapter = 0;
    d3d8::EDeviceType m_deviceType = d3d8::kDevHardware;
    IWindowSystem* m_window = nullptr;
    bool m_fullScreen = false;
    bool m_vertexFog = false;
    bool m_gamma = false;
    bool m_additive = true;
    float m_depthNear = 0.0f;
    float m_depthScale = 1.0f;
};

// The program's Direct3D renderer.
CDirect3DRenderer& Direct3D();

// The start routine of Direct3D devices: opens the device record on the window and fills the
// renderer table; 1 on success, 0 after a full clean-up.
int32_t StartDirect3D8Renderer(SGraphicsDevice& device, IWindowSystem& window);
// The close routine: releases the device; with restoreWindow the window goes back to its
// windowed style. The table's slots stay as they are.
int32_t CloseDirect3D(int32_t restoreWindow);
// The start and close routines as the renderer core opens Direct3D devices with them.
const SRendererBackEnd& Direct3DBackEnd();
// Fills the 50 slots of the Direct3D renderer (all but the cursor and gamma slots, which the
// device set-up fills).
void FillDirect3DSlots(SRendererTable& table);
