#pragma once
#include "ui/commdlg.h"
