// Kibplot's menu bar, built and polled through the user32 menu functions bound by name.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/screen/runtime.h"
#include "platform/win32/win32.h"
#include "plotter/plotter.h"

namespace plotter {

class Menu {
public:
    static constexpr size_t MENU_TEXT_SIZE = 1000;

    explicit Menu(screen::Runtime& runtime);

    // Loads "user32.dll" and binds the five functions, each once; a missing library or function
    // is a critical error that ends the program.
    void bind_menu_functions();
    // Steps 81 to 114: finds the window by its caption, makes the bar and attaches it.
    void build_menu_bar();
    // Runs `command` when the item turns from not highlighted to highlighted.
    void poll_menu_item(int32_t item_id, int32_t& highlight, void (Menu::*command)());
    void poll_menu_items();
    void edit_setup_file();
    void show_help();
    MenuHooks hooks();

    // The menu's variables.
    win32::HMENU menu_handle = 0;
    win32::HWND window_handle = 0;
    win32::MENUITEMINFO menu_item_template{};
    win32::MENUITEMINFO menu_item_record{};
    char menu_text[MENU_TEXT_SIZE] = {};
    int32_t menu_item_count = 0;
    int32_t edit_item_id = 0;
    int32_t help_item_id = 0;
    int32_t edit_highlight = 0;
    int32_t help_highlight = 0;

private:
    void insert_item(const char* name, int32_t& item_id);

    screen::Runtime& rt_;
    win32::HMODULE user32_ = nullptr;
    win32::CreateMenuFunction create_menu_ = nullptr;
    win32::SetMenuFunction set_menu_ = nullptr;
    win32::InsertMenuItemAFunction insert_menu_item_ = nullptr;
    win32::GetMenuItemCountFunction get_menu_item_count_ = nullptr;
    win32::GetMenuItemInfoAFunction get_menu_item_info_ = nullptr;
};

}  // namespace plotter
