// The control shell: the VandrelCalc control, the interfaces it needs from its host, its
// statuses and automation values.
#pragma once

#include "vandrelcalc/control/host.hpp"
#include "vandrelcalc/control/status.hpp"
#include "vandrelcalc/control/variant.hpp"
#include "vandrelcalc/control/vandrelcalc.hpp"
