// Message maps and command routing. A message map is a static table of
// entries, each with a small thunk that calls the handler with the message's
// arguments unpacked; lookups walk the table of a class, then its base
// class's, as MFC does. Handlers are named without "&Class::" (ON_COMMAND(id,
// OnFoo) or ON_COMMAND(id, CBase::OnFoo)), the form MFC 4.2 code uses.
#pragma once
#include "ui/afxbase.h"

// Declared ahead so the thunk type below can take a CCmdTarget pointer.
class CCmdTarget;
// Every map entry's handler is reached through this one signature. The thunk casts the target back
// to the class that declared the entry and unpacks wParam and lParam. Its return value is the
// message's result, which is 0 for handlers that return void.
typedef LRESULT (*AFX_MSG_THUNK)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

// For messages other than WM_COMMAND, the macros below leave nCode, nID and nLastID at 0.
// END_MESSAGE_MAP ends each table with an all-zero entry whose thunk is nullptr.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage; // window message
    UINT nCode;    // WM_COMMAND: notification code
    UINT nID;      // WM_COMMAND: first control or command id
    UINT nLastID;  // WM_COMMAND: last id of a range
    AFX_MSG_THUNK thunk;
};

// pfnGetBaseMap points to the base class's GetThisMessageMap, so a lookup can continue in the base
// class's table after this class's own entries.
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

class CCmdTarget : public CObject {
public:
    // Runs the handler for a command (WM_COMMAND id and notification code).
    // Returns TRUE when a message-map entry handled it.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

    // The entry of this object's message map (or a base's) for a message.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT code, UINT id) const;

protected:
    // The static GetThisMessageMap returns a class's own map without virtual dispatch, which lets
    // a derived map name its base's map by address. The virtual GetMessageMap picks the map of the
    // object's most-derived class.
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// Without "override", like the rest of a class written in MFC style (clang
// warns about a class that marks some overrides and not others). The
// framework's own classes use the marked form.
#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();                                           \
    virtual const AFX_MSGMAP* GetMessageMap() const;
// The same as DECLARE_MESSAGE_MAP but with override marked. Both leave access at protected, so
// members written after either macro are protected unless another access specifier follows.
#define KV_DECLARE_MESSAGE_MAP_OVERRIDE()                                                          \
protected:                                                                                         \
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();                                           \
    const AFX_MSGMAP* GetMessageMap() const override;

// Defines both map functions, but leaves the entries array and the function body open. Entries
// must follow, and END_MESSAGE_MAP must close them. ThisClass is what KV_MSG_THUNK casts to, and
// TheBaseClass is what END_MESSAGE_MAP links to. Because the array is a function-local static, it
// is built once, on the first call.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                                            \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                                       \
        using ThisClass [[maybe_unused]] = theClass;                                               \
        using TheBaseClass = baseClass;                                                            \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// Appends the zero sentinel, closes the array, builds the static map and closes GetThisMessageMap.
// For example, BEGIN_MESSAGE_MAP(CMyDlg, CDialog) gives a map whose pfnGetBaseMap is
// &CDialog::GetThisMessageMap.
#define END_MESSAGE_MAP()                                                                          \
    { 0, 0, 0, 0, nullptr }                                                                        \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};  \
    return &messageMap;                                                                            \
    }

// The lambda captures nothing, so it converts to an AFX_MSG_THUNK pointer. It sits inside
// ThisClass's member function, so it may call protected handlers. Writing self->memberFxn is why
// handlers are named without "&Class::", and self->CBase::OnFoo calls the base version
// non-virtually. The body must end in a return.
#define KV_MSG_THUNK(body)                                                                         \
    [](CCmdTarget* kvTarget, [[maybe_unused]] WPARAM wParam,                                       \
       [[maybe_unused]] LPARAM lParam) -> LRESULT {                                                \
        ThisClass* self = static_cast<ThisClass*>(kvTarget);                                       \
        body;                                                                                      \
    }

// Commands and control notifications.
#define ON_COMMAND(id, memberFxn)                                                                  \
    { WM_COMMAND, 0, (UINT)(id), (UINT)(id), KV_MSG_THUNK(self->memberFxn(); return 0) }           \
    ,
// The entry spans id through idLast, and the handler gets the actual id from LOWORD(wParam). For
// example, with a range of 100..105, command 103 calls memberFxn(103).
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                    \
    {                                                                                              \
        WM_COMMAND, 0, (UINT)(id), (UINT)(idLast),                                                 \
            KV_MSG_THUNK(self->memberFxn((UINT)LOWORD(wParam)); return 0)                          \
    }                                                                                              \
    ,
// Unlike ON_COMMAND, which stores 0 as the code, this stores the notification code, so only that
// notification from that control id runs the handler.
#define ON_CONTROL(code, id, memberFxn)                                                            \
    {                                                                                              \
        WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id),                                          \
            KV_MSG_THUNK(self->memberFxn(); return 0)                                              \
    }                                                                                              \
    ,
// The BN_, LBN_ and EN_ macros are ON_CONTROL with the notification code filled in.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)

// Any message, handler LRESULT fn(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn)                                                             \
    {(UINT)(message), 0, 0, 0, KV_MSG_THUNK(return self->memberFxn(wParam, lParam))},

// Standard window messages, handlers with MFC's signatures.
#define ON_WM_SIZE()                                                                               \
    {                                                                                              \
        WM_SIZE, 0, 0, 0,                                                                          \
            KV_MSG_THUNK(self->OnSize((UINT)wParam, (int)(short)LOWORD(lParam),                    \
                                      (int)(short)HIWORD(lParam));                                 \
                         return 0)                                                                 \
    }                                                                                              \
    ,
// wParam carries the timer id.
#define ON_WM_TIMER()                                                                              \
    { WM_TIMER, 0, 0, 0, KV_MSG_THUNK(self->OnTimer((UINT_PTR)wParam); return 0) }                 \
    ,
// wParam is passed as the command value and lParam unchanged.
#define ON_WM_SYSCOMMAND()                                                                         \
    { WM_SYSCOMMAND, 0, 0, 0, KV_MSG_THUNK(self->OnSysCommand((UINT)wParam, lParam); return 0) }   \
    ,
// The handler's return is discarded, and the thunk returns 0.
#define ON_WM_PAINT()                                                                              \
    { WM_PAINT, 0, 0, 0, KV_MSG_THUNK(self->OnPaint(); return 0) }                                 \
    ,
// The handler's icon handle is cast to LRESULT and becomes the message's result.
#define ON_WM_QUERYDRAGICON()                                                                      \
    {WM_QUERYDRAGICON, 0, 0, 0,                                                                    \
     KV_MSG_THUNK(return reinterpret_cast<LRESULT>(self->OnQueryDragIcon()))},
// Runs OnClose with no arguments and returns 0.
#define ON_WM_CLOSE()                                                                              \
    { WM_CLOSE, 0, 0, 0, KV_MSG_THUNK(self->OnClose(); return 0) }                                 \
    ,
// Runs OnDestroy with no arguments and returns 0.
#define ON_WM_DESTROY()                                                                            \
    { WM_DESTROY, 0, 0, 0, KV_MSG_THUNK(self->OnDestroy(); return 0) }                             \
    ,
// wParam becomes the show flag and lParam the status code.
#define ON_WM_SHOWWINDOW()                                                                         \
    {                                                                                              \
        WM_SHOWWINDOW, 0, 0, 0,                                                                    \
            KV_MSG_THUNK(self->OnShowWindow((BOOL)wParam, (UINT)lParam); return 0)                 \
    }                                                                                              \
    ,
