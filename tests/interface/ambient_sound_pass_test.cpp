// The per-update pass over the world's sounds: the objects of the cells around the camera that
// the local player sees (on the camera's level) play their flagged slots at their ear levels,
// their mounted objects with them; the rain at the covered cells' precipitation while it rains,
// the wind at its strength.
#include "interface/ambient_sound_pass.h"

#include "audio/sound_set_rig.h"
#include "objects/map_object.h"
#include "platform/cpu/clock.h"
#include "render/camera/views.h"
#include "tests/objects/object_fakes.h"
#include "world/services/object_world_service.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <map>

namespace ambient_sound_pass_test {
namespace {

// One number plays three parts in the rig: the key of the sound set's names, the id of the object
// record and the value in that record's numbers[9]. An object made from this template therefore
// finds the Shot and Hum set.
constexpr int32_t kSetRef = 0x40001;

// The fakes' meshes and records, with sound sets from the rig's cache.
class CRigSounds : public objtest::FakeServices {
public:
    explicit CRigSounds(CSoundSetCache& sets) : m_sets(sets) {}
    // Objects ask the services for their sound set; answering from the rig's cache gives them sets
    // built on the rig's own wave files.
    CSoundSet* AcquireSoundSet(int32_t id) override { return m_sets.AcquireSoundSet(uint32_t(id)); }

private:
    CSoundSetCache& m_sets;
};

class CSoundingObject : public CMapObject {
public:
    CSoundingObject(int tileX, int tileY, int layer, uint16_t seen)
    {
        InitFromTemplate(kSetRef);
        // The position is the centre of the tile in 256ths, so tile 101 becomes 101 * 256 + 128 =
        // 25984, and the layer starts at bit 13. Tiles up to 255 fit the 16 bits.
        m_position = SMapPosition{uint16_t(tileX * 256 + 128), uint16_t(tileY * 256 + 128), uint16_t(layer << 13)};
        SetSingleTile(1);
        SetSeenMask(seen);
    }
    // The count test comes first because operator[] alone would insert a null entry for each index
    // asked. The second argument plays no part.
    CGameObject* GetMountedObject(int index, int) override { return mounts.count(index) ? mounts[index] : nullptr; }
    std::map<int, CGameObject*> mounts;
};

struct SAmbientRig : audiotest::SSoundSetRig {
    // The cache comes from the base, so it is built before this member and destroyed after it, as
    // the stored reference needs.
    CRigSounds services{sets};
    CWorldObjectService objectWorld;
    CCameraSystem cameras{SystemClock()};
    std::vector<CGameObject*> objects;
    uint8_t precipitation[kCellGridSize * kCellGridSize] = {};
    SAmbientView view;

    SAmbientRig()
    {
        EXPECT_TRUE(folder.Put("Wave22KH\\special\\rain.wav", audiotest::MonoWave({1, 1, 1, 1}).Build()));
        EXPECT_TRUE(folder.Put("Wave22KH\\special\\wind.wav", audiotest::MonoWave({2, 2, 2, 2}).Build()));
        EXPECT_EQ(Start(), 1);
        WaveOf("Fx\\Shot.wav", 400, [](uint32_t) { return 100; });
        WaveOf("Fx\\Hum.wav", 400, [](uint32_t) { return 50; });
        PutPack("Shot", {{100, "Fx\\Shot.wav"}});
        PutPack("Hum", {{100, "Fx\\Hum.wav"}});
        // The names stand at positions 0 and 4, which match the state bits 0x01 (one shot) and
        // 0x10 (continuous) that the tests set.
        records[kSetRef] = {"Shot", "", "", "", "Hum"};
        services.AddMesh("box");
        services.AddRecord(kSetRef, "Sounding", "box").numbers[9] = kSetRef;
        DeleteAllCellLists();
        ProgramContext().Bind<CObjectWorld>(&objectWorld);
        InitVisitCounters();
        cameras.settings.earMul = 1000.0f; // every ear level 1 (127)
        cameras.current.x = cameras.current.y = 100;
        view.cameraX = view.cameraY = 100.5f;
        view.worldRect = STileRect{0, 0, 256, 256};
        // This is the bit that Add gives objects by default; an object seen only under 0x0004
        // fails the test against it.
        view.visibilityMask = 0x0002;
        // The view only points at the rig's array, so a test may change the cells between passes.
        view.precipitation = precipitation;
    }
    ~SAmbientRig()
    {
        // The cell lists go first, so that none still refers to an object when it is released.
        // They are shared between tests, hence the same call in the constructor.
        DeleteAllCellLists();
        for (CGameObject* o : objects)
            o->Release();
        ProgramContext().Bind<CObjectWorld>(nullptr);
    }
    // The rig keeps the object and releases it at the end. With placed false it enters no cell, so
    // the pass can reach it only through an object that carries it.
    CSoundingObject& Add(int x, int y, int layer = 0, uint16_t seen = 0x0002, bool placed = true)
    {
        auto* o = new CSoundingObject(x, y, layer, seen);
        if (placed)
            CWorld::AddToCell(o, -1, -1);
        objects.push_back(o);
        return *o;
    }
    // One sound update with the pass.
    void Pass()
    {
        engine->BeginSoundUpdate(0);
        PlayAmbientSounds(*engine, view, cameras);
        engine->EndSoundUpdate();
    }
    // The volumes returned are those of the last matching voice, and they stay as they were when
    // no voice matches.
    int VoicesOf(uintptr_t owner, int32_t* left = nullptr, int32_t* right = nullptr)
    {
        int count = 0;
        for (int i = 0; i < engine->GetVoiceCount(); ++i) {
            const SVoiceView v = engine->GetVoice(i);
            if (v.owner != owner)
                continue;
            ++count;
            if (left != nullptr)
                *left = v.leftVolume;
            if (right != nullptr)
                *right = v.rightVolume;
        }
        return count;
    }
};

TEST(AmbientSoundPass, TheCellWindowAndTheWeatherLevels)
{
    // The expected cells fit a window from 20 tiles before the camera to 24 past it, in cells of 4
    // tiles, clipped to the world: (100 - 20) / 4 = 20 and (100 + 24) / 4 = 31. The right and
    // bottom bounds are exclusive.
    struct SWindow {
        float x, y;
        STileRect world, cells;
    } const windows[] = {
        {100.7f, 60.2f, {0, 0, 256, 256}, {20, 10, 31, 21}},
        {10.0f, 10.0f, {0, 0, 256, 256}, {0, 0, 8, 8}}, // the covered tiles start at the left edge
        {250.0f, 3.0f, {0, 0, 256, 128}, {57, 0, 64, 6}},
    };
    for (const SWindow& w : windows) {
        const STileRect c = AmbientCellWindow(w.x, w.y, w.world);
        EXPECT_EQ(c.left, w.cells.left) << w.x;
        EXPECT_EQ(c.top, w.cells.top) << w.y;
        EXPECT_EQ(c.right, w.cells.right) << w.x;
        EXPECT_EQ(c.bottom, w.cells.bottom) << w.y;
    }
    const STileRect cells{0, 0, 2, 2};
    EXPECT_EQ(RainLevel(100, 16 * 255 * 4, cells), 100) << "every cell at full rain";
    // Four cells at full rain sum to 16 * 255 * 4 = 16320; half of that, 8160, gives half of the
    // volume 100.
    EXPECT_EQ(RainLevel(100, 16 * 255 * 2, cells), 50);
    EXPECT_EQ(RainLevel(100, 0, cells), 0);
    EXPECT_EQ(RainLevel(0, 16 * 255 * 4, cells), 0);
    EXPECT_EQ(WindLevel(100, 15), 100) << "strength 15 and E = 100: level 50 on each channel";
    EXPECT_EQ(WindLevel(100, 0), 0);
    EXPECT_EQ(WindLevel(0, 15), 0);
}

TEST(AmbientSoundPass, SeenObjectsOfTheCamerasLevelPlayTheirFlaggedSlotsOnce)
{
    SAmbientRig rig;
    CSoundingObject& near = rig.Add(101, 99);
    // Tile 130 lies in cell 32, while the window stops before cell 31.
    CSoundingObject& far = rig.Add(130, 100);        // beyond the 24 tiles right of the camera
    CSoundingObject& below = rig.Add(102, 100, 1);   // in the tunnels
    CSoundingObject& hidden = rig.Add(99, 103, 0, 0x0004);
    // The carried objects have an empty seen mask and no cell of their own, so it is the carrier's
    // visibility that lets them sound.
    CSoundingObject& mounted = rig.Add(0, 0, 0, 0, false);
    CSoundingObject& inner = rig.Add(0, 0, 0, 0, false);
    // Index 2 is used with 0 and 1 empty, so the pass must not stop at the first gap; the inner
    // object checks that it also descends a second level.
    near.mounts[2] = &mounted;
    mounted.mounts[0] = &inner;
    for (CSoundingObject* o : {&near, &far, &below, &hidden, &mounted, &inner})
        o->MarkStateFlags(0x01);
    rig.Pass();
    // The near object and its two mounted ones, V = 102 x 100 x 127 / 51200 = 25.
    int32_t left = 0, right = 0;
    // One-shot voices carry owner 0, so the three can only be counted together.
    EXPECT_EQ(rig.VoicesOf(0, &left, &right), 3);
    EXPECT_EQ(left, 25);
    EXPECT_EQ(right, 25);
    EXPECT_EQ(far.GetStateByte() & 0x0F, 0x01) << "outside the window: flags left alone";
    EXPECT_EQ(below.GetStateByte() & 0x0F, 0x01);
    EXPECT_EQ(hidden.GetStateByte() & 0x0F, 0x01);
    EXPECT_EQ(near.GetStateByte() & 0x0F, 0) << "one-shot flags are taken";

    // Taken once: the next pass plays nothing new.
    const int voices = rig.engine->GetVoiceCount();
    rig.Pass();
    // Voices of earlier passes still count here, so an unchanged number means that nothing was
    // added.
    EXPECT_EQ(rig.engine->GetVoiceCount(), voices);

    // All units audible: the hidden one is heard; the tunnels are heard from a tunnel camera.
    rig.engine->Variables().allUnitsAudible = 1;
    // The hidden object's flag was never taken, so it is still waiting and adds exactly one voice.
    rig.Pass();
    EXPECT_EQ(rig.engine->GetVoiceCount(), voices + 1);
    rig.view.tunnelLevel = true;
    rig.Pass();
    EXPECT_EQ(rig.engine->GetVoiceCount(), voices + 2);
    // Making all units audible lifts the visibility test but not the cell window.
    EXPECT_EQ(far.GetStateByte() & 0x0F, 0x01);

    // A continuous slot stays set and keeps one voice of its owner.
    rig.view.tunnelLevel = false;
    near.SetStateFlags(0x10);
    for (int update = 0; update < 3; ++update)
        rig.Pass();
    // A continuous voice is owned by its object's address, which lets three updates with the flag
    // set end in one voice.
    EXPECT_EQ(rig.VoicesOf(reinterpret_cast<uintptr_t>(&near)), 1);
}

TEST(AmbientSoundPass, RainFollowsThePrecipitationOnlyWhileItRainsAndWindItsStrength)
{
    SAmbientRig rig;
    rig.engine->Variables().generalVolume = 255;
    rig.engine->Variables().environmentVolume = 255; // E = 255
    const STileRect cells = AmbientCellWindow(rig.view.cameraX, rig.view.cameraY, rig.view.worldRect);
    for (int32_t x = cells.left; x < cells.right; ++x)
        for (int32_t y = cells.top; y < cells.bottom; ++y)
            rig.precipitation[CellIndex(x, y)] = 255;
    rig.Pass();
    // Owner 1 marks the rain voice and owner 2 the wind voice.
    EXPECT_EQ(rig.VoicesOf(1), 0) << "no rain effect: no rain, whatever the cells hold";
    EXPECT_EQ(rig.VoicesOf(2), 0) << "no wind";

    rig.view.rain = true;
    rig.view.windStrength = 15;
    rig.Pass();
    int32_t left = 0, right = 0;
    ASSERT_EQ(rig.VoicesOf(1, &left, &right), 1);
    // Each channel gets half the level: 255 / 2 = 127.
    EXPECT_EQ(left, 127);
    EXPECT_EQ(right, -127) << "passed as it is: the mixer takes the magnitude";
    ASSERT_EQ(rig.VoicesOf(2, &left, &right), 1);
    EXPECT_EQ(left, 127);
    EXPECT_EQ(right, 127);

    // Half the covered cells dry: half the level.
    for (int32_t x = cells.left; x < cells.right; ++x)
        for (int32_t y = cells.top; y < cells.bottom; ++y)
            rig.precipitation[CellIndex(x, y)] = uint8_t(x < cells.left + (cells.right - cells.left) / 2 ? 0 : 255);
    rig.view.windStrength = 0;
    rig.Pass();
    ASSERT_EQ(rig.VoicesOf(1, &left, &right), 1);
    // The sum is rebuilt as the pass weighs it, 16 per cell. The window is 11 cells wide, so 5
    // columns are dry and 6 wet: 255 * 6 / 11 = 139, and 69 on the left channel.
    int64_t sum = 0;
    for (int32_t x = cells.left; x < cells.right; ++x)
        for (int32_t y = cells.top; y < cells.bottom; ++y)
            sum += 16 * rig.precipitation[CellIndex(x, y)];
    EXPECT_EQ(left, RainLevel(255, sum, cells) / 2);
    EXPECT_LT(left, 127);
}

} // namespace
} // namespace ambient_sound_pass_test
