// The Classification Visibility group: one row per LAS class (and two rows
// for the reserved and user-defined ranges) with a visibility box, a colour
// swatch, the name and the number of points in the loaded clouds; and the
// colour pickers behind the class and layer swatches.
#include "panels/ControlPanel.h"
#include "panels/ControlPanelPrivate.h"
#include "panels/PanelPrompts.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

namespace korvane {

namespace {

const char* const kClassNames[19] = {
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Created, never classified"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Unclassified"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Ground"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Low Vegetation"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Medium Vegetation"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "High Vegetation"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Building"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Low Point (noise)"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Reserved"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Water"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Rail"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Road Surface"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Reserved"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Wire — Guard"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Wire — Conductor"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Transmission Tower"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Wire-structure Connector"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "Bridge Deck"),
    QT_TRANSLATE_NOOP("korvane::ControlPanel", "High Noise"),
};
const char* const kReservedRange = QT_TRANSLATE_NOOP("korvane::ControlPanel", "Reserved (19–63)");
const char* const kUserRange = QT_TRANSLATE_NOOP("korvane::ControlPanel", "User-defined (64–255)");

void PaintSwatch(QLabel* swatch, const QColor& color)
{
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, color);
    swatch->setPalette(palette);
}

QString CountText(std::uint64_t sum)
{
    if (sum == 0)
        return QStringLiteral("0");
    const double millions = double(sum) / 1000000.0;
    const int decimals = millions >= 100.0 ? 0 : millions >= 10.0 ? 1 : 2;
    return QStringLiteral("%1M").arg(millions, 0, 'f', decimals);
}

// The colour name that follows "background-color:" in a swatch's style
// sheet; white when there is none.
QColor SwatchColor(const QString& styleSheet)
{
    const int key = styleSheet.indexOf(QLatin1String("background-color:"));
    const int hash = key < 0 ? -1 : styleSheet.indexOf(QLatin1Char('#'), key);
    const QColor color(hash < 0 ? QString() : styleSheet.mid(hash, 7));
    return color.isValid() ? color : QColor(Qt::white);
}

} // namespace

void ControlPanel::SetupClassificationSection()
{
    auto* box = new QGroupBox(d->classificationSplitter);
    d->texts.Set(box, QT_TR_NOOP("Classification Visibility"), [box](const QString& text) { box->setTitle(text); });
    d->texts.Set(box,
                 QT_TR_NOOP("Show or hide points by LAS classification. Independent of Material > Classification "
                            "colour mode."),
                 [box](const QString& text) { box->setToolTip(text); });
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(2);
    d->classAllVisible = new QCheckBox(box);
    SetTexts(d->texts, d->classAllVisible, QT_TR_NOOP("Make all visible"),
             QT_TR_NOOP("Show every classification. Auto-unchecks if any individual row is hidden."));
    d->classAllVisible->setObjectName(QStringLiteral("panel.classification.make-all-visible"));
    d->classAllVisible->setChecked(true);
    layout->addWidget(d->classAllVisible);
    connect(d->classAllVisible, &QCheckBox::toggled, this, [this](bool visible) {
        d->classBulkUpdate = true;
        for (const ClassRow& row : std::as_const(d->classRows)) {
            if (row.check->isChecked() != visible)
                row.check->setChecked(visible);
        }
        d->classBulkUpdate = false;
    });

    auto* container = new QWidget;
    auto* rows = new QVBoxLayout(container);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    for (int code = 0; code < 19; ++code)
        AddClassRow(rows, code, code, QStringLiteral("%1. %2").arg(code).arg(tr(kClassNames[code])), false);
    AddClassRow(rows, 19, 63, tr(kReservedRange), true);
    AddClassRow(rows, 64, 255, tr(kUserRange), true);
    rows->addStretch();

    auto* scroll = new QScrollArea(box);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(80);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scroll->setWidget(container);
    layout->addWidget(scroll);
    d->classificationSplitter->addWidget(box);
}

void ControlPanel::AddClassRow(QBoxLayout* rows, int firstCode, int lastCode, const QString& label, bool grouped)
{
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    ClassRow row;
    row.firstCode = firstCode;
    row.lastCode = lastCode;
    row.grouped = grouped;
    row.check = new QCheckBox(widget);
    row.check->setObjectName(QStringLiteral("panel.classification.class-%1").arg(firstCode));
    row.check->setChecked(true);
    row.swatch = new QLabel(widget);
    row.swatch->setFixedSize(16, 16);
    row.swatch->setAutoFillBackground(true);
    PaintSwatch(row.swatch, d->classPalette[size_t(firstCode)]);
    row.swatch->setFrameStyle(QFrame::Box | QFrame::Plain);
    row.swatch->setCursor(Qt::PointingHandCursor);
    row.swatch->setProperty("classFirstCode", firstCode);
    row.swatch->setProperty("classLastCode", lastCode);
    row.swatch->installEventFilter(this);
    row.nameLabel = new QLabel(label, widget);
    // At least the column's width; a longer name (Romanian ones are) wraps
    // onto a second line instead of being cut, and shows whole as its tip.
    row.nameLabel->setMinimumWidth(120);
    row.nameLabel->setWordWrap(true);
    row.nameLabel->setToolTip(label);
    row.countLabel = new QLabel(widget);
    row.countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row.countLabel->setMinimumWidth(56);
    d->texts.Set(row.countLabel, QT_TR_NOOP("Points in this class across all loaded files"),
                 [label = row.countLabel](const QString& text) { label->setToolTip(text); });
    layout->addWidget(row.check);
    layout->addWidget(row.swatch);
    layout->addWidget(row.nameLabel, 1);
    layout->addWidget(row.countLabel);
    rows->addWidget(widget);
    const int index = int(d->classRows.size());
    d->classRows.append(row);
    connect(row.check, &QCheckBox::toggled, this, [this, index](bool visible) { OnClassRowToggled(index, visible); });
}

void ControlPanel::OnClassRowToggled(int index, bool visible)
{
    const ClassRow& row = d->classRows[index];
    for (int code = row.firstCode; code <= row.lastCode; ++code) {
        d->classesHiddenAsEmpty.reset(size_t(code)); // the user has decided
        if (d->classificationMask.test(size_t(code)) == visible)
            continue;
        d->classificationMask.set(size_t(code), visible);
        emit ClassificationVisibilityChanged(std::uint8_t(code), visible);
    }
    if (d->classBulkUpdate || !d->classAllVisible)
        return;
    const bool all = std::all_of(d->classRows.cbegin(), d->classRows.cend(),
                                 [](const ClassRow& each) { return each.check->isChecked(); });
    const QSignalBlocker blocker(d->classAllVisible);
    d->classAllVisible->setChecked(all);
}

void ControlPanel::ApplyClassificationMask(const std::bitset<256>& mask)
{
    d->classificationMask = mask;
    d->classesHiddenAsEmpty.reset();
    bool all = true;
    for (const ClassRow& row : std::as_const(d->classRows)) {
        bool visible = true;
        for (int code = row.firstCode; code <= row.lastCode; ++code)
            visible = visible && mask.test(size_t(code));
        const QSignalBlocker blocker(row.check);
        row.check->setChecked(visible);
        all = all && visible;
    }
    if (d->classAllVisible) {
        const QSignalBlocker blocker(d->classAllVisible);
        d->classAllVisible->setChecked(all);
    }
}

void ControlPanel::ApplyClassificationPalette(const QColor colors[256])
{
    std::copy(colors, colors + 256, d->classPalette.begin());
    for (const ClassRow& row : std::as_const(d->classRows))
        PaintSwatch(row.swatch, d->classPalette[size_t(row.firstCode)]);
}

std::bitset<256> ControlPanel::GetClassificationMask() const
{
    return d->classificationMask;
}

void ControlPanel::SetClassificationCounts(const std::uint64_t counts[256], bool available)
{
    bool changed = false;
    for (const ClassRow& row : std::as_const(d->classRows)) {
        std::uint64_t sum = 0;
        bool hiddenAsEmpty = true;
        for (int code = row.firstCode; code <= row.lastCode; ++code) {
            sum += counts[code];
            hiddenAsEmpty = hiddenAsEmpty && d->classesHiddenAsEmpty.test(size_t(code));
        }
        row.countLabel->setText(available ? CountText(sum) : QString());
        if (!available)
            continue;
        // Nothing to show: hidden in the mask too, which the caller passes
        // on. A class hidden that way shows again when a cloud added later
        // (a scan without classes next to a classified survey) brings points
        // of it; one the user hid stays hidden.
        const bool hide = sum == 0 && row.check->isChecked();
        const bool visible = sum != 0 && !row.check->isChecked() && hiddenAsEmpty;
        if (!hide && !visible)
            continue;
        const QSignalBlocker blocker(row.check);
        row.check->setChecked(visible);
        for (int code = row.firstCode; code <= row.lastCode; ++code) {
            d->classificationMask.set(size_t(code), visible);
            d->classesHiddenAsEmpty.set(size_t(code), !visible);
        }
        changed = true;
    }
    if (changed && d->classAllVisible) {
        const QSignalBlocker blocker(d->classAllVisible);
        d->classAllVisible->setChecked(std::all_of(d->classRows.cbegin(), d->classRows.cend(),
                                                   [](const ClassRow& each) { return each.check->isChecked(); }));
    }
}

void ControlPanel::RetranslateClassificationRows()
{
    for (qsizetype i = 0; i < d->classRows.size(); ++i) {
        const ClassRow& row = d->classRows[i];
        if (!row.nameLabel)
            continue;
        if (i < 19)
            row.nameLabel->setText(QStringLiteral("%1. %2").arg(row.firstCode).arg(tr(kClassNames[i])));
        else if (row.firstCode == 19 && row.lastCode == 63)
            row.nameLabel->setText(tr(kReservedRange));
        else if (row.firstCode == 64 && row.lastCode == 255)
            row.nameLabel->setText(tr(kUserRange));
        row.nameLabel->setToolTip(row.nameLabel->text());
    }
}

bool ControlPanel::HandleSwatchPress(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    const QVariant first = watched->property("classFirstCode");
    const QVariant last = watched->property("classLastCode");
    if (first.isValid() && last.isValid()) {
        const int firstCode = first.toInt();
        const int lastCode = last.toInt();
        auto* swatch = qobject_cast<QLabel*>(watched);
        if (swatch && 0 <= firstCode && firstCode <= lastCode && lastCode <= 255) {
            const QColor color =
                d->prompts->Color(this, d->classPalette[size_t(firstCode)], tr("Classification Color"));
            if (color.isValid()) {
                std::fill(d->classPalette.begin() + firstCode, d->classPalette.begin() + lastCode + 1, color);
                PaintSwatch(swatch, color);
                emit ClassificationColorChanged(std::uint8_t(firstCode), std::uint8_t(lastCode), color);
            }
        }
        return true;
    }
    const QVariant layerCode = watched->property("layerCode");
    auto* swatch = qobject_cast<QWidget*>(watched);
    if (!layerCode.isValid() || !swatch)
        return false;
    const QColor color = d->prompts->Color(this, SwatchColor(swatch->styleSheet()), tr("Layer Color"));
    if (color.isValid()) {
        swatch->setStyleSheet(LayerSwatchStyle(color));
        emit LayerColorChanged(layerCode.toInt(), color);
    }
    return true;
}

} // namespace korvane
