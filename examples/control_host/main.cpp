// A host of the VandrelCalc control: it places the control on its "form" with a site of its
// own (message boxes printed on standard output), drives its members, saves it into a
// property store of its own and loads a second control from that store.
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <vandrelcalc/control.hpp>
#include <vandrelcalc/utf.hpp>

namespace {

namespace vc = vandrelcalc::control;
using vandrelcalc::Utf16ToUtf8;

std::string Quoted(std::u16string_view text) { return '"' + Utf16ToUtf8(text) + '"'; }

// The host's side of the placed control. A real host would show a modal box; this one
// prints the box and returns at once, as if the user had pressed OK.
class PrintingSite final : public vc::HostSite {
 public:
  vc::Status NotifyPropertyChanged(std::u16string_view name) override {
    std::cout << "  (the host is told that " << Utf16ToUtf8(name) << " changed)\n";
    return {};
  }
  vc::Status SetExtent(vc::TwipsSize size) override {
    std::cout << "  (the control sets its size to " << size.width << " x " << size.height
              << " twips)\n";
    return {};
  }
  vc::Status ShowMessageBox(std::u16string_view caption, std::u16string_view text,
                            vc::MessageBoxStyle) override {
    std::cout << "  message box " << Quoted(caption) << ":\n";
    // The lines of the text are joined by CR LF.
    for (std::size_t start = 0;;) {
      const std::size_t end = text.find(u"\r\n", start);
      std::cout << "    " << Quoted(text.substr(start, end - start)) << '\n';
      if (end == std::u16string_view::npos) break;
      start = end + 2;
    }
    return {};
  }
};

// The host's own property store: named values in the order they were first written, the
// way the host keeps them with its form.
class FormStore final : public vc::PropertyStore {
 public:
  vc::Status Read(std::u16string_view name, vc::Variant& value) override {
    for (const auto& [stored_name, stored_value] : values_) {
      if (stored_name == name) {
        value = stored_value;
        return {};
      }
    }
    return vc::Status{vc::StatusCode::KeyNotFound};
  }
  vc::Status Write(std::u16string_view name, const vc::Variant& value) override {
    std::u16string text;
    static_cast<void>(value.ToText(text));
    std::cout << "  store: " << Utf16ToUtf8(name) << " = " << Quoted(text) << " ("
              << vc::VariantKindName(value.kind()) << ")\n";
    for (auto& [stored_name, stored_value] : values_) {
      if (stored_name == name) {
        stored_value = value;
        return {};
      }
    }
    values_.emplace_back(name, value);
    return {};
  }

 private:
  std::vector<std::pair<std::u16string, vc::Variant>> values_;
};

std::string Text(std::u16string_view text) { return Utf16ToUtf8(text); }

std::string_view BooleanText(vc::VariantBool value) {
  return value != vc::VARIANT_FALSE ? "True" : "False";
}

void Report(const vc::Status& status) {
  if (!status.ok()) {
    std::cout << "  failed: " << vc::StatusCodeName(status.code()) << ' ' << status.description()
              << '\n';
  }
}

void ShowSettings(const vc::VandrelCalc& control) {
  std::cout << "  ErrorShowEnabled = " << BooleanText(control.ErrorShowEnabled()) << '\n';
  std::cout << "  ErrorWindowCaption = \"" << Text(control.ErrorWindowCaption()) << "\"\n";
}

// GetExpressionValue hands Exp back folded, cut before its comment.
void Evaluate(vc::VandrelCalc& control, std::u16string exp) {
  std::cout << "GetExpressionValue " << Quoted(exp) << '\n';
  std::u16string result;
  Report(control.GetExpressionValue(exp, result));
  std::cout << "  = " << Utf16ToUtf8(result) << ", Exp " << Quoted(exp) << ", ErrorNumber "
            << control.ErrorNumber() << '\n';
}

}  // namespace

int main() {
  PrintingSite site;  // outlives both controls

  std::cout << "a new control placed on the form (InitProperties)\n";
  const auto control = vc::VandrelCalc::CreateNew(site);
  ShowSettings(*control);

  Evaluate(*control, u"x = 6*7 ' the answer");
  Evaluate(*control, u"x/0");

  std::cout << "ErrorWindowCaption = \"   \"\n";
  Report(control->SetErrorWindowCaption(u"   "));
  std::cout << "  (a blank caption becomes the control's own)\n";
  ShowSettings(*control);

  std::cout << "the host resizes the control to 2000 x 1000 twips (Resize)\n";
  Report(control->Resize());

  std::cout << "the form is saved (WriteProperties)\n";
  FormStore store;
  Report(control->WriteProperties(store));

  std::cout << "a stored control loaded from the store (ReadProperties)\n";
  const auto loaded = vc::VandrelCalc::Load(site, store);
  ShowSettings(*loaded);
  Evaluate(*loaded, u"x");

  std::cout << "ShowAbout\n";
  Report(loaded->ShowAbout());
}
