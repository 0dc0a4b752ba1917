// The public Evaluator: one EvaluatorState behind the C++ API.
#include "vandrelcalc/evaluator.hpp"

#include <algorithm>
#include <cassert>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "api/bulk.hpp"
#include "api/entry.hpp"
#include "api/evaluator_state.hpp"
#include "api/host_variables.hpp"
#include "api/parallel_bulk.hpp"
#include "api/formula_graph.hpp"
#include "api/prepared_binding.hpp"
#include "api/stop.hpp"
#include "api/variable_names.hpp"
#include "base/ascii.hpp"
#include "base/attributes.hpp"
#include "base/failure.hpp"
#include "base/number_text.hpp"
#include "normalise/fold.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc {

CallFailed::CallFailed(FailureKind kind, const std::string& what)
    : std::runtime_error(what), kind_(kind) {}

BulkEvaluationStopped::BulkEvaluationStopped(std::size_t points_done, std::size_t points)
    : CallFailed(FailureKind::InvalidArgument,
                 "the bulk evaluation stopped after " + std::to_string(points_done) + " of " +
                     std::to_string(points) +
                     " points: the instance or the prepared expression was released during it"),
      points_done_(points_done),
      points_(points) {}

BulkEvaluationStopped::BulkEvaluationStopped(std::size_t points_done, std::size_t points,
                                             FailureKind kind, const std::string& what)
    : CallFailed(kind, what), points_done_(points_done), points_(points) {}

ErrorDisplay::~ErrorDisplay() = default;

namespace {

// Ends an instance's state, or, while one of its evaluations runs (the host released the
// instance from its error box or a host function), leaves that to the evaluation's end:
// the state must outlive the frames that use it. The host's error display may be gone by
// then.
void EndState(std::unique_ptr<EvaluatorState> state) noexcept {
  if (state == nullptr || !state->Busy) return;  // ends here, with the unique_ptr
  state->ReleasePending = true;
  state->EndPending = true;
  state->Errors.Settings.Display = nullptr;
  (void)state.release();
}

// Around every outermost one-shot evaluation: ends a state that was released during it.
class EvaluationScope {
 public:
  explicit EvaluationScope(EvaluatorState& state) noexcept : state_(state) {}
  ~EvaluationScope() {
    if (state_.ReleasePending && !state_.Busy) delete &state_;
  }
  EvaluationScope(const EvaluationScope&) = delete;
  EvaluationScope& operator=(const EvaluationScope&) = delete;

 private:
  EvaluatorState& state_;
};

}  // namespace

Evaluator::Evaluator() : state_(std::make_unique<EvaluatorState>()) {}
Evaluator::~Evaluator() { EndState(std::move(state_)); }
Evaluator::Evaluator(Evaluator&&) noexcept = default;
Evaluator& Evaluator::operator=(Evaluator&& other) noexcept {
  if (this != &other) {
    EndState(std::move(state_));
    state_ = std::move(other.state_);
  }
  return *this;
}

std::u16string Evaluator::GetExpressionValue(std::u16string& Exp) {
  EvaluatorState& state = *state_;
  const EvaluationScope scope(state);
  std::u16string result = vandrelcalc::GetExpressionValue(state, Exp);
  if (!state.ReleasePending) AfterStores(state);
  return result;
}

std::string Evaluator::GetExpressionValue(std::string& exp) {
  std::u16string text = Utf8ToUtf16(exp);
  try {
    const std::u16string result = GetExpressionValue(text);
    exp = Utf16ToUtf8(text);
    return Utf16ToUtf8(result);
  } catch (const CallFailed&) {
    exp = Utf16ToUtf8(text);  // the text as far as the call had changed it
    throw;
  }
}

std::string Evaluator::Evaluate(std::string_view expression) {
  std::string exp{expression};
  return GetExpressionValue(exp);
}

void Evaluator::ClearVarList() {
  if (state_->Busy) {
    throw CallFailed(FailureKind::InvalidArgument,
                     "ClearVarList during an evaluation of the same instance");
  }
  state_->Vars.Clear();
  FormulasCleared(*state_);
}

std::u16string Evaluator::GetVariableValue(std::u16string_view varName) const {
  // Names are stored in lower case, and the language ignores case: so does the lookup.
  const std::int32_t slot = state_->Vars.Find(FoldedName(varName));
  if (slot == 0) return {};
  return NumberText(state_->Vars.ValueAt(slot));
}

std::string Evaluator::GetVariableValue(std::string_view varName) const {
  return Utf16ToUtf8(GetVariableValue(std::u16string_view{Utf8ToUtf16(varName)}));
}

std::u16string Evaluator::VarsList() const { return state_->Vars.Listing(); }
std::string Evaluator::VarsListUtf8() const { return Utf16ToUtf8(state_->Vars.Listing()); }

bool Evaluator::ErrorShowEnabled() const noexcept {
  return state_->Errors.Settings.ErrorShowEnabled;
}
void Evaluator::SetErrorShowEnabled(bool enabled) noexcept {
  state_->Errors.Settings.ErrorShowEnabled = enabled;
}

const std::u16string& Evaluator::ErrorWindowCaption() const noexcept {
  return state_->Errors.Settings.ErrorWindowCaption;
}
void Evaluator::SetErrorWindowCaption(std::u16string caption) {
  state_->Errors.Settings.ErrorWindowCaption = std::move(caption);
}
void Evaluator::SetErrorWindowCaption(std::string_view caption_utf8) {
  state_->Errors.Settings.ErrorWindowCaption = Utf8ToUtf16(caption_utf8);
}

double Evaluator::NumericalResult() const noexcept { return state_->NumericalResult; }
bool Evaluator::ErrorCaptured() const noexcept { return state_->Errors.ErrorCaptured; }
std::int16_t Evaluator::ErrorNumber() const noexcept {
  return state_->Errors.ErrorCaptured ? state_->Errors.ErrorNumber : std::int16_t{-1};
}

Diagnostic Evaluator::LastDiagnostic() const { return vandrelcalc::LastDiagnostic(*state_); }

void Evaluator::SetErrorDisplay(ErrorDisplay* display) noexcept {
  state_->Errors.Settings.Display = display;
}

namespace {

void RefuseWhileBusy(const EvaluatorState& state, const char* what) {
  if (state.Busy) {
    throw CallFailed(FailureKind::InvalidArgument,
                     std::string{what} + " during an evaluation of the same instance");
  }
}

// A name SetVariable does not take: one an expression would not read back as that variable.
[[noreturn]] void RefuseName() {
  throw CallFailed(FailureKind::InvalidArgument,
                   "not a name an expression reads back as a variable");
}

// A named formula's value, which only its inputs change.
[[noreturn]] void RefuseReadOnly(std::u16string_view folded) {
  throw CallFailed(FailureKind::InvalidArgument,
                   Utf16ToUtf8(folded) + " is a named formula, read-only: change its inputs or "
                                         "define it again");
}

bool IsCheckedHostName(const EvaluatorState& state, std::int32_t slot) noexcept {
  const auto index = static_cast<std::size_t>(slot);
  return state.HostNamesGeneration == state.Vars.Generation() &&
         index < state.HostNameChecked.size() && state.HostNameChecked[index];
}

void MarkCheckedHostName(EvaluatorState& state, std::int32_t slot) {
  if (state.HostNamesGeneration != state.Vars.Generation()) {
    state.HostNameChecked.clear();
    state.HostNamesGeneration = state.Vars.Generation();
  }
  const auto index = static_cast<std::size_t>(slot);
  if (index >= state.HostNameChecked.size()) state.HostNameChecked.resize(index + 1);
  state.HostNameChecked[index] = true;
}

}  // namespace

std::int32_t HostVariableSlot(EvaluatorState& state, std::u16string_view name) {
  if (IsFoldedName(name)) {
    // A name this instance has checked before costs one lookup.
    const std::int32_t slot = state.Vars.Find(name);
    if (slot != 0 && IsCheckedHostName(state, slot)) return slot;
  }
  std::optional<std::u16string> folded_copy;
  std::u16string_view folded = name;
  if (IsFoldedName(name)) {  // most names: nothing to fold, no copy
    if (!ReadsBackAsVariable(name)) RefuseName();
  } else {
    folded_copy = HostVariableName(name);
    if (!folded_copy) RefuseName();
    folded = *folded_copy;
  }
  if (state.Host != nullptr && state.Host->Find(folded) != nullptr) RefuseName();  // a host's word
  if (state.Host != nullptr && state.Host->IsReadOnly(folded)) RefuseReadOnly(folded);
  std::int32_t slot = state.Vars.Find(folded);
  if (slot == 0) {
    try {
      slot = state.Vars.Add(folded);
    } catch (const ArithmeticFailure&) {
      throw CallFailed(FailureKind::Overflow, "the list of variable names is full");
    }
  }
  MarkCheckedHostName(state, slot);
  return slot;
}

std::u16string HostVariableNameChecked(const EvaluatorState& state, std::u16string_view name) {
  std::optional<std::u16string> folded = HostVariableName(name);
  if (!folded || (state.Host != nullptr && state.Host->Find(*folded) != nullptr)) RefuseName();
  if (state.Host != nullptr && state.Host->IsReadOnly(*folded)) RefuseReadOnly(*folded);
  return std::move(*folded);
}

namespace {

// Calls f with the UTF-16 form of a UTF-8 name; short ASCII names need no allocation.
template <typename F>
auto WithUtf16Name(std::string_view name, F&& f) {
  constexpr std::size_t SHORT_NAME = 64;
  if (name.size() <= SHORT_NAME) {
    char16_t buffer[SHORT_NAME];
    bool ascii = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
      const auto byte = static_cast<unsigned char>(name[i]);
      ascii = ascii && byte < 0x80;
      buffer[i] = byte;
    }
    if (ascii) return f(std::u16string_view{buffer, name.size()});
  }
  const std::u16string converted = Utf8ToUtf16(name);
  return f(std::u16string_view{converted});
}

// The name as an expression reads it: folded, trimmed, lower case.
std::u16string ReadName(std::u16string_view name) {
  std::u16string folded{name};
  FoldCharacters(folded);
  return FoldedName(folded);
}

}  // namespace

void Evaluator::SetStrictNames(bool strict) {
  RefuseWhileBusy(*state_, "SetStrictNames");
  state_->StrictNames = strict;
}

bool Evaluator::StrictNames() const noexcept { return state_->StrictNames; }

void SetHostVariable(EvaluatorState& state, std::u16string_view name, double value) {
  RefuseWhileBusy(state, "SetVariable");
  const std::int32_t slot = HostVariableSlot(state, name);
  state.Vars.Store(slot, value);
  AfterStores(state);
}

void Evaluator::SetVariable(std::u16string_view name, double value) {
  SetHostVariable(*state_, name, value);
}

void Evaluator::SetVariable(std::string_view name, double value) {
  WithUtf16Name(name, [&](std::u16string_view name16) { SetVariable(name16, value); });
}

namespace {

// The name of a host's new word: one SetVariable would take, and no variable yet.
std::u16string HostWordName(const EvaluatorState& state, std::u16string_view name) {
  std::optional<std::u16string> folded = HostVariableName(name);
  if (!folded || state.Vars.Find(*folded) != 0) {
    throw CallFailed(FailureKind::InvalidArgument,
                     "not a name for a host's function or constant: a built-in word, a "
                     "variable, or no name an expression reads");
  }
  return std::move(*folded);
}

// After every change of the host's words: the parts see them, and names SetVariable has
// checked are checked again.
void WordsChanged(EvaluatorState& state) {
  state.Host = state.Words.Empty() ? nullptr : &state.Words;
  state.HostNameChecked.clear();
}

}  // namespace

void Evaluator::DefineFunction(std::string_view name, int min_args, int max_args,
                               HostFunction function) {
  RefuseWhileBusy(*state_, "DefineFunction");
  SettleDiagnostic(*state_);
  if (!function || min_args < 0 || max_args < min_args) {
    throw CallFailed(FailureKind::InvalidArgument,
                     "a host function needs a callable and 0 <= min_args <= max_args");
  }
  std::u16string folded = WithUtf16Name(
      name, [&](std::u16string_view name16) { return HostWordName(*state_, name16); });
  state_->Words.DefineFunction(std::move(folded), {min_args, max_args, std::move(function)});
  WordsChanged(*state_);
}

void Evaluator::DefineConstant(std::string_view name, double value) {
  RefuseWhileBusy(*state_, "DefineConstant");
  SettleDiagnostic(*state_);
  std::u16string folded = WithUtf16Name(
      name, [&](std::u16string_view name16) { return HostWordName(*state_, name16); });
  state_->Words.DefineConstant(std::move(folded), value);
  WordsChanged(*state_);
}

void Evaluator::DefineChangingConstant(std::string_view name, double value) {
  RefuseWhileBusy(*state_, "DefineChangingConstant");
  SettleDiagnostic(*state_);
  std::u16string folded = WithUtf16Name(
      name, [&](std::u16string_view name16) { return HostWordName(*state_, name16); });
  state_->Words.DefineConstant(std::move(folded), value, true);
  WordsChanged(*state_);
}

bool Evaluator::SetConstantValue(std::string_view name, double value) {
  RefuseWhileBusy(*state_, "SetConstantValue");
  // The host's words keep their generation: nothing worked out with them changes.
  return WithUtf16Name(name, [&](std::u16string_view name16) {
    return IsFoldedName(name16) ? state_->Words.SetChangingValue(name16, value)
                                : state_->Words.SetChangingValue(ReadName(name16), value);
  });
}

namespace {

bool UndefineWord(EvaluatorState& state, std::string_view name, bool function) {
  RefuseWhileBusy(state, "Undefine");
  SettleDiagnostic(state);
  const bool removed = WithUtf16Name(name, [&](std::u16string_view name16) {
    return state.Words.Undefine(ReadName(name16), function);
  });
  if (removed) WordsChanged(state);
  return removed;
}

std::vector<std::string> WordNames(const HostWords& words, bool functions) {
  std::vector<std::string> names;
  for (const std::u16string& name : words.Names(functions)) names.push_back(Utf16ToUtf8(name));
  return names;
}

}  // namespace

bool Evaluator::UndefineFunction(std::string_view name) {
  return UndefineWord(*state_, name, true);
}
bool Evaluator::UndefineConstant(std::string_view name) {
  return UndefineWord(*state_, name, false);
}

std::vector<std::string> Evaluator::HostFunctionNames() const {
  return WordNames(state_->Words, true);
}
std::vector<std::string> Evaluator::HostConstantNames() const {
  return WordNames(state_->Words, false);
}

std::optional<double> Evaluator::VariableNumber(std::u16string_view name) const {
  const std::int32_t slot =
      IsFoldedName(name) ? state_->Vars.Find(name) : state_->Vars.Find(ReadName(name));
  if (slot == 0) return std::nullopt;
  return state_->Vars.ValueAt(slot);
}

std::optional<double> Evaluator::VariableNumber(std::string_view name) const {
  return WithUtf16Name(name, [&](std::u16string_view name16) { return VariableNumber(name16); });
}

std::vector<Evaluator::Variable> Evaluator::Variables() const {
  const VariableTable& vars = state_->Vars;
  const std::int32_t count = vars.HasSlots() ? vars.Count() : 0;
  std::vector<Variable> variables;
  variables.reserve(static_cast<std::size_t>(count));
  for (std::int32_t slot = 1; slot <= count; ++slot) {
    variables.push_back({Utf16ToUtf8(vars.NameAt(slot)), vars.ValueAt(slot)});
  }
  return variables;
}

double Evaluator::RawResult() const noexcept { return state_->RawResult; }

PreparedExpression Evaluator::Prepare(std::u16string_view text) {
  return PreparedExpression{
      std::make_unique<PreparedBinding>(*state_, PrepareText(std::u16string{text}, state_->Words))};
}

PreparedExpression Evaluator::Prepare(std::string_view text) {
  return Prepare(std::u16string_view{Utf8ToUtf16(text)});
}

// ---------------------------------------------------------------------------------------
// Prepared expressions

PreparedBinding::PreparedBinding(EvaluatorState& owner, PreparedText prepared)
    : state(&owner), text(std::move(prepared)), next(owner.Prepared) {
  if (next != nullptr) next->previous = this;
  owner.Prepared = this;
}

PreparedBinding::~PreparedBinding() {
  if (state == nullptr) return;
  if (state->DiagnosticSource == &text.exp && state->Busy) {
    // Released during another evaluation of the instance, whose reports are not this
    // text's: that evaluation points the diagnostic at its own code when it ends.
    state->DiagnosticSource = nullptr;
    state->LastDiagnostic = {};
  } else if (state->DiagnosticSource == &text.exp) {
    // The last evaluation's diagnostic points into this text: it is worked out now.
    try {
      SettleDiagnostic(*state);
    } catch (...) {
      state->DiagnosticSource = nullptr;  // out of memory: only the spans are lost
      state->LastDiagnostic = {};
    }
  }
  if (previous != nullptr) {
    previous->next = next;
  } else {
    state->Prepared = next;
  }
  if (next != nullptr) next->previous = previous;
}

void ReleaseBindings(PreparedBinding* first) noexcept {
  for (PreparedBinding* binding = first; binding != nullptr;) {
    PreparedBinding* const following = binding->next;
    binding->state = nullptr;
    binding->previous = binding->next = nullptr;
    binding = following;
  }
}

void EndBinding(std::unique_ptr<PreparedBinding> binding) noexcept {
  if (binding == nullptr || binding->state == nullptr ||
      binding->state->RunningText != &binding->text) {
    return;  // ends here, with the unique_ptr
  }
  binding->release_pending = true;
  binding->state->EndPending = true;
  (void)binding.release();
}

namespace {

EvaluatorState& BoundState(const PreparedBinding* binding) {
  if (binding == nullptr || binding->state == nullptr) {
    throw CallFailed(FailureKind::InvalidArgument, "the prepared expression's instance has ended");
  }
  return *binding->state;
}

// Around every run of a prepared expression: ends the binding and then the instance when
// they were released during it (one flag of the instance tells either). The entries keep
// the binding and the state in locals, as the PreparedExpression itself may be gone once
// host code has run. The binding goes first: it unlinks itself from the instance and may
// settle the diagnostic. A run refused as a re-entry leaves both to the outer run.
class PreparedRun {
 public:
  // Expects: the binding's instance has not ended (it cannot end while the run is on).
  explicit PreparedRun(PreparedBinding& binding) noexcept : binding_(binding) {
    assert(binding.state != nullptr);
  }
  ~PreparedRun() {
    if (binding_.state->EndPending) [[unlikely]]
      End();
  }
  PreparedRun(const PreparedRun&) = delete;
  PreparedRun& operator=(const PreparedRun&) = delete;

 private:
  VANDRELCALC_OUT_OF_LINE void End() noexcept {
    EvaluatorState* const state = binding_.state;
    if (state->Busy) return;
    state->EndPending = false;
    if (binding_.release_pending) delete &binding_;
    if (state->ReleasePending) delete state;
  }

  PreparedBinding& binding_;
};

}  // namespace

PreparedExpression::PreparedExpression(std::unique_ptr<PreparedBinding> binding) noexcept
    : binding_(std::move(binding)) {}
PreparedExpression::~PreparedExpression() { EndBinding(std::move(binding_)); }
PreparedExpression::PreparedExpression(PreparedExpression&&) noexcept = default;
PreparedExpression& PreparedExpression::operator=(PreparedExpression&& other) noexcept {
  if (this != &other) {
    EndBinding(std::move(binding_));
    binding_ = std::move(other.binding_);
  }
  return *this;
}

std::u16string PreparedExpression::Evaluate() {
  PreparedBinding* const binding = binding_.get();
  EvaluatorState& state = BoundState(binding);
  const PreparedRun run(*binding);
  std::u16string result = EvaluatePrepared(state, binding->text, true);
  if (!state.EndPending) AfterStores(state);
  return result;
}

std::string PreparedExpression::EvaluateUtf8() { return Utf16ToUtf8(Evaluate()); }

namespace {

// EvaluateNumber where the register program's run was not taken or flagged.
VANDRELCALC_OUT_OF_LINE double EvaluateNumberExactly(PreparedBinding* binding) {
  EvaluatorState& state = BoundState(binding);
  const PreparedRun run(*binding);
  const double number = EvaluatePreparedNumberExactly(state, binding->text);
  if (!state.EndPending) AfterStores(state);
  return number;  // read before the run may end the state
}

// Where EvaluateNumber's quick run goes when it cannot end by itself.
double EndNumberRun(EvaluationParts& parts, double value) {
  auto* const binding = static_cast<PreparedBinding*>(parts.NumberRunContext);
  if (std::isnan(value)) return EvaluateNumberExactly(binding);
  AfterStores(*binding->state);
  return value;
}

}  // namespace

// The register program's run first, which ends the call: it calls no host code, so
// nothing can release the instance or the expression during it.
double EvaluateNumberOf(PreparedBinding* const binding) {
  if (binding != nullptr && binding->state != nullptr) [[likely]] {
    EvaluatorState& state = *binding->state;
    if (!state.Busy && binding->text.quick_generation == state.Words.Generation()) [[likely]] {
      state.NumberRunEnd = EndNumberRun;
      state.NumberRunContext = binding;
      return binding->text.program->RunForNumber(state);
    }
  }
  return EvaluateNumberExactly(binding);
}

double PreparedExpression::EvaluateNumber() { return EvaluateNumberOf(binding_.get()); }

namespace {

// The checks before a bulk evaluation's first point, and the slot of its variable; 0 when
// there are no values (a name SetVariable would refuse is refused all the same).
std::int32_t BulkSlot(EvaluatorState& state, std::string_view name, std::size_t values,
                      std::span<double> results, std::span<bool> errors) {
  if (results.size() != values || (!errors.empty() && errors.size() != values)) {
    throw CallFailed(FailureKind::InvalidArgument, "the result spans do not match the values");
  }
  RefuseWhileBusy(state, "EvaluateMany");
  if (values == 0) {
    const std::optional<std::u16string> folded = HostVariableName(Utf8ToUtf16(name));
    if (!folded || (state.Host != nullptr && state.Host->Find(*folded) != nullptr)) RefuseName();
    if (state.Host != nullptr && state.Host->IsReadOnly(*folded)) HostVariableSlot(state, *folded);
    return 0;
  }
  // Nothing between the points can clear the variables (ClearVarList is refused while an
  // evaluation runs), so the slot found for the first point holds for every point.
  return HostVariableSlot(state, Utf8ToUtf16(name));
}

// The checks before a bulk evaluation over columns, and the columns' slots, created for
// the first point; nothing when there are no points.
std::vector<PointColumn> BulkColumns(EvaluatorState& state,
                                     std::span<const PreparedExpression::Column> columns,
                                     std::span<double> results, std::span<bool> errors) {
  if (columns.empty()) {
    throw CallFailed(FailureKind::InvalidArgument, "EvaluateMany needs at least one column");
  }
  // The points: the length the columns share, a column of one value going with any.
  std::size_t points = 1;
  for (const PreparedExpression::Column& column : columns) {
    const std::size_t length = column.values.size();
    if (length == 1 || length == points) continue;
    if (points != 1) {
      throw CallFailed(FailureKind::InvalidArgument,
                       "the columns differ in length: " + std::to_string(points) + " and " +
                           std::to_string(length) + " values (one value goes with any length)");
    }
    points = length;
  }
  if (results.size() != points || (!errors.empty() && errors.size() != points)) {
    throw CallFailed(FailureKind::InvalidArgument, "the result spans do not match the columns");
  }
  RefuseWhileBusy(state, "EvaluateMany");
  // Every name is checked, and none given twice, before a variable is created.
  std::vector<std::u16string> names;
  names.reserve(columns.size());
  for (const PreparedExpression::Column& column : columns) {
    std::optional<std::u16string> folded = HostVariableName(Utf8ToUtf16(column.name));
    if (!folded || (state.Host != nullptr && state.Host->Find(*folded) != nullptr)) RefuseName();
    // A named formula's value: refused as SetVariable refuses it, before any is created.
    if (state.Host != nullptr && state.Host->IsReadOnly(*folded)) HostVariableSlot(state, *folded);
    if (std::find(names.begin(), names.end(), *folded) != names.end()) {
      throw CallFailed(FailureKind::InvalidArgument,
                       "EvaluateMany was given variable " + Utf16ToUtf8(*folded) + " twice");
    }
    names.push_back(std::move(*folded));
  }
  std::vector<PointColumn> point_columns;
  if (points == 0) return point_columns;
  point_columns.reserve(columns.size());
  for (std::size_t k = 0; k < columns.size(); ++k) {
    point_columns.push_back({HostVariableSlot(state, names[k]), columns[k].values});
  }
  return point_columns;
}

// Every bulk form's points, on the caller's thread or over `threads` threads. The limit
// makes a shorter run, whose points are those of a call with only them; a flag set already,
// or no point allowed, stops the call before the first point. A stopped run recalculates
// the formulas for the values the variables are left at before it throws, as a finished
// one does.
void RunBulk(PreparedBinding& binding, EvaluatorState& state, std::span<const PointColumn> columns,
             std::span<double> results, std::span<bool> errors, unsigned threads,
             const StopCheck& stop) {
  const PreparedRun run(binding);
  if (stop.Cancelled()) [[unlikely]] {
    StopCancelled(0, results, errors, false);
  }
  const std::size_t allowed = stop.PointsAllowed(results.size());
  if (allowed == 0) [[unlikely]] {
    StopCancelled(0, results, errors, true);
  }
  const std::span<double> run_results = results.first(allowed);
  const std::span<bool> run_errors = errors.empty() ? errors : errors.first(allowed);
  const std::size_t done =
      threads == 1 ? EvaluateInOrder(state, binding.text, columns, 0, run_results, run_errors, stop)
                   : EvaluatePoints(state, binding, columns, run_results, run_errors, threads, stop);
  if (state.EndPending) [[unlikely]] {
    StopBulk(done, results, errors);
  }
  AfterStores(state);  // once, for the values the variables are left at
  if (done != results.size()) [[unlikely]] {
    StopCancelled(done, results, errors, done == allowed);
  }
}

}  // namespace

void PreparedExpression::EvaluateMany(std::string_view name, std::span<const double> values,
                                      std::span<double> results, std::span<bool> errors) {
  EvaluateMany(name, values, results, errors, ParallelOptions{}, StopOptions{});
}

void PreparedExpression::EvaluateMany(std::span<const Column> columns, std::span<double> results,
                                      std::span<bool> errors) {
  EvaluateMany(columns, results, errors, ParallelOptions{}, StopOptions{});
}

void PreparedExpression::EvaluateMany(std::string_view name, std::span<const double> values,
                                      std::span<double> results, std::span<bool> errors,
                                      ParallelOptions options) {
  EvaluateMany(name, values, results, errors, options, StopOptions{});
}

void PreparedExpression::EvaluateMany(std::span<const Column> columns, std::span<double> results,
                                      std::span<bool> errors, ParallelOptions options) {
  EvaluateMany(columns, results, errors, options, StopOptions{});
}

void PreparedExpression::EvaluateMany(std::string_view name, std::span<const double> values,
                                      std::span<double> results, std::span<bool> errors,
                                      StopOptions stop) {
  EvaluateMany(name, values, results, errors, ParallelOptions{}, stop);
}

void PreparedExpression::EvaluateMany(std::span<const Column> columns, std::span<double> results,
                                      std::span<bool> errors, StopOptions stop) {
  EvaluateMany(columns, results, errors, ParallelOptions{}, stop);
}

void PreparedExpression::EvaluateMany(std::string_view name, std::span<const double> values,
                                      std::span<double> results, std::span<bool> errors,
                                      ParallelOptions options, StopOptions stop) {
  PreparedBinding* const binding = binding_.get();
  EvaluatorState& state = BoundState(binding);
  const std::int32_t slot = BulkSlot(state, name, values.size(), results, errors);
  if (slot == 0) return;
  const PointColumn column{slot, values};
  RunBulk(*binding, state, {&column, 1}, results, errors, options.threads, StopCheck{stop});
}

void PreparedExpression::EvaluateMany(std::span<const Column> columns, std::span<double> results,
                                      std::span<bool> errors, ParallelOptions options,
                                      StopOptions stop) {
  PreparedBinding* const binding = binding_.get();
  EvaluatorState& state = BoundState(binding);
  const std::vector<PointColumn> point_columns = BulkColumns(state, columns, results, errors);
  if (point_columns.empty()) return;
  RunBulk(*binding, state, point_columns, results, errors, options.threads, StopCheck{stop});
}

Diagnostic PreparedExpression::LastDiagnostic() const {
  return vandrelcalc::LastDiagnostic(BoundState(binding_.get()));
}

void PreparedExpression::ThrowIfEveryRunFails() const {
  const EvaluatorState& state = BoundState(binding_.get());
  const PreparedText& text = binding_->text;
  if (text.words_generation == state.Words.Generation()) {
    vandrelcalc::ThrowIfEveryRunFails(text);
  } else {
    // The host's words changed since: the next evaluation works the text out again.
    vandrelcalc::ThrowIfEveryRunFails(PrepareText(text.source, state.Words));
  }
}

const std::u16string& PreparedExpression::Exp() const noexcept {
  static const std::u16string none;
  return binding_ != nullptr ? binding_->text.exp : none;
}

}  // namespace vandrelcalc
