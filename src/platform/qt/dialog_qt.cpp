// Modal dialogs on Qt: a dialog's frame runs its own event loop until
// EndDialog ends it.

#include "platform/qt/registry.h"
#include "platform/qt/widgets.h"
#include "platform/toolkit.h"

#include <QPointer>

using namespace qtbackend;

namespace toolkit {

int RunModal(HWND dialog)
{
    auto* frame = static_cast<DialogWidget*>(Widget(dialog));
    if (!frame)
        return -1;
    // Asked for while the dialog was being made; given once its loop runs.
    QPointer<QWidget> pendingFocus = TakePendingFocus(dialog);
    if (pendingFocus)
        QMetaObject::invokeMethod(pendingFocus, [pendingFocus] { if (pendingFocus) pendingFocus->setFocus(); }, Qt::QueuedConnection);
    frame->setWindowModality(Qt::ApplicationModal);
    return frame->exec();
}

void EndModal(HWND dialog, int result)
{
    auto* frame = static_cast<DialogWidget*>(Widget(dialog));
    if (!frame)
        return;
    frame->allowDone = true;
    frame->done(result);
    frame->allowDone = false;
}

}
