// Numbered files, opened for input only: whole lines for the FrameLog, comma- or
// line-separated items for the settings files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace screen {

// The calls on the file system that may block: a slow or stalled file system can hold up any
// of them for as long as it likes, and a FIFO's open waits for its writer.
enum class FileOperation { OPEN, READ, SIZE_TEST, CLOSE };
using FileOperationHook = std::function<void(FileOperation)>;

// What runs just before each such call: first `before` (the runtime hands the surface over to
// the window there), then `stall`, a test hook that blocks to stand for a file system that
// does not answer.
struct FileHooks {
    FileOperationHook before;
    FileOperationHook stall;
    void operator()(FileOperation operation) const {
        if (before) before(operation);
        if (stall) stall(operation);
    }
};

// One open input file: a descriptor and a read buffer. Only FileTable makes them.
class InputFile;

class FileTable {
public:
    static constexpr int MAX_FILE_NUMBER = 255;

    FileTable();
    ~FileTable();
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;

    // Opens `path` for input on `number`. "\" in the path separates folders, as the settings
    // write it. A relative path is taken from the working directory. Other programs may go on
    // writing the file. Raises FILE_NOT_FOUND, PATH_NOT_FOUND, PERMISSION_DENIED (also for a
    // folder) or DEVICE_UNAVAILABLE by the cause; then `number` is not open.
    void open_file(const std::string& path, int number);
    // Closes `number` if it is open; else does nothing.
    void close_file(int number);
    void close_all();
    bool is_open(int number) const;

    // Set before any file is opened; the open files keep a reference to them.
    FileHooks hooks;

    // True when the read position has reached the file's size at the time of the test, or the
    // next byte is, or a byte already met was, the end-of-data byte 26.
    // Raises BAD_FILE_NAME_OR_NUMBER when `number` is not open.
    bool end_of_file(int number);

    // The next line without its line end (CR, LF, CR LF or LF CR; a byte 26 also ends it).
    // Not open: BAD_FILE_NAME_OR_NUMBER and `line` kept. No byte left: INPUT_PAST_END_OF_FILE
    // and `line` empty. A failed read: PERMISSION_DENIED or PATH_FILE_ACCESS_ERROR, `line` kept.
    void line_input_from_file(int number, std::string& line);

    // One text item of the settings item reader. Not open or a failed read: the error and
    // `text` kept; no data left before the item: INPUT_PAST_END_OF_FILE and `text` empty.
    void input_string_from_file(int number, std::string& text);

    // One number item, stored into the kind of its target. On any failure the target is 0 and
    // the error is raised; a number that does not fit the target raises OVERFLOW_ERROR.
    void input_number_from_file(int number, int32_t& target);
    void input_number_from_file(int number, double& target);
    void input_number_from_file(int number, float& target);

private:
    InputFile& open_entry(int number);
    std::unique_ptr<InputFile> files_[MAX_FILE_NUMBER + 1];
};

}  // namespace screen
