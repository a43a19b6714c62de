// The numbered input files: opening with the error of its cause, the buffered reads, the
// end-of-file test and whole-line input. The settings item reader is in items.cpp.
#include "platform/screen/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/screen/errors.h"
#include "platform/screen/input_file.h"

namespace screen {

namespace {

bool folder_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A missing file and a missing folder on the way both come back as ENOENT; the settings
// name a folder and a file apart, so the message tells which one is wrong.
int missing_entry_error(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return FILE_NOT_FOUND;
    const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    return folder_exists(parent) ? FILE_NOT_FOUND : PATH_NOT_FOUND;
}

}  // namespace

int open_error(int error_number, const std::string& path) {
    switch (error_number) {
    case ENOENT: return missing_entry_error(path);
    // The user mends these in the path itself: a folder that is a file, a link that leads
    // back to itself, a name too long.
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    // Another program holds the file (a lease that a non-blocking open does not wait for).
    case EAGAIN: return PERMISSION_DENIED;
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case EBUSY: return DEVICE_UNAVAILABLE;
    // Too many open files, no memory, and the like: nothing the user can mend in the path, so
    // it reads as the file not being there.
    default: return FILE_NOT_FOUND;
    }
}

namespace {

// A refused read (access, or a lock another program holds) differs from a broken one.
int read_error(int error_number) {
    if (error_number == EACCES || error_number == EAGAIN || error_number == EWOULDBLOCK) {
        return PERMISSION_DENIED;
    }
    return PATH_FILE_ACCESS_ERROR;
}

}  // namespace

// ---- InputFile ------------------------------------------------------------------------------

// Each kind of system call on the file has one place below, so that whatever must happen
// around a call (the window served meanwhile, a call that is interrupted) is written once.

// The file is opened without blocking, so that a FIFO without a writer, or a device that
// waits for its line, does not stop the routine at its open. The flag stays set: cleared, it
// would let a read of a FIFO wait for bytes a writer may never send. Reads go by the file's
// size (a FIFO's is 0, so it is never read at all), and on an ordinary file the flag changes
// nothing but that a region another program has locked is refused instead of waited for.
int InputFile::open_descriptor(const std::string& path) {
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool InputFile::status(struct stat& st) const {
    hooks_(FileOperation::SIZE_TEST);
    return ::fstat(fd_, &st) == 0;
}

ssize_t InputFile::read_at(void* bytes, std::size_t count, off_t at) const {
    hooks_(FileOperation::READ);
    ssize_t n;
    do n = ::pread(fd_, bytes, count, at);
    while (n < 0 && errno == EINTR);
    return n;
}

void InputFile::close_descriptor() {
    if (fd_ < 0) return;
    hooks_(FileOperation::CLOSE);
    ::close(fd_);
    fd_ = -1;
}

InputFile::InputFile(const std::string& path, const FileHooks& hooks) : hooks_(hooks) {
    hooks_(FileOperation::OPEN);
    fd_ = open_descriptor(path);
    if (fd_ < 0) throw StepError{open_error(errno, path)};

    struct stat st;
    if (!status(st) || S_ISDIR(st.st_mode)) {
        close_descriptor();
        throw StepError{PERMISSION_DENIED};
    }
    buffer_ = std::make_unique_for_overwrite<char[]>(BUFFER_SIZE);
}

InputFile::~InputFile() { close_descriptor(); }

void InputFile::prime() { refill(); }

off_t InputFile::size_now() const {
    // A device, FIFO or socket has no size: 0, so it holds no data, however many bytes it
    // would hand out. A size that cannot be taken counts as a broken read.
    struct stat st;
    if (!status(st)) throw StepError{PATH_FILE_ACCESS_ERROR};
    return st.st_size;
}

bool InputFile::refill() {
    pos_ = 0;
    len_ = 0;
    data_ahead_ = false;
    // Never past the size the file has now: the logger may have appended since the last
    // refill, and a file without a size would otherwise be read for ever.
    const off_t size = size_now();
    if (size <= offset_) return false;
    const auto want = static_cast<std::size_t>(
        std::min<off_t>(size - offset_, static_cast<off_t>(BUFFER_SIZE)));
    const ssize_t n = read_at(buffer_.get(), want, offset_);
    if (n < 0) throw StepError{read_error(errno)};
    len_ = static_cast<std::size_t>(n);
    offset_ += n;
    return n > 0;
}

bool InputFile::at_end_in_general() {
    for (;;) {
        if (ended_) return true;
        if (pos_ == len_) {
            off_t size;
            try {
                size = size_now();
            } catch (const StepError&) {
                return false;  // the read that follows meets the failure and reports it
            }
            if (size <= offset_) return true;
            // Look at the next byte without taking it, so that the read that follows takes it
            // from the file as it is then: a file cut short meanwhile leaves that read nothing.
            unsigned char next;
            const ssize_t peeked = read_at(&next, 1, offset_);
            if (peeked == 0) return false;  // cut short since the size was taken
            if (peeked == 1 && pending_ == 0) return next == END_OF_DATA;
            // The partner of a line end split by a refill, or a file that cannot be read at
            // a position: read ahead instead.
            try {
                if (!refill()) return true;
            } catch (const StepError&) {
                return false;  // the read that follows meets the failure and reports it
            }
        }
        const auto byte = static_cast<unsigned char>(buffer_[pos_]);
        if (take_pending_partner(byte)) continue;
        if (byte == END_OF_DATA) return true;
        data_ahead_ = true;
        return false;
    }
}

bool InputFile::take_pending_partner(unsigned char byte) {
    if (pending_ == 0) return false;
    const bool partner = byte == pending_;
    pending_ = 0;
    if (partner) ++pos_;
    return partner;
}

int InputFile::peek() {
    if (data_ahead_) return static_cast<unsigned char>(buffer_[pos_]);
    for (;;) {
        if (ended_) return -1;
        if (pos_ == len_ && !refill()) return -1;
        const auto byte = static_cast<unsigned char>(buffer_[pos_]);
        if (take_pending_partner(byte)) continue;
        if (byte == END_OF_DATA) {
            ended_ = true;
            return -1;
        }
        return byte;
    }
}

void InputFile::finish_line_end_after_refill(unsigned char first) {
    const unsigned char partner = first == CR ? LF : CR;
    try {
        if (!refill()) {
            pending_ = partner;
            return;
        }
    } catch (const StepError&) {
        // The line is complete; the next read meets the failure again and reports it.
        pending_ = partner;
        return;
    }
    if (static_cast<unsigned char>(buffer_[pos_]) == partner) ++pos_;
}

inline std::size_t InputFile::line_stop(std::size_t from) const {
    // One pass over the bytes for all three stop bytes, so that each byte of a buffer is looked
    // at once however the line ends are mixed.
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer_.get());
    std::size_t at = from;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8(static_cast<char>(CR));
    const __m128i lf = _mm_set1_epi8(static_cast<char>(LF));
    const __m128i end = _mm_set1_epi8(static_cast<char>(END_OF_DATA));
    for (; at + 16 <= len_; at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, end));
        if (const int found = _mm_movemask_epi8(stops))
            return at + static_cast<std::size_t>(__builtin_ctz(found));
    }
#endif
    for (; at < len_; ++at) {
        const unsigned char byte = bytes[at];
        if (byte == CR || byte == LF || byte == END_OF_DATA) return at;
    }
    return len_;
}

void InputFile::read_line(std::string& line) {
    if (!data_ahead_ && peek() < 0) {
        line.clear();
        throw StepError{INPUT_PAST_END_OF_FILE};
    }
    data_ahead_ = false;
    const std::size_t stop = line_stop(pos_);
    if (stop == len_) {
        read_line_past_buffer(line);
        return;
    }
    // The whole line lies in the buffer, as nearly every line does: it goes straight into the
    // caller's text, which keeps its storage from line to line. Nothing after this can fail
    // the read, so the text is never left half changed. It is copied over the line before as
    // far as that reaches, then cut there or lengthened by the rest: cheaper than the general
    // assignment.
    const char* from = buffer_.get() + pos_;
    const std::size_t length = stop - pos_;
    const std::size_t over = std::min(length, line.size());
    std::memcpy(line.data(), from, over);
    if (length == over) {
        line.resize(length);
    } else {
        line.append(from + over, length - over);
    }
    pos_ = stop;
    end_line();
}

void InputFile::read_line_past_buffer(std::string& line) {
    // The line runs on past the buffer: it is gathered apart, so that a refill that fails
    // leaves the caller's text as it was.
    scratch_.assign(buffer_.get() + pos_, len_ - pos_);
    pos_ = len_;
    for (;;) {
        // A last line without a line end ends with the file.
        if (!refill()) break;
        const std::size_t stop = line_stop(0);
        scratch_.append(buffer_.get(), stop);
        pos_ = stop;
        if (stop < len_) break;
    }
    // Swapping keeps both texts' storage, so a long line allocates only once.
    line.swap(scratch_);
    if (pos_ < len_) end_line();
}


// ---- FileTable ------------------------------------------------------------------------------

FileTable::FileTable() = default;
FileTable::~FileTable() = default;

void FileTable::open_file(const std::string& path, int number) {
    if (number < 1 || number > MAX_FILE_NUMBER) throw StepError{BAD_FILE_NAME_OR_NUMBER};
    if (files_[number]) throw StepError{FILE_ALREADY_OPEN};
    if (path.empty()) throw StepError{FILE_NOT_FOUND};

    std::string native = path;
    for (char& c : native) {
        if (c == '\\') c = '/';
    }
    files_[number] = std::make_unique<InputFile>(native, hooks);
    // A start that cannot be read is reported here; the file stays open, as the caller
    // closes it at the end of its pass anyway.
    files_[number]->prime();
}

void FileTable::close_file(int number) {
    if (number >= 1 && number <= MAX_FILE_NUMBER) files_[number].reset();
}

void FileTable::close_all() {
    for (auto& file : files_) file.reset();
}

bool FileTable::is_open(int number) const {
    return number >= 1 && number <= MAX_FILE_NUMBER && files_[number] != nullptr;
}

InputFile& FileTable::open_entry(int number) {
    if (!is_open(number)) throw StepError{BAD_FILE_NAME_OR_NUMBER};
    return *files_[number];
}

bool FileTable::end_of_file(int number) { return open_entry(number).at_end(); }

void FileTable::line_input_from_file(int number, std::string& line) {
    open_entry(number).read_line(line);
}

}  // namespace screen
