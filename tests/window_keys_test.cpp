// The window layer's own rules, without a display: the forms in which typed keys enter the
// keyboard buffer, and a message dialog's answer to a key and to the mouse.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/window/dialog.h"
#include "platform/window/glut/keys.h"

namespace {

// A key without a character code: code 0, then the PC scan code.
std::string scan_code(int code) {
    // The initializer-list constructor keeps the leading NUL as a real character. Building from a
    // C string would stop at it and give an empty string, so every expected scan-code key here is
    // exactly two bytes.
    return std::string{'\0', static_cast<char>(code)};
}

TEST(WindowKeys, SpecialKeysTakeTheirPcScanCodes) {
    struct Case {
        const char* name;
        int glut_key;
        int scan_code;
    };
    // F1 to F10 take the consecutive codes 59 to 68. F11 and F12 jump to 133 and 134, and the
    // navigation keys fill 71 to 83 with gaps.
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
        // Comparing against `scan_code` checks both bytes, so a lost NUL prefix or a wrong second
        // byte fails by name through the trace.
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
    // The list mixes printable characters, control codes such as 27, 13, 8, 9 and 3, and the high
    // bytes 128 and 255. The cast to unsigned char lets the high ones pass as keys, and each must
    // come back as one unchanged byte.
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
    // Only carriage return (13) counts as Enter here. A line feed (10), Escape, a blank and other
    // letters all give no answer, which leaves the dialog open.
    const Case cases[] = {
        {13, true},          {'y', true},         {'Y', true},
        {'n', false},        {'N', false},        {27, std::nullopt},
        {' ', std::nullopt}, {'o', std::nullopt}, {10, std::nullopt},
    };
    // The dialog is const, so `key` must answer without changing the dialog; the same object
    // therefore serves every case.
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
    // A notice has no No, so only Enter answers it. The y, n and Escape keys that a question would
    // take give nothing.
    EXPECT_EQ(dialog.key(13), std::optional<bool>(true));
    for (int key : {int('y'), int('Y'), int('n'), int('N'), 27}) {
        SCOPED_TRACE(int(key));
        EXPECT_EQ(dialog.key(static_cast<unsigned char>(key)), std::nullopt);
    }
    EXPECT_TRUE(dialog.closed_answer());
}

// Points of a dialog by its layout: the buttons side by side, centred at the bottom.
struct DialogPoints {
    using Point = std::pair<int, int>;
    // The two button centres, the first and last pixel of Yes, the pixels just right of and just
    // below Yes, the middle of the gap between the buttons, and a point inside the text margin.
    Point yes, no, yes_first, yes_last, past_yes, below_yes, gap, text;

    explicit DialogPoints(const window::MessageDialog& dialog) {
        using D = window::MessageDialog;
        // Two buttons plus the gap between them are centred across the width; `left` is where Yes
        // begins.
        const int left = (dialog.width() - 2 * D::BUTTON_WIDTH - D::BUTTON_GAP) / 2;
        // The button row ends MARGIN above the bottom edge, so its top is that far plus one button
        // height up.
        const int top = dialog.height() - D::MARGIN - D::BUTTON_HEIGHT;
        const int middle = top + D::BUTTON_HEIGHT / 2;
        yes = {left + D::BUTTON_WIDTH / 2, middle};
        no = {yes.first + D::BUTTON_WIDTH + D::BUTTON_GAP, middle};
        yes_first = {left, top};
        yes_last = {left + D::BUTTON_WIDTH - 1, top + D::BUTTON_HEIGHT - 1};
        // Yes covers left to left + BUTTON_WIDTH - 1, so this x is the first pixel past it.
        // `below_yes` is likewise the first row under it.
        past_yes = {left + D::BUTTON_WIDTH, middle};
        below_yes = {yes.first, top + D::BUTTON_HEIGHT};
        gap = {left + D::BUTTON_WIDTH + D::BUTTON_GAP / 2, middle};
        text = {D::MARGIN, D::MARGIN};
    }
};

// A button answers only when the left button is pressed and released on it; a press that ends
// anywhere else is forgotten, and a later press and release on a button still answers.
TEST(MessageDialogMouse, AButtonAnswersWhenPressedAndReleasedOnIt) {
    using Point = DialogPoints::Point;
    const char* const text = "Line:265\nInput past end of file\nContinue?";
    // The points depend only on the dialog's size, and that comes from its kind and text. The
    // temporary dialog therefore has the same layout as each dialog made inside the loop.
    const DialogPoints at(window::MessageDialog(screen::MessageKind::YES_NO, text));
    const struct {
        const char* name;
        std::optional<Point> pressed;  // none: released without a press
        Point released;
        std::optional<bool> answer;
    } cases[] = {
        {"Yes, Yes", at.yes, at.yes, true},
        {"No, No", at.no, at.no, false},
        {"Yes at its first pixel, then at its last", at.yes_first, at.yes_last, true},
        {"Yes, No", at.yes, at.no, std::nullopt},
        {"No, Yes", at.no, at.yes, std::nullopt},
        {"the text, then Yes", at.text, at.yes, std::nullopt},
        {"between the buttons, then No", at.gap, at.no, std::nullopt},
        {"Yes, then the text", at.yes, at.text, std::nullopt},
        {"Yes, then just right of it", at.yes, at.past_yes, std::nullopt},
        {"Yes, then just below it", at.yes, at.below_yes, std::nullopt},
        {"released on Yes without a press", std::nullopt, at.yes, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh dialog, so a press left from an earlier case cannot turn into an
        // answer.
        window::MessageDialog dialog(screen::MessageKind::YES_NO, text);
        // The one case without a press skips this and checks that a bare release is ignored.
        if (c.pressed) dialog.press(c.pressed->first, c.pressed->second);
        EXPECT_EQ(dialog.release(c.released.first, c.released.second), c.answer);
        // The release ended the press: another release on Yes alone answers nothing.
        EXPECT_EQ(dialog.release(at.yes.first, at.yes.second), std::nullopt);
        // Whatever the case ended in, a full click on No and then on Yes must still answer. This
        // shows that no earlier press or release left the dialog stuck.
        dialog.press(at.no.first, at.no.second);
        EXPECT_EQ(dialog.release(at.no.first, at.no.second), std::optional<bool>(false));
        dialog.press(at.yes.first, at.yes.second);
        EXPECT_EQ(dialog.release(at.yes.first, at.yes.second), std::optional<bool>(true));
    }
}

TEST(MessageDialogMouse, ANoticeAnswersOnlyWhenPressedAndReleasedOnOK) {
    window::MessageDialog dialog(screen::MessageKind::OK, "Out of memory");
    using D = window::MessageDialog;
    // A notice has one OK button, centred across the width in the same row where Yes and No sit.
    const int ok_x = dialog.width() / 2;
    const int ok_y = dialog.height() - D::MARGIN - D::BUTTON_HEIGHT / 2;
    dialog.press(ok_x, ok_y);
    // Pressed on OK but released on the text: the press is dropped without an answer.
    EXPECT_EQ(dialog.release(D::MARGIN, D::MARGIN), std::nullopt);
    dialog.press(D::MARGIN, D::MARGIN);
    // Pressed on the text and released on OK: no answer either, since the press did not start on
    // the button.
    EXPECT_EQ(dialog.release(ok_x, ok_y), std::nullopt);
    dialog.press(ok_x, ok_y);
    EXPECT_EQ(dialog.release(ok_x, ok_y), std::optional<bool>(true));
}

}  // namespace
