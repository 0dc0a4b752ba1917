// The --form file: where the command-line host keeps the control's two persisted settings
// between runs, as it would keep them with a form. The file is a small JSON object of the
// property store the control writes, such as
//   {"ErrorShowEnabled": true, "ErrorWindowCaption": "[岚舟表达式求值控件]发现错误：("}
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/calculator.hpp"

namespace vandrelcalc::cli {

// A form file holds two short settings; anything much larger is not one.
inline constexpr std::size_t MAX_FORM_FILE_BYTES = 64 * 1024;

// What is wrong with a form file, or why it could not be written, in a few words.
class FormFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The store kept in the file at path; nullopt when there is no file there yet (its
// directory must exist). Throws FormFileError for a file that cannot be read or does not
// hold a form: not UTF-8, not JSON, not a JSON object, a value that no store value can
// hold, or more than MAX_FORM_FILE_BYTES.
std::optional<PropertyStore> ReadFormFile(const std::string& path);

// A form file as read: its text as written, and the store it holds.
struct FormContent {
  std::string text;
  PropertyStore store;
};

// ReadFormFile, with the file's text kept so that a later write can change only what it
// must.
std::optional<FormContent> ReadFormContent(const std::string& path);

// Replaces the file at path, or the file at the end of the symbolic links there (created
// when it does not exist yet), by one holding store. Atomic: the text is written to a
// temporary file beside it, flushed to the disk and renamed over the old file, so that a
// crash leaves the old file or the new one, never a torn one, and no temporary file stays
// behind after a failure. A new file gets the usual permissions (0666 less the umask); a
// replaced one keeps its own, its owner and its group. The rename replaces the file under
// this name only: other hard links to it keep the old text. Returns how many such links
// there are. Throws FormFileError, the file left as it was, when it cannot be written, is
// write-protected (no write permission for the user; for root, none for anyone), or would
// take more than MAX_FORM_FILE_BYTES, so that it could not be read back.
std::size_t WriteFormFile(const std::string& path, const PropertyStore& store);

// WriteFormFile of a text made by the caller (a form read and edited): written as it is.
std::size_t WriteFormText(const std::string& path, std::string_view text);

}  // namespace vandrelcalc::cli
