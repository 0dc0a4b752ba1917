// FormulaSet: named formulas over one instance, kept in a dependency graph.
//
// Each name a formula reads is a node, formula or input, with the formulas that read it as
// its dependents. A change reaches its dependents by one walk, and the formulas it reached
// are evaluated in dependency order by counting, for each, the reached formulas it reads
// (Kahn's order over the reached part only): each once, and nothing that was not reached.
// A definition can close a cycle only through the formulas that already read its name, so
// the check walks those alone: a new name that nothing reads costs nothing to check.
#include "vandrelcalc/formula_set.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "api/entry.hpp"
#include "api/evaluator_state.hpp"
#include "api/formula_graph.hpp"
#include "api/formula_names.hpp"
#include "api/prepared_text.hpp"
#include "api/variable_names.hpp"
#include "base/failure.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc {

FormulaCycle::FormulaCycle(std::vector<std::string> cycle)
    : CallFailed(FailureKind::InvalidArgument,
                 [&] {
                   std::string what = "the definition would close a cycle: ";
                   for (std::size_t i = 0; i < cycle.size(); ++i) {
                     what += (i == 0 ? "" : " reads ") + cycle[i];
                   }
                   return what;
                 }()),
      cycle_(std::move(cycle)) {}

namespace {

using NodeId = std::uint32_t;
constexpr NodeId NO_NODE = std::numeric_limits<NodeId>::max();

[[noreturn]] void Refuse(const std::string& why) {
  throw CallFailed(FailureKind::InvalidArgument, why);
}

// Around the formulas' evaluations: the instance's last result, error state and diagnostic
// are what the host's call left, and no error box is shown.
class KeptOutcome {
 public:
  explicit KeptOutcome(EvaluatorState& state)
      : state_(state),
        numerical_(state.NumericalResult),
        raw_(state.RawResult),
        errors_((SettleDiagnostic(state), state.Errors)),
        diagnostic_(state.LastDiagnostic) {
    state.Errors.Settings.ErrorShowEnabled = false;
  }
  ~KeptOutcome() {
    state_.NumericalResult = numerical_;
    state_.RawResult = raw_;
    state_.Errors = std::move(errors_);
    state_.LastDiagnostic = std::move(diagnostic_);
    state_.DiagnosticSource = nullptr;  // settled
  }
  KeptOutcome(const KeptOutcome&) = delete;
  KeptOutcome& operator=(const KeptOutcome&) = delete;

 private:
  EvaluatorState& state_;
  double numerical_;
  double raw_;
  ErrorSink errors_;
  Diagnostic diagnostic_;
};

}  // namespace

class FormulaGraph {
 public:
  explicit FormulaGraph(EvaluatorState& state) : state_(&state) {
    if (state.Formulas != nullptr) Refuse("the instance has a formula set already");
    state.Formulas = this;
  }
  ~FormulaGraph() {
    if (state_ == nullptr) return;
    state_->Formulas = nullptr;
    for (Node& node : nodes_) {
      if (node.formula) state_->Words.SetReadOnly(node.name, false);
      if (const std::int32_t slot = Slot(node); slot != 0) state_->Vars.Watch(slot, false);
    }
    WordsChanged();
  }
  FormulaGraph(const FormulaGraph&) = delete;
  FormulaGraph& operator=(const FormulaGraph&) = delete;

  void Ended() noexcept { state_ = nullptr; }

  std::size_t Define(std::string_view name, std::string_view text);
  bool Undefine(std::string_view name);
  std::size_t SetInput(std::string_view name, double value);
  void Recalculate();
  std::size_t RecalculateStale();
  void SetCancel(const CancelFlag* cancel) noexcept { cancel_ = cancel; }
  void SetLimit(std::size_t limit) noexcept { limit_ = limit; }
  std::vector<std::string> Stale() const;
  bool IsStale(std::string_view name) const {
    const Node* node = Find(name);
    return node != nullptr && node->formula && node->stale;
  }
  void Cleared();
  std::optional<FormulaSet::Value> ValueOf(std::string_view name) const;
  std::optional<std::string> TextOf(std::string_view name) const;
  std::vector<FormulaSet::Definition> Definitions() const;
  std::size_t Size() const noexcept { return formulas_; }

 private:
  struct Node {
    std::u16string name;
    bool formula = false;
    std::string text;                          // a formula's, as defined
    std::size_t defined = 0;                   // when it was first defined, for the listing
    std::optional<PreparedText> prepared;      // a formula's
    std::vector<NodeId> inputs;                // the names a formula reads
    std::vector<NodeId> dependents;            // the formulas that read this name
    std::int32_t slot = 0;                     // its variable, in the generation below
    std::uint64_t slot_generation = std::numeric_limits<std::uint64_t>::max();
    FormulaSet::Value value;                   // a formula's
    NodeId failed_through = NO_NODE;           // the formula whose error this one failed through
    std::uint64_t visit = 0;                   // the walk that last reached it
    std::size_t waiting = 0;                   // reached formulas it reads, not evaluated yet
    NodeId parent = NO_NODE;                   // on the cycle walk
    bool stale = false;                        // reached, and not recalculated yet
  };
  // How the last recalculation stopped, when the host's flag or limit stopped it.
  struct Stopped {
    std::size_t done;
    std::size_t reached;
    bool limit_reached;
  };

  EvaluatorState& State() const {
    if (state_ == nullptr) Refuse("the formula set's instance has ended");
    return *state_;
  }
  void RefuseWhileBusy() const {
    if (State().Busy) Refuse("a formula set call during an evaluation of the same instance");
  }
  void WordsChanged() {
    state_->Host = state_->Words.Empty() ? nullptr : &state_->Words;
    state_->HostNameChecked.clear();
  }

  NodeId NodeOf(const std::u16string& name) {
    const auto [found, added] = index_.try_emplace(name, static_cast<NodeId>(nodes_.size()));
    if (added) {
      nodes_.emplace_back();
      nodes_.back().name = name;
    }
    return found->second;
  }
  const Node* Find(std::string_view name) const {
    const std::optional<std::u16string> folded = HostVariableName(Utf8ToUtf16(name));
    if (!folded) return nullptr;
    const auto found = index_.find(*folded);
    return found == index_.end() ? nullptr : &nodes_[found->second];
  }
  // The node's variable in the table's generation now, or 0 while it has none.
  std::int32_t Slot(Node& node) const {
    VariableTable& vars = state_->Vars;
    if (node.slot_generation != vars.Generation() || node.slot == 0) {
      node.slot = vars.Find(node.name);
      node.slot_generation = vars.Generation();
      if (node.slot != 0) slot_nodes_[node.slot] = static_cast<NodeId>(&node - nodes_.data());
    }
    return node.slot;
  }
  // An input is watched while formulas read it.
  void UpdateWatch(Node& node) {
    const std::int32_t slot = Slot(node);
    if (slot != 0) state_->Vars.Watch(slot, !node.formula && !node.dependents.empty());
  }

  std::vector<std::string> CycleThrough(NodeId formula, const std::vector<NodeId>& inputs);
  std::size_t RecalculateFrom(const std::vector<NodeId>& roots, bool roots_too);
  void Evaluate(Node& node);
  void MarkStale(Node& node);
  // Throws EvaluationCancelled when the host's stop ended the recalculation of this call.
  void ThrowIfStopped();

  EvaluatorState* state_;
  mutable std::vector<Node> nodes_;
  std::unordered_map<std::u16string, NodeId> index_;
  mutable std::unordered_map<std::int32_t, NodeId> slot_nodes_;
  std::uint64_t walks_ = 0;
  std::size_t recalculated_ = 0;  // formulas recalculated in all
  std::size_t formulas_ = 0;
  std::size_t definitions_ = 0;  // counts first definitions, for their order
  const CancelFlag* cancel_ = nullptr;  // the host's, read between formulas
  std::size_t limit_ = StopOptions::NO_LIMIT;  // formulas per recalculation
  std::vector<NodeId> stale_;  // left by a stopped recalculation, taken by the next one
  std::optional<Stopped> stopped_;
};

void InstanceEnded(FormulaGraph& graph) noexcept { graph.Ended(); }

// The cycle the formula would close by reading `inputs`, in reading order, or nothing. A
// cycle goes from the formula through the formulas that read it to one of its inputs: the
// walk follows dependents only.
std::vector<std::string> FormulaGraph::CycleThrough(NodeId formula,
                                                    const std::vector<NodeId>& inputs) {
  const auto cycle_of = [&](NodeId last) {
    // last reads ... reads the formula, which would read last.
    std::vector<std::string> cycle{Utf16ToUtf8(nodes_[formula].name)};
    for (NodeId at = last; at != formula; at = nodes_[at].parent) {
      cycle.push_back(Utf16ToUtf8(nodes_[at].name));
    }
    cycle.push_back(cycle.front());
    return cycle;
  };
  if (std::find(inputs.begin(), inputs.end(), formula) != inputs.end()) return cycle_of(formula);
  if (nodes_[formula].dependents.empty()) return {};
  const std::uint64_t walk = ++walks_;
  for (const NodeId input : inputs) nodes_[input].visit = walk;  // the targets
  const std::uint64_t seen = ++walks_;
  std::vector<NodeId> stack{formula};
  nodes_[formula].visit = seen;
  while (!stack.empty()) {
    const NodeId at = stack.back();
    stack.pop_back();
    for (const NodeId next : nodes_[at].dependents) {
      Node& node = nodes_[next];
      if (node.visit == seen) continue;
      const bool target = node.visit == walk;
      node.visit = seen;
      node.parent = at;
      if (target) return cycle_of(next);
      stack.push_back(next);
    }
  }
  return {};
}

std::size_t FormulaGraph::Define(std::string_view name_utf8, std::string_view text) {
  RefuseWhileBusy();
  EvaluatorState& state = State();
  const std::optional<std::u16string> name = HostVariableName(Utf8ToUtf16(name_utf8));
  if (!name || (state.Host != nullptr && state.Host->Find(*name) != nullptr)) {
    Refuse("not a name for a formula: one an expression reads back as a variable");
  }
  FormulaNames names = NamesOf(PrepareText(Utf8ToUtf16(text), state.Words), state.Words);
  if (!names.assigns.empty()) {
    Refuse("a formula cannot assign a variable: this one assigns " + names.assigns.front().name);
  }
  const NodeId formula = NodeOf(*name);
  std::vector<NodeId> inputs;
  for (const NameUse& read : names.reads) inputs.push_back(NodeOf(Utf8ToUtf16(read.name)));
  if (std::vector<std::string> cycle = CycleThrough(formula, inputs); !cycle.empty()) {
    throw FormulaCycle(std::move(cycle));
  }

  // Its value needs a variable: a full list of names refuses the definition here.
  if (state.Vars.Find(*name) == 0) {
    try {
      state.Vars.Add(*name);
    } catch (const ArithmeticFailure&) {
      throw CallFailed(FailureKind::Overflow, "the list of variable names is full");
    }
  }

  Node& node = nodes_[formula];
  for (const NodeId input : node.inputs) {
    std::vector<NodeId>& readers = nodes_[input].dependents;
    readers.erase(std::find(readers.begin(), readers.end(), formula));
    UpdateWatch(nodes_[input]);
  }
  if (!node.formula) {
    node.formula = true;
    ++formulas_;
    node.defined = definitions_++;
    state.Words.SetReadOnly(node.name, true);
    WordsChanged();
  }
  node.text.assign(text);
  node.inputs = std::move(inputs);
  for (const NodeId input : nodes_[formula].inputs) nodes_[input].dependents.push_back(formula);
  nodes_[formula].prepared = PrepareText(Utf8ToUtf16(text), state.Words);
  UpdateWatch(nodes_[formula]);  // no input any more, if it was one
  stopped_.reset();
  const std::size_t recalculated = RecalculateFrom({formula}, true);
  // Its inputs exist now: the evaluation created them.
  for (const NodeId input : nodes_[formula].inputs) UpdateWatch(nodes_[input]);
  ThrowIfStopped();
  return recalculated;
}

bool FormulaGraph::Undefine(std::string_view name) {
  RefuseWhileBusy();
  const Node* found = Find(name);
  if (found == nullptr || !found->formula) return false;
  const auto formula = static_cast<NodeId>(found - nodes_.data());
  Node& node = nodes_[formula];
  for (const NodeId input : node.inputs) {
    std::vector<NodeId>& readers = nodes_[input].dependents;
    readers.erase(std::find(readers.begin(), readers.end(), formula));
    UpdateWatch(nodes_[input]);
  }
  node.inputs.clear();
  node.formula = false;
  node.prepared.reset();
  node.value = {};
  node.failed_through = NO_NODE;
  node.stale = false;
  --formulas_;
  state_->Words.SetReadOnly(node.name, false);
  WordsChanged();
  UpdateWatch(node);  // an input of the formulas that read it, from now on
  return true;
}

std::size_t FormulaGraph::SetInput(std::string_view name, double value) {
  const std::size_t before = recalculated_;
  stopped_.reset();
  SetHostVariable(State(), Utf8ToUtf16(name), value);  // recalculates through AfterStores
  ThrowIfStopped();
  return recalculated_ - before;
}

// The formulas a stopped recalculation left stale, and what they reach.
std::size_t FormulaGraph::RecalculateStale() {
  RefuseWhileBusy();
  stopped_.reset();
  const std::size_t recalculated = RecalculateFrom({}, true);
  ThrowIfStopped();
  return recalculated;
}

std::vector<std::string> FormulaGraph::Stale() const {
  std::vector<std::string> names;
  for (const NodeId id : stale_) {
    if (nodes_[id].stale) names.push_back(Utf16ToUtf8(nodes_[id].name));
  }
  return names;
}

void FormulaGraph::ThrowIfStopped() {
  if (!stopped_) return;
  const Stopped stopped = *stopped_;
  stopped_.reset();
  const std::string how_far = std::to_string(stopped.done) + " of " +
                              std::to_string(stopped.reached) +
                              " formulas; the others are stale until recalculated";
  throw EvaluationCancelled(stopped.done, stopped.reached, stopped.limit_reached,
                            (stopped.limit_reached ? "the recalculation reached its limit after "
                                                   : "the recalculation was cancelled after ") +
                                how_far);
}

// The inputs stored into since the last time, and the formulas they reach.
void FormulaGraph::Recalculate() {
  std::vector<NodeId> roots;
  for (const std::int32_t slot : state_->Vars.TakeChanges()) {
    if (const auto found = slot_nodes_.find(slot); found != slot_nodes_.end()) {
      roots.push_back(found->second);
    }
  }
  RecalculateFrom(roots, false);
}

// Every formula from scratch: the variables and their marks are gone.
void FormulaGraph::Cleared() {
  slot_nodes_.clear();
  std::vector<NodeId> roots;
  for (NodeId id = 0; id < nodes_.size(); ++id) {
    if (nodes_[id].formula) roots.push_back(id);
  }
  RecalculateFrom(roots, true);
  for (Node& node : nodes_) UpdateWatch(node);
}

// Recalculates the formulas the roots reach through their dependents (and the roots,
// formulas all, when `roots_too`), in dependency order; returns how many.
std::size_t FormulaGraph::RecalculateFrom(const std::vector<NodeId>& roots, bool roots_too) {
  const std::uint64_t walk = ++walks_;
  std::vector<NodeId> reached;
  const auto reach = [&](NodeId id) {
    if (nodes_[id].visit == walk) return;
    nodes_[id].visit = walk;
    nodes_[id].waiting = 0;
    reached.push_back(id);
  };
  // What a stopped recalculation left goes first, as if its inputs had changed again.
  for (const NodeId id : stale_) {
    if (nodes_[id].stale) reach(id);
  }
  stale_.clear();
  if (roots_too) {
    for (const NodeId root : roots) reach(root);
  } else {
    for (const NodeId root : roots) {
      for (const NodeId reader : nodes_[root].dependents) reach(reader);
    }
  }
  for (std::size_t i = 0; i < reached.size(); ++i) {
    for (const NodeId reader : nodes_[reached[i]].dependents) reach(reader);
  }
  // Each reached formula waits for the reached formulas it reads.
  for (const NodeId id : reached) {
    for (const NodeId reader : nodes_[id].dependents) ++nodes_[reader].waiting;
  }
  std::vector<NodeId> ready;
  for (const NodeId id : reached) {
    if (nodes_[id].waiting == 0) ready.push_back(id);
  }
  for (const NodeId id : reached) nodes_[id].stale = true;
  std::size_t done = 0;
  {
    const KeptOutcome kept(*state_);
    while (!ready.empty()) {
      // The host's stop, between formulas: what is left is marked stale below.
      const bool limit_reached = done == limit_;
      if (limit_reached || (cancel_ != nullptr && cancel_->Cancelled())) [[unlikely]] {
        stopped_ = Stopped{done, reached.size(), limit_reached};
        break;
      }
      const NodeId id = ready.back();
      ready.pop_back();
      Evaluate(nodes_[id]);
      nodes_[id].stale = false;
      ++done;
      for (const NodeId reader : nodes_[id].dependents) {
        if (--nodes_[reader].waiting == 0) ready.push_back(reader);
      }
    }
    if (done != reached.size()) {
      for (const NodeId id : reached) {
        if (nodes_[id].stale) MarkStale(nodes_[id]);
      }
    }
    // The listing stands for the table with the new values.
    if (!reached.empty()) state_->Vars.SnapshotListing();
  }
  recalculated_ += done;
  return done;
}

// One formula: failed through a failed formula it reads, else evaluated; its value goes to
// its variable either way (NaN when failed, so that reading it is an error too).
void FormulaGraph::Evaluate(Node& node) {
  EvaluatorState& state = *state_;
  node.failed_through = NO_NODE;
  for (const NodeId input : node.inputs) {
    const Node& read = nodes_[input];
    if (!read.formula || !read.value.failed()) continue;
    node.failed_through = read.failed_through != NO_NODE ? read.failed_through : input;
    break;
  }
  node.value = {};
  double stored = std::numeric_limits<double>::quiet_NaN();
  if (node.failed_through != NO_NODE) {
    node.value.result = "Error";
    node.value.failed_through = Utf16ToUtf8(nodes_[node.failed_through].name);
  } else {
    try {
      node.value.result = Utf16ToUtf8(EvaluatePrepared(state, *node.prepared, true));
      if (state.Errors.ErrorCaptured) {
        node.value.diagnostic = LastDiagnostic(state);
      } else {
        node.value.numerical = state.NumericalResult;
        stored = state.NumericalResult;
      }
    } catch (const CallFailed&) {
      node.value.result = "Error";
    }
  }
  std::int32_t slot = Slot(node);
  if (slot == 0) {
    // ClearVarList removed it; the list of names has room for what it held before.
    try {
      state.Vars.Add(node.name);
    } catch (const ArithmeticFailure&) {
      return;
    }
    slot = Slot(node);
  }
  state.Vars.Store(slot, stored);
}

// A formula a stopped recalculation did not reach in its turn: failed, with no diagnostic
// and NaN in its variable, so that neither the host nor an expression reads the value it
// had before its inputs changed as current.
void FormulaGraph::MarkStale(Node& node) {
  stale_.push_back(static_cast<NodeId>(&node - nodes_.data()));
  node.failed_through = NO_NODE;
  node.value = {};
  node.value.result = "Error";
  if (const std::int32_t slot = Slot(node); slot != 0) {
    state_->Vars.Store(slot, std::numeric_limits<double>::quiet_NaN());
  }
}

std::optional<FormulaSet::Value> FormulaGraph::ValueOf(std::string_view name) const {
  const Node* node = Find(name);
  if (node == nullptr || !node->formula) return std::nullopt;
  return node->value;
}

std::optional<std::string> FormulaGraph::TextOf(std::string_view name) const {
  const Node* node = Find(name);
  if (node == nullptr || !node->formula) return std::nullopt;
  return node->text;
}

std::vector<FormulaSet::Definition> FormulaGraph::Definitions() const {
  std::vector<const Node*> formulas;
  for (const Node& node : nodes_) {
    if (node.formula) formulas.push_back(&node);
  }
  std::sort(formulas.begin(), formulas.end(),
            [](const Node* a, const Node* b) { return a->defined < b->defined; });
  std::vector<FormulaSet::Definition> definitions;
  for (const Node* node : formulas) definitions.push_back({Utf16ToUtf8(node->name), node->text});
  return definitions;
}

void RecalculateFormulas(EvaluatorState& state) {
  if (state.Formulas == nullptr) {
    (void)state.Vars.TakeChanges();
    return;
  }
  state.Formulas->Recalculate();
}

void FormulasCleared(EvaluatorState& state) {
  if (state.Formulas != nullptr) state.Formulas->Cleared();
}

FormulaSet::FormulaSet(Evaluator& calc) : graph_(std::make_unique<FormulaGraph>(*calc.state_)) {}
FormulaSet::~FormulaSet() = default;

std::size_t FormulaSet::Define(std::string_view name, std::string_view text) {
  return graph_->Define(name, text);
}
bool FormulaSet::Undefine(std::string_view name) { return graph_->Undefine(name); }
std::size_t FormulaSet::SetInput(std::string_view name, double value) {
  return graph_->SetInput(name, value);
}
std::optional<FormulaSet::Value> FormulaSet::ValueOf(std::string_view name) const {
  return graph_->ValueOf(name);
}
std::vector<FormulaSet::Definition> FormulaSet::Definitions() const {
  return graph_->Definitions();
}
std::optional<std::string> FormulaSet::TextOf(std::string_view name) const {
  return graph_->TextOf(name);
}
std::size_t FormulaSet::size() const noexcept { return graph_->Size(); }
void FormulaSet::SetCancelFlag(const CancelFlag* cancel) noexcept { graph_->SetCancel(cancel); }
void FormulaSet::SetRecalculationLimit(std::size_t max_formulas) noexcept {
  graph_->SetLimit(max_formulas);
}
std::size_t FormulaSet::Recalculate() { return graph_->RecalculateStale(); }
std::vector<std::string> FormulaSet::Stale() const { return graph_->Stale(); }
bool FormulaSet::IsStale(std::string_view name) const { return graph_->IsStale(name); }

}  // namespace vandrelcalc
