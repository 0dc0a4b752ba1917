// The control shell: the VandrelCalc control, its dispatch interface, automation values,
// host interfaces and identity constants.
#pragma once

#include "vandrelcalc/control/dispatch.hpp"
#include "vandrelcalc/control/host.hpp"
#include "vandrelcalc/control/identity.hpp"
#include "vandrelcalc/control/members.hpp"
#include "vandrelcalc/control/status.hpp"
#include "vandrelcalc/control/variant.hpp"
#include "vandrelcalc/control/vandrelcalc.hpp"
