// uidemo: the framework's sample program, written the way the host programs
// are. Options, for unattended runs:
//   --start               start the video at once
//   --quit-after MS       end the dialog after MS milliseconds
//   --screenshot FILE     before ending, save a picture of the dialog (PNG)
// It registers a virtual camera, "Kelvane Demo Pattern", while it runs.
#include "DemoDlg.h"

#include "filter_ids.h"
#include "media/device_catalog.h"

#include <cstdlib>
#include <cstring>

class CDemoApp : public CWinApp {
public:
    virtual BOOL InitInstance();
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDemoApp, CWinApp)
ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CDemoApp theApp;

namespace {
const wchar_t kCamera[] = L"Kelvane Demo Pattern";
}

BOOL CDemoApp::InitInstance() {
    CDemoDlg dlg;
    const char* line = m_lpCmdLine ? m_lpCmdLine : "";
    // The framework hands the command line as one text, as Win32 does.
    CString args(line);
    dlg.m_startVideo = args.Find("--start") >= 0;
    int quit = args.Find("--quit-after ");
    if (quit >= 0) dlg.m_quitAfter = (UINT)std::atoi((LPCTSTR)args + quit + 13);
    int shot = args.Find("--screenshot ");
    if (shot >= 0) {
        dlg.m_screenshot = args.Mid(shot + 13);
        int end = dlg.m_screenshot.Find(' ');
        if (end >= 0) dlg.m_screenshot = dlg.m_screenshot.Left(end);
    }
    kv::media::registerVirtualCaptureDevice(kCamera, kCamera, kv::filters::CLSID_KvVideoCapture,
                                            L"pattern");
    m_pMainWnd = &dlg;
    dlg.DoModal();
    kv::media::unregisterVirtualCaptureDevice(kCamera);
    return FALSE;
}
