// freeglut's key numbers turned into PC scan codes.
#include "platform/window/glut/keys.h"

#include <GL/freeglut.h>

#include "platform/screen/keyboard.h"

namespace window {

namespace {

constexpr unsigned char DELETE_CHARACTER = 127;
constexpr int DELETE_SCAN_CODE = 83;

struct ScanCode {
    int glut_key;
    int scan_code;
};

// Searched front to back by special_key. Any freeglut key not listed yields an empty string.
constexpr ScanCode SCAN_CODES[] = {
    {GLUT_KEY_F1, 59},        {GLUT_KEY_F2, 60},        {GLUT_KEY_F3, 61},
    {GLUT_KEY_F4, 62},        {GLUT_KEY_F5, 63},        {GLUT_KEY_F6, 64},
    {GLUT_KEY_F7, 65},        {GLUT_KEY_F8, 66},        {GLUT_KEY_F9, 67},
    {GLUT_KEY_F10, 68},       {GLUT_KEY_F11, 133},      {GLUT_KEY_F12, 134},
    {GLUT_KEY_HOME, 71},      {GLUT_KEY_UP, 72},        {GLUT_KEY_PAGE_UP, 73},
    {GLUT_KEY_LEFT, 75},      {GLUT_KEY_RIGHT, 77},     {GLUT_KEY_END, 79},
    {GLUT_KEY_DOWN, 80},      {GLUT_KEY_PAGE_DOWN, 81}, {GLUT_KEY_INSERT, 82},
    // The keypad's Delete; the main one arrives as the character 127.
    {GLUT_KEY_DELETE, DELETE_SCAN_CODE},
};

}  // namespace

std::string character_key(unsigned char code) {
    // 127 becomes the scan-code form of Delete, the same as the keypad's Delete. Every other code
    // becomes a one-character string.
    if (code == DELETE_CHARACTER) return screen::Keyboard::scan_code_key(DELETE_SCAN_CODE);
    return std::string(1, static_cast<char>(code));
}

std::string special_key(int glut_key) {
    // The first entry with the matching freeglut number gives the scan code. Keys not in the table
    // return empty, so nothing enters the buffer.
    for (const ScanCode& entry : SCAN_CODES)
        if (entry.glut_key == glut_key) return screen::Keyboard::scan_code_key(entry.scan_code);
    return {};
}

}  // namespace window
