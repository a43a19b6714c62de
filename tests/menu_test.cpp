// Kibplot's window menu on a fake host window: binding, building and the poll rule.
#include <gtest/gtest.h>

#include <map>

#include "platform/screen/headless.h"
#include "platform/win32/win32.h"
#include "plotter/menu.h"

namespace {

using screen::HeadlessBackend;
using screen::ProgramEnded;

// A window whose items the test highlights as the mouse would.
struct FakeWindow : win32::MenuBarHost {
    // Defaults to the program's own window title, so building finds its window unless a test
    // changes the caption.
    std::string caption = plotter::WINDOW_TITLE;
    std::vector<std::string> shown;
    std::map<int, bool> lit;
    std::string window_caption() override { return caption; }
    void show_menu_bar(const std::vector<std::string>& names) override { shown = names; }
    // operator[] yields false for any position a test has not lit.
    bool item_highlighted(int position) override { return lit[position]; }
};

// Members are built in declaration order, so the runtime gets a constructed backend and the menu
// gets a constructed runtime.
struct MenuTest : ::testing::Test {
    FakeWindow window;
    HeadlessBackend backend;
    screen::Runtime runtime{backend};
    plotter::Menu menu{runtime};

    // Clears the fake win32 state and then installs the fake window as the menu bar host.
    void SetUp() override {
        win32::testing::reset();
        win32::set_menu_bar_host(&window);
    }
    void TearDown() override { win32::testing::reset(); }
    // Binding the functions has to come before building the bar.
    void build() {
        menu.bind_menu_functions();
        menu.build_menu_bar();
    }
};

TEST_F(MenuTest, BuildsTheBarWithBothItemsInOrder) {
    build();
    EXPECT_EQ(window.shown, (std::vector<std::string>{"Edit setup file", "Help"}));
    EXPECT_EQ(menu.edit_item_id, 0);
    EXPECT_EQ(menu.help_item_id, 1);
    EXPECT_EQ(menu.menu_item_record.cbSize, 44u);
    EXPECT_EQ(menu.menu_item_record.fMask, 19u);
    // cch is 4, the length of "Help", the last name written into the record.
    EXPECT_EQ(menu.menu_item_record.cch, 4u);
    // The text buffer: the last name, one NUL, blanks to the end of the 1000 bytes.
    EXPECT_EQ(std::string(menu.menu_text, 5), std::string("Help\0", 5));
    EXPECT_EQ(menu.menu_text[5], ' ');
    EXPECT_EQ(menu.menu_text[999], ' ');
}

TEST_F(MenuTest, AWindowWithAnotherCaptionGetsNoBarAndNoPollSeesAHighlight) {
    window.caption = "Another program";
    build();
    EXPECT_TRUE(window.shown.empty());
    window.lit[1] = true;
    menu.poll_menu_items();
    EXPECT_TRUE(backend.commands.empty());
}

// With the first insertion failing, only Help is shown, and both ids are 0.
TEST_F(MenuTest, AFailedFirstInsertionGivesHelpTheIdZeroToo) {
    win32::testing::fail_insertions(1);
    build();
    EXPECT_EQ(menu.edit_item_id, 0);
    EXPECT_EQ(menu.help_item_id, 0);
    EXPECT_EQ(window.shown, (std::vector<std::string>{"Help"}));
}

// Each row: which items are highlighted at successive polls, and the commands started.
struct PollCase {
    const char* name;
    std::vector<std::pair<bool, bool>> states;  // (edit, help) at each poll
    std::vector<std::string> commands;
};

const std::string EDIT = "CMD /C start notepad Kibplot.set";
const std::string HELP = "CMD /C start KibHelp.htm";

// A held highlight starts its command once, releasing and pressing again starts it again, and two
// highlights at one poll start Edit before Help.
const PollCase POLL_CASES[] = {
    {"HeldOverSeveralPollsStartsOnce", {{false, true}, {false, true}, {false, true}}, {HELP}},
    {"ReleaseAndPressAgainStartsAgain",
     {{false, true}, {false, false}, {false, true}},
     {HELP, HELP}},
    {"NothingHighlightedStartsNothing", {{false, false}, {false, false}}, {}},
    {"EditAloneStartsTheEditor", {{true, false}, {true, false}}, {EDIT}},
    {"MovingFromEditToHelpStartsEach", {{true, false}, {false, true}, {false, false}}, {EDIT, HELP}},
    {"BothAtOnceEditFirst", {{true, true}}, {EDIT, HELP}},
};

TEST_F(MenuTest, PollRule) {
    // Each case resets the fake and builds a fresh Menu, so no highlight state carries over. The
    // backend is shared, so its commands are cleared.
    for (const PollCase& c : POLL_CASES) {
        SCOPED_TRACE(c.name);
        win32::testing::reset();
        win32::set_menu_bar_host(&window);
        backend.commands.clear();
        plotter::Menu fresh{runtime};
        fresh.bind_menu_functions();
        fresh.build_menu_bar();
        for (auto [edit, help] : c.states) {
            window.lit[0] = edit;
            window.lit[1] = help;
            fresh.poll_menu_items();
        }
        EXPECT_EQ(backend.commands, c.commands);
    }
}

struct MissingCase {
    const char* name;
    bool remove_library;
    const char* removed_export;
    const char* text;
};

const MissingCase MISSING_CASES[] = {
    {"NoLibrary", true, nullptr, "Cannot find dynamic library file"},
    {"NoCreateMenu", false, "CreateMenu", "Sub/Function does not exist in dynamic library"},
    {"NoGetMenuItemInfoA", false, "GetMenuItemInfoA",
     "Sub/Function does not exist in dynamic library"},
};

// A missing user32.dll or a missing export makes binding show a single OK message captioned
// "Critical Error" and throw ProgramEnded with exit code 0.
TEST_F(MenuTest, AMissingLibraryOrFunctionIsACriticalErrorThatEndsTheProgram) {
    for (const MissingCase& c : MISSING_CASES) {
        SCOPED_TRACE(c.name);
        win32::testing::reset();
        if (c.remove_library) win32::testing::remove_library("user32.dll");
        if (c.removed_export) win32::testing::remove_export(c.removed_export);
        backend.messages.clear();
        plotter::Menu fresh{runtime};
        try {
            fresh.bind_menu_functions();
            ADD_FAILURE() << "binding went on";
        } catch (const ProgramEnded& ended) {
            EXPECT_EQ(ended.exit_code, 0);
        }
        ASSERT_EQ(backend.messages.size(), 1u);
        EXPECT_EQ(backend.messages[0].kind, screen::MessageKind::OK);
        EXPECT_EQ(backend.messages[0].caption, "Critical Error");
        EXPECT_EQ(backend.messages[0].text, c.text);
    }
}

// With no user32.dll, start_up ends the program before any title is set or the clock advances. The
// reset at the end restores the library for later tests.
TEST(MenuStartUp, BindingComesBeforeTheTitleAndTheBarAfterTheStartUpDelay) {
    win32::testing::reset();
    win32::testing::remove_library("user32.dll");
    HeadlessBackend backend;
    screen::Runtime runtime{backend};
    plotter::Menu menu{runtime};
    plotter::Plotter plotter{runtime, menu.hooks()};
    EXPECT_THROW(plotter.start_up(), ProgramEnded);
    EXPECT_EQ(backend.title, "");  // the critical error came first
    EXPECT_EQ(backend.clock, 0);
    win32::testing::reset();
}

}  // namespace
