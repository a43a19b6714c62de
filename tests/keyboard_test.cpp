// The keyboard buffer: keys come out in the order they were typed, and a full buffer drops
// further keys, so that keys typed during a long reload, when the routine takes none, cannot
// make it grow without end.
#include "platform/screen/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using screen::Keyboard;

// As many keys as a full buffer holds.
constexpr int HELD = 256;

std::string key(int n) { return "key " + std::to_string(n); }

// Every key the buffer gives back, oldest first, until it is empty.
std::vector<std::string> take_all(Keyboard& keyboard) {
    std::vector<std::string> taken;
    for (std::string k = keyboard.take(); !k.empty(); k = keyboard.take()) taken.push_back(k);
    return taken;
}

TEST(KeyboardBuffer, HoldsTheFirstKeysInOrderAndDropsTheRest) {
    Keyboard keyboard;
    for (int n = 0; n < 300; ++n) keyboard.push(key(n));
    std::vector<std::string> expected;
    for (int n = 0; n < HELD; ++n) expected.push_back(key(n));
    EXPECT_EQ(take_all(keyboard), expected);
    EXPECT_TRUE(keyboard.empty());
    EXPECT_EQ(keyboard.take(), "");
}

// The bound is on the keys that wait, not on the keys ever typed: taken ones make room.
TEST(KeyboardBuffer, KeysTakenMakeRoomForNewOnes) {
    Keyboard keyboard;
    for (int n = 0; n < HELD; ++n) keyboard.push(key(n));
    EXPECT_EQ(keyboard.take(), key(0));
    keyboard.push("after one was taken");
    keyboard.push("one too many");
    std::vector<std::string> taken = take_all(keyboard);
    ASSERT_EQ(taken.size(), static_cast<size_t>(HELD));
    EXPECT_EQ(taken.front(), key(1));
    EXPECT_EQ(taken.back(), "after one was taken");

    for (int n = 0; n < 2 * HELD; ++n) keyboard.push(key(n));
    EXPECT_EQ(take_all(keyboard).size(), static_cast<size_t>(HELD));
}

}  // namespace
