// Keyboard and mouse input: scripted device events give the message sequences the interface
// expects (clicks, double clicks, repeats, key words), in arrival order.

#include "ui/input.h"

#include <gtest/gtest.h>

namespace {

constexpr uint8_t kScanA = 0x1E, kScanB = 0x30, kScanF = 0x21, kScanLeftAlt = 0x38, kScanLeftShift = 0x2A,
                  kScanKeypad7 = 0x47, kScanLeftArrow = 0xCB;

class InputTest : public ::testing::Test {
protected:
    // Both callbacks read the fixture through this. InitInput and SetInputActive are called in the
    // body because sent is declared after input and so is constructed later than it.
    InputTest() : devices([this] { return now; }), input(devices, [this](const SInputMessage& m) { sent.push_back(m); })
    {
        input.InitInput();
        input.SetInputActive(true);
    }

    // Moves the clock to the given time, runs one poll and returns just the message numbers. The
    // full messages stay in sent until the next call clears them, so checks on their fields must
    // come before another Poll.
    std::vector<uint32_t> Poll(uint32_t at)
    {
        now = at;
        sent.clear();
        EXPECT_EQ(input.PollInput(), 0);
        std::vector<uint32_t> numbers;
        for (const SInputMessage& m : sent)
            numbers.push_back(m.message);
        return numbers;
    }
    void Click(int button, uint32_t down, uint32_t up)
    {
        devices.PushMouseButton(button, true, down);
        devices.PushMouseButton(button, false, up);
    }

    // The time the devices' clock returns. It moves only when a test polls, which makes the time
    // limits below exact.
    uint32_t now = 0;
    CInputDevices devices;
    CInput input;
    std::vector<SInputMessage> sent;
};

using Messages = std::vector<uint32_t>;

// 513, 514 and 515 have the values of Windows' left button down, up and double click messages, 516
// and 517 those of the right button. 528 and 529 follow a release that counts as a left or right
// click.
TEST_F(InputTest, ClicksAndDoubleClicks)
{
    Click(0, 0, 150);
    EXPECT_EQ(Poll(160), (Messages{513, 514, 528}));
    // This press comes 300 ms after the first one and is itself a click, so 528 is sent as before
    // and 515 is added after it.
    Click(0, 300, 450);
    EXPECT_EQ(Poll(460), (Messages{513, 514, 528, 515}));
    // Only 50 ms have passed since the last release, yet no 515 comes: a third quick click starts
    // a new pair.
    Click(0, 500, 550);
    EXPECT_EQ(Poll(560), (Messages{513, 514, 528})) << "a double click forgets the click before it";
    Click(2, 600, 900);
    EXPECT_EQ(Poll(910), (Messages{519, 520})) << "held longer than 200 ms";
}

TEST_F(InputTest, MovingTwoPixelsBetweenPressAndReleaseIsNoClick)
{
    devices.PushMouseButton(0, true, 0);
    // Motion is counted in eighths of a pixel here: 16 units are 2 pixels and spoil the click,
    // while the 15 units used below stay just under that limit.
    devices.PushMouseMotion(16, 0, 10);
    devices.PushMouseButton(0, false, 20);
    EXPECT_EQ(Poll(30), (Messages{513, 512, 514}));
    EXPECT_EQ(sent[2].x, 2);
    devices.PushMouseButton(1, true, 100);
    devices.PushMouseMotion(15, -15, 110);
    // A motion along both axes gives two 512 messages, one for each axis; the motion along x alone
    // above gave one.
    EXPECT_EQ(Poll(120), (Messages{516, 512, 512}));
    int32_t x = 0, y = 0;
    // The drag origin is the cursor's place at the press, x = 16 / 8 = 2, and not where the motion
    // has taken it since.
    ASSERT_TRUE(input.GetDragOrigin(kInputRight, &x, &y));
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 0);
    EXPECT_FALSE(input.GetDragOrigin(kInputLeft, &x, &y)) << "not held";
    devices.PushMouseButton(1, false, 130);
    EXPECT_EQ(Poll(140), (Messages{517, 529})) << "less than 2 pixels in each direction";
}

// A window system with a pointer of its own gives positions: the cursor stands where that pointer
// stands, whatever the speed factor that scales motion, and a click there is a click there.
TEST_F(InputTest, PointerPositionsPlaceTheCursorWhereThePointerStands)
{
    // A factor far from 1 would show at once if positions were scaled like motion; 100 must come
    // out as 100 pixels, or 800 in the cursor's own eighths.
    input.m_screenFactor = 12.8f;
    input.SetMousePosition(320 * 8, 240 * 8);
    devices.PushMousePosition(100, 50, 0);
    devices.PushMouseButton(0, true, 10);
    devices.PushMousePosition(101, 50, 20);
    devices.PushMouseButton(0, false, 30);
    // Each position report gives two 512 messages, even the second one, which changes x alone. Its
    // single pixel is below the click distance, so 528 still follows the release.
    EXPECT_EQ(Poll(40), (Messages{512, 512, 513, 512, 512, 514, 528}));
    EXPECT_EQ(input.GetMouseX(), 101 * 8);
    EXPECT_EQ(input.GetMouseY(), 50 * 8);
    EXPECT_EQ(sent.back().x, 101);
    EXPECT_EQ(sent.back().y, 50);
}

// A held button drags once it has left the click distance of its press, and from then on until
// it is released, also back near the press point; a trembling click never does.
TEST_F(InputTest, AButtonDragsOnlyOnceItLeavesTheClickDistance)
{
    devices.PushMousePosition(100, 100, 0);
    devices.PushMouseButton(0, true, 10);
    devices.PushMousePosition(101, 99, 20);
    Poll(30);
    int32_t x = 0, y = 0;
    EXPECT_TRUE(input.GetDragOrigin(kInputLeft, &x, &y)) << "it moved";
    EXPECT_FALSE(input.HasLeftClickDistance(kInputLeft));
    // Two pixels in one direction are enough. The cursor is back on the press point before the
    // poll ends, so the answer must be remembered from the events on the way and cannot come from
    // the final position.
    devices.PushMousePosition(102, 100, 40);
    devices.PushMousePosition(100, 100, 50);
    Poll(60);
    EXPECT_TRUE(input.HasLeftClickDistance(kInputLeft));
    EXPECT_FALSE(input.HasLeftClickDistance(kInputRight)) << "not held";
    devices.PushMouseButton(0, false, 70);
    devices.PushMouseButton(0, true, 80);
    Poll(90);
    EXPECT_FALSE(input.HasLeftClickDistance(kInputLeft)) << "a new press starts afresh";
}

TEST_F(InputTest, ReverseMouseSwapsTheLeftAndRightButtons)
{
    input.m_reverseMouse = 1;
    // The swap applies to the message numbers and also to the button in the low byte of the flags,
    // so a handler sees a plain right click.
    Click(0, 0, 50);
    EXPECT_EQ(Poll(60), (Messages{516, 517, 529}));
    EXPECT_EQ(sent[0].flags & 0xFF, kInputRight);
}

TEST_F(InputTest, HeldKeyRepeatsAfter400MsThenEvery150Ms)
{
    devices.PushKey(kScanA, true, 0);
    EXPECT_EQ(Poll(0), (Messages{256}));
    EXPECT_EQ(sent[0].flags & kInputRepeat, 0u);
    EXPECT_EQ(sent[0].flags & kInputRepeatsPending, kInputRepeatsPending);
    EXPECT_EQ(Poll(399), (Messages{}));
    EXPECT_EQ(Poll(400), (Messages{256}));
    EXPECT_EQ(sent[0].flags & kInputRepeat, kInputRepeat);
    EXPECT_EQ(sent[0].key & 0xFF, 'A');
    // The repeats due at 550 and 700 both come in this one poll: a late poll catches up instead of
    // dropping them. The release at 710 comes before the next one, due at 850, so the poll at 1000
    // gives 257 alone.
    EXPECT_EQ(Poll(700), (Messages{256, 256}));
    devices.PushKey(kScanA, false, 710);
    EXPECT_EQ(Poll(1000), (Messages{257}));
    EXPECT_EQ(input.GetFlags() & kInputRepeatsPending, 0u);
}

TEST_F(InputTest, KeyWords)
{
    devices.PushKey(kScanA, true, 0);
    devices.PushKey(kScanA, false, 1);
    devices.PushKey(kScanLeftShift, true, 2);
    devices.PushKey(kScanA, true, 3);
    devices.PushKey(kScanLeftShift, false, 4);
    devices.PushKey(kScanLeftAlt, true, 5);
    devices.PushKey(kScanF, true, 6);
    devices.PushKey(kScanLeftArrow, true, 7);
    Poll(10);
    // Each of the eight events gives one message, so an index into sent is also the index of the
    // push. In a key word the low byte is the virtual key and the next byte the typed character, 0
    // if there is none.
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(sent[0].key, 'A' | ('a' << 8));
    EXPECT_EQ(sent[1].key, uint32_t('A')) << "a release types nothing";
    EXPECT_EQ(sent[3].key, 'A' | ('A' << 8));
    EXPECT_EQ(sent[6].key, 'F' | ('f' << 8) | kKeyAlt | kKeySystemCharacter);
    EXPECT_EQ(sent[6].flags & kInputAlt, kInputAlt);
    EXPECT_EQ(sent[7].key & 0xFF, 0x25u);
    EXPECT_EQ(sent[7].scanCode, kScanLeftArrow);
}

TEST_F(InputTest, KeypadFollowsNumLockWhenTranslated)
{
    struct SCase {
        bool numLock;
        bool translate;
        uint32_t virtualKey;
    };
    // 0x67 is the virtual key of keypad 7 and 0x24 that of Home. The digit needs both the lock and
    // the translation; with either one off the key counts as Home.
    for (const SCase c : {SCase{true, true, 0x67}, SCase{false, true, 0x24}, SCase{true, false, 0x24}}) {
        devices.SetLockStates(c.numLock ? kLockNum : 0);
        input.m_translateNumKeys = c.translate;
        input.SetInputActive(true);
        devices.PushKey(kScanKeypad7, true, now);
        devices.PushKey(kScanKeypad7, false, now);
        Poll(now + 10);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].key & 0xFF, c.virtualKey) << c.numLock << c.translate;
    }
}

TEST_F(InputTest, ChangesTheBuffersMissedArriveWithTheNextPoll)
{
    devices.PushKey(kScanA, true, 0);
    Poll(0);
    input.SetInputActive(false);
    devices.PushKey(kScanA, false, 50); // released while the window was inactive
    input.SetInputActive(true);
    // The release is in no buffer the poll can read, so it is found by comparing the keys' present
    // state with the last known one. Without that step A would stay held and go on repeating.
    EXPECT_EQ(Poll(100), (Messages{257}));

    // A full buffer drops events; the state still tells where the keys ended up.
    for (int i = 0; i < 128; ++i) {
        devices.PushKey(kScanB, true, 200);
        devices.PushKey(kScanB, false, 200);
    }
    // The 128 pairs make 256 events and fill the buffer, so this press is dropped. B ends up
    // released as its last event said; A alone differs from the known state and gives the 257th
    // message, placed last.
    devices.PushKey(kScanA, true, 201);
    const Messages got = Poll(300);
    ASSERT_EQ(got.size(), 257u);
    EXPECT_EQ(sent.back().scanCode, kScanA);
    EXPECT_EQ(sent.back().message, 256u);
}

TEST_F(InputTest, KeyboardAndMouseEventsKeepTheirArrivalOrder)
{
    devices.PushKey(kScanA, true, 0);
    devices.PushMouseButton(0, true, 1);
    devices.PushKey(kScanA, false, 2);
    devices.PushWheel(120, 3);
    devices.PushMouseButton(0, false, 4);
    // Events of the two devices are merged by time. Taking one device after the other would put
    // 257 before 513.
    EXPECT_EQ(Poll(10), (Messages{256, 513, 257, 522, 514, 528}));
    EXPECT_EQ(sent[3].data, 120);
    input.m_useWheel = 0;
    devices.PushWheel(120, 20);
    EXPECT_EQ(Poll(30), (Messages{}));
}

} // namespace
