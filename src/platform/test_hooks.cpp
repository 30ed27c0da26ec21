// The stand-ins of test_hooks.h, behind the platform's interceptor: the
// first one a test sets puts them in place.

#include "platform/test_hooks.h"

#include "platform/clipboard_backend.h"

namespace {

// Holds what the tests have set and answers the platform from it. An empty function or optional
// means that nothing is set for that call, and the answer then leaves it to the platform's own
// behaviour.
class StandIns : public Interceptor {
public:
    // Nothing is answered by stand-ins that are gone (a box at exit, say).
    ~StandIns() override
    {
        // Another interceptor may have taken over since, and that one must stay in place.
        if (ActiveInterceptor() == this)
            InstallInterceptor(nullptr);
    }

    MessageBoxAnswerer messageBoxAnswerer;
    BeepListener beepListener;
    FileDialogAnswerer fileDialogAnswerer;
    DrawIconListener drawIconListener;
    std::optional<WORD> ctl3dReportedVersion;
    Ctl3dCallListener ctl3dCallListener;
    std::function<std::unique_ptr<clipboard::Backend>(clipboard::EventLoop&)> clipboardMaker;
    unsigned clipboardGeneration = 0;

    std::optional<int> AnswerMessageBox(const MessageBoxRequest& request) override
    {
        if (!messageBoxAnswerer)
            return std::nullopt;
        return messageBoxAnswerer(request);
    }

    bool HearBeep(UINT type) override
    {
        if (!beepListener)
            return false;
        beepListener(type);
        return true;
    }

    std::optional<std::optional<std::string>> AnswerFileDialog(const FileDialogRequest& request) override
    {
        if (!fileDialogAnswerer)
            return std::nullopt;
        return fileDialogAnswerer(request);
    }

    void SeeDrawIcon(HDC dc, int x, int y, HICON icon) override
    {
        if (drawIconListener)
            drawIconListener(dc, x, y, icon);
    }

    std::optional<WORD> Ctl3dVersion() override { return ctl3dReportedVersion; }

    void SeeCtl3dCall(LPCSTR call) override
    {
        if (ctl3dCallListener)
            ctl3dCallListener(call);
    }

    // Goes up with each UseClipboardBackend call, so a changed number shows that the clipboard has
    // to be made anew.
    unsigned ClipboardGeneration() override { return clipboardGeneration; }

    std::unique_ptr<clipboard::Backend> MakeClipboardBackend(clipboard::EventLoop& loop) override
    {
        return clipboardMaker ? clipboardMaker(loop) : nullptr;
    }
};

StandIns& Installed()
{
    static StandIns standIns;
    if (ActiveInterceptor() != &standIns)
        InstallInterceptor(&standIns);
    return standIns;
}

}

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) { Installed().messageBoxAnswerer = std::move(answerer); }
void SetBeepListener(BeepListener listener) { Installed().beepListener = std::move(listener); }
void SetFileDialogAnswerer(FileDialogAnswerer answerer) { Installed().fileDialogAnswerer = std::move(answerer); }
void SetDrawIconListener(DrawIconListener listener) { Installed().drawIconListener = std::move(listener); }
void SetCtl3dReportedVersion(WORD version) { Installed().ctl3dReportedVersion = version; }
void ResetCtl3dReportedVersion() { Installed().ctl3dReportedVersion.reset(); }
void SetCtl3dCallListener(Ctl3dCallListener listener) { Installed().ctl3dCallListener = std::move(listener); }
void UseClipboardBackend(std::function<std::unique_ptr<clipboard::Backend>(clipboard::EventLoop&)> make)
{
    // Passing nullptr raises the generation too, since going back to the desktop's clipboard also
    // needs it made anew.
    StandIns& standIns = Installed();
    standIns.clipboardMaker = std::move(make);
    ++standIns.clipboardGeneration;
}
