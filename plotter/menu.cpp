// The window menu: "Edit setup file" and "Help", each started when its item becomes highlighted.
#include "plotter/menu.h"

#include <cstring>

namespace plotter {

namespace {

// State, ID and type: the fields of the record that InsertMenuItemA reads when an item is added.
constexpr uint32_t ITEM_MASK = win32::MIIM_STATE | win32::MIIM_ID | win32::MIIM_TYPE;  // 19
constexpr uint32_t ITEM_TEXT_LENGTH = 4;
constexpr const char* CRITICAL_CAPTION = "Critical Error";

// Takes the pointer by reference. A pointer that is already set is kept without a new look-up.
// Otherwise the look-up result is stored even when it is null, and the null is returned as false.
template <typename Function>
bool bind(win32::HMODULE library, const char* name, Function& function) {
    if (function) return true;  // bound once; never looked up again
    function = reinterpret_cast<Function>(win32::GetProcAddress(library, name));
    return function != nullptr;
}

}  // namespace

// Only a reference to the runtime is kept, so the Menu must not outlive it.
Menu::Menu(screen::Runtime& runtime) : rt_(runtime) {}

// The library handle is kept, so a later call loads nothing again.
void Menu::bind_menu_functions() {
    if (!user32_) user32_ = win32::LoadLibraryA("user32.dll");
    if (!user32_) rt_.critical_error(CRITICAL_CAPTION, "Cannot find dynamic library file");
    // In this order; the names after a missing one are not tried.
    if (!bind(user32_, "CreateMenu", create_menu_) || !bind(user32_, "SetMenu", set_menu_) ||
        !bind(user32_, "InsertMenuItemA", insert_menu_item_) ||
        !bind(user32_, "GetMenuItemCount", get_menu_item_count_) ||
        !bind(user32_, "GetMenuItemInfoA", get_menu_item_info_))
        rt_.critical_error(CRITICAL_CAPTION, "Sub/Function does not exist in dynamic library");
}

// Each record starts from the template, so no field left by an earlier insert or poll carries
// over. The item goes at position count, after the existing items. Its ID is that same position:
// on the fresh bar, "Edit setup file" gets 0 and "Help" gets 1. `name` must be shorter than
// MENU_TEXT_SIZE to leave room for its NUL.
void Menu::insert_item(const char* name, int32_t& item_id) {
    menu_item_record = menu_item_template;                    // 87, 100
    menu_item_count = get_menu_item_count_(menu_handle);      // 88, 101
    menu_item_record.fMask = ITEM_MASK;                       // 89, 102
    menu_item_record.fType = win32::MFT_STRING;               // 90, 103
    menu_item_record.fState = 0;                              // 91, 104
    menu_item_record.wID = static_cast<uint32_t>(menu_item_count);  // 92, 105
    // The name, one NUL, and blanks to the end of the buffer.
    std::memset(menu_text, ' ', MENU_TEXT_SIZE);              // 93, 106
    size_t length = std::strlen(name);
    std::memcpy(menu_text, name, length);
    menu_text[length] = '\0';
    menu_item_record.dwTypeData = win32::register_text_buffer(menu_text, MENU_TEXT_SIZE);  // 94, 107
    menu_item_record.cch = ITEM_TEXT_LENGTH;                  // 95, 108
    item_id = static_cast<int32_t>(menu_item_record.wID);     // 96, 109
    insert_menu_item_(menu_handle, static_cast<win32::UINT>(menu_item_count), win32::TRUE_VALUE,
                      &menu_item_record);                     // 97, 110
}

// The caption must already be set, which start_up does before this call.
void Menu::build_menu_bar() {
    window_handle = win32::FindWindowA(nullptr, WINDOW_TITLE);  // 81
    menu_handle = create_menu_();                               // 84
    // This must come before the inserts, which copy the template.
    menu_item_template.cbSize = sizeof(win32::MENUITEMINFO);
    insert_item("Edit setup file", edit_item_id);              // 87-97
    insert_item("Help", help_item_id);                         // 100-110
    set_menu_(window_handle, menu_handle);                      // 114
}

// The look-up is by position, which matches the ID given at insert. The record keeps the mask and
// size from the last insert. The command runs only on the change from 0 to highlighted: holding an
// item starts it once, and a new run needs a release first.
void Menu::poll_menu_item(int32_t item_id, int32_t& highlight, void (Menu::*command)()) {
    int32_t previous = highlight;                                              // 129, 138
    get_menu_item_info_(menu_handle, static_cast<win32::UINT>(item_id), win32::TRUE_VALUE,
                        &menu_item_record);                                    // 130, 139
    highlight = static_cast<int32_t>(menu_item_record.fState & win32::MFS_HILITE);  // 131, 140
    if (previous == 0 && highlight != 0) (this->*command)();                   // 132-133, 141-142
}

void Menu::poll_menu_items() {
    poll_menu_item(edit_item_id, edit_highlight, &Menu::edit_setup_file);
    poll_menu_item(help_item_id, help_highlight, &Menu::show_help);
}

void Menu::edit_setup_file() {
    rt_.run_shell_command(std::string("CMD /C start notepad ") + SETUP_FILE_NAME);
}

void Menu::show_help() { rt_.run_shell_command("CMD /C start KibHelp.htm"); }

// The hooks capture `this`, so the Menu must outlive the Plotter that calls them.
MenuHooks Menu::hooks() {
    return {[this] { bind_menu_functions(); }, [this] { build_menu_bar(); },
            [this] { poll_menu_items(); }};
}

}  // namespace plotter
