// The message dialog's layout, look and answers.
#include "platform/window/dialog.h"

#include <algorithm>

#include "platform/screen/constants.h"

namespace window {

namespace {

// Always returns at least one line: empty text gives one empty line, and a trailing newline gives
// an empty last line. Carriage returns are dropped, so "a\r\nb" splits the same as "a\nb".
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back() += c;
    }
    return lines;
}

// Counts each byte as one cell, so the width in pixels is the byte count times CELL_WIDTH.
int text_width(const std::string& text) {
    return static_cast<int>(text.size()) * screen::CELL_WIDTH;
}

}  // namespace

MessageDialog::MessageDialog(screen::MessageKind kind, const std::string& text)
    : kind_(kind), lines_(split_lines(text)) {
    // The default answer goes first, because Enter, the heavier frame and the left-most place all
    // belong to buttons_.front().
    if (kind == screen::MessageKind::YES_NO)
        buttons_ = {{"Yes", true, 0, 0}, {"No", false, 0, 0}};
    else
        buttons_ = {{"OK", true, 0, 0}};

    const int count = static_cast<int>(buttons_.size());
    // For Yes and No this is 2 * 80 + 1 * 16 = 176; for OK alone it is 80.
    const int buttons_width = count * BUTTON_WIDTH + (count - 1) * BUTTON_GAP;
    int widest = 0;
    for (const std::string& line : lines_) widest = std::max(widest, text_width(line));
    // The widest of three widths wins. For example, a Yes/No question with short text needs 176 +
    // 32 = 208, so MIN_WIDTH gives 240.
    width_ = std::max({MIN_WIDTH, widest + 2 * MARGIN, buttons_width + 2 * MARGIN});
    const int text_height = static_cast<int>(lines_.size()) * screen::CELL_HEIGHT;
    // Three margins: one above the text, one between the text and the buttons, and one below the
    // buttons.
    height_ = MARGIN + text_height + MARGIN + BUTTON_HEIGHT + MARGIN;

    // Centres the row of buttons. With a width of 240 and 176 for the buttons, Yes starts at x 32
    // and No at 32 + 96 = 128.
    int x = (width_ - buttons_width) / 2;
    for (Button& button : buttons_) {
        button.x = x;
        button.y = height_ - MARGIN - BUTTON_HEIGHT;
        x += BUTTON_WIDTH + BUTTON_GAP;
    }
}

Image MessageDialog::render() const {
    Image picture(width_, height_, LIGHT_GREY);
    for (size_t i = 0; i < lines_.size(); ++i)
        picture.draw_text(MARGIN, MARGIN + static_cast<int>(i) * screen::CELL_HEIGHT, lines_[i],
                          BLACK);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const Button& button = buttons_[i];
        // pressed_ is -1 when no button is held, and then no index matches it.
        const bool pressed = static_cast<int>(i) == pressed_;
        picture.fill_rect(button.x, button.y, BUTTON_WIDTH, BUTTON_HEIGHT,
                          pressed ? DARK_GREY : WHITE);
        // The default button, the one Enter gives, has the heavier frame.
        picture.frame_rect(button.x, button.y, BUTTON_WIDTH, BUTTON_HEIGHT, i == 0 ? 2 : 1, BLACK);
        const std::string label = button.label;
        picture.draw_text(button.x + (BUTTON_WIDTH - text_width(label)) / 2,
                          button.y + (BUTTON_HEIGHT - screen::CELL_HEIGHT) / 2, label, BLACK);
    }
    return picture;
}

std::optional<bool> MessageDialog::key(unsigned char code) const {
    // Enter gives Yes for a question and OK for a notice. Y and N are taken only for a question.
    if (code == ENTER) return buttons_.front().answer;
    if (kind_ == screen::MessageKind::YES_NO) {
        if (code == 'y' || code == 'Y') return true;
        if (code == 'n' || code == 'N') return false;
    }
    return std::nullopt;
}

// The edges are half-open, so a point on a button's right or bottom edge misses it. Returns -1
// when the point is on no button.
int MessageDialog::button_at(int x, int y) const {
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const Button& button = buttons_[i];
        if (x >= button.x && x < button.x + BUTTON_WIDTH && y >= button.y &&
            y < button.y + BUTTON_HEIGHT)
            return static_cast<int>(i);
    }
    return -1;
}

// A press off every button stores -1, so the release that follows it answers nothing.
void MessageDialog::press(int x, int y) { pressed_ = button_at(x, y); }

std::optional<bool> MessageDialog::release(int x, int y) {
    const int pressed = pressed_;
    // Cleared before the check, so each press gives at most one answer. Releasing over a different
    // button gives no answer at all.
    pressed_ = -1;
    if (pressed < 0 || button_at(x, y) != pressed) return std::nullopt;
    return buttons_[static_cast<size_t>(pressed)].answer;
}

}  // namespace window
