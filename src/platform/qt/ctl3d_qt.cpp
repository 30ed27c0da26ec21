#include "platform/ctl3d.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <optional>

namespace {

constexpr WORD kLibraryVersion = 0x0231;

struct LookState {
    std::optional<WORD> reportedVersion;
    Ctl3dCallListener listener;
    HINSTANCE registered = 0;
    bool subclassed = false;
    QString previousStyle;
};

LookState& State()
{
    static LookState state;
    return state;
}

void Tell(LPCSTR call)
{
    if (State().listener)
        State().listener(call);
}

bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// Qt puts the style's own colours in place of a palette that was set on the
// application, which may be the desktop's.
void SetStyleKeepingPalette(QStyle* style)
{
    if (!QCoreApplication::testAttribute(Qt::AA_SetPalette)) {
        QApplication::setStyle(style);
        return;
    }
    QPalette palette = QApplication::palette();
    QApplication::setStyle(style);
    QApplication::setPalette(palette);
}

}

WORD Ctl3dGetVer()
{
    Tell("Ctl3dGetVer");
    return State().reportedVersion.value_or(kLibraryVersion);
}

BOOL Ctl3dRegister(HINSTANCE instance)
{
    Tell("Ctl3dRegister");
    if (!instance)
        return FALSE;
    State().registered = instance;
    return TRUE;
}

BOOL Ctl3dAutoSubclass(HINSTANCE instance)
{
    Tell("Ctl3dAutoSubclass");
    LookState& state = State();
    if (!instance || instance != state.registered || !HaveWidgets())
        return FALSE;
    if (!state.subclassed) {
        state.previousStyle = QApplication::style()->name();
        // One style draws the raised faces and sunken fields for every
        // widget; the colours stay the desktop's, light or dark.
        SetStyleKeepingPalette(QStyleFactory::create(QStringLiteral("Fusion")));
        state.subclassed = true;
    }
    return TRUE;
}

BOOL Ctl3dUnregister(HINSTANCE instance)
{
    Tell("Ctl3dUnregister");
    LookState& state = State();
    if (!instance || instance != state.registered)
        return FALSE;
    if (state.subclassed && HaveWidgets()) {
        if (QStyle* previous = QStyleFactory::create(state.previousStyle))
            SetStyleKeepingPalette(previous);
    }
    state.subclassed = false;
    state.registered = 0;
    return TRUE;
}

void SetCtl3dReportedVersion(WORD version) { State().reportedVersion = version; }
void ResetCtl3dReportedVersion() { State().reportedVersion.reset(); }
void SetCtl3dCallListener(Ctl3dCallListener listener) { State().listener = std::move(listener); }
