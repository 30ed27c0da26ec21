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
    QPalette previousPalette;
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

// Raised grey faces, white fields and the dark blue selection of the desktop
// the program comes from, drawn by one style for every widget.
QPalette ThreeDPalette()
{
    const QColor face(0xC0, 0xC0, 0xC0);
    QPalette palette(face, face);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xE0, 0xE0, 0xE0));
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0x00, 0x00, 0x80));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return palette;
}

bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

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
        state.previousPalette = QApplication::palette();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(ThreeDPalette());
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
            QApplication::setStyle(previous);
        QApplication::setPalette(state.previousPalette);
    }
    state.subclassed = false;
    state.registered = 0;
    return TRUE;
}

void SetCtl3dReportedVersion(WORD version) { State().reportedVersion = version; }
void ResetCtl3dReportedVersion() { State().reportedVersion.reset(); }
void SetCtl3dCallListener(Ctl3dCallListener listener) { State().listener = std::move(listener); }
