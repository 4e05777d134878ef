// Symbols of the framework tests' resources.
#define IDD_LIST 103
#define IDD_PANEL 102
#define IDD_BIGFONT 104
#define IDR_MAINFRAME 128
#define IDR_MENU1 129
#define IDC_LIST 1001
#define IDC_EDIT1 1012
#define IDC_EDIT2 1021
#define IDC_PRESET 1027
#define IDD_SELECT 1100
#define IDD_OPEN 1101
#define IDD_GO 32774
#define IDD_SELFILTER 32775
#define IDD_STOP 32776
#define IDD_SHOWPROPERTYPAGE 32777
// This is the string-table id that the CString test loads, both through LoadString and through the
// MAKEINTRESOURCE constructor.
#define IDS_GREETING 200
