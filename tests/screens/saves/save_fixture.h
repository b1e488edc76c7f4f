#pragma once
// Saves folders for the screens' tests: the program's file system writes into a fresh folder and
// finds what it wrote there; the saves folder of game mode m is "Saves\Mode<m>\" (the current
// mode's is the mode the test sets). Save files are written with a summary of the test's own
// (version, description, save time) after the common file header, as the game writes them.

#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream_values.h"
#include "core/text/string_stream.h"
#include "platform/system/local_time.h"
#include "support/temp_dir.h"
#include "world/game/game_services.h"
#include "world/save/saved_game.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace screenstest {

class CModeFolders : public IPlayerSubsystem {
public:
    void GetModeSavesFolder(CRefString* out) override { GetSavesFolderOfMode(out, mode); }
    void GetSavesFolderOfMode(CRefString* out, int m) override { out->Format("Saves\\Mode%d\\", m); }
    int mode = 0;
};

class CSaveFiles {
public:
    CSaveFiles()
    {
        FileSystem().Reset();
        FileSystem().SetOutputPath(dir.Path().string().c_str());
        m_previous = GameServices().players;
        GameServices().players = &folders;
    }
    ~CSaveFiles()
    {
        GameServices().players = m_previous;
        FileSystem().Reset();
    }
    CSaveFiles(const CSaveFiles&) = delete;
    CSaveFiles& operator=(const CSaveFiles&) = delete;

    static std::string Name(int mode, int number)
    {
        char name[64];
        std::snprintf(name, sizeof name, "Saves\\Mode%d\\%06d.sav", mode, number);
        return name;
    }
    // A save with a readable summary: the description and a save time (minute of 2020-01-01).
    static void Write(const std::string& name, const char16_t* description, uint16_t minute)
    {
        auto file = std::make_unique<CFileStream>();
        ASSERT_EQ(file->Open(name.c_str(), kStreamWriteCompressed), 1);
        CObjectStream objects(std::move(file));
        const uint8_t key[16] = {1, 2, 3};
        objects.WriteHeader(key, nullptr, kSaveValue, 1);
        WriteValue(objects, kSaveValue);
        WriteWString(objects, CRefWString(description));
        const uint16_t time[8] = {2020, 1, 3, 1, uint16_t(minute / 60), uint16_t(minute % 60), 0, 0};
        objects.Write(time, sizeof time);
    }
    // A file of the name whose bytes are these (no header to speak of).
    static void WriteBytes(const std::string& name, const std::string& bytes)
    {
        CFileStream file;
        ASSERT_EQ(file.Open(name.c_str(), kStreamWrite), 1);
        file.Write(bytes.data(), static_cast<int>(bytes.size()));
        file.Close();
    }

    testsupport::TempDir dir;
    CModeFolders folders;

private:
    IPlayerSubsystem* m_previous = nullptr;
};

} // namespace screenstest
