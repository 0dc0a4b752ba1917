// KeptForm: the form file read, compared with what the instance made of it, and saved.
#include "cli/kept_form.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "cli/form_file.hpp"
#include "cli/store_json.hpp"

namespace vandrelcalc::cli {
namespace {

// The pointer leads into store and holds only until store is changed.
const PropertyValue* FindValue(const PropertyStore& store, std::string_view name) {
  const auto found = std::ranges::find(store, name, &PropertyStore::value_type::first);
  return found == store.end() ? nullptr : &found->second;
}

// A value as the file writes it: true, 1.5, "text".
std::string ValueText(const std::string& name, const PropertyValue& value) {
  return StoreToJson({{name, value}})[name].dump();
}

// The instance's settings with the file's other keys, ordered by name as a new file is.
PropertyStore Merged(PropertyStore saved, const PropertyStore& stored) {
  // On a name both have, the instance's value wins: saved B=2 with stored A=9 and B=1 gives A=9,
  // B=2.
  for (const auto& entry : stored) {
    if (FindValue(saved, entry.first) == nullptr) saved.push_back(entry);
  }
  std::ranges::sort(saved, {}, &PropertyStore::value_type::first);
  return saved;
}

}  // namespace

KeptForm::KeptForm(std::string path) : path_(std::move(path)) {}

std::string KeptForm::Prefix() const { return "vandrelcalc: --form " + path_ + ": "; }

std::unique_ptr<Calculator> KeptForm::PlaceInstance(std::ostream& err) {
  std::optional<FormContent> content;
  try {
    content = ReadFormContent(path_);
  } catch (const FormFileError& error) {
    err << Prefix() << error.what() << "; the file was left as it was\n";
    return nullptr;
  }
  auto calc =
      content ? std::make_unique<Calculator>(content->store) : std::make_unique<Calculator>();
  if (content) {
    text_ = std::move(content->text);
    stored_ = std::move(content->store);
  }
  placed_ = calc->SaveInstance();
  for (const auto& [name, value] : placed_) {
    const PropertyValue* written = FindValue(stored_, name);
    if (written == nullptr || *written == value) continue;
    err << Prefix() << name << ' ' << ValueText(name, *written) << " is read as "
        << ValueText(name, value) << "; the file is kept as it is unless the settings change\n";
  }
  return calc;
}

bool KeptForm::Save(Calculator& calc, std::ostream& err) {
  try {
    PropertyStore saved = calc.SaveInstance();
    if (text_ && saved == placed_) return true;  // read again, the file places the same
    // A text that the parser took but the editor cannot follow is written new rather
    // than left without the settings.
    const std::optional<std::string> edited =
        text_ ? SetStoreJsonMembers(*text_, saved) : std::nullopt;
    if (edited && *edited == *text_) return true;  // it holds them as written already
    const std::size_t other_links = edited
                                        ? WriteFormText(path_, *edited)
                                        : WriteFormFile(path_, Merged(std::move(saved), stored_));
    if (other_links > 0) {
      err << Prefix() << "saved under this name only: the file's " << other_links
          << (other_links == 1 ? " other hard link keeps" : " other hard links keep")
          << " the old settings\n";
    }
    return true;
  } catch (const std::exception& failure) {
    err << Prefix() << "the settings could not be saved: " << failure.what()
        << "; the file was left as it was\n";
    return false;
  }
}

}  // namespace vandrelcalc::cli
