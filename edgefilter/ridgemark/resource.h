// Resource symbols of the Ridgemark module.
#pragma once

#define IDS_TITLE 1
