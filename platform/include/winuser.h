#pragma once
#include "ui/winuser.h"
