/*
 * Measures and places the viewport overlay's boxed texts. WrapText splits a text at its own line
 * breaks and lays out each paragraph with QTextLayout to get the lines and their size.
 * LayOutOverlayBoxes wraps the banner, message and busy texts in their fonts and derives each box
 * and text rectangle. It places the banner before the message so that the message can sit above
 * it.
 */
#include "viewport/OverlayLayout.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

namespace korvane {

namespace {

constexpr int kEdge = 12; // free space kept between a box and the viewport's edge
constexpr int kGap = 8; // between two boxes

QFont Arial(int size, bool bold)
{
    QFont font(QStringLiteral("Arial"), size);
    font.setBold(bold);
    return font;
}

} // namespace

QFont OverlayMessageFont()
{
    return Arial(18, true);
}

QFont OverlayBannerFont()
{
    return Arial(15, false);
}

QFont OverlayBusyFont()
{
    return Arial(16, true);
}

WrappedText WrapText(const QString& text, const QFont& font, int maxWidth)
{
    const QFontMetrics metrics(font);
    WrappedText wrapped;
    wrapped.lineSpacing = metrics.lineSpacing();
    // A width below 1 is raised to 1, so the layout always gets a positive line width.
    maxWidth = std::max(1, maxWidth);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A line break in the text starts a line of its own (an empty one stays
    // as a blank line); the text layout would keep it inside one line, which
    // then draws its parts over the lines around it.
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QChar::LineSeparator, QLatin1Char('\n'));
    plain.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    for (const QString& paragraph : plain.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        const qsizetype before = wrapped.lines.size();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(maxWidth);
            // Trimming keeps a space at a wrap point from showing or widening the line. The
            // measured width is capped at maxWidth, so no box grows past it.
            const QString part = paragraph.mid(line.textStart(), line.textLength()).trimmed();
            wrapped.lines << part;
            wrapped.width = std::max(wrapped.width, std::min(maxWidth, metrics.horizontalAdvance(part)));
        }
        layout.endLayout();
        // When the layout produced no line for a paragraph, an empty line keeps its place.
        if (wrapped.lines.size() == before)
            wrapped.lines << QString();
    }
    // The first line takes the font's full height and each further line one line spacing: three
    // lines at height 20 and spacing 23 give 66.
    wrapped.height = metrics.height() + int(wrapped.lines.size() - 1) * wrapped.lineSpacing;
    return wrapped;
}

OverlayBoxes LayOutOverlayBoxes(QSize viewport, const OverlayTexts& texts)
{
    const int w = viewport.width();
    const int h = viewport.height();
    OverlayBoxes boxes;

    if (!texts.banner.isEmpty()) {
        // Half the text's length per line for a long warning, but never wider
        // than the viewport leaves beside the warning sign.
        const QFontMetrics metrics(OverlayBannerFont());
        const int advance = metrics.horizontalAdvance(texts.banner);
        // For example, a banner 1000 pixels long in an 800-pixel viewport wraps at min(max(220,
        // 540), 706) = 540.
        const int wrap = std::min(std::max(220, advance / 2 + 40), w - 94);
        OverlayBox& banner = boxes.banner;
        banner.shown = true;
        banner.wrapped = WrapText(texts.banner, OverlayBannerFont(), wrap);
        const int textHeight = std::max(30, banner.wrapped.height);
        const int boxHeight = textHeight + 24;
        // The 70 pixels beyond the text width leave room for the sign on the left. The text starts
        // at x 68, centred vertically within at least 30 pixels.
        banner.box = QRect(kEdge, h - kEdge - boxHeight, banner.wrapped.width + 70, boxHeight);
        banner.text = QRect(68, banner.box.y() + 12 + (textHeight - banner.wrapped.height) / 2, banner.wrapped.width,
                            banner.wrapped.height);
    }

    if (!texts.message.isEmpty()) {
        OverlayBox& message = boxes.message;
        message.shown = true;
        message.wrapped = WrapText(texts.message, OverlayMessageFont(), w - 2 * kEdge - 36);
        const int boxWidth = message.wrapped.width + 36;
        const int boxHeight = message.wrapped.height + 20;
        int bottom = h - 32;
        // When a banner is shown, the message's bottom moves up to kGap above it.
        if (boxes.banner.shown)
            bottom = std::min(bottom, boxes.banner.box.top() - kGap);
        message.box = QRect((w - boxWidth) / 2, bottom - boxHeight, boxWidth, boxHeight);
        message.text = QRect(message.box.x() + 18, message.box.y() + 10, message.wrapped.width,
                             message.wrapped.height);
    }

    if (!texts.busy.isEmpty()) {
        OverlayBox& busy = boxes.busy;
        busy.shown = true;
        busy.wrapped = WrapText(texts.busy, OverlayBusyFont(), w - 2 * kEdge - 40);
        const int boxWidth = busy.wrapped.width + 40;
        // The busy box sits 20 pixels from the top, centred horizontally.
        busy.box = QRect((w - boxWidth) / 2, 20, boxWidth, busy.wrapped.height + 24);
        busy.text = QRect(busy.box.x() + 20, busy.box.y() + 12, busy.wrapped.width, busy.wrapped.height);
    }
    return boxes;
}

} // namespace korvane
