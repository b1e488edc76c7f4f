// Binding the Glide library by name, enumerating its boards into the device list, and the start
// routine of Glide devices.

#include "render/glide/glide_renderer.h"

#include "platform/settings/settings.h"
#include "platform/window/main_window.h"
#include "render/renderer.h"

#include <string>

namespace {

// Loads a Glide library, fills the shared entry point table from it, and uses it to list the
// boards as devices or to start one. At most one library is held, in g_library, and the table's
// pointers can be called only while it is loaded. EnumerateGlide loads the library, starts Glide,
// queries the boards and unloads it again. StartGlide therefore has OpenGlide load it afresh, with
// the device's current mode.
glide::CGlideLibrary* g_library = nullptr;

// The binding table: each decorated name with the pointer it fills, in binding order.
struct SBinding {
    const char* name;
    void** pointer;
};

// Each entry point in the macro list takes the next decorated name, so kDecoratedNames must keep
// the order of TORVANE_GLIDE_ENTRY_POINTS. Two swapped names would still load, but each pointer
// would then call the other's function.
std::vector<SBinding> BindingTable()
{
    SGlideEntryPoints& g = GlideEntryPoints();
    std::vector<SBinding> table;
    int index = 0;
#define TORVANE_GLIDE_BINDING(name, bytes, result, params)                                                             \
    table.push_back({glide::kDecoratedNames[index++], reinterpret_cast<void**>(&g.name)});
    TORVANE_GLIDE_ENTRY_POINTS(TORVANE_GLIDE_BINDING)
#undef TORVANE_GLIDE_BINDING
    return table;
}

// The modes a Glide device lists: {width, height, resolution code, default}.
struct SGlideMode {
    int32_t width, height, code;
    bool isDefault;
};
constexpr SGlideMode kGlideModes[5] = {
    {640, 480, glide::kResolution640x480, true},      {800, 600, glide::kResolution800x600, false},
    {1024, 768, glide::kResolution1024x768, false},   {1280, 1024, glide::kResolution1280x1024, false},
    {1600, 1200, glide::kResolution1600x1200, false},
};

} // namespace

SGlideEntryPoints& GlideEntryPoints()
{
    static SGlideEntryPoints entryPoints;
    return entryPoints;
}

// Ask this before calling an entry point: FreeGlideLibrary leaves the pointers filled, so a
// non-null pointer does not show that the library is still there.
bool GlideLibraryLoaded() { return g_library != nullptr; }

// Returns 1 when the library is open and all names were found, otherwise 0. The library held
// before is freed first, so a failed load leaves none.
int32_t LoadGlideLibrary(const char* fileName)
{
    FreeGlideLibrary();
    glide::CGlideLibrary* library = glide::OpenGlideLibrary(fileName);
    if (library == nullptr)
        return 0;
    const std::vector<SBinding> table = BindingTable();
    bool complete = true;
    for (const SBinding& binding : table) {
        *binding.pointer = glide::FindGlideEntryPoint(library, binding.name);
        complete = complete && *binding.pointer != nullptr;
    }
    // A library that lacks a name would be called through a null pointer later: not loadable.
    if (!complete) {
        for (const SBinding& binding : table)
            *binding.pointer = nullptr;
        glide::CloseGlideLibrary(library);
        return 0;
    }
    g_library = library;
    return 1;
}

void FreeGlideLibrary()
{
    if (g_library != nullptr)
        glide::CloseGlideLibrary(g_library);
    g_library = nullptr;
}

void EnumerateGlide()
{
    const CSettingsSection switches = Settings().Section("Graphics\\Enumeration");
    if (switches.ReadDword("Glide", 1) == 0)
        return;
    if (LoadGlideLibrary("glide3x.dll") == 0)
        return;
    const SGlideEntryPoints& g = GlideEntryPoints();
    int32_t boards = 0;
    const uint32_t answered = g.grGet(glide::kGetNumBoards, 4, &boards);
    // Without a 4-byte answer there is no count to walk.
    if (answered != 4 || boards <= 0) {
        // Glide has not been started yet, so there is only the library to give back.
        FreeGlideLibrary();
        return;
    }
    g.grGlideInit();
    for (int32_t board = 0; board < boards && board < 16; ++board) {
        g.grSstSelect(board);
        SGlideDevice* device = new SGlideDevice;
        device->type = ERendererType::Glide;
        device->name = ("Glide " + std::to_string(board)).c_str();
        // Version 3 makes StartGlide choose glide3x.dll, the library the board was found with.
        device->glideVersion = 3;
        const glide::SGrResolution query{glide::kQueryAny, glide::kRefresh60, 2, 1};
        // With a null list the query just reports how many bytes it needs; the second call fills
        // the list.
        const int32_t bytes = g.grQueryResolutions(&query, nullptr);
        const int32_t entries = bytes > 0 ? bytes / static_cast<int32_t>(sizeof(glide::SGrResolution)) : 0;
        std::vector<glide::SGrResolution> list(static_cast<size_t>(entries) + 1);
        const int32_t filled = entries > 0 ? g.grQueryResolutions(&query, list.data()) : 0;
        // The smaller of the two answers is walked: if the first call announces 5 entries and the
        // second fills 3, 3 are read, and a second answer larger than the first cannot lead past
        // the list.
        const int32_t walked =
            std::min(entries, std::max(0, filled) / static_cast<int32_t>(sizeof(glide::SGrResolution)));
        for (int32_t i = 0; i < walked; ++i) {
            const glide::SGrResolution& r = list[static_cast<size_t>(i)];
            if (r.numColorBuffers < 2 || r.numAuxBuffers < 1 || r.refresh != glide::kRefresh60)
                continue;
            for (const SGlideMode& mode : kGlideModes) {
                if (mode.code != r.resolution)
                    continue;
                // AddMode makes the first mode current; the current mode here is the default row.
                TRefPtr<SDisplayMode> current = device->currentMode;
                device->AddMode(mode.width, mode.height, 16, 0);
                // The new mode is found by walking to the end of the list, which relies on AddMode
                // appending there.
                SDisplayMode* added = device->firstMode.Get();
                while (added->next)
                    added = added->next.Get();
                added->interfaceValue = mode.code;
                device->currentMode = mode.isDefault ? TRefPtr<SDisplayMode>(added) : current;
                break;
            }
        }
        // A board that offered none of the modes in kGlideModes is not listed.
        if (device->firstMode)
            DeviceList().Add(device);
        device->Release();
    }
    // Shutdown is itself a library function, so it must run before the library is freed.
    g.grGlideShutdown();
    FreeGlideLibrary();
}

int32_t StartGlide(SGraphicsDevice& device, IWindowSystem& window)
{
    const auto* glideDevice = dynamic_cast<const SGlideDevice*>(&device);
    // A device that is not an SGlideDevice is treated as version 3.
    const char* library = glideDevice == nullptr || glideDevice->glideVersion == 3 ? "glide3x.dll" : "glide2x.dll";
    const SDisplayMode* mode = device.currentMode.Get();
    if (mode == nullptr)
        return 0;
    window.MoveMainWindow(0, 0);
    window.ShowMainWindow();
    window.DrainMessages();
    const int32_t opened = OpenGlide(library, &window, device.fullScreen, mode->width, mode->height);
    if (opened != 0)
        return opened;
    // OpenGlide can fail with the library loaded and table slots already set; this clears them and
    // puts the window back to its windowed style. The start still reports 0, whatever CloseGlide
    // returns.
    CloseGlide(1);
    return 0;
}
