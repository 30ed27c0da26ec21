// The 3-D look on Qt: one style that draws raised faces and sunken fields
// for every widget.

#include "platform/toolkit.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

struct Look {
    bool on = false;
    QString previousStyle;
};

Look& State()
{
    static Look look;
    return look;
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

bool toolkit::Put3dLookOn()
{
    Look& look = State();
    if (!HaveWidgets())
        return false;
    if (!look.on) {
        look.previousStyle = QApplication::style()->name();
        // The colours stay the desktop's, light or dark.
        SetStyleKeepingPalette(QStyleFactory::create(QStringLiteral("Fusion")));
        look.on = true;
    }
    return true;
}

void toolkit::Take3dLookOff()
{
    Look& look = State();
    if (look.on && HaveWidgets()) {
        if (QStyle* previous = QStyleFactory::create(look.previousStyle))
            SetStyleKeepingPalette(previous);
    }
    look.on = false;
}
