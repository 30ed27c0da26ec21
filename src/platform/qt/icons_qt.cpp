/*
 * Turns icon resources into Qt pictures and puts them on windows. An icon's rows of hex digits are
 * painted into an image, which joins the decoded PNG renderings in one QIcon. Both the program's
 * icon and the icon set on a single window are built along this path.
 */
#include "platform/qt/icons.h"
#include "platform/qt/registry.h"
#include "platform/resources.h"
#include "platform/toolkit.h"

#include <QImage>
#include <QPixmap>

namespace qtbackend {

// The sixteen colours of the old display adapters, by hex digit.
static const QRgb kPalette[16] = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
};

static QImage IconImage(int id)
{
    const IconResource* icon = FindIcon(id);
    if (!icon)
        return {};
    QImage image(icon->width, icon->height, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, and the loop below writes only those that have a
    // colour.
    image.fill(Qt::transparent);
    for (int y = 0; y < icon->height; ++y) {
        const char* row = icon->rows[y];
        // A row shorter than the width ends at its terminator, leaving the rest transparent.
        for (int x = 0; x < icon->width && row[x]; ++x) {
            char c = row[x];
            // 'C' gives 12, the blue entry of the palette; a character outside 0-9 and A-F, lower
            // case included, gives -1 and stays transparent.
            int value = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (value >= 0)
                image.setPixel(x, y, kPalette[value]);
        }
    }
    return image;
}

QPixmap IconPixmap(int id) { return QPixmap::fromImage(IconImage(id)); }

QIcon IconSet(int id)
{
    QIcon icon;
    QPixmap own = IconPixmap(id);
    if (!own.isNull())
        icon.addPixmap(own);
    for (const IconRendering* rendering : FindIconRenderings(id)) {
        QPixmap pixmap;
        // Data that cannot be decoded as PNG is skipped, and the other sizes are still added.
        if (pixmap.loadFromData(rendering->png, static_cast<uint>(rendering->length), "PNG"))
            icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon ProgramIconSet()
{
    const IconResource* icon = ProgramIcon();
    return icon ? IconSet(icon->id) : QIcon();
}

}

// False means that the handle has no widget; an icon without any picture still returns true.
bool toolkit::SetWindowIcon(HWND handle, HICON icon)
{
    QWidget* window = qtbackend::Widget(handle);
    if (!window)
        return false;
    window->setWindowIcon(qtbackend::IconSet(icon));
    return true;
}
