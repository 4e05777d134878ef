// The window-system part of the Win32 stand-in (user32): window styles,
// control styles and notifications, menu flags, message-box codes, system
// metrics and the functions that act on windows by handle. Implemented by the
// dialog framework (kvui) on Qt widgets.
//
// The resource compiler reads this file for its #define values only (it
// defines RC_INVOKED), so every value here is a plain constant expression.
#pragma once
#include "ui/langids.h"

// Window styles.
#define WS_OVERLAPPED 0x00000000L
// The top bits pick the window kind: WS_POPUP for a top-level window without the overlapped frame,
// WS_CHILD for a control inside its parent; WS_OVERLAPPED is the absence of both.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits, WS_BORDER | WS_DLGFRAME (0x00800000 | 0x00400000 = 0x00C00000); test it with (style &
// WS_CAPTION) == WS_CAPTION, since a plain & also matches a window that has only a border.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
// WS_GROUP and WS_TABSTOP share their bits with WS_MINIMIZEBOX and WS_MAXIMIZEBOX below; the group
// and tab meanings apply to controls in a dialog, the box meanings to a window with a caption.
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
// Older names kept as aliases; each expands to the same bits as the style it names.
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
// Expands to 0x00CF0000: the caption (0x00C00000), the system menu, the sizing frame and both
// boxes.
#define WS_OVERLAPPEDWINDOW                                                                        \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
// Expands to 0x80880000: a pop-up with a thin border and the system menu.
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

// Extended styles travel apart from the plain ones (the exStyle of CreateWindowEx, KvDialogData
// and KvDialogItemData), so their bits may equal plain style bits without conflict; WS_EX_LEFT is
// 0, the default.
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_RIGHT 0x00001000L
#define WS_EX_LEFT 0x00000000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_CONTROLPARENT 0x00010000L

// Dialog styles.
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
// 0x0048: DS_SETFONT (0x40) plus DS_FIXEDSYS (0x08).
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// Button styles and notifications.
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_TYPEMASK 0x0000000FL
#define BS_LEFTTEXT 0x00000020L
#define BS_ICON 0x00000040L
#define BS_BITMAP 0x00000080L
// Horizontal alignment is a two-bit field: BS_CENTER (0x300) is BS_LEFT | BS_RIGHT, so compare
// (style & BS_CENTER) with the wanted value.
#define BS_LEFT 0x00000100L
#define BS_RIGHT 0x00000200L
#define BS_CENTER 0x00000300L
#define BS_MULTILINE 0x00002000L
#define BS_NOTIFY 0x00004000L
#define BS_FLAT 0x00008000L
// Notification codes arrive in the high word of WM_COMMAND's wParam, with the control id in the
// low word and the control's handle in lParam.
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
// Messages sent to a button; BM_GETCHECK answers with one of the BST_ values, and BM_CLICK acts as
// a user's click, so it causes BN_CLICKED.
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
// Only BS_3STATE and BS_AUTO3STATE buttons take this third state.
#define BST_INDETERMINATE 0x0002

// Static styles.
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_GRAYRECT 0x00000005L
#define SS_WHITERECT 0x00000006L
#define SS_BLACKFRAME 0x00000007L
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_BITMAP 0x0000000EL
#define SS_TYPEMASK 0x0000001FL
// Shows '&' as it is instead of underlining the character after it.
#define SS_NOPREFIX 0x00000080L
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L
#define SS_SUNKEN 0x00001000L

// Edit styles and notifications.
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L
// Edit notifications, in the high word of WM_COMMAND's wParam; EN_UPDATE comes before the changed
// text is shown, EN_CHANGE after.
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
// EM_GETSEL gives the selection's start in the low word of its result and its end in the high
// word; EM_SETSEL with 0 and -1 selects the whole text.
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
// The modify flag is set by the user's edits and cleared with EM_SETMODIFY and FALSE.
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
// wParam is the maximum number of characters; EM_SETLIMITTEXT is the same message under a second
// name.
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_SETREADONLY 0x00CF

// List box styles, notifications and results.
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_MULTICOLUMN 0x0200L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_EXTENDEDSEL 0x0800L
#define LBS_DISABLENOSCROLL 0x1000L
#define LBS_NOSEL 0x4000L
// Expands to 0x00A00003: LBS_NOTIFY (0x1), LBS_SORT (0x2), WS_VSCROLL (0x00200000) and WS_BORDER
// (0x00800000).
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)
// LBN_ERRSPACE is -2 like LB_ERRSPACE; in the high word of wParam it reads as 0xFFFE.
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5
// Results of list box messages: LB_ERR (-1) for a bad index or no selection, LB_ERRSPACE when out
// of memory, otherwise an index, a count or LB_OKAY.
#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)

// Combo box styles (parsed in resources; shown as a plain list).
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L

// Scroll bar styles and WM_HSCROLL/WM_VSCROLL codes.
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
// Which bar a scroll function means: the window's own horizontal or vertical bar, or SB_CTL for a
// scroll bar control itself.
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
// Codes in the low word of WM_HSCROLL / WM_VSCROLL's wParam; the horizontal and vertical names
// share values (SB_LINELEFT equals SB_LINEUP), since the message itself tells the direction.
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
// With SB_THUMBPOSITION and SB_THUMBTRACK the high word of wParam holds the thumb's position.
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8

// Messages beyond the core set the base layer defines.
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
// lParam points at a structure that starts with the sender's handle, id and notification code.
#define WM_NOTIFY 0x004E
#define WM_SIZING 0x0214
// lParam points at a MINMAXINFO that the window may change to limit its size.
#define WM_GETMINMAXINFO 0x0024
#define WM_ICONERASEBKGND 0x0027
// WM_NCCREATE is the first message a window receives and carries a CREATESTRUCT; WM_NCDESTROY is
// the last one.
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
// lParam holds the screen position, x in the low word and y in the high word.
#define WM_CONTEXTMENU 0x007B
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
// Sent before a menu opens, the moment to enable or check its items; WM_INITMENUPOPUP carries the
// pop-up's handle in wParam.
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_CTLCOLORDLG 0x0136
#define WM_MOUSEMOVE 0x0200
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_KICKIDLE 0x036A

// WM_SIZE types.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// WM_SYSCOMMAND commands.
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120

// SetWindowPos flags and z-order handles.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
// An older name with the same value as SWP_NOOWNERZORDER.
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
// Not real windows: values for SetWindowPos's insertAfter that pick a place in the z-order,
// compared by value.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWNA 8
#define SW_RESTORE 9

// RedrawWindow flags.
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400

// System metrics.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
// The FIXEDFRAME and SIZEFRAME names are aliases of DLGFRAME and FRAME and ask for the same
// metrics.
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62

// Window class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

// CreateWindowEx: let the system choose the position or size.
#define CW_USEDEFAULT ((int)0x80000000)

// Get/SetWindowLong(Ptr) indices.
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
// The Ptr forms equal the plain ones; GWLP_ID and GWLP_USERDATA are also defined in windlg.h with
// identical text, which the preprocessor accepts.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)

// PeekMessage options.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// Queue status bits: what wakes MsgWaitForMultipleObjects.
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_ALLEVENTS | QS_SENDMESSAGE)
// Flags of MsgWaitForMultipleObjectsEx; MWMO_WAITALL waits for all the handles together,
// MWMO_INPUTAVAILABLE also wakes for input already in the queue.
#define MWMO_WAITALL 0x0001
#define MWMO_ALERTABLE 0x0002
#define MWMO_INPUTAVAILABLE 0x0004

// More window messages for windows with their own procedure.
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_DISPLAYCHANGE 0x007E
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
// Ranges for the filterMin / filterMax of GetMessage and PeekMessage: 0x0200 to 0x020A takes every
// mouse message, 0x0100 to 0x0109 every key message.
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSELAST 0x020A
#define WM_KEYFIRST 0x0100
#define WM_KEYLAST 0x0109
// One notch of the wheel: the high word of WM_MOUSEWHEEL's wParam is a signed multiple of it, e.g.
// -240 for two notches toward the user.
#define WHEEL_DELTA 120

// Mouse message key state (wParam).
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// Virtual keys (the letters and digits are their ASCII capitals).
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
// VK_MENU is the Alt key; VK_PRIOR and VK_NEXT are Page Up and Page Down.
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
// VK_F1 plus 11 (0x70 + 11 = 0x7B); the function keys between them follow in order and have no
// names here.
#define VK_F12 0x7B

// DrawText formats.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
// Draws nothing: it widens or heightens the rectangle to fit the text and returns the text's
// height.
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800

// System colours (a class background may be the index plus one).
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_DESKTOP COLOR_BACKGROUND

// Menu flags.
#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
// MF_BYCOMMAND, MF_ENABLED, MF_UNCHECKED and MF_STRING are all 0, so flags of 0 mean an enabled,
// unchecked text item found by command id.
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
// MF_GRAYED disables the item and shows it grey; MF_DISABLED disables it without greying.
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
// With AppendMenu, MF_POPUP makes idNewItem the HMENU of the pop-up instead of a command id.
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_HELP 0x00004000L
#define MF_END 0x00000080L
// 0x3, MF_GRAYED | MF_DISABLED, so a state tested with & MFS_GRAYED matches either bit.
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_ENABLED MF_ENABLED

// Message boxes.
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONMASK 0x000000F0L
// Aliases that expand to the same icon values.
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
// MB_DEFBUTTON1 is 0, so the first button is the default unless MB_DEFBUTTON2 or MB_DEFBUTTON3 is
// given.
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_HELP 0x00004000L
#define MB_NOFOCUS 0x00008000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000L
#define MB_TOPMOST 0x00040000L
#define MB_RIGHT 0x00080000L
#define MB_SERVICE_NOTIFICATION 0x00200000L

// Dialog results and standard control identifiers.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9

// Predefined resource types.
#define RT_CURSOR 1
#define RT_BITMAP 2
#define RT_ICON 3
#define RT_MENU 4
#define RT_DIALOG 5
#define RT_STRING 6
#define RT_FONTDIR 7
#define RT_FONT 8
#define RT_ACCELERATOR 9
#define RT_RCDATA 10
#define RT_MESSAGETABLE 11
#define RT_GROUP_CURSOR 12
#define RT_GROUP_ICON 14
#define RT_VERSION 16
#define RT_DLGINCLUDE 17
#define RT_HTML 23
#define RT_MANIFEST 24

#ifndef RC_INVOKED
#include "windows.h"

// Resource identifiers: a number below 65536 travels in a name pointer.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#ifdef UNICODE
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#else
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#endif
// True when no bit above the low 16 is set; this tells a number from a text pointer, which the
// test assumes lies above 65535, and a null pointer counts as the number 0.
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)

// Errors of the window system (GetLastError).
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_INVALID_THREAD_ID 1444L

// A window procedure gets every message of its windows and returns a result whose meaning depends
// on the message; messages it leaves go to DefWindowProc, or to the previous procedure through
// CallWindowProc.
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// Called for a timer set with a procedure, with the window, WM_TIMER, the timer id and a time in
// milliseconds.
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
// A queued message as GetMessage and PeekMessage fill it; time and pt record when it was posted
// and where the cursor was, in screen coordinates.
typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;

// Filled with defaults and sent with WM_GETMINMAXINFO; the window changes the fields to limit its
// size and position. ptReserved carries nothing.
typedef struct tagMINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
} MINMAXINFO, *LPMINMAXINFO;

// A window class: the procedure and defaults shared by the windows made from
// it. cbClsExtra / cbWndExtra are accepted and ignored (no extra bytes).
typedef struct tagWNDCLASSA {
    UINT style;
    // Receives the messages of every window made from the class.
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    // A brush, or a COLOR_ index plus one.
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    // With hInstance, the key under which CreateWindowEx and UnregisterClass find the class.
    LPCSTR lpszClassName;
} WNDCLASSA, *PWNDCLASSA, *LPWNDCLASSA;
typedef struct tagWNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
} WNDCLASSW, *PWNDCLASSW, *LPWNDCLASSW;
typedef struct tagWNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    // The small icon; the Ex forms differ from WNDCLASS only by cbSize and this field.
    HICON hIconSm;
} WNDCLASSEXA, *PWNDCLASSEXA, *LPWNDCLASSEXA;
typedef struct tagWNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXW, *PWNDCLASSEXW, *LPWNDCLASSEXW;

// What WM_NCCREATE and WM_CREATE carry in lParam.
typedef struct tagCREATESTRUCTA {
    // The param given to CreateWindowEx.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // Size and position in the reverse of CreateWindowEx's order (cy, cx, y, x); read them by
    // name.
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;
typedef struct tagCREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;

typedef struct tagPAINTSTRUCT {
    // Filled by BeginPaint and given back unchanged to EndPaint; hdc is the DC that BeginPaint
    // also returns.
    HDC hdc;
    BOOL fErase;
    // The invalid area, in client coordinates, that the DC is clipped to.
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

extern "C" {
// Windows by handle. A handle stays invalid once its window is gone; calls on
// it fail (FALSE / 0) instead of touching freed memory.
BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
// Screen coordinates of the whole window, frame included, while GetClientRect gives the client
// area starting at (0, 0).
BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
// x, y, cx, cy and insertAfter count only where SWP_NOMOVE, SWP_NOSIZE or SWP_NOZORDER in the
// flags do not exclude them.
BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// Returns whether the window was visible before the call, not whether the call worked.
BOOL WINAPI ShowWindow(HWND window, int command);
BOOL WINAPI IsWindowVisible(HWND window);
BOOL WINAPI IsIconic(HWND window);
// Returns TRUE when the window was disabled before the call.
BOOL WINAPI EnableWindow(HWND window, BOOL enable);
BOOL WINAPI IsWindowEnabled(HWND window);
// A null rect marks the whole client area; the paint follows later through WM_PAINT, or at once
// with UpdateWindow.
BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL WINAPI UpdateWindow(HWND window);
BOOL WINAPI RedrawWindow(HWND window, const RECT* update, HANDLE region, UINT flags);
BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text);
BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text);
// maxCount includes the terminating zero; the result is the number of characters copied, without
// it.
int WINAPI GetWindowTextA(HWND window, LPSTR text, int maxCount);
int WINAPI GetWindowTextW(HWND window, LPWSTR text, int maxCount);
// The length without the terminating zero, so a buffer needs one character more.
int WINAPI GetWindowTextLengthA(HWND window);
int WINAPI GetWindowTextLengthW(HWND window);
// Null when the dialog has no child with that id.
HWND WINAPI GetDlgItem(HWND dialog, int id);

// Dialog items by identifier.
BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount);
UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int maxCount);
// Writes the value as decimal text, with a minus sign only when isSigned is TRUE and the value
// read as int is below 0.
BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// *translated is FALSE (and the result 0) when the text is no number in range.
UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
// Sends the message to the item GetDlgItem(dialog, id) finds and returns the item's result.
LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// check is one of the BST_ values.
BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check);
UINT WINAPI IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and clears every other button from first to last.
BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check);
int WINAPI GetDlgCtrlID(HWND window);
HWND WINAPI GetParent(HWND window);
// Returns the window that had the focus before, or null.
HWND WINAPI SetFocus(HWND window);
HWND WINAPI GetFocus(void);
BOOL WINAPI DestroyWindow(HWND window);
LONG WINAPI GetWindowLongA(HWND window, int index);
LONG WINAPI GetWindowLongW(HWND window, int index);
// The default handling for the messages a window procedure does not handle itself.
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Both convert the point in place.
BOOL WINAPI ScreenToClient(HWND window, LPPOINT point);
BOOL WINAPI ClientToScreen(HWND window, LPPOINT point);
BOOL WINAPI SetForegroundWindow(HWND window);
HWND WINAPI GetActiveWindow(void);
// Returns the timer id (non-zero) on success; with a null timerProc each elapse posts WM_TIMER to
// the window.
UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc);
BOOL WINAPI KillTimer(HWND window, UINT_PTR id);
BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect);
// The horizontal base unit in the low word, the vertical one in the high word.
LONG WINAPI GetDialogBaseUnits(void);
// result becomes the return value of the modal call that showed the dialog.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);

// Window classes and windows with their own procedure. A window belongs to
// the thread that created it: its procedure runs there, from that thread's
// GetMessage / PeekMessage / DispatchMessage and from SendMessage. Classes are
// per module (hInstance) by name; a null hInstance means the program's own.
ATOM WINAPI RegisterClassA(const WNDCLASSA* wc);
ATOM WINAPI RegisterClassW(const WNDCLASSW* wc);
ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc);
ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc);
// Fails (FALSE) while a window of the class still exists.
BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance);
BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE instance);
BOOL WINAPI GetClassInfoExA(HINSTANCE instance, LPCSTR className, LPWNDCLASSEXA wc);
BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR className, LPWNDCLASSEXW wc);
int WINAPI GetClassNameA(HWND window, LPSTR name, int maxCount);
int WINAPI GetClassNameW(HWND window, LPWSTR name, int maxCount);
// Returns null on failure; the window receives WM_NCCREATE and WM_CREATE, both with a CREATESTRUCT
// whose lpCreateParams is param, before the call returns.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param);
HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param);
// Calls a procedure kept from before a window's procedure was replaced, so the replacement can
// pass messages on to it.
LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam,
                               LPARAM lParam);
LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam,
                               LPARAM lParam);
LONG WINAPI SetWindowLongA(HWND window, int index, LONG value);
LONG WINAPI SetWindowLongW(HWND window, int index, LONG value);
LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index);
LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index);
LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
// Returns the thread that owns the window, the one whose message loop runs its procedure.
DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD processId);

// The calling thread's message queue (made on first use). GetMessage waits
// and returns 0 for WM_QUIT, -1 for an invalid window filter; PeekMessage
// never waits. Both handle messages sent from other threads while they look.
BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove);
BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove);
// Turns key presses into character messages posted to the queue, so it belongs between GetMessage
// and DispatchMessage.
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageA(const MSG* msg);
LRESULT WINAPI DispatchMessageW(const MSG* msg);
BOOL WINAPI PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Posts WM_QUIT, which makes GetMessage return 0 and so ends the loop.
void WINAPI PostQuitMessage(int exitCode);
BOOL WINAPI WaitMessage(void);
// The high word tells the kinds of messages now in the queue, the low word those added since the
// last call.
DWORD WINAPI GetQueueStatus(UINT flags);
// Waits for the handles or for input of the kinds in wakeMask on this
// thread's queue; input gives WAIT_OBJECT_0 + count.
DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                       DWORD milliseconds, DWORD wakeMask);
DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds,
                                         DWORD wakeMask, DWORD flags);

// Painting. BeginPaint gives a DC on the window's pixels clipped to the
// invalid area and validates it; EndPaint shows what was drawn.
HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);
HDC WINAPI GetWindowDC(HWND window);
BOOL WINAPI ValidateRect(HWND window, const RECT* rect);
// FALSE when nothing is invalid, which lets a caller skip painting.
BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
// The window rectangle a client rectangle needs, for a window of that style.
BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL WINAPI IsChild(HWND parent, HWND window);
// brush may also be a COLOR_ index plus one, as for class backgrounds.
int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// A length of -1 takes the text up to its terminating zero; the result is the height of the text.
int WINAPI DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format);
int WINAPI DrawTextW(HDC dc, LPCWSTR text, int length, LPRECT rect, UINT format);
DWORD WINAPI GetSysColor(int index);
HBRUSH WINAPI GetSysColorBrush(int index);

int WINAPI GetSystemMetrics(int index);
// type is one of the MB_ICON values.
BOOL WINAPI MessageBeep(UINT type);

// Menus. A menu handle names a menu bar or a pop-up of the framework.
HMENU WINAPI LoadMenuA(HINSTANCE module, LPCSTR name);
HMENU WINAPI CreateMenu(void);
HMENU WINAPI CreatePopupMenu(void);
// A menu set on a window with SetMenu belongs to that window; a menu never attached needs
// DestroyMenu.
BOOL WINAPI DestroyMenu(HMENU menu);
BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR text);
// The MF_BYCOMMAND or MF_BYPOSITION bit in enable tells how item is read.
UINT WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable);
UINT WINAPI CheckMenuItem(HMENU menu, UINT item, UINT check);
UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags);
int WINAPI GetMenuItemCount(HMENU menu);
UINT WINAPI GetMenuItemID(HMENU menu, int pos);
HMENU WINAPI GetSubMenu(HMENU menu, int pos);
int WINAPI GetMenuStringA(HMENU menu, UINT item, LPSTR text, int maxCount, UINT flags);
BOOL WINAPI SetMenu(HWND window, HMENU menu);
HMENU WINAPI GetMenu(HWND window);
// Shows edits to the items of a window's menu bar.
BOOL WINAPI DrawMenuBar(HWND window);

// Icons from resources (.ico data) or the stock set.
HICON WINAPI LoadIconA(HINSTANCE module, LPCSTR name);
HICON WINAPI LoadIconW(HINSTANCE module, LPCWSTR name);
BOOL WINAPI DestroyIcon(HICON icon);
HCURSOR WINAPI LoadCursorA(HINSTANCE module, LPCSTR name);
HCURSOR WINAPI LoadCursorW(HINSTANCE module, LPCWSTR name);
HCURSOR WINAPI SetCursor(HCURSOR cursor);
BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon);

// Copies at most bufferMax - 1 characters and a terminating zero; returns the count copied, 0 when
// the id has no string.
int WINAPI LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int bufferMax);
int WINAPI LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int bufferMax);
}

#ifdef UNICODE
// With UNICODE the generic names take the W functions and structures; this list leaves out
// LoadMenu, AppendMenu and GetMenuString, so under UNICODE those names stay undefined.
#define SetWindowText SetWindowTextW
#define GetWindowText GetWindowTextW
#define GetWindowTextLength GetWindowTextLengthW
#define GetWindowLong GetWindowLongW
#define SetWindowLong SetWindowLongW
#define GetWindowLongPtr GetWindowLongPtrW
#define SetWindowLongPtr SetWindowLongPtrW
#define DefWindowProc DefWindowProcW
#define CallWindowProc CallWindowProcW
#define WNDCLASS WNDCLASSW
#define WNDCLASSEX WNDCLASSEXW
#define PWNDCLASS PWNDCLASSW
#define LPWNDCLASS LPWNDCLASSW
#define PWNDCLASSEX PWNDCLASSEXW
#define LPWNDCLASSEX LPWNDCLASSEXW
#define CREATESTRUCT CREATESTRUCTW
#define LPCREATESTRUCT LPCREATESTRUCTW
#define RegisterClass RegisterClassW
#define RegisterClassEx RegisterClassExW
#define UnregisterClass UnregisterClassW
#define GetClassInfoEx GetClassInfoExW
#define GetClassName GetClassNameW
#define CreateWindowEx CreateWindowExW
#define GetMessage GetMessageW
#define PeekMessage PeekMessageW
#define DispatchMessage DispatchMessageW
#define PostThreadMessage PostThreadMessageW
#define DrawText DrawTextW
#define SetDlgItemText SetDlgItemTextW
#define GetDlgItemText GetDlgItemTextW
#define SendDlgItemMessage SendDlgItemMessageW
#define LoadString LoadStringW
#define LoadIcon LoadIconW
#define LoadCursor LoadCursorW
#else
#define SetWindowText SetWindowTextA
#define GetWindowText GetWindowTextA
#define GetWindowTextLength GetWindowTextLengthA
#define GetWindowLong GetWindowLongA
#define SetWindowLong SetWindowLongA
#define GetWindowLongPtr GetWindowLongPtrA
#define SetWindowLongPtr SetWindowLongPtrA
#define DefWindowProc DefWindowProcA
#define CallWindowProc CallWindowProcA
#define WNDCLASS WNDCLASSA
#define WNDCLASSEX WNDCLASSEXA
#define PWNDCLASS PWNDCLASSA
#define LPWNDCLASS LPWNDCLASSA
#define PWNDCLASSEX PWNDCLASSEXA
#define LPWNDCLASSEX LPWNDCLASSEXA
#define CREATESTRUCT CREATESTRUCTA
#define LPCREATESTRUCT LPCREATESTRUCTA
#define RegisterClass RegisterClassA
#define RegisterClassEx RegisterClassExA
#define UnregisterClass UnregisterClassA
#define GetClassInfoEx GetClassInfoExA
#define GetClassName GetClassNameA
#define CreateWindowEx CreateWindowExA
#define GetMessage GetMessageA
#define PeekMessage PeekMessageA
#define DispatchMessage DispatchMessageA
#define PostThreadMessage PostThreadMessageA
#define DrawText DrawTextA
#define SetDlgItemText SetDlgItemTextA
#define GetDlgItemText GetDlgItemTextA
#define SendDlgItemMessage SendDlgItemMessageA
#define LoadString LoadStringA
#define LoadIcon LoadIconA
#define LoadCursor LoadCursorA
// Menus have no wide forms (see docs/sdk.md).
#define LoadMenu LoadMenuA
#define AppendMenu AppendMenuA
#define GetMenuString GetMenuStringA
#endif
// CreateWindow is CreateWindowEx without extended styles.
#define CreateWindowA(c, n, s, x, y, w, h, p, m, i, a)                                             \
    CreateWindowExA(0L, c, n, s, x, y, w, h, p, m, i, a)
#define CreateWindowW(c, n, s, x, y, w, h, p, m, i, a)                                             \
    CreateWindowExW(0L, c, n, s, x, y, w, h, p, m, i, a)
#ifdef UNICODE
#define CreateWindow CreateWindowW
#else
#define CreateWindow CreateWindowA
#endif
// Stock names for LoadCursor and LoadIcon with a null module; IDC_ARROW shares 32512 with
// IDI_APPLICATION and IDC_WAIT shares 32514 with IDI_QUESTION, told apart by the function that
// loads them.
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#include "ui/windlg.h"
#endif // RC_INVOKED
