#pragma once

// Icon resources as Qt draws them. Private to the Qt backend.

#include <QIcon>
#include <QPixmap>

namespace qtbackend {

// The icon resource's own picture, at its own size.
QPixmap IconPixmap(int id);
// That picture together with the icon's renderings at other sizes, so each
// size and screen density gets a drawing of its own rather than an enlarged
// one.
QIcon IconSet(int id);
// The program's icon for its windows, task bar entries included.
QIcon ProgramIconSet();

}
