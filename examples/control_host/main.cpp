// A host of the VandrelCalc control: it places the control on its "form" with a site of its
// own (message boxes printed on standard output), drives it by name through its dispatch
// interface, saves it into a property store of its own and loads a second control from
// that store.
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

// An automation client's view of the control: members by name, invoked through their ids.
class Client {
 public:
  explicit Client(vc::Dispatch& control) : control_(control) {}

  vc::Variant Get(std::u16string_view property) {
    vc::Variant result;
    Report(control_.Invoke(IdOf(property), vc::InvokeKind::PropertyGet, {}, &result));
    return result;
  }
  void Put(std::u16string_view property, vc::Variant value) {
    vc::Argument arguments[] = {std::move(value)};
    Report(control_.Invoke(IdOf(property), vc::InvokeKind::PropertyPut, arguments, nullptr));
  }
  // GetExpressionValue takes Exp by reference and hands it back folded, cut before its comment.
  std::u16string Evaluate(std::u16string& exp) {
    vc::Variant exp_variant = vc::Variant::Text(exp);
    vc::Argument arguments[] = {vc::Argument::ByReference(exp_variant)};
    vc::Variant result;
    Report(control_.Invoke(IdOf(u"GetExpressionValue"), vc::InvokeKind::Method, arguments,
                           &result));
    exp = exp_variant.text();
    return result.kind() == vc::VariantKind::Text ? result.text() : std::u16string{};
  }
  void Call(std::u16string_view method) {
    Report(control_.Invoke(IdOf(method), vc::InvokeKind::Method, {}, nullptr));
  }

 private:
  vc::MemberId IdOf(std::u16string_view name) {
    vc::MemberId id = 0;
    Report(control_.GetIdOfName(name, id));
    return id;
  }
  static void Report(const vc::Status& status) {
    if (!status.ok()) {
      std::cout << "  failed: " << vc::StatusCodeName(status.code()) << ' '
                << status.description() << '\n';
    }
  }

  vc::Dispatch& control_;
};

std::string Text(const vc::Variant& value) {
  std::u16string text;
  static_cast<void>(value.ToText(text));
  return Utf16ToUtf8(text);
}

void ShowSettings(Client& client) {
  std::cout << "  ErrorShowEnabled = " << Text(client.Get(u"ErrorShowEnabled")) << '\n';
  std::cout << "  ErrorWindowCaption = \"" << Text(client.Get(u"ErrorWindowCaption")) << "\"\n";
}

void Evaluate(Client& client, std::u16string exp) {
  std::cout << "GetExpressionValue " << Quoted(exp) << '\n';
  const std::u16string result = client.Evaluate(exp);
  std::cout << "  = " << Utf16ToUtf8(result) << ", Exp " << Quoted(exp) << ", ErrorNumber "
            << Text(client.Get(u"ErrorNumber")) << '\n';
}

}  // namespace

int main() {
  PrintingSite site;  // outlives both controls

  std::cout << "a new control placed on the form (InitProperties)\n";
  const auto control = vc::VandrelCalc::CreateNew(site);
  Client client{*control};
  ShowSettings(client);

  vc::MemberId id = 0;
  if (control->GetIdOfName(u"getexpressionvalue", id).ok()) {
    std::cout << "member id of getexpressionvalue (names match in any case): 0x" << std::hex
              << std::uppercase << id << std::dec << '\n';
  }

  Evaluate(client, u"x = 6*7 ' the answer");
  Evaluate(client, u"x/0");

  std::cout << "ErrorWindowCaption = \"   \"\n";
  client.Put(u"ErrorWindowCaption", vc::Variant::Text(u"   "));
  std::cout << "  (a blank caption becomes the control's own)\n";
  ShowSettings(client);

  std::cout << "the host resizes the control to 2000 x 1000 twips (Resize)\n";
  static_cast<void>(control->Resize());

  std::cout << "the form is saved (WriteProperties)\n";
  FormStore store;
  static_cast<void>(control->WriteProperties(store));

  std::cout << "a stored control loaded from the store (ReadProperties)\n";
  const auto loaded = vc::VandrelCalc::Load(site, store);
  Client loaded_client{*loaded};
  ShowSettings(loaded_client);
  Evaluate(loaded_client, u"x");

  std::cout << "ShowAbout\n";
  loaded_client.Call(u"ShowAbout");
}
