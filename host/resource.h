//{{NO_DEPENDENCIES}}
// Resource symbols of the host application.
#define IDM_ABOUTBOX 0x0010
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_HOST_DIALOG 102
#define IDD_MAIN_DIALOG 102
#define IDD_APSEL_DIALOG 103
#define IDD_APSELECT_DIALOG 104
#define IDD_COMPSEL_DIALOG 105
#define IDR_MAINFRAME 128
#define IDR_MENU1 129
#define IDC_CAPSEL 1001
#define IDC_COMPSEL 1002
#define IDD_SELECT 1100
#define IDD_OPEN 1101
#define IDM_EXIT 32771
#define IDD_PREVIEW 32772
#define IDD_GO 32774
#define IDD_SELCOMP 32775
#define IDD_SELFILTER 32775
#define IDD_STOP 32776
#define IDD_SHOWPROPERTYPAGE 32777
#ifdef COLOURLAB
// The colour-space panel and the Pause/Play command exist in colourlab only.
#define IDC_MATRIX1 1012
#define IDC_INPUT1 1021
#define IDC_LABEL1 1024
#define IDC_PRESET_YUV 1027
#define IDC_OFFSET1 1028
#define IDC_PRESET_CIEXYZ 1031
#define IDC_PRESET_HSV 1032
#define IDD_PAUSEPLAY 32778
#endif

// Next default values for new objects
#ifdef APSTUDIO_INVOKED
#ifndef APSTUDIO_READONLY_SYMBOLS
#define _APS_NEXT_RESOURCE_VALUE 130
#define _APS_NEXT_COMMAND_VALUE 32778
#define _APS_NEXT_CONTROL_VALUE 1003
#define _APS_NEXT_SYMED_VALUE 106
#endif
#endif
