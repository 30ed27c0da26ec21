#pragma once

// How well rendered text stands out: relative luminance and contrast ratio
// as accessibility guidelines define them (ordinary text wants a ratio of
// 4.5 or more), measured on pixels.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>

inline double Luminance(QColor colour)
{
    auto channel = [](int value) {
        double v = value / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

inline double Contrast(QColor a, QColor b)
{
    double la = Luminance(a);
    double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a stretch of rendered text looks like: the colour most of its pixels
// have, and the pixel that stands out most against it (a glyph's stem).
struct RenderedText {
    QColor background;
    QColor ink;
    double contrast() const { return Contrast(background, ink); }
};

inline RenderedText Examine(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> counts;
    QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    RenderedText text;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            text.background = QColor(it.key());
        }
    }
    text.ink = text.background;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (Contrast(QColor(it.key()), text.background) > text.contrast())
            text.ink = QColor(it.key());
    }
    return text;
}
