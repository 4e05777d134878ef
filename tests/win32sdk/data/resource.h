// Symbols of the dialog helper tests' resources.
#define IDD_SETTINGS 201
#define IDC_NAME 1001
#define IDC_LEVEL 1002
#define IDC_ENABLED 1003
#define IDC_MODE_A 1004
#define IDC_MODE_B 1005
#define IDC_MODE_C 1006
#define IDC_GAIN 1007
#define IDC_COUNT 1008
#define IDC_COUNT_SPIN 1009
