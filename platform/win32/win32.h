// Our stand-in for the few user32 menu functions Kibplot binds by name, and for FindWindowA.
// Handles and record fields are 32 bits wide, as the 44-byte MENUITEMINFO keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace win32 {

using BOOL = int32_t;
using UINT = uint32_t;
using HWND = uint32_t;
using HMENU = uint32_t;
using HMODULE = const void*;
using FARPROC = void*;

constexpr BOOL TRUE_VALUE = 1;
constexpr UINT MIIM_STATE = 0x01;
constexpr UINT MIIM_ID = 0x02;
constexpr UINT MIIM_TYPE = 0x10;
constexpr UINT MFT_STRING = 0;
constexpr UINT MFS_HILITE = 0x80;

struct MENUITEMINFO {
    uint32_t cbSize;
    uint32_t fMask;
    uint32_t fType;
    uint32_t fState;
    uint32_t wID;
    uint32_t hSubMenu;
    uint32_t hbmpChecked;
    uint32_t hbmpUnchecked;
    uint32_t dwItemData;
    // A 32-bit field cannot hold an address here: it holds a reference that
    // register_text_buffer handed out for the item's text buffer.
    uint32_t dwTypeData;
    uint32_t cch;
};
static_assert(sizeof(MENUITEMINFO) == 44);

// The window that shows the menu bar: the window layer in the program, a fake in tests.
class MenuBarHost {
public:
    virtual ~MenuBarHost() = default;
    virtual std::string window_caption() = 0;
    virtual void show_menu_bar(const std::vector<std::string>& item_names) = 0;
    virtual bool item_highlighted(int position) = 0;
};
void set_menu_bar_host(MenuBarHost* host);

// A 32-bit reference to a text buffer, for MENUITEMINFO's dwTypeData.
uint32_t register_text_buffer(char* buffer, size_t size);

HMODULE LoadLibraryA(const char* name);
FARPROC GetProcAddress(HMODULE library, const char* name);
HWND FindWindowA(const char* class_name, const char* window_name);

using CreateMenuFunction = HMENU (*)();
using SetMenuFunction = BOOL (*)(HWND, HMENU);
using InsertMenuItemAFunction = BOOL (*)(HMENU, UINT, BOOL, const MENUITEMINFO*);
using GetMenuItemCountFunction = int32_t (*)(HMENU);
using GetMenuItemInfoAFunction = BOOL (*)(HMENU, UINT, BOOL, MENUITEMINFO*);

// For tests: take a library or an exported function out of the table, or put all back.
namespace testing {
void remove_library(const std::string& name);
void remove_export(const std::string& name);
// Makes the next InsertMenuItemA calls fail, as many as `count`.
void fail_insertions(int count);
void reset();
}  // namespace testing

}  // namespace win32
