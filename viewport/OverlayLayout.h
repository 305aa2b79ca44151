#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace korvane {

// A text broken into lines no wider than a width: at its own line breaks, at
// word boundaries where it can, inside a word only where that word alone is
// wider.
struct WrappedText {
    QStringList lines;
    int width = 0;
    int height = 0;
    int lineSpacing = 0;
};
WrappedText WrapText(const QString& text, const QFont& font, int maxWidth);

// Where the boxed texts of the viewport overlay go. Each stays inside the
// viewport, wraps instead of running past its edges, and none covers another:
// the banner sits in the bottom-left corner, the transient message above it
// (at the bottom when there is no banner), the busy text at the top.
struct OverlayBox {
    bool shown = false;
    QRect box;
    // Where the lines are drawn, one line spacing apart from the top.
    QRect text;
    WrappedText wrapped;
};

struct OverlayTexts {
    QString message;
    QString banner;
    QString busy;
};

struct OverlayBoxes {
    OverlayBox message;
    OverlayBox banner;
    OverlayBox busy;
};

QFont OverlayMessageFont();
QFont OverlayBannerFont();
QFont OverlayBusyFont();

OverlayBoxes LayOutOverlayBoxes(QSize viewport, const OverlayTexts& texts);

} // namespace korvane
