// The rewriting steps as written, with positions counted from 1 as the steps count them.
#include "reference_rewrite.hpp"

#include <string_view>

namespace vandrelcalc::reference {
namespace {

constexpr std::size_t LENGTH_BOUND = 32767;

// The vocabulary as the component publishes it: braced lists, searched as texts.
constexpr std::u16string_view OPERATOR_SYMBOLS =
    u"{=},{,},{+},{-},{*},{/},{\\},{%},{^},{==},{>},{<},{>=},{<=},{<>},{(},{)},{&},{|},{!},{~}";
// {radtoang} and {sh} meet without a comma, so a search for the name "radtoang}{sh" succeeds.
// Adding the comma would change which error that text gets before "(".
constexpr std::u16string_view FUNCTION_NAMES =
    u"{iif},{perm},{comb},{fac},{short},{mean},{cov},{std},{prod},{max},{min},{sum},{not},"
    u"{angtorad},{radtoang}{sh},{ch},{th},{arsh},{arch},{arth},{arcsin},{arccos},{arctan},"
    u"{arccot},{sin},{cos},{tan},{cot},{abs},{exp},{sgn},{sqr},{int},{fix},{lg},{ln},"
    u"{arcsec},{arccsc},{sec},{csc},{rnd}";
constexpr std::u16string_view FUNCTION_ALIASES =
    u"{permutation},{combination},{hsin},{hcos},{htan},{harcsin},{harccos},{harctan},{log},"
    u"{sqrt},{tg},{average},{product},{factorial},{ator},{rtoa}";
constexpr std::u16string_view CONSTANT_NAMES = u"{true},{false},{e},{pi},{inf},{eps}";
constexpr std::size_t NOT_FOUND = std::u16string::npos;

struct Overflow {};

// Braced-list membership: a search for "{" name "}" in the list text.
bool Member(std::u16string_view list, const std::u16string& name) {
  // The braces force a whole-name match: "sin" finds {sin} and not the end of {arcsin}.
  return list.find(u"{" + name + u"}") != NOT_FOUND;
}
// A space is no delimiter, so it stays inside a token; that is how the token pass can see "a b" as
// one faulty name.
bool IsDelimiter(char16_t c) {
  return Member(OPERATOR_SYMBOLS, std::u16string(1, c)) || c == 0 || c == 9 || c == 10 || c == 13;
}
bool IsOperatorSymbolCharacter(char16_t c) {
  return Member(OPERATOR_SYMBOLS, std::u16string(1, c));
}
bool IsNameStart(char16_t c) { return (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c == 95; }
bool IsNumberChar(char16_t c) { return (c >= 48 && c <= 57) || c == 46; }
bool IsFunctionName(const std::u16string& name) {
  // Aliases must count as function names, since the check before "(" meets "sqrt" before it is
  // replaced by "sqr".
  static const std::u16string joined =
      std::u16string{FUNCTION_NAMES} + std::u16string{FUNCTION_ALIASES};
  return Member(joined, name);
}
bool IsConstant(const std::u16string& name) { return Member(CONSTANT_NAMES, name); }

std::u16string Lower(std::u16string s) {
  for (char16_t& c : s) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  return s;
}
std::u16string Trim(const std::u16string& s) {
  std::size_t first = 0;
  while (first < s.size() && s[first] == u' ') ++first;
  std::size_t last = s.size();
  while (last > first && s[last - 1] == u' ') --last;
  return s.substr(first, last - first);
}
// Accepts "5." and ".5", but not "." (no digit), "1.2.3" (two points) or the empty text.
bool ReadsAsNumber(const std::u16string& s) {
  int points = 0;
  int digits = 0;
  for (const char16_t c : s) {
    if (c == u'.') {
      ++points;
    } else if (c >= u'0' && c <= u'9') {
      ++digits;
    } else {
      return false;
    }
  }
  return points <= 1 && digits >= 1;
}
// One pass from left to right that does not look back: removing CR LF from CR CR LF LF leaves a
// new CR LF pair. The piece must not be empty, or the loop would not advance.
std::u16string RemoveAll(const std::u16string& s, std::u16string_view piece) {
  std::u16string result;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s.compare(i, piece.size(), piece) == 0) {
      i += piece.size();
    } else {
      result += s[i++];
    }
  }
  return result;
}

const std::u16string WORDS[6][2] = {{u"and", u"&"}, {u"xor", u"!"},  {u"eqv", u"~"},
                                    {u"mod", u"%"}, {u"div", u"\\"}, {u"or", u"|"}};
// No replacement text contains a name from the left column as a token, so the token pass can
// restart after each replacement and still end.
const std::u16string NAMES[20][2] = {{u"permutation", u"perm"},
                                     {u"combination", u"comb"},
                                     {u"true", u"(-1)"},
                                     {u"false", u"(0)"},
                                     {u"pi", u"3.14159265358979"},
                                     {u"e", u"2.71828182845905"},
                                     {u"hsin", u"sh"},
                                     {u"hcos", u"ch"},
                                     {u"htan", u"th"},
                                     {u"harcsin", u"arsh"},
                                     {u"harccos", u"arch"},
                                     {u"harctan", u"arth"},
                                     {u"log", u"ln"},
                                     {u"sqrt", u"sqr"},
                                     {u"tg", u"tan"},
                                     {u"average", u"mean"},
                                     {u"product", u"prod"},
                                     {u"factorial", u"fac"},
                                     {u"ator", u"angtorad"},
                                     {u"rtoa", u"radtoang"}};

// Character i (from 1) as a one-character text, or the empty text outside the text.
std::u16string At(const std::u16string& s, std::size_t i) {
  return i >= 1 && i <= s.size() ? std::u16string(1, s[i - 1]) : std::u16string{};
}

// Rewrites the literals in place. A refusal only logs error 5 and returns: literals already
// rewritten stay so, and Rewrite carries on with the text.
void NumberLiterals(std::u16string& text, ErrorLog& log) {
  text = Lower(Trim(text));
  std::size_t start = 1;
  while (true) {
    std::size_t e = 0;
    for (std::size_t k = start; k <= text.size(); ++k) {
      if (text[k - 1] == u'e') {
        e = k;
        break;
      }
    }
    // An "e" at the very end has no exponent and is left without an error, as in "x+1e". The test
    // also keeps text[e] below in range.
    if (e == 0 || e == text.size()) return;
    if (e == 1 || !IsNumberChar(text[e - 2])) {
      start = e + 1;
      continue;
    }
    const char16_t after = text[e];
    if (!IsNumberChar(after) && after != u'+' && after != u'-') {
      log.Report(5);
      return;
    }
    // Collected backwards from the "e". For "1.5e2", e is 4 and the characters 5, point and 1 are
    // put in front in turn; the bound on k stops before the index would go below zero.
    std::u16string mantissa(1, text[e - 2]);
    for (std::size_t k = 2; e >= k + 1 && IsNumberChar(text[e - k - 1]); ++k) {
      mantissa.insert(0, 1, text[e - k - 1]);
    }
    // A sign is accepted only as the first character, and no digit need follow: "2e+" yields the
    // exponent "+".
    std::u16string exponent(1, text[e]);
    for (std::size_t k = 2; e + k <= text.size() && IsNumberChar(text[e + k - 1]); ++k) {
      exponent += text[e + k - 1];
    }
    if (exponent.find(u'.') != NOT_FOUND || mantissa == u".") {
      log.Report(5);
      return;
    }
    const std::size_t mantissa_start = e - mantissa.size();
    std::size_t q = mantissa_start - 1;
    while (q >= 1 && text[q - 1] == u' ') --q;
    // A literal standing alone gets outer parentheses, so that 6/2e1 divides by the whole number.
    // After ")" they would put two groups side by side, so "(2)2e1" becomes "(2)2*(10^1)".
    const bool alone = q == 0 || (IsOperatorSymbolCharacter(text[q - 1]) && text[q - 1] != u')');
    const std::u16string before = text.substr(0, mantissa_start - 1);
    const std::u16string behind = text.substr(e + exponent.size());
    if (alone) {
      text = before + u"(" + mantissa + u"*(10^" + exponent + u"))" + behind;
      // Either way the search resumes at the inserted "*"; the outer "(" shifts it by one. For
      // "2e3", e is 2 and position 3 of "(2*(10^3))" is the "*".
      start = e + 1;
    } else {
      text = before + mantissa + u"*(10^" + exponent + u")" + behind;
      start = e;
    }
  }
}

std::u16string Rewrite(const std::u16string& text, ErrorLog& log) {
  // Step 1 and step 2.
  std::u16string s = Lower(text);
  // Must run before the word operators: in "1eqv0" the "e" is reported as a bad literal first, and
  // step 3 then still turns "eqv" into "~".
  NumberLiterals(s, log);

  // Step 3: word operators.
  std::size_t n = 0;
  while (n < s.size()) {
    n = n + 1;
    if (!IsNameStart(s[n - 1])) continue;
    std::size_t j = n + 1;
    while (j <= s.size() && IsNameStart(s[j - 1])) j = j + 1;
    // The word is a whole run of letters and underscores, so "order" and "x_and" stay, while
    // digits end a run and "x1and2" becomes "x1&2".
    const std::u16string w = s.substr(n - 1, j - n);
    bool replaced = false;
    for (const auto& word : WORDS) {
      if (w == word[0]) {
        s = s.substr(0, n - 1) + word[1] + s.substr(j - 1);
        n = 0;
        replaced = true;
        break;
      }
    }
    if (!replaced) n = j - 1;
  }

  // Step 4: groups side by side.
  if (RemoveAll(s, u" ").find(u")(") != NOT_FOUND) {
    log.Report(0);
    return {};
  }

  // Step 5: token pass.
  std::size_t p = 1;
  while (true) {
    if (p > s.size()) break;
    if (IsDelimiter(s[p - 1])) {
      p = p + 1;
      continue;
    }
    const std::size_t g = p;
    // Without a further delimiter, j lies one past the end, where At gives the empty text and the
    // comparisons below simply fail.
    std::size_t j = s.size() + 1;
    for (std::size_t k = g + 1; k <= s.size(); ++k) {
      if (IsDelimiter(s[k - 1])) {
        j = k;
        break;
      }
    }
    const std::u16string t = s.substr(g - 1, j - g);
    const std::u16string u = Trim(t);
    if (u == u"inf" || u == u"eps") {
      log.Report(7);
      return {};
    }
    // Only a single "=" with something behind it is an assignment: "pi==3" and a final "pi=" pass,
    // while "pi= =3" is refused.
    if (!u.empty() && IsConstant(u) && At(s, j) == u"=" && j < s.size() && At(s, j + 1) != u"=") {
      log.Report(7);
      return {};
    }
    // Spaces belong to the token, so in "(2) 3" the token still starts right behind the ")" and is
    // refused.
    if (!u.empty() &&
        ((!IsFunctionName(u) && At(s, j) == u"(") || (g > 1 && At(s, g - 1) == u")"))) {
      log.Report(0);
      return {};
    }
    if (u.find(u' ') != NOT_FOUND) {
      log.Report(8);
      return {};
    }
    if (u.empty() || ReadsAsNumber(u)) {
      p = j;
      continue;
    }
    if (u.find(u'.') != NOT_FOUND) {
      log.Report(8);
      return {};
    }
    for (const char16_t c : u) {
      if (!(IsNameStart(c) || IsNumberChar(c))) {
        log.Report(8);
        return {};
      }
    }
    bool letter = false;
    for (const char16_t c : u) letter = letter || (c != u'_' && IsNameStart(c));
    if (!letter) {
      log.Report(8);
      return {};
    }
    bool replaced = false;
    for (const auto& name : NAMES) {
      if (u == name[0]) {
        // Cuts out the untrimmed token, so the spaces around the name go with it.
        s = s.substr(0, g - 1) + name[1] + s.substr(j - 1);
        replaced = true;
        break;
      }
    }
    if (replaced) {
      p = 1;
      continue;
    }
    // Comes after the number check and the replacements, so what is left here is a name such as
    // "2x".
    if (IsNumberChar(u[0])) {
      log.Report(4);
      return {};
    }
    p = j;
  }

  // Step 6: final pass.
  s = RemoveAll(s, u" ");
  // TABs go before the CR LF pairs, so a pair split by a TAB closes up and is removed as well.
  s = RemoveAll(s, u"\t");
  s = RemoveAll(s, u"\r\n");
  // CountChar counts in 16 bits: the text it counts may hold at most LENGTH_BOUND
  // characters.
  if (s.size() > LENGTH_BOUND) throw Overflow{};
  // Equal remaining lengths mean equal counts of "(" and ")". Their order is not checked, so
  // "1)+(2" passes.
  if (RemoveAll(s, u"(").size() != RemoveAll(s, u")").size()) {
    log.Report(1);
    return {};
  }
  if (s.empty()) {
    log.Report(2);
    return {};
  }
  std::u16string result;
  for (std::size_t m = 1; m <= s.size(); ++m) {
    const char16_t c = s[m - 1];
    // Looks at s, already free of spaces, so "( -1)" becomes "(0-1)"; in "3*-2" the sign follows
    // an operator and gets no zero. These zeros come after the length check and do not count
    // towards it.
    if ((c == u'+' || c == u'-') && (m == 1 || s[m - 2] == u'(')) result += u'0';
    result += c;
  }
  return result;
}

}  // namespace

Outcome RewriteExpression(std::u16string text) {
  Outcome outcome;
  try {
    outcome.text = Rewrite(text, outcome.errors);
  } catch (const Overflow&) {
    // The log was filled by reference, so a literal error reported before the overflow is kept.
    outcome.overflow = true;
    outcome.text.clear();
  }
  return outcome;
}

Outcome RewriteNumberLiterals(std::u16string text) {
  Outcome outcome;
  NumberLiterals(text, outcome.errors);
  outcome.text = std::move(text);
  return outcome;
}

}  // namespace vandrelcalc::reference
