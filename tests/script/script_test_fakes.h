/*
 * Gives tests in-memory versions of the interfaces that built-in handlers work through, with
 * public containers to fill before a call and read after it. The printer and the game services
 * bind themselves into ProgramContext() when constructed and bind the earlier pointer again when
 * destroyed, so two of one kind have to be destroyed in reverse order. The guest memory and the
 * stream are not bound; CallFromHost puts the memory pointer into the call record, runs
 * CallBuiltin and returns the result word with the end flag.
 */
#pragma once
// Fakes for host-side tests of built-in handlers: a screen-text printer that records what is
// printed, a guest memory of words and texts, game services and a serialise stream.

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "script/builtins/native_table.h"
#include "core/text/screen_print.h"
#include "script/script_services.h"

class CRecordingPrinter : public IScreenTextPrinter {
public:
    CRecordingPrinter() { m_previous = ProgramContext().Bind<IScreenTextPrinter>(this); }
    ~CRecordingPrinter() override { ProgramContext().Bind<IScreenTextPrinter>(m_previous); }
    int Print(std::string_view text) override
    {
        // Text piles up over calls and the return is the total length so far: "ab" then "cde"
        // returns 2, then 5.
        m_text += text;
        return static_cast<int>(m_text.size());
    }
    std::string m_text;

private:
    IScreenTextPrinter* m_previous;
};

class CFakeGuestMemory : public IScriptGuestMemory {
public:
    bool ReadWord(uint32_t address, uint32_t& value) override
    {
        auto it = m_words.find(address);
        if (it == m_words.end())
            return false;
        value = it->second;
        return true;
    }
    bool WriteWord(uint32_t address, uint32_t value) override
    {
        // A word has to be seeded before it can be written. Without this check operator[] would
        // create the address and the write would succeed.
        if (!m_words.count(address))
            return false;
        m_words[address] = value;
        return true;
    }
    bool ReadText(uint32_t address, std::string& text) override
    {
        auto it = m_texts.find(address);
        if (it == m_texts.end())
            return false;
        text = it->second;
        return true;
    }
    uint32_t StoreText(std::string_view text) override
    {
        // The address comes from the number of texts held: 0x7000, 0x7100, 0x7200 and so on. Texts
        // a test adds itself move it too.
        uint32_t address = 0x7000 + static_cast<uint32_t>(m_texts.size()) * 0x100;
        m_texts[address] = std::string(text);
        return address;
    }
    std::map<uint32_t, uint32_t> m_words;
    std::map<uint32_t, std::string> m_texts;
};

struct SFakeObject {
    uint16_t x = 0, y = 0, z = 0;
    uint32_t flags = 1;
    int refs = 1;
};

class CFakeGameServices : public IScriptGameServices {
public:
    CFakeGameServices() { m_previous = ProgramContext().Bind<IScriptGameServices>(this); }
    ~CFakeGameServices() override { ProgramContext().Bind<IScriptGameServices>(m_previous); }
    bool IsPlayerSlotOccupied(int slot) override { return m_players.count(slot) != 0; }
    bool GetObjectPosition(uint32_t object, uint16_t& x, uint16_t& y, uint16_t& z) override
    {
        auto it = m_objects.find(object);
        if (it == m_objects.end())
            return false;
        x = it->second.x;
        y = it->second.y;
        z = it->second.z;
        return true;
    }
    // operator[] creates an unknown handle with the defaults, so marking one gives flags 0x101 and
    // retaining one gives refs 2.
    void MarkObject(uint32_t object) override { m_objects[object].flags |= 0x100; }
    void RetainObject(uint32_t object) override { ++m_objects[object].refs; }
    void ReleaseObject(uint32_t object) override { --m_objects[object].refs; }

    std::set<int> m_players;
    std::map<uint32_t, SFakeObject> m_objects;

private:
    IScriptGameServices* m_previous;
};

// A stream of words; object references are written as their handles.
class CFakeSerializeStream : public IScriptSerializeStream {
public:
    bool IsLoading() const override { return m_loading; }
    bool ReadWord(uint32_t& value) override
    {
        if (m_words.empty())
            return false;
        value = m_words.front();
        m_words.pop_front();
        return true;
    }
    void WriteWord(uint32_t value) override { m_words.push_back(value); }
    uint32_t ReadObjectReference() override
    {
        // Zero remains when the stream is empty, since ReadWord then leaves its argument alone.
        uint32_t value = 0;
        ReadWord(value);
        return value;
    }
    uint32_t ReadObjectLink() override { return ReadObjectReference(); }
    void WriteObjectReference(uint32_t object) override { m_words.push_back(object); }

    // Only reported by IsLoading; reads and writes work either way, first in, first out.
    bool m_loading = false;
    std::deque<uint32_t> m_words;
};

// Calls built-in `index` from the host with the given argument words, as the processor would.
struct SHostCall {
    uint32_t result = 0;
    bool ended = false;
};

inline SHostCall CallFromHost(int index, std::vector<uint32_t> words, IScriptGuestMemory* memory = nullptr)
{
    SBuiltinCall call;
    call.index = index;
    call.words = words;
    call.memory = memory;
    SHostCall out;
    out.result = CallBuiltin(call);
    out.ended = call.endScriptCall;
    return out;
}
