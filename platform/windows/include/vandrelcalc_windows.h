/* VandrelCalc.dll, the in-process automation server of the VandrelCalc control.
 *
 * Hosts reach the control through COM alone (ProgID VandrelCalcLib.VandrelCalc, type library
 * VandrelCalcLib 1.0); this header only declares the DLL's one extra export, a test seam.
 */
#ifndef VANDRELCALC_WINDOWS_H
#define VANDRELCALC_WINDOWS_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The shape of MessageBoxW: owner window, text, caption, MB_* type; returns the button pressed,
 * or 0 when the box could not be shown. */
typedef int(WINAPI* VandrelCalcMessageBoxFunction)(HWND owner, LPCWSTR text, LPCWSTR caption,
                                                   UINT type);

/* Test seam: replaces the function through which the control shows its modal boxes (the error
 * box and the about box) for the whole process, and returns the one it replaces. nullptr
 * restores MessageBoxW, the default. A test installs a recorder so that no box blocks it and
 * it can read what would have been shown; hosts never call this. Obtain it with
 * GetProcAddress(module, "VandrelCalcSetMessageBoxHook"). */
VandrelCalcMessageBoxFunction WINAPI
VandrelCalcSetMessageBoxHook(VandrelCalcMessageBoxFunction hook);

#ifdef __cplusplus
}
#endif

#endif
