// What a wizard module includes: the host's wizard base class, the dictionary
// and the build automation objects.
#pragma once
#include "wizard/host_wizard.h"
