' The VBScript client: creates the control by its ProgID through the script host and uses
' every member by name, as a script on a form would. ASCII only: the script host reads the
' file in the ANSI code page. Ends with the line "N passed, M failed".
Option Explicit

Dim passed, failed
passed = 0
failed = 0

Sub Check(ok, what)
  If ok Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

Sub CheckEqual(actual, expected, what)
  Check TypeName(actual) = TypeName(expected) And actual = expected, _
        what & ": got " & TypeName(actual) & " [" & actual & "], expected " & _
        TypeName(expected) & " [" & expected & "]"
End Sub

Dim calc, exp, result, name, number, caption
Set calc = CreateObject("VandrelCalcLib.VandrelCalc")

' Before any evaluation: no error, and ErrorNumber is -1.
CheckEqual calc.ErrorCaptured, False, "ErrorCaptured before an evaluation"
CheckEqual calc.ErrorNumber, CInt(-1), "ErrorNumber before an evaluation"

' Exp is passed by reference: it comes back cut before its comment.
exp = "x=6*7'the answer"
result = calc.GetExpressionValue(exp)
CheckEqual result, "42", "GetExpressionValue result"
CheckEqual exp, "x=6*7", "Exp read back"
CheckEqual calc.NumericalResult, CDbl(42), "NumericalResult"
CheckEqual calc.ErrorNumber, CInt(-1), "ErrorNumber after a good evaluation"

' A variable holding a number is passed as its text and gets the text back.
number = 12
result = calc.GetExpressionValue(number)
CheckEqual result, "12", "GetExpressionValue of a number variable"
CheckEqual number, "12", "number variable read back"

' Variables.
CheckEqual calc.GetVariableValue("x"), "42", "GetVariableValue of a literal name"
name = "x"
CheckEqual calc.GetVariableValue(name), "42", "GetVariableValue of a name variable"
CheckEqual calc.VarsList, "x" & vbTab & "=" & vbTab & "42" & vbCrLf, "VarsList"
calc.ClearVarList
CheckEqual calc.GetVariableValue("x"), "", "GetVariableValue after ClearVarList"

' Errors: ErrorNumber is the last error's number, and -1 again after a good evaluation.
CheckEqual calc.GetExpressionValue("1/0"), "Error", "division by zero"
CheckEqual calc.ErrorCaptured, True, "ErrorCaptured after an error"
CheckEqual calc.ErrorNumber, CInt(5), "ErrorNumber after an error"
CheckEqual calc.NumericalResult, CDbl(0), "NumericalResult after an error"
CheckEqual calc.GetExpressionValue("2"), "2", "evaluation after an error"
CheckEqual calc.ErrorNumber, CInt(-1), "ErrorNumber after the error is gone"

' Member names in any case.
CheckEqual calc.getexpressionvalue("3"), "3", "a member name in lower case"

' ErrorShowEnabled: not set until a container initialises the control.
CheckEqual calc.ErrorShowEnabled, False, "ErrorShowEnabled of an uninitialised control"
calc.ErrorShowEnabled = True
CheckEqual calc.ErrorShowEnabled, True, "ErrorShowEnabled set"
calc.ErrorShowEnabled = False
CheckEqual calc.ErrorShowEnabled, False, "ErrorShowEnabled cleared"

' The blank-caption rule: an empty or all-space caption becomes the caption without the
' square brackets (15 characters, ending in "("); others are kept with their spaces.
calc.ErrorWindowCaption = ""
caption = calc.ErrorWindowCaption
CheckEqual Len(caption), CLng(15), "blank caption length"
Check InStr(caption, "[") = 0 And Right(caption, 1) = "(", "blank caption has no brackets"
calc.ErrorWindowCaption = "    "
CheckEqual calc.ErrorWindowCaption, caption, "all-space caption"
calc.ErrorWindowCaption = "  Mine  "
CheckEqual calc.ErrorWindowCaption, "  Mine  ", "caption with spaces around it"

' A failed call: a text beyond the 32,767-character bound.
Dim errorNumber, errorDescription, errorSource
exp = String(40000, "a")
On Error Resume Next
result = calc.GetExpressionValue(exp)
errorNumber = Err.Number
errorDescription = Err.Description
errorSource = Err.Source
Err.Clear
On Error GoTo 0
CheckEqual errorNumber, &H8002000A, "failed call's number (overflow)"
Check InStr(errorDescription, "GetExpressionValue") > 0, "description names the member: " & errorDescription
Check InStr(errorDescription, "32,767") > 0, "description says what failed: " & errorDescription
CheckEqual errorSource, "VandrelCalcLib.VandrelCalc", "failed call's source"

' Read-only properties and unknown members are refused.
On Error Resume Next
calc.ErrorNumber = 3
errorNumber = Err.Number
Err.Clear
On Error GoTo 0
Check errorNumber <> 0, "ErrorNumber is read-only"
On Error Resume Next
result = calc.Evaluate("1")
errorNumber = Err.Number
Err.Clear
On Error GoTo 0
Check errorNumber <> 0, "no member named Evaluate"

' The about box (returns at once without a display).
On Error Resume Next
calc.ShowAbout
errorNumber = Err.Number
Err.Clear
On Error GoTo 0
CheckEqual errorNumber, CLng(0), "ShowAbout"

Set calc = Nothing
WScript.Echo passed & " passed, " & failed & " failed"
