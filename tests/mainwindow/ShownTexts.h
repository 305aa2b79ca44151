#pragma once

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

class QObject;

namespace korvane::test {

// Every text a user can read on the objects under `root`: action texts, icon
// texts, tool tips and status tips; menu, dock and tool-bar titles; labels,
// buttons, group boxes, tabs and their tool tips, combo items, item views'
// headers and items, place-holders, spin box prefixes and suffixes and
// tool tips. Each entry names where it was found; its key stays the same for
// the same place on the same object, so two walks can be compared.
struct ShownTextEntry {
    QString where;
    QString text;
    QString key;
};
// Objects under `skip` are left out.
QList<ShownTextEntry> CollectShownTexts(QObject* root, QObject* skip = nullptr);

// Which side of a catalogue's messages to read.
enum class CatalogueSide { Source, Translation };

// One side of every message of a catalogue whose translation differs from its
// source, as patterns that match a text made from it (placeholders stand for
// anything; accelerator marks are ignored on both sides): the English left
// behind after a switch to Romanian, or the Romanian left after one back.
QList<QRegularExpression> CataloguePatterns(const QString& tsPath, CatalogueSide side);

// The sources a catalogue keeps as they are in its translation (names, units,
// "Auto"), without their accelerator marks.
QSet<QString> KeptSources(const QString& tsPath);

// The text without its accelerator marks ("&&" stays one "&").
QString WithoutAccelerators(QString text);

} // namespace korvane::test
