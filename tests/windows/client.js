// The JScript client: creates the control by its ProgID through the script host and uses
// every member by name. Unicode texts are written as escapes: the script host reads the
// file in the ANSI code page. Ends with the line "N passed, M failed".
var passed = 0;
var failed = 0;

function check(ok, what) {
  if (ok) {
    passed++;
  } else {
    failed++;
    WScript.Echo("FAIL: " + what);
  }
}

function equal(actual, expected, what) {
  check(actual === expected, what + ": got " + typeof actual + " [" + actual + "], expected " +
        typeof expected + " [" + expected + "]");
}

// The failure a call raises, or null.
function failure(call) {
  try {
    call();
  } catch (e) {
    return e;
  }
  return null;
}

var BLANK_ERROR_CAPTION = "\u5C9A\u821F\u8868\u8FBE\u5F0F\u6C42\u503C\u63A7\u4EF6\u53D1\u73B0\u9519\u8BEF\uFF1A(";
var DISP_E_OVERFLOW = 0x8002000A | 0;

var calc = new ActiveXObject("VandrelCalcLib.VandrelCalc");

// Before any evaluation.
equal(calc.ErrorCaptured, false, "ErrorCaptured before an evaluation");
equal(calc.ErrorNumber, -1, "ErrorNumber before an evaluation");

// JScript passes values: Exp is evaluated, and nothing is written back.
var exp = "6*7'the answer";
equal(calc.GetExpressionValue(exp), "42", "GetExpressionValue");
equal(exp, "6*7'the answer", "a value stays as it was");
equal(calc.NumericalResult, 42, "NumericalResult");

// Full-width input: digits, letters and signs fold to ASCII.
equal(calc.GetExpressionValue("\uFF11\uFF0B\uFF12"), "3", "full-width 1+2");
equal(calc.GetExpressionValue("\uFF41\uFF1D\uFF15"), "5", "full-width a=5");
equal(calc.GetVariableValue("a"), "5", "variable assigned in full width");
equal(calc.GetExpressionValue("\uFF41\uFF0A\uFF12"), "10", "full-width a*2");

// Variables.
equal(calc.VarsList, "a\t=\t5\r\n", "VarsList");
calc.ClearVarList();
equal(calc.GetVariableValue("a"), "", "GetVariableValue after ClearVarList");

// The ErrorNumber rule.
equal(calc.GetExpressionValue("1/0"), "Error", "division by zero");
equal(calc.ErrorCaptured, true, "ErrorCaptured after an error");
equal(calc.ErrorNumber, 5, "ErrorNumber after an error");
equal(calc.GetExpressionValue("2"), "2", "evaluation after an error");
equal(calc.ErrorNumber, -1, "ErrorNumber after the error is gone");

// ErrorShowEnabled.
equal(calc.ErrorShowEnabled, false, "ErrorShowEnabled of an uninitialised control");
calc.ErrorShowEnabled = true;
equal(calc.ErrorShowEnabled, true, "ErrorShowEnabled set");
calc.ErrorShowEnabled = false;
equal(calc.ErrorShowEnabled, false, "ErrorShowEnabled cleared");

// The blank-caption rule.
calc.ErrorWindowCaption = "";
equal(calc.ErrorWindowCaption, BLANK_ERROR_CAPTION, "empty caption");
calc.ErrorWindowCaption = "   ";
equal(calc.ErrorWindowCaption, BLANK_ERROR_CAPTION, "all-space caption");
calc.ErrorWindowCaption = " \u5C9A\u821F ";
equal(calc.ErrorWindowCaption, " \u5C9A\u821F ", "caption kept with its spaces");

// A failed call, caught with its description.
var tooLong = new Array(40001).join("a");
var e = failure(function () { calc.GetExpressionValue(tooLong); });
check(e !== null, "a text beyond 32,767 characters fails the call");
if (e !== null) {
  equal(e.number | 0, DISP_E_OVERFLOW, "failed call's number (overflow)");
  check(e.description.indexOf("GetExpressionValue") >= 0, "description names the member: " + e.description);
  check(e.description.indexOf("32,767") >= 0, "description says what failed: " + e.description);
}

// Read-only properties and unknown members are refused.
check(failure(function () { calc.ErrorNumber = 3; }) !== null, "ErrorNumber is read-only");
check(failure(function () { calc.Evaluate("1"); }) !== null, "no member named Evaluate");

// The about box (returns at once without a display).
equal(failure(function () { calc.ShowAbout(); }), null, "ShowAbout");

calc = null;
WScript.Echo(passed + " passed, " + failed + " failed");
