// The one definition of the GUIDs that the generated header declares.
#include <initguid.h>

#include "type_library.hpp"
