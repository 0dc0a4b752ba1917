// The JSON Lines protocol: request validation, one handler per op, answer encoding.
#include "cli/json_protocol.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/exit_status.hpp"
#include "cli/failed_call.hpp"
#include "cli/line_mode.hpp"
#include "cli/store_json.hpp"
#include "vandrelcalc/diagnostic.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/formula_set.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::cli {

struct JsonHost::State {
  State(Calculator& c, PreparedBound b, BindingBound v) : calc(c), bound(b), binding_bound(v) {}

  Calculator& calc;
  PreparedBound bound;
  // The text bytes charged to each prepared id not yet released, and their sum.
  std::unordered_map<std::uint64_t, std::size_t> kept;
  std::size_t kept_bytes = 0;

  // The bound variables by id (1, 2, 3, ... in the order of the run, never given twice),
  // each with the bytes charged to it, and their sum.
  struct Binding {
    BoundVariable variable;
    std::size_t charge;
  };
  BindingBound binding_bound;
  std::unordered_map<std::uint64_t, Binding> bindings;
  std::size_t binding_bytes = 0;
  std::uint64_t last_binding_id = 0;
};

namespace {

using State = JsonHost::State;
using Request = nlohmann::json;
using Answer = nlohmann::ordered_json;  // answers keep the order their fields are written in

constexpr std::string_view JSON_SPACES = " \t\r\n";
constexpr std::string_view PROPERTY_ERROR_SHOW_ENABLED = "ErrorShowEnabled";
constexpr std::string_view PROPERTY_ERROR_WINDOW_CAPTION = "ErrorWindowCaption";
// The host's own setting, not the control's: kept for new and loaded instances.
constexpr std::string_view PROPERTY_STRICT_NAMES = "StrictNames";
// The answer to a line too large to hold in memory, which never reaches the parser.
constexpr std::string_view LINE_TOO_LARGE = R"({"bad_request":"line too large"})";
// Written when no answer could be made (memory exhausted while building it, say); every
// text comes from valid UTF-8, so encoding cannot fail. A last guard that keeps the
// one-answer-per-line promise.
constexpr std::string_view NO_ANSWER =
    R"({"failed":"invalid","reason":"the answer could not be made"})";
constexpr std::string_view MEMORY_RAN_OUT = "the memory ran out during the call";
constexpr std::string_view UNTOLD_FAILURE = "the call failed";

// A request that cannot be served; thrown by the field readers, answered as bad_request.
struct BadRequest {
  // Sent unchanged as the text of the bad_request answer, so it is worded for whoever wrote the
  // request.
  std::string reason;
};

// The reference points into request, which Serve keeps until the answer is built. A field set to
// null is found here, so it fails the caller's type check instead of being reported as missing.
const Request& RequireField(const Request& request, std::string_view name) {
  const auto found = request.find(name);
  if (found == request.end()) throw BadRequest{"missing field: " + std::string{name}};
  return *found;
}

const std::string& RequireString(const Request& request, std::string_view name) {
  const Request& field = RequireField(request, name);
  if (!field.is_string()) throw BadRequest{"field " + std::string{name} + " must be a string"};
  return field.get_ref<const std::string&>();
}

bool RequireBoolean(const Request& request, std::string_view name) {
  const Request& field = RequireField(request, name);
  if (!field.is_boolean()) throw BadRequest{"field " + std::string{name} + " must be a Boolean"};
  return field.get<bool>();
}

// The parser stores integers without a minus sign as unsigned and negative ones as signed, hence
// two checks. 2147483647 passes the first; 2147483648 fails it and is kept out of the second by
// its unsigned type; -2147483648 passes the second. 5.0 is stored as a floating-point number and
// is refused.
std::int32_t RequireInt32(const Request& request, std::string_view name) {
  const Request& field = RequireField(request, name);
  using Limits = std::numeric_limits<std::int32_t>;
  if (field.is_number_unsigned() && field.get<std::uint64_t>() <= Limits::max()) {
    return static_cast<std::int32_t>(field.get<std::uint64_t>());
  }
  if (field.is_number_integer() && !field.is_number_unsigned()) {
    const auto value = field.get<std::int64_t>();
    if (value >= Limits::min() && value <= Limits::max()) return static_cast<std::int32_t>(value);
  }
  throw BadRequest{"field " + std::string{name} + " must be an integer in the 32-bit range"};
}

const Request& RequireObject(const Request& request, std::string_view name) {
  const Request& field = RequireField(request, name);
  if (!field.is_object()) throw BadRequest{"field " + std::string{name} + " must be an object"};
  return field;
}

// An optional Boolean field: fallback when the request leaves it out.
bool OptionalBoolean(const Request& request, std::string_view name, bool fallback) {
  // Only a missing field gives the fallback: one that is present with another type, null included,
  // is refused by RequireBoolean.
  return request.contains(name) ? RequireBoolean(request, name) : fallback;
}

// "vars": false asks an evaluation to leave the listing out of its answer: the listing
// can reach 130 KB, and it is the same from one answer to the next unless a variable is
// added or removed.
bool WithVars(const Request& request) { return OptionalBoolean(request, "vars", true); }

// A null box becomes a JSON null, so the "box" field is present in an answer even when no box was
// shown.
Answer BoxAnswer(const MessageBoxText* box) {
  if (!box) return nullptr;
  return Answer{{"caption", box->caption}, {"text", box->text}};
}

// A store that cannot be read throws before it is returned, so HandleLoad never reaches
// LoadInstance with half of one.
PropertyStore ReadStore(const Request& object) {
  PropertyStore store;
  if (auto reason = ReadStoreJson(object, store)) throw BadRequest{std::move(*reason)};
  return store;
}

Answer Ok() { return Answer{{"ok", true}}; }

// A double in JSON: a number, or the strings "nan", "inf" and "-inf" that JSON has no
// number for.
Answer ExactNumber(double value) {
  // Without these strings the library would write all three values as null, and they could not be
  // told apart. NaN is tested first, since it has no useful sign.
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return value;
}

double RequireExactNumber(const Request& request, std::string_view name) {
  const Request& field = RequireField(request, name);
  if (field.is_number()) return field.get<double>();
  if (field.is_string()) {
    const std::string& text = field.get_ref<const std::string&>();
    if (text == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (text == "inf") return std::numeric_limits<double>::infinity();
    if (text == "-inf") return -std::numeric_limits<double>::infinity();
  }
  throw BadRequest{"field " + std::string{name} +
                   " must be a number, \"nan\", \"inf\" or \"-inf\""};
}

// The id of a prepared expression: an integer JSON number.
std::uint64_t RequireId(const Request& request) {
  // Checks the form only: -1, 3.0 and "3" are refused here, while an id that names no prepared
  // expression is found out by RunPrepared or Release.
  const Request& field = RequireField(request, "id");
  if (field.is_number_unsigned()) return field.get<std::uint64_t>();
  throw BadRequest{"field id must be the integer a prepare answer gave"};
}

// Where the errors are: null when there are none; offsets in UTF-16 code units of the
// request's exp, the message in English.
Answer DiagnosticAnswer(const Diagnostic& diagnostic) {
  if (diagnostic.empty()) return Answer(nullptr);
  const DiagnosticError& first = diagnostic.first();
  Answer errors = Answer::array();
  for (const DiagnosticError& error : diagnostic.errors) {
    errors.push_back(Answer::array({error.number, error.start, error.end}));
  }
  return Answer{{"first", first.number},
                {"at", Answer::array({first.start, first.end})},
                {"token", Utf16ToUtf8(diagnostic.Token(first))},
                {"message", Utf16ToUtf8(ErrorMessage(first.number, MessageLanguage::English))},
                {"errors", std::move(errors)},
                {"hint", Utf16ToUtf8(first.hint)}};
}

// The errors of the evaluation that has just run.
Answer DiagnosticAnswer(const Calculator& calc) { return DiagnosticAnswer(calc.LastDiagnostic()); }

// The answer of an evaluation that has just run.
Answer EvaluationAnswer(Calculator& calc, const std::string& result, bool with_vars) {
  // Apart from result, everything is read from calc's present state, so no other call that changes
  // calc may come between the evaluation and this.
  Answer answer{{"result", result},
                {"exp", calc.Exp()},
                {"numerical", JsonNumber(calc.NumericalResult())},
                {"error_captured", calc.ErrorCaptured()},
                {"error_number", calc.ErrorNumber()},
                {"box", BoxAnswer(calc.LastErrorBox())},
                {"diagnostic", DiagnosticAnswer(calc)}};
  if (with_vars) answer["vars"] = calc.VarsList();
  return answer;
}

Answer HandleEval(State& host, const Request& request) {
  const std::string& exp = RequireString(request, "exp");
  const bool with_vars = WithVars(request);
  return EvaluationAnswer(host.calc, host.calc.Evaluate(exp), with_vars);
}

// A prepared text's inputs: an array of names (strings), when given.
std::optional<std::vector<std::string_view>> OptionalNames(const Request& request,
                                                           std::string_view name) {
  const auto found = request.find(name);
  if (found == request.end()) return std::nullopt;
  if (!found->is_array()) throw BadRequest{"field " + std::string{name} + " must be an array of names"};
  std::vector<std::string_view> names;
  for (const Request& item : *found) {
    if (!item.is_string()) {
      throw BadRequest{"field " + std::string{name} + " must be an array of names"};
    }
    names.push_back(item.get_ref<const std::string&>());
  }
  return names;
}

// A run's values: an array of numbers, "nan", "inf" and "-inf" as for a single value,
// when given.
std::optional<std::vector<double>> OptionalValues(const Request& request, std::string_view name) {
  const auto found = request.find(name);
  if (found == request.end()) return std::nullopt;
  const BadRequest refused{"field " + std::string{name} +
                          " must be an array of numbers, \"nan\", \"inf\" or \"-inf\""};
  if (!found->is_array()) throw refused;
  std::vector<double> values;
  for (const Request& item : *found) {
    try {
      values.push_back(RequireExactNumber(Request{{"value", item}}, "value"));
    } catch (const BadRequest&) {
      throw refused;
    }
  }
  return values;
}

Answer HandleRun(State& host, const Request& request) {
  const std::uint64_t id = RequireId(request);
  const bool with_vars = WithVars(request);
  const std::optional<std::vector<double>> values = OptionalValues(request, "values");
  std::string result;
  if (!(values ? host.calc.RunPrepared(id, *values, result) : host.calc.RunPrepared(id, result))) {
    throw BadRequest{"no prepared expression " + std::to_string(id)};
  }
  return EvaluationAnswer(host.calc, result, with_vars);
}

[[noreturn]] void FailOverflow(const std::string& reason) {
  throw CallFailed(FailureKind::Overflow, reason);
}

// A text that every run would fail on, or one past the host's bound, is not kept.
Answer HandlePrepare(State& host, const Request& request) {
  const std::string& exp = RequireString(request, "exp");
  const std::optional<std::vector<std::string_view>> inputs = OptionalNames(request, "inputs");
  // Refuses what every run fails on, and inputs SetVariable would refuse.
  PreparedExpression prepared = inputs ? host.calc.Prepare(exp, *inputs) : host.calc.Prepare(exp);
  // The bytes kept: the text's, and its inputs' names as the prepared expression keeps them.
  std::size_t charge = exp.size();
  for (const std::string& name : prepared.Inputs()) charge += name.size();
  const PreparedBound& bound = host.bound;
  if (host.kept.size() >= bound.count) {
    FailOverflow("the host keeps at most " + std::to_string(bound.count) +
                 " prepared expressions: release one to prepare another");
  }
  if (charge > bound.text_bytes - host.kept_bytes) {
    FailOverflow("the host keeps at most " + std::to_string(bound.text_bytes) +
                 " bytes of prepared texts, " + std::to_string(host.kept_bytes) +
                 " of them in use: release some to prepare these " + std::to_string(charge));
  }
  Answer answer{{"prepared", 0}};
  if (inputs) answer["inputs"] = prepared.Inputs();  // as the variables keep them
  const std::uint64_t id = host.calc.Keep(std::move(prepared));
  host.kept.emplace(id, charge);
  host.kept_bytes += charge;
  answer["prepared"] = id;
  return answer;
}

Answer HandleRelease(State& host, const Request& request) {
  const std::uint64_t id = RequireId(request);
  if (!host.calc.Release(id)) throw BadRequest{"no prepared expression " + std::to_string(id)};
  if (const auto kept = host.kept.find(id); kept != host.kept.end()) {
    host.kept_bytes -= kept->second;
    host.kept.erase(kept);
  }
  return Ok();
}

// A new or loaded instance starts with no prepared expression and no bound variable.
void ForgetPrepared(State& host) {
  host.kept.clear();
  host.kept_bytes = 0;
  host.bindings.clear();
  host.binding_bytes = 0;
}

// What a bound variable is charged beyond its name: the handle, its slot record and the
// map's node.
constexpr std::size_t BINDING_CHARGE = 128;

// The bound variable of a request's "bound" field: an id a bind answer gave, not unbound.
auto RequireBinding(State& host, const Request& request) {
  const Request& field = RequireField(request, "bound");
  if (!field.is_number_unsigned()) {
    throw BadRequest{"field bound must be the integer a bind answer gave"};
  }
  const std::uint64_t id = field.get<std::uint64_t>();
  const auto found = host.bindings.find(id);
  if (found == host.bindings.end()) throw BadRequest{"no bound variable " + std::to_string(id)};
  return found;
}

// The variable is bound as SetVariable would take its name; a bind past the host's bound
// creates nothing.
Answer HandleBind(State& host, const Request& request) {
  const std::string& name = RequireString(request, "name");
  const std::size_t charge = name.size() + BINDING_CHARGE;
  const std::size_t limit = host.binding_bound.bytes;
  if (charge > limit - host.binding_bytes) {
    FailOverflow("the host keeps at most " + std::to_string(limit) + " bytes of bound variables, " +
                 std::to_string(host.binding_bytes) +
                 " of them in use: unbind some to bind another");
  }
  BoundVariable variable = host.calc.Bind(name);
  const std::uint64_t id = ++host.last_binding_id;
  host.bindings.emplace(id, State::Binding{std::move(variable), charge});
  host.binding_bytes += charge;
  return Answer{{"bound", id}};
}

Answer HandleSetBound(State& host, const Request& request) {
  const auto binding = RequireBinding(host, request);
  binding->second.variable.Set(RequireExactNumber(request, "value"));
  return Ok();
}

Answer HandleGetBound(State& host, const Request& request) {
  const std::optional<double> value = RequireBinding(host, request)->second.variable.Value();
  return Answer{{"value", value ? ExactNumber(*value) : Answer(nullptr)}};
}

Answer HandleUnbind(State& host, const Request& request) {
  const auto binding = RequireBinding(host, request);
  host.binding_bytes -= binding->second.charge;
  host.bindings.erase(binding);
  return Ok();
}

// A stop for the recalculation of setvar and define: "max_recalculated", the most formulas
// it may recalculate (none by default). The formulas it leaves are stale (see FormulaSet).
std::size_t OptionalRecalculationLimit(const Request& request) {
  const auto found = request.find("max_recalculated");
  if (found == request.end()) return StopOptions::NO_LIMIT;
  if (!found->is_number_unsigned()) {
    throw BadRequest{"field max_recalculated must be a non-negative integer"};
  }
  const std::uint64_t limit = found->get<std::uint64_t>();
  return limit < StopOptions::NO_LIMIT ? static_cast<std::size_t>(limit) : StopOptions::NO_LIMIT;
}

// Runs call() with the set's limit at `limit` for it alone; a recalculation it stopped is a
// failed call of kind cancelled that says how many formulas it recalculated.
template <typename Call>
Answer Recalculating(FormulaSet& formulas, std::size_t limit, Call&& call) {
  struct Limit {
    FormulaSet& formulas;
    ~Limit() { formulas.SetRecalculationLimit(StopOptions::NO_LIMIT); }
  } const restore{formulas};
  formulas.SetRecalculationLimit(limit);
  try {
    return call();
  } catch (const EvaluationCancelled& stopped) {
    return Answer{{"failed", FAILURE_CANCELLED},
                  {"reason", stopped.what()},
                  {"done", stopped.points_done()}};
  }
}

// The fields are read one statement each: a bad request names the first wrong one, the
// same whatever order a compiler gives to a call's arguments.
Answer HandleSetVar(State& host, const Request& request) {
  const std::string& name = RequireString(request, "name");
  const double value = RequireExactNumber(request, "value");
  const std::size_t limit = OptionalRecalculationLimit(request);
  // With named formulas, the answer counts the formulas the change recalculated.
  if (host.calc.HasFormulas()) {
    return Recalculating(host.calc.Formulas(), limit, [&] {
      return Answer{{"ok", true}, {"recalculated", host.calc.Formulas().SetInput(name, value)}};
    });
  }
  host.calc.SetVariable(name, value);
  return Ok();
}

Answer HandleDefConst(State& host, const Request& request) {
  const std::string& name = RequireString(request, "name");
  host.calc.DefineConstant(name, RequireExactNumber(request, "value"));
  return Ok();
}

Answer HandleGetNum(State& host, const Request& request) {
  const std::optional<double> value = host.calc.VariableNumber(RequireString(request, "name"));
  return Answer{{"value", value ? ExactNumber(*value) : Answer(nullptr)}};
}

Answer HandleGet(State& host, const Request& request) {
  return Answer{{"value", host.calc.GetVariableValue(RequireString(request, "name"))}};
}

Answer HandleClear(State& host, const Request&) {
  host.calc.ClearVarList();
  return Ok();
}

Answer HandleSet(State& host, const Request& request) {
  const std::string& property = RequireString(request, "property");
  if (property == PROPERTY_ERROR_SHOW_ENABLED) {
    host.calc.SetErrorShowEnabled(RequireBoolean(request, "value"));
  } else if (property == PROPERTY_ERROR_WINDOW_CAPTION) {
    host.calc.SetErrorWindowCaption(RequireString(request, "value"));
  } else if (property == PROPERTY_STRICT_NAMES) {
    host.calc.SetStrictNames(RequireBoolean(request, "value"));
  } else {
    throw BadRequest{"unknown property: " + property};
  }
  return Ok();
}

Answer HandleState(State& host, const Request&) {
  return Answer{{"numerical", JsonNumber(host.calc.NumericalResult())},
                {"error_captured", host.calc.ErrorCaptured()},
                {"error_number", host.calc.ErrorNumber()},
                {"vars", host.calc.VarsList()},
                {"error_show_enabled", host.calc.ErrorShowEnabled()},
                {"error_window_caption", host.calc.ErrorWindowCaption()}};
}

Answer HandleNew(State& host, const Request&) {
  host.calc.PlaceNewInstance();
  ForgetPrepared(host);
  return Ok();
}

Answer HandleLoad(State& host, const Request& request) {
  host.calc.LoadInstance(ReadStore(RequireObject(request, "store")));
  ForgetPrepared(host);
  return Ok();
}

Answer HandleSave(State& host, const Request&) {
  return Answer{{"store", StoreToJson(host.calc.SaveInstance())}};
}

Answer HandleResize(State& host, const Request& request) {
  const ControlSize requested{RequireInt32(request, "width"), RequireInt32(request, "height")};
  const ControlSize size = host.calc.Resize(requested);
  return Answer{{"width", size.width}, {"height", size.height}};
}

// The names a text uses: one list per kind, and the spans of their first appearances
// beside them, in UTF-16 code units of exp as the diagnostic's.
Answer HandleNames(State& host, const Request& request) {
  const FormulaNames names = host.calc.Names(RequireString(request, "exp"));
  Answer answer;
  Answer spans = Answer::object();
  const std::pair<std::string_view, const std::vector<NameUse>*> kinds[] = {
      {"reads", &names.reads},
      {"assigns", &names.assigns},
      {"functions", &names.functions},
      {"constants", &names.constants}};
  for (const auto& [key, list] : kinds) {
    Answer kind_names = Answer::array();
    Answer kind_spans = Answer::array();
    for (const NameUse& use : *list) {
      kind_names.push_back(use.name);
      kind_spans.push_back(Answer::array({use.start, use.end}));
    }
    answer[std::string{key}] = std::move(kind_names);
    spans[std::string{key}] = std::move(kind_spans);
  }
  answer["spans"] = std::move(spans);
  answer["diagnostic"] = DiagnosticAnswer(names.diagnostic);
  return answer;
}

// Named formulas: a definition that would close a cycle is a failed call of its own kind,
// which names the cycle's members.
Answer HandleDefine(State& host, const Request& request) {
  const std::string& name = RequireString(request, "name");
  const std::string& exp = RequireString(request, "exp");
  const std::size_t limit = OptionalRecalculationLimit(request);
  return Recalculating(host.calc.Formulas(), limit, [&] {
    try {
      host.calc.Formulas().Define(name, exp);
    } catch (const FormulaCycle& cycle) {
      return Answer{{"failed", "cycle"}, {"reason", cycle.what()}, {"cycle", cycle.cycle()}};
    }
    return Ok();
  });
}

Answer HandleValue(State& host, const Request& request) {
  const std::string& name = RequireString(request, "name");
  const std::optional<FormulaSet::Value> value = host.calc.Formulas().ValueOf(name);
  if (!value) throw BadRequest{"no formula " + name};
  Answer answer{{"result", value->result}, {"numerical", JsonNumber(value->numerical)}};
  if (host.calc.Formulas().IsStale(name)) {
    answer["stale"] = true;  // a stopped recalculation left it
  } else if (!value->failed_through.empty()) {
    answer["failed_through"] = value->failed_through;
  } else if (!value->diagnostic.empty()) {
    answer["error_number"] = value->diagnostic.errors.back().number;
    answer["diagnostic"] = DiagnosticAnswer(value->diagnostic);
  }
  return answer;
}

Answer HandleUndefine(State& host, const Request& request) {
  const std::string& name = RequireString(request, "name");
  if (!host.calc.Formulas().Undefine(name)) throw BadRequest{"no formula " + name};
  return Ok();
}

Answer HandleDefs(State& host, const Request&) {
  Answer defs = Answer::array();
  for (const FormulaSet::Definition& definition : host.calc.Formulas().Definitions()) {
    defs.push_back(Answer{{"name", definition.name}, {"exp", definition.text}});
  }
  return Answer{{"defs", std::move(defs)}};
}

Answer HandleAbout(State& host, const Request&) {
  const MessageBoxText box = host.calc.About();
  return Answer{{"caption", box.caption}, {"text", box.text}};
}

struct Op {
  std::string_view name;
  Answer (*handle)(State&, const Request&);
  bool evaluates;  // its answers, failed ones too, tell the state the evaluation left
};

constexpr std::array OPS = {
    Op{"eval", HandleEval, true},        Op{"get", HandleGet, false},
    Op{"clear", HandleClear, false},     Op{"set", HandleSet, false},
    Op{"state", HandleState, false},     Op{"new", HandleNew, false},
    Op{"load", HandleLoad, false},       Op{"save", HandleSave, false},
    Op{"resize", HandleResize, false},   Op{"about", HandleAbout, false},
    Op{"setvar", HandleSetVar, false},   Op{"getnum", HandleGetNum, false},
    Op{"prepare", HandlePrepare, false}, Op{"run", HandleRun, true},
    Op{"release", HandleRelease, false}, Op{"defconst", HandleDefConst, false},
    Op{"bind", HandleBind, false},       Op{"setbound", HandleSetBound, false},
    Op{"unbind", HandleUnbind, false},   Op{"getbound", HandleGetBound, false},
    Op{"names", HandleNames, false},     Op{"define", HandleDefine, false},
    Op{"value", HandleValue, false},     Op{"undefine", HandleUndefine, false},
    Op{"defs", HandleDefs, false},
};

// Names match exactly, case included. The reference stays valid because the table is static.
const Op& FindOp(const std::string& name) {
  for (const Op& op : OPS) {
    if (op.name == name) return op;
  }
  throw BadRequest{"unknown op: " + name};
}

// The answer of a call that ended without a result. An op that evaluates tells the state
// its evaluation left, as its answer does; any other changed none of it and tells only
// the failure. The reason comes last in both.
Answer FailedAnswer(Calculator& calc, const FailedCall& failure, bool evaluates, bool with_vars) {
  Answer answer{{"failed", failure.kind}};
  if (evaluates) {
    answer["exp"] = calc.Exp();
    answer["error_captured"] = calc.ErrorCaptured();
    answer["error_number"] = calc.ErrorNumber();
    answer["box"] = BoxAnswer(calc.LastErrorBox());
    answer["diagnostic"] = DiagnosticAnswer(calc);
    if (with_vars) answer["vars"] = calc.VarsList();
  }
  answer["reason"] = failure.message.empty() ? std::string{UNTOLD_FAILURE} : failure.message;
  return answer;
}

// UTF-8 is checked first, so texts that handlers pass on or quote in a reason are valid. For
// {"op":x} the parser reports byte 7, and the reason names byte 6, where the x stands.
Request ParseRequest(std::string_view line) {
  if (const auto offset = FindInvalidUtf8(line)) {
    throw BadRequest{"invalid UTF-8 at byte " + std::to_string(*offset)};
  }
  Request request;
  try {
    request = Request::parse(line);
  } catch (const Request::parse_error& error) {
    // The parser counts the bytes it read, the offending one included; the reason names
    // its offset from 0, as the UTF-8 reason does.
    const std::size_t offset = error.byte > 0 ? error.byte - 1 : 0;
    throw BadRequest{"invalid JSON at byte " + std::to_string(offset)};
  } catch (const Request::exception&) {  // a number beyond the double range
    throw BadRequest{"invalid JSON: a number is out of range"};
  }
  // An array or a bare number is valid JSON but has no named fields, which the field readers count
  // on.
  if (!request.is_object()) throw BadRequest{"not a JSON object"};
  return request;
}

Answer Serve(State& host, std::string_view line) {
  try {
    const Request request = ParseRequest(line);
    const Op& op = FindOp(RequireString(request, "op"));
    const bool with_vars = op.evaluates && WithVars(request);
    Answer answer;
    const auto failure = CatchFailure([&] {
      try {
        answer = op.handle(host, request);
      } catch (const std::bad_alloc&) {  // its what() is no sentence
        throw CallFailed(FailureKind::InvalidArgument, std::string{MEMORY_RAN_OUT});
      }
    });
    if (failure) return FailedAnswer(host.calc, *failure, op.evaluates, with_vars);
    return answer;
  } catch (const BadRequest& bad) {
    return Answer{{"bad_request", bad.reason}};
  }
}

}  // namespace

JsonHost::JsonHost(Calculator& calc, PreparedBound bound, BindingBound bindings)
    : state_(std::make_unique<State>(calc, bound, bindings)) {}

JsonHost::~JsonHost() = default;

std::optional<std::string> JsonHost::AnswerLine(std::string_view line) {
  if (line.find_first_not_of(JSON_SPACES) == std::string_view::npos) return std::nullopt;
  try {
    return Serve(*state_, line).dump(-1, ' ', false, Answer::error_handler_t::strict);
  } catch (const std::exception&) {
    return std::string{NO_ANSWER};
  }
}

int RunJsonMode(InputLines& in, std::ostream& out, std::ostream& err, JsonHost& host) {
  std::string line;
  while (true) {
    const InputLines::Got got = in.Next(line);
    if (got == InputLines::Got::End) return EXIT_ALL_EVALUATED;
    if (got == InputLines::Got::Failed) {
      out.flush();
      err << "vandrelcalc: " << ReadFailureNote(in.error()) << '\n' << std::flush;
      return EXIT_RUN_FAILED;
    }
    if (got == InputLines::Got::TooLarge) {
      out << LINE_TOO_LARGE << '\n' << std::flush;
    } else if (const auto answer = host.AnswerLine(line)) {
      out << *answer << '\n' << std::flush;
    }
    if (out.fail()) return EXIT_RUN_FAILED;  // no answer can arrive any more
  }
}

}  // namespace vandrelcalc::cli
