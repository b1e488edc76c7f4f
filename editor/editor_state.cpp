/*
 * Holds the program's one editor state and its five-slot message queue. Posting puts a command
 * into the first empty slot together with the caller's reference, and ReleaseEditorMessages, the
 * reset and the destructor give those references back.
 */
#include "editor/editor_state.h"

#include "objects/commands/command.h"

SEditorState::SEditorState()
{
    // The command pool must outlive the queue, which releases its messages at exit.
    CCommand::GetPool();
}

SEditorState::~SEditorState()
{
    for (int i = kEditorMessageSlots - 1; i >= 0; --i)
        if (messages[i] != nullptr)
            messages[i]->Release();
}

SEditorState& EditorState()
{
    static SEditorState state;
    return state;
}

void ReleaseEditorMessages()
{
    // Slots are set to null after the release, so a second call or the destructor cannot release
    // the same command twice.
    SEditorState& s = EditorState();
    for (CCommand*& slot : s.messages) {
        if (slot != nullptr)
            slot->Release();
        slot = nullptr;
    }
}

void ResetEditorState()
{
    ReleaseEditorMessages();
    SEditorState& s = EditorState();
    for (int32_t& enabled : s.kindEnabled)
        enabled = 1;
    s.flags = 0;
    s.terrainSetIndex = 0;
    s.levelTitle = CRefWString();
    s.levelFileName = CRefString();
    s.dirty = STileRect{0, 0, 0, 0};
}

int PostEditorMessage(CCommand* message)
{
    for (CCommand*& slot : EditorState().messages) {
        if (slot == nullptr) {
            slot = message;
            return 1;
        }
    }
    return 0;
}

int PostEditorMessage(uint16_t number, int32_t parameter)
{
    CCommand* message = new CCommand(number);
    if (message == nullptr)
        return 0;
    message->m_parameter = parameter;
    if (PostEditorMessage(message) != 0)
        return 1;
    // The full queue did not take the reference, so it is given up here or the command would leak.
    message->Release();
    return 0;
}
