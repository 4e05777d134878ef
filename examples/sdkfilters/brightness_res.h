// Resource identifiers of the brightness filter's property page.
#pragma once
#define IDD_BRIGHTNESS 101
#define IDS_BRIGHTNESS_TITLE 102
#define IDC_OFFSET 1001
#define IDC_RANGE 1002
