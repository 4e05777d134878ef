// Precompiled header: lean Windows headers, the dialog framework and its
// extensions, the common controls.
#if !defined(AFX_STDAFX_H__7420D55A_E6EF_11D7_875D_0050BABA906A__INCLUDED_)
#define AFX_STDAFX_H__7420D55A_E6EF_11D7_875D_0050BABA906A__INCLUDED_

#define VC_EXTRALEAN // Exclude rarely-used stuff from Windows headers

#include <afxwin.h>   // core and standard components
#include <afxext.h>   // extensions
#include <afxdisp.h>  // automation classes
#include <afxdtctl.h> // common controls
#include <afxcmn.h>   // Windows Common Controls

#endif // !defined(AFX_STDAFX_H__7420D55A_E6EF_11D7_875D_0050BABA906A__INCLUDED_)
