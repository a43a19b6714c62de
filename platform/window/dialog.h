// A modal message as a small window of its own: the text lines above a row of buttons, Yes and
// No or OK, answered with the mouse or with Y, N and Enter.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/screen/backend.h"
#include "platform/window/image.h"

namespace window {

// The character code of Enter as the window reports it: a message's default answer, and with Alt
// the switch to and from full screen.
constexpr unsigned char ENTER = 13;

class MessageDialog {
public:
    static constexpr int MARGIN = 16;
    static constexpr int MIN_WIDTH = 240;
    static constexpr int BUTTON_WIDTH = 80;
    static constexpr int BUTTON_HEIGHT = 24;
    static constexpr int BUTTON_GAP = 16;

    MessageDialog(screen::MessageKind kind, const std::string& text);

    int width() const { return width_; }
    int height() const { return height_; }
    Image render() const;

    // Each returns the answer once the input gives one: true for Yes or OK, false for No.
    std::optional<bool> key(unsigned char code) const;
    // A button answers when the left button is released over the one it was pressed on.
    void press(int x, int y);
    std::optional<bool> release(int x, int y);
    // Closing the dialog by the window manager: No for a question, OK for a notice.
    bool closed_answer() const { return kind_ == screen::MessageKind::OK; }

private:
    struct Button {
        const char* label;
        bool answer;
        int x, y;
    };
    int button_at(int x, int y) const;

    screen::MessageKind kind_;
    std::vector<std::string> lines_;
    std::vector<Button> buttons_;  // the first one is the default
    int width_ = 0;
    int height_ = 0;
    int pressed_ = -1;
};

}  // namespace window
