// Symbols of the compiler's test script.
#define IDD_MAIN 102
#define IDD_OTHER 103
#define IDR_MAINFRAME 128
#define IDR_MENU 129
#define IDC_LIST 1001
#define IDC_EDIT 1002
#define IDC_CHECK 1003
#define IDM_OPEN 32771
#define IDM_START 32774
#define IDS_HELLO 101
#define IDS_LATIN 102
#define IDS_FEATURE 103
#define IDS_EXTRA 104
// Expands to 104 + 1 = 105, and the table test reads string 105 to check that an id given by an
// expression resolves.
#define IDS_SUM (IDS_EXTRA + 1)
