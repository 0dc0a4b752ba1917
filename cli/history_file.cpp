// History file: the place the XDG base directories name for state, made on first use.
#include "cli/history_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace vandrelcalc::cli {
namespace {

constexpr std::string_view TURNED_OFF = "off";
constexpr const char* FILE_IN_STATE = "vandrelcalc/history";
constexpr const char* STATE_IN_HOME = ".local/state";
constexpr mode_t PRIVATE_FILE = 0600;

// A variable's value when it is an absolute path; the base directories ignore others.
std::optional<std::filesystem::path> AbsolutePathIn(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::filesystem::path{value};
}

}  // namespace

std::optional<std::string> HistoryFilePath(bool wanted) {
  const char* setting = std::getenv("VANDRELCALC_HISTORY");
  if (!wanted || (setting != nullptr && std::string_view{setting} == TURNED_OFF)) {
    return std::nullopt;
  }
  if (const auto state = AbsolutePathIn("XDG_STATE_HOME")) return (*state / FILE_IN_STATE).string();
  if (const auto home = AbsolutePathIn("HOME")) {
    return (*home / STATE_IN_HOME / FILE_IN_STATE).string();
  }
  return std::nullopt;
}

bool PrepareHistoryFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path directory = fs::path{path}.parent_path();
  if (!fs::is_directory(directory, error)) {
    fs::create_directories(directory, error);
    if (error) return false;
    fs::permissions(directory, fs::perms::owner_all, error);
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, PRIVATE_FILE);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace vandrelcalc::cli
