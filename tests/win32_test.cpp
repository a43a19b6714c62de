// The user32 stand-in as Kibplot calls it: GetMenuItemInfoA never writes past the count of
// bytes the caller gives for the item's text, and tells the text's whole length in cch.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "platform/win32/win32.h"

namespace {

using namespace win32;

struct Win32Test : ::testing::Test {
    void SetUp() override { win32::testing::reset(); }
    void TearDown() override { win32::testing::reset(); }

    template <typename Function>
    static Function bound(const char* name) {
        FARPROC address = GetProcAddress(LoadLibraryA("user32.dll"), name);
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<Function>(address);
    }
};

TEST_F(Win32Test, GetMenuItemInfoAWritesAtMostCchBytesAndTellsTheTextsLength) {
    auto create_menu = bound<CreateMenuFunction>("CreateMenu");
    auto insert_item = bound<InsertMenuItemAFunction>("InsertMenuItemA");
    auto get_item_info = bound<GetMenuItemInfoAFunction>("GetMenuItemInfoA");

    const std::string text = "Edit setup file";
    char name[32];
    std::strcpy(name, text.c_str());
    const HMENU menu = create_menu();
    MENUITEMINFO item{};
    item.cbSize = sizeof(MENUITEMINFO);
    item.fMask = MIIM_STATE | MIIM_ID | MIIM_TYPE;
    item.dwTypeData = register_text_buffer(name, sizeof name);
    item.cch = 4;
    ASSERT_EQ(insert_item(menu, 0, TRUE_VALUE, &item), 1);

    // The text is 15 characters long; after the call cch holds that length, however many of
    // them the buffer took.
    struct Case {
        uint32_t cch;
        std::string written;  // cch - 1 characters at most, then the NUL
        std::optional<uint32_t> cch_after;
    };
    const Case cases[] = {
        // No room even for the NUL: nothing is written (and what cch then says is left open).
        {0, "", std::nullopt},
        {1, std::string("\0", 1), 15},
        {4, std::string("Edi\0", 4), 15},  // what Kibplot gives
        {15, std::string("Edit setup fil\0", 15), 15},
        {16, std::string("Edit setup file\0", 16), 15},
        {40, std::string("Edit setup file\0", 16), 15},
    };
    constexpr char UNTOUCHED = '#';
    for (const Case& c : cases) {
        SCOPED_TRACE("cch " + std::to_string(c.cch));
        char buffer[64];
        std::memset(buffer, UNTOUCHED, sizeof buffer);
        MENUITEMINFO record{};
        record.cbSize = sizeof(MENUITEMINFO);
        record.fMask = MIIM_STATE | MIIM_ID | MIIM_TYPE;
        record.dwTypeData = register_text_buffer(buffer, sizeof buffer);
        record.cch = c.cch;
        ASSERT_EQ(get_item_info(menu, 0, TRUE_VALUE, &record), 1);
        EXPECT_EQ(std::string(buffer, c.written.size()), c.written);
        EXPECT_EQ(std::string(buffer + c.written.size(), sizeof buffer - c.written.size()),
                  std::string(sizeof buffer - c.written.size(), UNTOUCHED));
        if (c.cch_after) {
            EXPECT_EQ(record.cch, *c.cch_after);
        }
    }
}

}  // namespace
