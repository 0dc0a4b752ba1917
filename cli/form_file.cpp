// The --form file: reading with clear reasons, writing through a temporary file and rename.
#include "cli/form_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include <nlohmann/json.hpp>

#include "cli/store_json.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::cli {
namespace {

constexpr std::size_t READ_CHUNK = 4096;
constexpr mode_t NEW_FILE_MODE = 0666;  // less the umask, as open(2) would create it
constexpr int JSON_INDENT = 2;          // written for people to read and edit
constexpr std::string_view TEMPORARY_SUFFIX = ".XXXXXX";  // mkstemp's pattern
constexpr int MAX_SYMBOLIC_LINKS = 40;                    // as the kernel follows them (ELOOP)

[[noreturn]] void FailWithErrno(const std::string& what) {
  throw FormFileError(what + ": " + std::strerror(errno));
}

// Closes the descriptor it holds on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }

 private:
  int fd_;
};

std::string ReadAll(int fd) {
  std::string content;
  std::array<char, READ_CHUNK> chunk{};
  while (true) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      FailWithErrno("the file cannot be read");
    }
    if (n == 0) return content;
    content.append(chunk.data(), static_cast<std::size_t>(n));
    if (content.size() > MAX_FORM_FILE_BYTES) {
      throw FormFileError("the file is larger than " + std::to_string(MAX_FORM_FILE_BYTES) +
                          " bytes, too large for a form");
    }
  }
}

// "line L, column C" of a byte offset, both counted from 1 (columns in bytes).
std::string PlaceOf(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  const std::size_t line = 1 + static_cast<std::size_t>(std::ranges::count(before, '\n'));
  const std::size_t line_start = before.rfind('\n');
  const std::size_t column =
      line_start == std::string_view::npos ? offset + 1 : offset - line_start;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

PropertyStore ParseForm(const std::string& content) {
  if (const auto offset = FindInvalidUtf8(content)) {
    throw FormFileError("the file is not UTF-8 (byte " + std::to_string(*offset) + ")");
  }
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(content);
  } catch (const nlohmann::json::parse_error& error) {
    // The parser counts the bytes it read, the offending one included.
    throw FormFileError("the file is not valid JSON (" +
                        PlaceOf(content, error.byte > 0 ? error.byte - 1 : 0) + ")");
  } catch (const nlohmann::json::exception&) {
    throw FormFileError("the file holds a number beyond the range of a double");
  }
  if (!parsed.is_object()) throw FormFileError("the file does not hold a JSON object");
  PropertyStore store;
  if (auto reason = ReadStoreJson(parsed, store)) throw FormFileError("the file's " + *reason);
  return store;
}

// The file a write replaces: at the end of the symbolic links at path, so that the links
// stay. A link to a file that does not exist yet creates that file, as a link to an
// existing one writes through to it.
std::filesystem::path WriteTarget(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path target{path};
  for (int links = 0; links < MAX_SYMBOLIC_LINKS; ++links) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(target, error))) return target;
    const fs::path link = fs::read_symlink(target, error);
    if (error) throw FormFileError("the symbolic link cannot be read: " + error.message());
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  throw FormFileError("too many levels of symbolic links");
}

// Whether the user may write the file described by info. Root may write any file, but a
// file without any write permission is write-protected for root too: its owner meant it
// to stay as it is.
bool MayWrite(const std::filesystem::path& target, const struct stat& info) {
  if (::geteuid() == 0) return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  return ::access(target.c_str(), W_OK) == 0;
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);  // reading the umask means setting it: put it back at once
  ::umask(mask);
  return NEW_FILE_MODE & ~mask;
}

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      FailWithErrno("the file cannot be written");
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A temporary file beside target that is removed again unless it has been renamed.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target) {
    const std::filesystem::path target_path{target};
    std::filesystem::path pattern = target_path.parent_path();
    pattern /= "." + target_path.filename().string() + std::string{TEMPORARY_SUFFIX};
    name_ = pattern.string();
    fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
    if (fd_ < 0) FailWithErrno("no temporary file can be made beside it");
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!renamed_) ::unlink(name_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  void Close() {
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) FailWithErrno("the file cannot be written");
  }
  void RenameTo(const std::string& target) {
    if (::rename(name_.c_str(), target.c_str()) != 0) FailWithErrno("the file cannot be replaced");
    renamed_ = true;
  }

 private:
  std::string name_;
  int fd_ = -1;
  bool renamed_ = false;
};

// Makes a rename in directory durable. A failure here cannot tear the file, and the
// rename itself has happened, so it is not reported.
void SyncDirectory(const std::string& target) {
  std::filesystem::path directory = std::filesystem::path{target}.parent_path();
  if (directory.empty()) directory = ".";
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  static_cast<void>(::fsync(fd));
  ::close(fd);
}

bool DirectoryExists(const std::string& path) {
  std::error_code ignored;
  std::filesystem::path directory = std::filesystem::path{path}.parent_path();
  if (directory.empty()) directory = ".";
  return std::filesystem::is_directory(directory, ignored);
}

}  // namespace

std::optional<FormContent> ReadFormContent(const std::string& path) {
  // O_NONBLOCK: a FIFO at path must not hang the start; it is refused below like any
  // other file that is not a regular one.
  FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.get() < 0) {
    if (errno == ENOENT && DirectoryExists(path)) return std::nullopt;
    FailWithErrno("the file cannot be opened");
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) FailWithErrno("the file cannot be read");
  if (!S_ISREG(info.st_mode)) throw FormFileError("not a regular file");
  FormContent content{.text = ReadAll(file.get()), .store = {}};
  content.store = ParseForm(content.text);
  return content;
}

std::optional<PropertyStore> ReadFormFile(const std::string& path) {
  std::optional<FormContent> content = ReadFormContent(path);
  if (!content) return std::nullopt;
  return std::move(content->store);
}

std::size_t WriteFormFile(const std::string& path, const PropertyStore& store) {
  return WriteFormText(path,
                       StoreToJson(store).dump(JSON_INDENT, ' ', false,
                                               nlohmann::ordered_json::error_handler_t::strict) +
                           "\n");
}

std::size_t WriteFormText(const std::string& path, std::string_view text) {
  if (text.size() > MAX_FORM_FILE_BYTES) {
    // Written, it would not be read back: every later run would stop at it.
    throw FormFileError("the settings take " + std::to_string(text.size()) +
                        " bytes, more than the " + std::to_string(MAX_FORM_FILE_BYTES) +
                        " a form file may hold");
  }
  const std::filesystem::path target = WriteTarget(path);
  struct stat existing {};
  const bool replacing = ::stat(target.c_str(), &existing) == 0;
  if (replacing && S_ISREG(existing.st_mode) && !MayWrite(target, existing)) {
    throw FormFileError("the file is write-protected");
  }
  TemporaryFile temporary{target.string()};
  if (replacing) {
    // The new file takes the old one's place, its owner and group too. Only root can give
    // a file away: anyone else whose file it is not is refused rather than made its owner.
    struct stat made {};
    if (::fstat(temporary.fd(), &made) != 0) FailWithErrno("the file cannot be written");
    if ((made.st_uid != existing.st_uid || made.st_gid != existing.st_gid) &&
        ::fchown(temporary.fd(), existing.st_uid, existing.st_gid) != 0) {
      FailWithErrno("its owner and group cannot be kept");
    }
  }
  const mode_t mode = replacing ? existing.st_mode & 07777 : NewFileMode();
  if (::fchmod(temporary.fd(), mode) != 0) FailWithErrno("the file's permissions cannot be set");
  WriteAll(temporary.fd(), text);
  // The text reaches the disk before the rename makes it the file: a crash in between
  // leaves the old file, never an empty or partial one under its name.
  if (::fsync(temporary.fd()) != 0) FailWithErrno("the file cannot be written");
  temporary.Close();
  temporary.RenameTo(target.string());
  SyncDirectory(target.string());
  return replacing && existing.st_nlink > 1 ? existing.st_nlink - 1 : 0;
}

}  // namespace vandrelcalc::cli
