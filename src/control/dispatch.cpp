// The dispatch interface: member lookup by name and invocation by member id.
#include <array>
#include <charconv>
#include <string>

#include "control/dispatch.hpp"
#include "vandrelcalc/utf.hpp"

#include "call_guard.hpp"

namespace vandrelcalc::control {

namespace {

// Resolves member names to ids and carries out calls by id on the control behind the dispatch
// object. Invoke empties the caller's result, looks the member up by id and kind together, checks
// the argument count, and then converts arguments, calls the control and delivers the result in
// one switch. Refusals come back as statuses with a readable description, and GuardCall turns
// whatever is thrown on the way into a status too.
std::string MemberIdText(MemberId id) {
  std::array<char, 16> digits{};
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(),
                                     static_cast<std::uint32_t>(id), 16);
  return "0x" + std::string(digits.data(), written.ptr);
}

std::string_view InvokeKindName(InvokeKind kind) noexcept {
  switch (kind) {
    case InvokeKind::Method:
      return "a method";
    case InvokeKind::PropertyGet:
      return "a property get";
    case InvokeKind::PropertyPut:
      return "a property put";
  }
  return "an unknown invocation";
}

// Why id cannot be invoked as kind.
Status RefuseInvocation(MemberId id, InvokeKind kind) {
  // After a failed lookup for a put, a getter under the same id means the property exists but has
  // no setter, which deserves a clearer answer than "not found".
  if (kind == InvokeKind::PropertyPut) {
    if (const MemberInfo* getter = FindMember(id, InvokeKind::PropertyGet)) {
      return Status{StatusCode::ReadOnlyProperty,
                    Utf16ToUtf8(getter->name) + " is a read-only property"};
    }
  }
  // Both remaining refusals carry the same code; only the text tells an unknown id from a known
  // one invoked the wrong way.
  if (!HasMemberId(id)) {
    return Status{StatusCode::MemberNotFound, "no member has the id " + MemberIdText(id)};
  }
  return Status{StatusCode::MemberNotFound, "the member " + MemberIdText(id) +
                                                " cannot be invoked as " +
                                                std::string{InvokeKindName(kind)}};
}

// Keeps the code of the failed conversion and adds where it happened. index counts from 0 and must
// lie within member.parameters, while the message counts from 1: index 0 reads "argument 1".
Status ArgumentMismatch(const MemberInfo& member, std::size_t index, const Status& cause) {
  const ParameterInfo& parameter = member.parameters[index];
  std::string description = "argument " + std::to_string(index + 1) + " (" +
                            Utf16ToUtf8(parameter.name) + ") of " + Utf16ToUtf8(member.name) +
                            " does not convert";
  if (!cause.description().empty()) description += ": " + cause.description();
  return Status{cause.code(), std::move(description)};
}

// A by-value parameter takes the argument's value (or the referenced value) converted.
Status BooleanArgument(const MemberInfo& member, const Argument& argument, bool& out) {
  Status status = argument.value().ToBoolean(out);
  // The index is fixed at 0 here and in TextArgument, so both fit only members whose converted
  // argument is the first.
  return status.ok() ? status : ArgumentMismatch(member, 0, status);
}

Status TextArgument(const MemberInfo& member, const Argument& argument, std::u16string& out) {
  Status status = argument.value().ToText(out);
  return status.ok() ? status : ArgumentMismatch(member, 0, status);
}

// Every call starts with the caller's result empty; one that is empty already stays as it is.
void ClearResult(Variant* result) {
  if (result != nullptr && result->kind() != VariantKind::Empty) *result = Variant{};
}

// A null result means the caller wants no value, which is then dropped.
void Deliver(Variant* result, Variant&& value) {
  if (result != nullptr) *result = std::move(value);
}

// Where a member writes its text result: straight into the caller's variant, or into
// scratch when the caller takes no result.
std::u16string& TextResult(Variant* result, std::u16string& scratch) {
  if (result == nullptr) return scratch;
  *result = Variant::Text({});
  // The reference points into *result, so the variant must not be reassigned while the member
  // writes. Its kind is already Text before the call, and stays so if the call fails.
  return result->text();
}

}  // namespace

Status Dispatch::GetIdOfName(std::u16string_view name, MemberId& id) const {
  return GuardCall([&] {
    // id is written only on a match; an unknown name leaves the caller's value as it was.
    const std::optional<MemberId> found = FindMemberId(name);
    if (!found) {
      return Status{StatusCode::UnknownName, "no member is named \"" + Utf16ToUtf8(name) + "\""};
    }
    id = *found;
    return Status{};
  });
}

Status Dispatch::Invoke(MemberId id, InvokeKind kind, std::span<Argument> arguments,
                        Variant* result) const {
  VandrelCalc& control = *control_;
  return GuardCall([&] {
    // Comes before every check, so a refused call also leaves the result empty rather than holding
    // an old value.
    ClearResult(result);
    const MemberInfo* member = FindMember(id, kind);
    if (member == nullptr) return RefuseInvocation(id, kind);
    // The count must match exactly. The cases below rely on this when they read arguments[0]
    // without a check of their own.
    if (arguments.size() != member->parameters.size()) {
      return Status{StatusCode::WrongArgumentCount, Utf16ToUtf8(member->name) + " takes " +
                                                        std::to_string(member->parameters.size()) +
                                                        " argument(s), not " +
                                                        std::to_string(arguments.size())};
    }

    // The lookup has already matched kind, so only the properties with both a get and a put test
    // it again.
    switch (id) {
      case MEMBER_ID_CLEAR_VAR_LIST:
        return control.ClearVarList();

      case MEMBER_ID_GET_VARIABLE_VALUE: {
        std::u16string name;
        Status status = TextArgument(*member, arguments[0], name);
        if (!status.ok()) return status;
        std::u16string scratch;
        return control.GetVariableValue(name, TextResult(result, scratch));
      }

      case MEMBER_ID_GET_EXPRESSION_VALUE: {
        // Exp is in and out: it must come by reference, as text.
        Variant* const exp_target = arguments[0].target();
        if (exp_target == nullptr || exp_target->kind() != VariantKind::Text) {
          return Status{StatusCode::TypeMismatch,
                        "argument 1 (Exp) of GetExpressionValue must be a text by reference"};
        }
        // Changed in place, so it also holds what a failed call left in it; the caller's
        // text keeps its capacity from call to call.
        std::u16string scratch;
        return control.GetExpressionValue(exp_target->text(), TextResult(result, scratch));
      }

      case MEMBER_ID_SHOW_ABOUT:
        return control.ShowAbout();

      case MEMBER_ID_ERROR_SHOW_ENABLED: {
        if (kind == InvokeKind::PropertyGet) {
          // Compared with VARIANT_FALSE because a true VARIANT_BOOL is -1, not 1.
          Deliver(result, Variant::Boolean(control.ErrorShowEnabled() != VARIANT_FALSE));
          return Status{};
        }
        bool enabled = false;
        Status status = BooleanArgument(*member, arguments[0], enabled);
        // A failed conversion returns before the setter runs, so the property keeps its value.
        if (!status.ok()) return status;
        return control.SetErrorShowEnabled(ToVariantBool(enabled));
      }

      case MEMBER_ID_NUMERICAL_RESULT:
        Deliver(result, Variant::Double(control.NumericalResult()));
        return Status{};

      case MEMBER_ID_VARS_LIST:
        Deliver(result, Variant::Text(control.VarsList()));
        return Status{};

      case MEMBER_ID_ERROR_CAPTURED:
        Deliver(result, Variant::Boolean(control.ErrorCaptured() != VARIANT_FALSE));
        return Status{};

      case MEMBER_ID_ERROR_NUMBER:
        Deliver(result, Variant::Int16(control.ErrorNumber()));
        return Status{};

      case MEMBER_ID_ERROR_WINDOW_CAPTION: {
        if (kind == InvokeKind::PropertyGet) {
          Deliver(result, Variant::Text(control.ErrorWindowCaption()));
          return Status{};
        }
        std::u16string caption;
        Status status = TextArgument(*member, arguments[0], caption);
        if (!status.ok()) return status;
        return control.SetErrorWindowCaption(std::move(caption));
      }

      // Reached when the lookup knows a member that has no case here; a new member needs both.
      default:
        return RefuseInvocation(id, kind);
    }
  });
}

}  // namespace vandrelcalc::control
