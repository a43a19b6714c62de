// The menu stand-in: menus kept in a table, shown through the host window, polled for highlight.
#include "platform/win32/win32.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include <strings.h>

namespace win32 {

namespace {

// Each item keeps its own copy of the text it was given; its id is 0 when the insertion's mask
// lacked MIIM_ID.
struct MenuItem {
    std::string text;
    uint32_t id;
};

// set_menu marks only one menu as shown at a time, and highlights are reported only for items of
// that menu.
struct Menu {
    std::vector<MenuItem> items;
    bool shown = false;
};

// One instance serves every call and is guarded by `mutex`. Menu handles and buffer references are
// 1-based indices, so 0 never names an entry. Nothing is removed except by testing::reset.
struct State {
    std::mutex mutex;
    MenuBarHost* host = nullptr;
    std::vector<Menu> menus;  // handle h is menus[h - 1]
    std::vector<std::pair<char*, size_t>> buffers;  // reference r is buffers[r - 1]
    std::set<std::string> removed_libraries;
    std::set<std::string> removed_exports;
    // The number of coming insertions that fail; each failure uses up one.
    int failing_insertions = 0;
};

State& state() {
    static State instance;
    return instance;
}

constexpr HWND PROGRAM_WINDOW = 1;
const char USER32[] = "user32.dll";

// A handle of 0 or beyond the table gives null. The pointer may only be used while the lock is
// held, because `emplace_back` in `create_menu` can move the menus.
Menu* menu_of(State& s, HMENU handle) {
    if (handle == 0 || handle > s.menus.size()) return nullptr;
    return &s.menus[handle - 1];
}

HMENU create_menu() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.menus.emplace_back();
    return static_cast<HMENU>(s.menus.size());
}

BOOL insert_menu_item(HMENU handle, UINT item, BOOL by_position, const MENUITEMINFO* info) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Menu* menu = menu_of(s, handle);
    // The forced-failure count is checked only after these checks pass, so a rejected call does
    // not use up a forced failure.
    if (!menu || !info || info->cbSize != sizeof(MENUITEMINFO) || !by_position) return 0;
    if (s.failing_insertions > 0) {
        --s.failing_insertions;
        return 0;
    }
    std::string text;
    if ((info->fMask & MIIM_TYPE) && info->dwTypeData != 0 &&
        info->dwTypeData <= s.buffers.size()) {
        // The text is taken up to its NUL; cch does not shorten it.
        auto [buffer, size] = s.buffers[info->dwTypeData - 1];
        // `strnlen` stops at the registered size, so a buffer without a NUL gives all of its
        // `size` bytes.
        text.assign(buffer, strnlen(buffer, size));
    }
    // A position past the end appends: item 7 in a menu of 3 items inserts at position 3.
    size_t position = std::min<size_t>(item, menu->items.size());
    menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(position),
                       {text, (info->fMask & MIIM_ID) ? info->wID : 0});
    return 1;
}

int32_t get_menu_item_count(HMENU handle) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Menu* menu = menu_of(s, handle);
    return menu ? static_cast<int32_t>(menu->items.size()) : -1;
}

BOOL set_menu(HWND window, HMENU handle) {
    State& s = state();
    std::vector<std::string> names;
    MenuBarHost* host;
    {
        std::lock_guard lock(s.mutex);
        Menu* menu = menu_of(s, handle);
        if (window != PROGRAM_WINDOW || !menu || !s.host) return 0;
        for (Menu& other : s.menus) other.shown = false;
        menu->shown = true;
        for (const MenuItem& item : menu->items) names.push_back(item.text);
        host = s.host;
    }
    // The host is called after the lock is released, so a host that calls back into these
    // functions does not block on the non-recursive mutex.
    host->show_menu_bar(names);
    return 1;
}

BOOL get_menu_item_info(HMENU handle, UINT item, BOOL by_position, MENUITEMINFO* info) {
    State& s = state();
    MenuBarHost* host;
    MenuItem found;
    bool shown;
    {
        std::lock_guard lock(s.mutex);
        Menu* menu = menu_of(s, handle);
        if (!menu || !info || info->cbSize != sizeof(MENUITEMINFO) || !by_position ||
            item >= menu->items.size())
            return 0;
        found = menu->items[item];
        shown = menu->shown;
        host = s.host;
        if ((info->fMask & MIIM_TYPE) && info->dwTypeData != 0 &&
            info->dwTypeData <= s.buffers.size() && info->cch > 0) {
            // As the platform does: at most cch - 1 characters and a NUL, cch set to the length.
            auto [buffer, size] = s.buffers[info->dwTypeData - 1];
            // The copy is bounded by both cch and the registered size. For example, cch 5 and the
            // text "Open file" copy "Open" and a NUL, then set cch to 9.
            size_t room = std::min<size_t>(info->cch, size);
            size_t copied = std::min(found.text.size(), room - 1);
            std::memcpy(buffer, found.text.data(), copied);
            buffer[copied] = '\0';
            info->cch = static_cast<uint32_t>(found.text.size());
        }
    }
    // These fields are filled from the copy taken under the lock, so a concurrent insertion cannot
    // change them half-way.
    if (info->fMask & MIIM_ID) info->wID = found.id;
    if (info->fMask & MIIM_TYPE) info->fType = MFT_STRING;
    if (info->fMask & MIIM_STATE) {
        // The window thread sets and clears the highlight while the mouse holds an item.
        bool lit = shown && host && host->item_highlighted(static_cast<int>(item));
        info->fState = lit ? MFS_HILITE : 0;
    }
    return 1;
}

struct Export {
    const char* name;
    FARPROC address;
};

// `GetProcAddress` matches these names exactly, with case.
const Export USER32_EXPORTS[] = {
    {"CreateMenu", reinterpret_cast<FARPROC>(&create_menu)},
    {"SetMenu", reinterpret_cast<FARPROC>(&set_menu)},
    {"InsertMenuItemA", reinterpret_cast<FARPROC>(&insert_menu_item)},
    {"GetMenuItemCount", reinterpret_cast<FARPROC>(&get_menu_item_count)},
    {"GetMenuItemInfoA", reinterpret_cast<FARPROC>(&get_menu_item_info)},
};

}  // namespace

void set_menu_bar_host(MenuBarHost* host) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.host = host;
}

// A buffer registered again gets its earlier reference back and keeps the size from its first
// registration.
uint32_t register_text_buffer(char* buffer, size_t size) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    for (size_t i = 0; i < s.buffers.size(); ++i)
        if (s.buffers[i].first == buffer) return static_cast<uint32_t>(i + 1);
    s.buffers.emplace_back(buffer, size);
    return static_cast<uint32_t>(s.buffers.size());
}

// The name matches without regard to case. The module handle returned is the `USER32` array
// itself, so `GetProcAddress` recognises it by comparing pointers.
HMODULE LoadLibraryA(const char* name) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!name || strcasecmp(name, USER32) != 0 || s.removed_libraries.count(USER32)) return nullptr;
    return USER32;
}

FARPROC GetProcAddress(HMODULE library, const char* name) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (library != USER32 || !name || s.removed_exports.count(name)) return nullptr;
    for (const Export& entry : USER32_EXPORTS)
        if (std::strcmp(entry.name, name) == 0) return entry.address;
    return nullptr;
}

// Only the caption counts, compared exactly with the host's caption. The class name is ignored.
HWND FindWindowA(const char* /*class_name*/, const char* window_name) {
    State& s = state();
    MenuBarHost* host;
    {
        std::lock_guard lock(s.mutex);
        host = s.host;
    }
    if (!host || !window_name || host->window_caption() != window_name) return 0;
    return PROGRAM_WINDOW;
}

namespace testing {

// Removed names stay removed until `reset` is called.
void remove_library(const std::string& name) {
    std::lock_guard lock(state().mutex);
    state().removed_libraries.insert(name);
}

void remove_export(const std::string& name) {
    std::lock_guard lock(state().mutex);
    state().removed_exports.insert(name);
}

// Replaces any count left over rather than adding to it.
void fail_insertions(int count) {
    std::lock_guard lock(state().mutex);
    state().failing_insertions = count;
}

// Handles handed out before this call no longer name a menu, and new menus are numbered from 1
// again.
void reset() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.removed_libraries.clear();
    s.removed_exports.clear();
    s.failing_insertions = 0;
    s.menus.clear();
    s.buffers.clear();
    s.host = nullptr;
}

}  // namespace testing

}  // namespace win32
