#pragma once
// Fakes for the toolkit's tests: a renderer that records what is drawn, a host that records
// view suspension and sounds, a toolkit of the test's own, skins built in code and a dialog
// procedure that logs its messages.

#include "ui/dialog.h"
#include "ui/skin.h"
#include "ui/toolkit.h"

#include <string>
#include <vector>

struct SDrawnRect {
    float left, right, top, bottom;
    float uv[4];
    uint32_t colour;
    int32_t image;
};

class CRecordingRenderer : public IToolkitRenderer {
public:
    float width = 640.0f;
    float height = 480.0f;
    std::vector<SDrawnRect> rects;
    std::vector<int> dithering; // each switch, in order, with the count of rects drawn before it
    int32_t boundImage = -1;

    float GetScreenWidth() const override { return width; }
    float GetScreenHeight() const override { return height; }
    CToolkitTexture* GetTexture(const char* name) override
    {
        if (std::string(name).find("Missing") != std::string::npos)
            return nullptr;
        return new CToolkitTexture(name, 64, 64, 1);
    }
    void BindTexture(CToolkitTexture*, int32_t image) override { boundImage = image; }
    void SetDither(bool on) override { dithering.push_back((on ? 1 : -1) * (static_cast<int>(rects.size()) + 1)); }
    void DrawScreenRectLit(float l, float r, float t, float b, float u0, float u1, float v0, float v1, uint32_t c,
                           float) override
    {
        rects.push_back({l, r, t, b, {u0, u1, v0, v1}, c, boundImage});
    }
};

class CRecordingHost : public IToolkitHost {
public:
    bool worldShown = false;
    bool controller = false;
    std::vector<bool> suspensions;
    std::vector<int32_t> sounds;
    bool IsWorldShown() override { return worldShown; }
    void SetViewsSuspended(bool suspended) override { suspensions.push_back(suspended); }
    void PlayInterfaceSound(int32_t index) override { sounds.push_back(index); }
    bool HasInterfaceController() override { return controller; }
};

// A toolkit of the test's own, in use while the fixture lives.
struct SToolkitFixture {
    CRecordingRenderer renderer;
    CRecordingHost host;
    CToolkit toolkit;
    CToolkitScope scope{toolkit};
    SToolkitFixture()
    {
        toolkit.SetRenderer(&renderer);
        toolkit.SetHost(&host);
    }
};

// A skin whose frame part has borders of the given thickness around a centre of w x h texels,
// and (when given) a slide record {count, percentages...}.
inline TRefPtr<CSkin> MakeSkin(int32_t border, int32_t w = 32, int32_t h = 32, std::vector<int32_t> slide = {})
{
    TRefPtr<CSkin> skin = TRefPtr<CSkin>::Adopt(new CSkin);
    TRefPtr<CSkinPart> frame = TRefPtr<CSkinPart>::Adopt(new CSkinPart);
    frame->m_rects[kRectCentre].rect = {border, border, border + w, border + h};
    frame->m_rects[kRectTop].rect = {border, 0, border + w, border};
    frame->m_rects[kRectBottom].rect = {border, border + h, border + w, 2 * border + h};
    frame->m_rects[kRectLeft].rect = {0, border, border, border + h};
    frame->m_rects[kRectRight].rect = {border + w, border, 2 * border + w, border + h};
    if (!slide.empty()) {
        frame->m_data = {-1, 0, static_cast<int32_t>((uint32_t(kTagSlide) << 16) | uint32_t(slide.size()))};
        frame->m_data.insert(frame->m_data.end(), slide.begin(), slide.end());
        frame->m_data.push_back(-1);
    }
    skin->m_parts.Set(0, frame.Get());
    skin->m_fixedWidth = -2 * border;
    skin->m_fixedHeight = -2 * border;
    return skin;
}

// Messages a dialog procedure received, as "message:wparam:lparam".
struct SMessageLog {
    std::vector<std::string> entries;
    int32_t answerOpen = 1;
    int32_t answerOther = 0;
    std::vector<uint32_t> messages() const
    {
        std::vector<uint32_t> out;
        for (const std::string& e : entries)
            out.push_back(static_cast<uint32_t>(std::stoul(e.substr(0, e.find(':')))));
        return out;
    }
};
inline SMessageLog* g_log = nullptr;

// Logs every message except the per-frame timer, steps transitions like the default procedure.
inline int32_t LoggingProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    if (message == 275) {
        dialog->OnTimerTick(nullptr, 0, 0, 0);
        return 1;
    }
    if (g_log == nullptr)
        return 1;
    g_log->entries.push_back(std::to_string(message) + ":" + std::to_string(wparam) + ":" + std::to_string(lparam));
    return message == 1 ? g_log->answerOpen : g_log->answerOther;
}

// A control-like child that answers one item id and one mnemonic and records what reached it.
class CTestChild : public CUIElement {
public:
    int32_t id = 0;
    char16_t mnemonic = 0;
    std::vector<std::string> events;
    CRefWString text;
    int focusGained = -1;

    CUIElement* FindItem(int32_t wanted) override { return wanted == id ? this : nullptr; }
    int TakeMnemonic(char16_t c) override
    {
        if (c != mnemonic)
            return 0;
        events.push_back("mnemonic");
        return 1;
    }
    CRefWString GetDisplayText() override { return text; }
    void SetDisplayText(const CRefWString& t) override { text = t; }
    int OnLeftDown(int32_t, int32_t, uint32_t) override
    {
        events.push_back("leftdown");
        return 1;
    }
    int OnKeyDown(uint32_t key, uint32_t) override
    {
        events.push_back("key" + std::to_string(key & 0xFF));
        return 1;
    }
    int OnFocus(int gained) override
    {
        focusGained = gained;
        return 0;
    }
};

// A child placed at the rectangle and refreshed, so that it can be hit.
inline TRefPtr<CTestChild> MakeChild(const SUiRect& rect, int32_t id)
{
    TRefPtr<CTestChild> child = TRefPtr<CTestChild>::Adopt(new CTestChild);
    child->id = id;
    child->Place(rect, nullptr);
    child->Refresh();
    return child;
}
