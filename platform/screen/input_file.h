// One open input file of the file table: its descriptor, its read buffer and the cursor that
// the line reader and the settings item reader share. Internal to the screen layer.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

namespace screen {

struct FileHooks;

// The error that a failed open raises, by the cause the system gives (`errno`) and the path.
int open_error(int error_number, const std::string& path);

class InputFile {
public:
    static constexpr std::size_t BUFFER_SIZE = 64 * 1024;
    static constexpr unsigned char CR = 13;
    static constexpr unsigned char LF = 10;
    // Old editors and loggers close their text with this byte; nothing after it is data.
    static constexpr unsigned char END_OF_DATA = 26;

    // Opens `path` (already in "/" form) for reading; raises the error of the cause.
    // `hooks` run before each call that may block, and outlive the file.
    InputFile(const std::string& path, const FileHooks& hooks);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads the first bytes, so that a file whose start cannot be read is reported at its open.
    void prime();

    bool at_end() {
        // Nearly always a byte of the buffer comes next, with no line end's partner pending.
        if (pos_ < len_ && pending_ == 0 && !ended_) {
            if (static_cast<unsigned char>(buffer_[pos_]) == END_OF_DATA) return true;
            data_ahead_ = true;
            return false;
        }
        return at_end_in_general();
    }
    void read_line(std::string& line);

    // The next byte of the data, or -1 when the data has ended (end of the file for now, or the
    // byte 26). Raises PERMISSION_DENIED or PATH_FILE_ACCESS_ERROR when the read fails.
    int peek();
    // Steps over the byte that peek() has just returned.
    void skip() {
        ++pos_;
        data_ahead_ = false;
    }
    // After the line-end byte `first` (CR or LF) has been taken: takes its partner too, so
    // that CR LF and LF CR count as one line end, also when the pair is cut by a refill or
    // the writer has not yet written the second byte.
    void finish_line_end(unsigned char first) {
        if (pos_ < len_) {
            if (static_cast<unsigned char>(buffer_[pos_]) == (first == CR ? LF : CR)) ++pos_;
            return;
        }
        finish_line_end_after_refill(first);
    }

private:
    // The one place of each system call on the file.
    static int open_descriptor(const std::string& path);
    bool status(struct stat& st) const;
    ssize_t read_at(void* bytes, std::size_t count, off_t at) const;
    void close_descriptor();

    // The file's size at this moment (0 for a device, FIFO or socket).
    off_t size_now() const;
    // Reads the next bytes, never past size_now(); false when there are none.
    bool refill();
    // `byte` is the first of the data since a line end that a refill split: when it is that
    // line end's partner (LF after CR, CR after LF) it is stepped over. True when it was.
    bool take_pending_partner(unsigned char byte);
    bool at_end_in_general();
    // finish_line_end when the buffer has ended with the first byte.
    void finish_line_end_after_refill(unsigned char first);
    // Where the first CR, LF or byte 26 at or after `from` lies in the buffer; len_ when none.
    std::size_t line_stop(std::size_t from) const;
    // read_line for a line that the buffer does not hold to its end.
    void read_line_past_buffer(std::string& line);
    // After a line read up to its stop byte at pos_: takes the line end, or meets the end of
    // the data.
    void end_line() {
        const auto byte = static_cast<unsigned char>(buffer_[pos_]);
        if (byte == END_OF_DATA) {
            ended_ = true;
            return;
        }
        ++pos_;
        finish_line_end(byte);
    }

    const FileHooks& hooks_;
    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    off_t offset_ = 0;             // file position of the end of the buffer
    bool ended_ = false;           // a byte 26 has been met
    unsigned char pending_ = 0;    // the partner byte that would complete the last line end
    // The end test has just found a byte of data at pos_ (no partner pending, no byte 26), so
    // the read that follows it need not look again.
    bool data_ahead_ = false;
    std::string scratch_;          // a line that runs over a refill; swapped into the caller's text
};

}  // namespace screen
