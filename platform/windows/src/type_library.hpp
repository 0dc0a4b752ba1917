// What widl generates from the control's IDL: the _VandrelCalc interface and the GUIDs of the
// type library, the class and both interfaces (defined once, in guids.cpp).
#pragma once

#include "vandrelcalc_idl.h"
