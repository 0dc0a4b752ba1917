// KeptForm: the --form file through one run. Read at the start, the instance placed from
// it, and the settings saved back at the end (or when an ending signal comes). A file is
// left as it is unless the settings change; then only their values are written into its
// text, and the keys that the instance does not know keep theirs, byte for byte.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "cli/calculator.hpp"

namespace vandrelcalc::cli {

class KeptForm {
 public:
  explicit KeptForm(std::string path);

  // Reads the file and places the stored instance, or a new one while there is no file
  // yet. A stored value that the instance does not read back as written ("yes" for a
  // Boolean, say) gets a note on err. nullptr when the file cannot be used (a note says why).
  std::unique_ptr<Calculator> PlaceInstance(std::ostream& err);

  // Writes the settings calc has now back to the file, or creates it with them. A file
  // whose settings calc still has as they were placed is left as it was: its text, a
  // value that did not read back among it, stays for its owner. False when the settings
  // could not be saved (a note says why).
  bool Save(Calculator& calc, std::ostream& err);

 private:
  std::string Prefix() const;

  std::string path_;
  std::optional<std::string> text_;  // the file as read, nullopt while there is none
  PropertyStore stored_;             // what the file held, empty while there is none
  PropertyStore placed_;             // what the instance saved right after it was placed
};

}  // namespace vandrelcalc::cli
