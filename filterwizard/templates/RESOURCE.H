//{{NO_DEPENDENCIES}}
// Resource symbols of the $$root$$ filter module; used by $$root$$.rc.
//
#define VERSION_RES_MAJOR_VER           1
#define VERSION_RES_MINOR_VER           0
#define VERSION_RES_BUILD               0
#define VER_DEBUG                       0
#define IDS_TITLE                       1
#define IDD_PROPERTIES                  101
#define IDC_PARAMETERS1                 1001
#define IDC_PARAMETERS2                 1002
#define VERSION_RES_LANGUAGE            0x409
#define VERSION_RES_CHARSET             1252
#define IDC_STATIC                      -1

// Next default values for new objects
//
#ifdef APSTUDIO_INVOKED
#ifndef APSTUDIO_READONLY_SYMBOLS
#define _APS_NO_MFC                     1
#define _APS_NEXT_RESOURCE_VALUE        102
#define _APS_NEXT_COMMAND_VALUE         40001
#define _APS_NEXT_CONTROL_VALUE         1003
#define _APS_NEXT_SYMED_VALUE           101
#endif
#endif
