// KeptForm: the --form file through one run. Read at the start, the instance placed from
// it, and the settings saved back at the end (or when an ending signal comes), with the
// keys of the file that the instance does not know kept as they were.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "cli/calculator.hpp"
#include "cli/calculator.hpp"

namespace vandrelcalc::cli {

class KeptForm {
 public:
  explicit KeptForm(std::string path);

  // Reads the file and places the stored instance, or a new one while there is no file
  // yet. A stored value that the instance does not read back as written ("yes" for a
  // Boolean, say) gets a note on err. nullptr when the file cannot be used (a note says why).
  std::unique_ptr<Calculator> PlaceInstance(std::ostream& err);

  // Writes the settings calc has now back to the file. When a stored value did not read
  // back and the settings have not changed since the start, the file is left as it was,
  // so that its text stays for its owner to mend. False when the settings could not be
  // saved (a note says why).
  bool Save(Calculator& calc, std::ostream& err);

 private:
  std::string Prefix() const;

  std::string path_;
  PropertyStore stored_;   // what the file held, empty while there is none
  PropertyStore placed_;   // what the instance would save right after it was placed
  bool misread_ = false;   // some stored value did not read back as written
};

}  // namespace vandrelcalc::cli
