; CLW file contains information for the MFC ClassWizard

[General Info]
Version=1
LastClass=C$$Safe_root$$Dlg
LastTemplate=CDialog
NewFileInclude1=#include "stdafx.h"
NewFileInclude2=#include "$$root$$.h"

ClassCount=6
Class1=CDXApp
Class2=C$$Safe_root$$Dlg
Class3=CAboutDlg
Class4=CapSel
Class5=CAPSELECT
Class6=CCompSel

ResourceCount=6
Resource1=IDD_ABOUTBOX
Resource2=IDD_MAIN_DIALOG
Resource3=IDD_APSEL_DIALOG
Resource4=IDD_APSELECT_DIALOG
Resource5=IDD_COMPSEL_DIALOG
Resource6=IDR_MENU1

[CLS:CDXApp]
Type=0
HeaderFile=$$root$$.h
ImplementationFile=$$root$$.cpp
Filter=N
BaseClass=CWinApp

[CLS:C$$Safe_root$$Dlg]
Type=0
HeaderFile=$$root$$Dlg.h
ImplementationFile=$$root$$Dlg.cpp
BaseClass=CDialog
Filter=D
VirtualFilter=dWC
LastObject=IDD_SHOWPROPERTYPAGE

[CLS:CAboutDlg]
Type=0
HeaderFile=$$root$$Dlg.h
ImplementationFile=$$root$$Dlg.cpp
BaseClass=CDialog
Filter=D

[CLS:CapSel]
Type=0
HeaderFile=apSel.h
ImplementationFile=apSel.cpp
BaseClass=CDialog
Filter=D

[CLS:CAPSELECT]
Type=0
HeaderFile=APSELECT.h
ImplementationFile=APSELECT.cpp
BaseClass=CDialog
Filter=D

[CLS:CCompSel]
Type=0
HeaderFile=CompSel.h
ImplementationFile=CompSel.cpp
BaseClass=CDialog
Filter=D

[DLG:IDD_ABOUTBOX]
Type=1
Class=CAboutDlg
ControlCount=0

[DLG:IDD_MAIN_DIALOG]
Type=1
Class=C$$Safe_root$$Dlg
ControlCount=0

[DLG:IDD_APSEL_DIALOG]
Type=1
Class=CapSel
ControlCount=4
Control1=IDOK,button,1342242817
Control2=IDCANCEL,button,1342242816
Control3=IDC_CAPSEL,listbox,1352728931
Control4=IDC_STATIC,static,1342308352

[DLG:IDD_APSELECT_DIALOG]
Type=1
Class=CAPSELECT
ControlCount=0

[DLG:IDD_COMPSEL_DIALOG]
Type=1
Class=CCompSel
ControlCount=4
Control1=IDOK,button,1342242817
Control2=IDCANCEL,button,1342242816
Control3=IDC_COMPSEL,listbox,1352728931
Control4=IDC_STATIC,static,1342308352

[MNU:IDR_MENU1]
Type=1
Class=C$$Safe_root$$Dlg
Command1=IDD_OPEN
Command2=IDD_SELECT
Command3=ID_APP_EXIT
Command4=IDD_SELFILTER
Command5=IDD_SHOWPROPERTYPAGE
Command6=IDD_GO
Command7=IDD_STOP
CommandCount=7
