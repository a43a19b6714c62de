// The window layer's own rules, without a display: the forms in which typed keys enter the
// keyboard buffer, and a message dialog's answer to a key.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/window/dialog.h"
#include "platform/window/glut/keys.h"

namespace {

// A key without a character code: code 0, then the PC scan code.
std::string scan_code(int code) {
    return std::string{'\0', static_cast<char>(code)};
}

TEST(WindowKeys, SpecialKeysTakeTheirPcScanCodes) {
    struct Case {
        const char* name;
        int glut_key;
        int scan_code;
    };
    const Case cases[] = {
        {"F1", GLUT_KEY_F1, 59},           {"F2", GLUT_KEY_F2, 60},
        {"F3", GLUT_KEY_F3, 61},           {"F4", GLUT_KEY_F4, 62},
        {"F5", GLUT_KEY_F5, 63},           {"F6", GLUT_KEY_F6, 64},
        {"F7", GLUT_KEY_F7, 65},           {"F8", GLUT_KEY_F8, 66},
        {"F9", GLUT_KEY_F9, 67},           {"F10", GLUT_KEY_F10, 68},
        {"F11", GLUT_KEY_F11, 133},        {"F12", GLUT_KEY_F12, 134},
        {"Home", GLUT_KEY_HOME, 71},       {"Up", GLUT_KEY_UP, 72},
        {"Page Up", GLUT_KEY_PAGE_UP, 73}, {"Left", GLUT_KEY_LEFT, 75},
        {"Right", GLUT_KEY_RIGHT, 77},     {"End", GLUT_KEY_END, 79},
        {"Down", GLUT_KEY_DOWN, 80},       {"Page Down", GLUT_KEY_PAGE_DOWN, 81},
        {"Insert", GLUT_KEY_INSERT, 82},   {"keypad Delete", GLUT_KEY_DELETE, 83},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(window::special_key(c.glut_key), scan_code(c.scan_code));
    }
}

TEST(WindowKeys, ModifiersOnTheirOwnAreNoKeys) {
    for (int glut_key : {GLUT_KEY_SHIFT_L, GLUT_KEY_SHIFT_R, GLUT_KEY_CTRL_L, GLUT_KEY_CTRL_R,
                         GLUT_KEY_ALT_L, GLUT_KEY_ALT_R}) {
        SCOPED_TRACE(glut_key);
        EXPECT_EQ(window::special_key(glut_key), "");
    }
}

TEST(WindowKeys, CharacterKeysAreTheirCharacterButDelete) {
    for (int code : {97, 65, 53, 32, 27, 13, 8, 9, 3, 126, 128, 255}) {  // a A 5 blank ...
        SCOPED_TRACE(code);
        EXPECT_EQ(window::character_key(static_cast<unsigned char>(code)),
                  std::string(1, static_cast<char>(code)));
    }
    // Delete has no character code on a PC.
    EXPECT_EQ(window::character_key(127), scan_code(83));
}

TEST(MessageDialogKeys, YesNoAnswersYNAndEnterOnly) {
    struct Case {
        unsigned char key;
        std::optional<bool> answer;
    };
    const Case cases[] = {
        {13, true},          {'y', true},         {'Y', true},
        {'n', false},        {'N', false},        {27, std::nullopt},
        {' ', std::nullopt}, {'o', std::nullopt}, {10, std::nullopt},
    };
    const window::MessageDialog dialog(screen::MessageKind::YES_NO,
                                       "Line:265\nInput past end of file\nContinue?");
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.key));
        EXPECT_EQ(dialog.key(c.key), c.answer);
    }
    EXPECT_FALSE(dialog.closed_answer());  // closing a question answers No
}

TEST(MessageDialogKeys, ANoticeAnswersEnterOnly) {
    const window::MessageDialog dialog(screen::MessageKind::OK, "Out of memory");
    EXPECT_EQ(dialog.key(13), std::optional<bool>(true));
    for (int key : {int('y'), int('Y'), int('n'), int('N'), 27}) {
        SCOPED_TRACE(int(key));
        EXPECT_EQ(dialog.key(static_cast<unsigned char>(key)), std::nullopt);
    }
    EXPECT_TRUE(dialog.closed_answer());
}

}  // namespace
