// Resource symbols of the framework's sample program.
#define IDD_UIDEMO_DIALOG 102
#define IDD_CHOOSE_DIALOG 103
#define IDR_MAINFRAME 128
#define IDR_MENU1 129
#define IDC_ITEMS 1001
#define IDC_NAME 1010
#define IDC_GREETING 1011
#define IDC_GREET 1012
#define IDM_CHOOSE 32771
#define IDM_START 32772
#define IDM_STOP 32773
#define IDS_GREETING 200
