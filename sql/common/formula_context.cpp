// Formula context: the calculator, the cache of prepared texts and the fresh state of
// each call, behind the plain C interface of formula_context.h.
#include "formula_context.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vandrelcalc/vandrelcalc.h"

namespace {

// A token longer than this is left out of a message: the message names the error, and a
// person finds a long token by the hint.
constexpr std::size_t MAX_QUOTED_TOKEN = 40;

struct CachedFormula {
  std::string text;
  vandrelcalc_prepared* prepared = nullptr;
  std::uint64_t id = 0;  // unique in its context, never reused
  bool calls_rnd = false;
  // Whether an evaluation may leave a variable with a value of its own making; assumed
  // when the names cannot be read.
  bool assigns = true;
};

// The function whose value changes from call to call.
constexpr std::string_view RANDOM_FUNCTION = "rnd";

// What the formula's names say of it: whether it calls rnd and whether it assigns.
// Throws std::bad_alloc when memory runs out; a text whose names cannot be read otherwise
// fails its evaluation with the same status, and is taken to assign.
void ReadNames(CachedFormula& formula) {
  vandrelcalc_names* names = nullptr;
  const vandrelcalc_status status = vandrelcalc_prepared_names(formula.prepared, &names);
  if (status == VANDRELCALC_OUT_OF_MEMORY) throw std::bad_alloc();
  if (status != VANDRELCALC_OK) return;
  const std::size_t functions = vandrelcalc_names_count(names, VANDRELCALC_NAMES_FUNCTION);
  for (std::size_t i = 0; i < functions; ++i) {
    const char* name = vandrelcalc_names_at(names, VANDRELCALC_NAMES_FUNCTION, i);
    if (name != nullptr && name == RANDOM_FUNCTION) formula.calls_rnd = true;
  }
  formula.assigns = vandrelcalc_names_count(names, VANDRELCALC_NAMES_ASSIGNED) != 0;
  vandrelcalc_names_destroy(names);
}

// Most recently used first; the index finds an entry by its text without copying it.
using CacheList = std::list<CachedFormula>;

void Write(vcsql_result* result, vcsql_outcome outcome, std::string_view message) {
  result->outcome = outcome;
  const std::size_t length = std::min(message.size(), sizeof result->message - 1);
  std::memcpy(result->message, message.data(), length);
  result->message[length] = '\0';
}

vcsql_outcome Refuse(vcsql_result* result, std::string_view message) {
  Write(result, VCSQL_REFUSED, message);
  return VCSQL_REFUSED;
}

vcsql_outcome OutOfMemory(vcsql_result* result) {
  Write(result, VCSQL_OUT_OF_MEMORY, "out of memory");
  return VCSQL_OUT_OF_MEMORY;
}

// The text without a UTF-8 character that its end cuts short.
std::string_view CutToCharacters(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80) --end;
  if (end == 0) return {};
  const auto lead = static_cast<unsigned char>(text[end - 1]);
  const std::size_t needed = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  return text.size() - (end - 1) >= needed ? text : text.substr(0, end - 1);
}

}  // namespace

struct vcsql_context {
  vandrelcalc_instance* calc = nullptr;
  CacheList formulas;
  std::unordered_map<std::string_view, CacheList::iterator> index;
  std::uint64_t next_id = 0;
  // The names the last call bound, in order, and the formula it evaluated, while nothing
  // but those names has a value of the calls' making: that call bound them all and its
  // formula assigns nothing. The formula may have read other names, which then exist with
  // the value 0 that a fresh state reads too, and which the same formula creates again
  // anyway. So a call of the same formula binding the same names only sets their values:
  // its state is the fresh one, without clearing and creating the variables anew.
  std::vector<std::string> bound;
  std::uint64_t bound_formula = 0;
  bool bound_is_all = false;

  // Clears the variables and binds the pairs, or only sets their values (see bound).
  // VCSQL_VALUE, or the refusal written into result.
  vcsql_outcome Bind(const CachedFormula& formula, const char* const* names,
                     const double* values, std::size_t count, vcsql_result* result);

  ~vcsql_context() {
    for (CachedFormula& formula : formulas) vandrelcalc_prepared_destroy(formula.prepared);
    vandrelcalc_destroy(calc);
  }

  // The cached formula of text, or prepared now and cached. NULL with result filled in when
  // the text cannot be prepared.
  const CachedFormula* Find(std::string_view text, vcsql_result* result);

  // Error N of the last evaluation as "error N: message[ at "token"][; hint]".
  void DescribeFirstError(std::string_view formula, vcsql_result* result) const;
};

const CachedFormula* vcsql_context::Find(std::string_view text, vcsql_result* result) {
  // One formula for a whole query is the common case: it answers without hashing.
  if (!formulas.empty() && formulas.front().text == text) return &formulas.front();
  if (const auto found = index.find(text); found != index.end()) {
    formulas.splice(formulas.begin(), formulas, found->second);
    return &formulas.front();
  }
  CachedFormula entry{std::string(text)};
  const vandrelcalc_status status = vandrelcalc_prepare(calc, entry.text.c_str(), &entry.prepared);
  if (status != VANDRELCALC_OK) {
    if (status == VANDRELCALC_BAD_UTF8) {
      Refuse(result, "the formula is not valid UTF-8");
    } else if (status == VANDRELCALC_OUT_OF_MEMORY) {
      OutOfMemory(result);
    } else {
      Refuse(result, std::string("the formula cannot be read: ") + vandrelcalc_status_text(status));
    }
    return nullptr;
  }
  entry.id = ++next_id;
  // The cache owns the prepared expression once pushed; a push that fails leaves entry
  // as it was.
  try {
    formulas.push_front(std::move(entry));
  } catch (...) {
    vandrelcalc_prepared_destroy(entry.prepared);
    throw;
  }
  try {
    ReadNames(formulas.front());
    index.emplace(formulas.front().text, formulas.begin());
  } catch (...) {
    vandrelcalc_prepared_destroy(formulas.front().prepared);
    formulas.pop_front();
    throw;
  }
  if (formulas.size() > VCSQL_CACHE_CAPACITY) {
    index.erase(formulas.back().text);
    vandrelcalc_prepared_destroy(formulas.back().prepared);
    formulas.pop_back();
  }
  return &formulas.front();
}

vcsql_outcome vcsql_context::Bind(const CachedFormula& formula, const char* const* names,
                                  const double* values, std::size_t count,
                                  vcsql_result* result) {
  bool same = bound_is_all && bound_formula == formula.id && bound.size() == count;
  for (std::size_t i = 0; same && i < count; ++i) same = bound[i] == names[i];
  if (same) {
    for (std::size_t i = 0; i < count; ++i) {
      if (vandrelcalc_set_variable(calc, names[i], values[i]) != VANDRELCALC_OK) {
        bound_is_all = false;
        return OutOfMemory(result);  // the name was taken before: only memory can fail
      }
    }
    return VCSQL_VALUE;
  }

  bound_is_all = false;
  vandrelcalc_clear_var_list(calc);
  for (std::size_t i = 0; i < count; ++i) {
    double value = 0;
    int exists = 0;
    vandrelcalc_get_variable_number(calc, names[i], &value, &exists);
    if (exists != 0) {
      return Refuse(result, std::string("the name \"") + names[i] + "\" is bound twice");
    }
    switch (vandrelcalc_set_variable(calc, names[i], values[i])) {
      case VANDRELCALC_OK:
        break;
      case VANDRELCALC_BAD_UTF8:
        return Refuse(result, "name " + std::to_string(i + 1) + " is not valid UTF-8");
      case VANDRELCALC_OUT_OF_MEMORY:
        return OutOfMemory(result);
      case VANDRELCALC_FAILED_OVERFLOW:
        return Refuse(result, "too many names: the calculator's list of names is full");
      default:
        return Refuse(result, std::string("\"") + names[i] +
                                  "\" is not a variable name (a constant, a function, or "
                                  "no name a formula reads)");
    }
  }
  bound.assign(names, names + count);
  bound_formula = formula.id;
  return VCSQL_VALUE;
}

void vcsql_context::DescribeFirstError(std::string_view formula, vcsql_result* result) const {
  vandrelcalc_error_item first{};
  if (vandrelcalc_error_item_at(calc, 0, &first) != VANDRELCALC_OK) {
    // Reported as an error without its item: the last number is all there is.
    first.number = vandrelcalc_error_number(calc);
  }
  result->error_number = first.number;
  std::string message = "error " + std::to_string(first.number) + ": ";
  if (const char* text = vandrelcalc_error_message(first.number, VANDRELCALC_ENGLISH)) {
    message += text;
  }
  if (first.end_utf8 > first.start_utf8 && first.end_utf8 <= formula.size() &&
      first.end_utf8 - first.start_utf8 <= MAX_QUOTED_TOKEN) {
    message += " at \"";
    message += formula.substr(first.start_utf8, first.end_utf8 - first.start_utf8);
    message += '"';
  }
  char* hint_text = nullptr;
  vandrelcalc_error_hint_alloc(calc, 0, &hint_text);
  const std::unique_ptr<char, decltype(&vandrelcalc_free)> hint(hint_text, vandrelcalc_free);
  if (hint != nullptr && hint.get()[0] != '\0') {
    message += "; ";
    message += hint.get();
  }
  if (message.size() >= sizeof result->message) {
    message = CutToCharacters(std::string_view(message).substr(0, sizeof result->message - 1));
  }
  Write(result, VCSQL_FORMULA_ERROR, message);
}

extern "C" vcsql_context* vcsql_context_create(void) {
  auto* context = new (std::nothrow) vcsql_context{};
  if (context == nullptr) return nullptr;
  if (vandrelcalc_create(&context->calc) != VANDRELCALC_OK) {
    delete context;
    return nullptr;
  }
  // Nothing of an evaluation may reach past its result: no box, no callback.
  vandrelcalc_set_error_show_enabled(context->calc, 0);
  return context;
}

extern "C" void vcsql_context_destroy(vcsql_context* context) { delete context; }

extern "C" vcsql_outcome vcsql_evaluate(vcsql_context* context, const char* formula,
                                        size_t formula_length, const char* const* names,
                                        const double* values, size_t count,
                                        vcsql_determinism determinism, vcsql_result* result) {
  result->value = 0;
  result->error_number = -1;
  Write(result, VCSQL_VALUE, "");
  const std::string_view text(formula, formula_length);
  if (text.find('\0') != std::string_view::npos) {
    return Refuse(result, "the formula holds a NUL character");
  }
  try {
    const CachedFormula* cached = context->Find(text, result);
    if (cached == nullptr) return result->outcome;
    if (determinism == VCSQL_DETERMINISTIC && cached->calls_rnd) {
      return Refuse(result,
                    "the formula calls rnd, whose value changes from call to call "
                    "(vc_eval_volatile allows it)");
    }
    if (context->Bind(*cached, names, values, count, result) != VCSQL_VALUE) {
      return result->outcome;
    }

    double value = 0;
    const vandrelcalc_status status =
        vandrelcalc_prepared_evaluate_number(cached->prepared, &value);
    context->bound_is_all = status == VANDRELCALC_OK && !cached->assigns;
    if (status == VANDRELCALC_OUT_OF_MEMORY) return OutOfMemory(result);
    if (status == VANDRELCALC_FAILED_OVERFLOW) {
      return Refuse(result,
                    "the formula is too long, or it and its pairs use too many names "
                    "(32,767 characters at most in either)");
    }
    if (status != VANDRELCALC_OK) {
      return Refuse(result,
                    std::string("the formula cannot be evaluated: ") + vandrelcalc_status_text(status));
    }
    if (vandrelcalc_error_captured(context->calc) != 0) {
      context->DescribeFirstError(text, result);
      return result->outcome;
    }
    // A comment-only line ends before it computes a value: it has none.
    if (value == 0 && std::isnan(vandrelcalc_raw_result(context->calc))) {
      result->outcome = VCSQL_NO_VALUE;
      return result->outcome;
    }
    result->value = value;
    return result->outcome;
  } catch (const std::bad_alloc&) {
    return OutOfMemory(result);
  } catch (...) {
    return Refuse(result, "internal error");
  }
}
