#pragma once
// The hand-over of the console strip's message line between threads. The game thread (pause and
// network wait texts) and the main thread post texts here; the main thread takes the pending
// text once per frame and shows it. Everything the posting side reads or writes lives in this
// object under its own lock: whether the line exists and what it shows are copies the main
// thread refreshes every frame, so a post never touches an interface element, which only the main
// thread may do. Texts are held as plain copies (never shared string buffers, whose counts are
// not atomic) so that nothing crosses threads outside the lock.

#include <mutex>
#include <string>
#include <string_view>

class CStatusLineHandover {
public:
    // Any thread. Without a line: 0. Otherwise the text (null or empty: the last text posted here,
    // restoring it) becomes pending; with onlyIfUnchanged the text is posted only while the line
    // still shows what was last posted here (so it never overwrites what the player wrote), and in
    // both cases it becomes the last posted text. 1.
    int Post(const char16_t* text, bool onlyIfUnchanged);
    // Any thread. Without a line: 0. Otherwise the text, empty included, becomes the pending text
    // as it is (the status text of the info line: the pause notice or nothing). 1.
    int SetText(const char16_t* text);

    // Main thread, once per frame: whether the line exists and what it shows now.
    void SetLine(bool exists, std::u16string_view shown);
    // Main thread: the pending text, if any (the flag is cleared).
    bool TakePending(std::u16string* out);
    // Main thread, when the mode changes: drops what is pending.
    void ClearPending();

private:
    std::mutex m_lock;
    bool m_lineExists = false;
    std::u16string m_shown;
    bool m_pending = false;
    std::u16string m_pendingText;
    std::u16string m_lastPosted;
};
