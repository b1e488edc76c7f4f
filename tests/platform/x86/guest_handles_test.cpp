/*
 * Checks a two-way mapping between object pointers and 32-bit handles: null pairs with 0, repeated
 * lookups return the same handle, and forgetting an object retires its handle.
 */
#include "platform/x86/guest_handles.h"

#include <gtest/gtest.h>

TEST(GuestHandles, ObjectsBecomeStableHandlesThatDieWithTheirObject)
{
    CGuestHandles handles;
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(handles.HandleOf(nullptr), 0u);
    EXPECT_EQ(handles.ObjectOf(0), nullptr);
    const uint32_t ha = handles.HandleOf(&a);
    const uint32_t hb = handles.HandleOf(&b);
    EXPECT_NE(ha, 0u);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(handles.HandleOf(&a), ha);
    EXPECT_EQ(handles.ObjectOf(hb), &b);
    EXPECT_EQ(handles.ObjectOf(12345), nullptr);

    handles.Forget(&a);
    EXPECT_EQ(handles.ObjectOf(ha), nullptr);
    const uint32_t hc = handles.HandleOf(&c);
    EXPECT_NE(hc, ha) << "a forgotten handle is not given to a newcomer";
    // Even the same address gets a new handle after Forget, so a stale copy of ha cannot come to
    // name it again.
    EXPECT_NE(handles.HandleOf(&a), ha);
}
