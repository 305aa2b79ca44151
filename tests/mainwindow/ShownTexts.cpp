/*
 * Walks an object tree and records every non-blank text a user can read, each with a readable
 * place and a key built from the object's address, the kind of text and an index. It also reads a
 * Qt Linguist catalogue and turns its messages into kept texts and into patterns.
 * CollectShownTexts visits the root and then its descendants. Actions go straight to the Walk;
 * widgets go to AddWidget, which picks texts by class and ends with the headers and items of item
 * views. ReadMessages is the only reader of the catalogue, and CataloguePatterns reads the file
 * twice: once directly and once through KeptSources.
 */
#include "ShownTexts.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QXmlStreamReader>

namespace korvane::test {

namespace {

// Fills the caller's list. One Walk serves a whole collection, so m_Item numbers the items of
// every view in one running sequence, in visit order.
class Walk
{
public:
    // Holds a reference to `out`, so the list must outlive the Walk.
    explicit Walk(QList<ShownTextEntry>& out)
        : m_Out(out)
    {
    }

    // Builds the key from the object's address in hex, then `what`, then `index`. For example, a
    // QLabel named "hint" at address 0x1f40 gives the place "QLabel 'hint' text" and the key "1f40
    // text 0". The key is stable only while that object lives.
    void Add(QObject* object, const char* what, const QString& text, int index = 0)
    {
        // Whitespace-only texts count as blank, so a label holding only spaces adds no entry.
        if (text.trimmed().isEmpty())
            return;
        // The three-argument arg fills every placeholder in one pass, so a % sign inside an object
        // name is not read as a placeholder.
        const QString described = QStringLiteral("%1 '%2' %3")
                                      .arg(QString::fromLatin1(object->metaObject()->className()), object->objectName(),
                                           QString::fromLatin1(what));
        // The index tells apart the tabs, combo items, header sections and items of one object,
        // which share both address and `what`.
        const QString key = QStringLiteral("%1 %2 %3")
                                .arg(quintptr(object), 0, 16)
                                .arg(QString::fromLatin1(what))
                                .arg(index);
        m_Out.push_back({described, text, key});
    }

    // Headers of either direction a view shows, with their tool tips.
    void AddHeaders(QObject* view, QAbstractItemModel* model, Qt::Orientation orientation, int sections)
    {
        // The caller passes the column count for the horizontal direction and the row count for
        // the vertical one.
        for (int section = 0; section < sections; ++section) {
            Add(view, "header", model->headerData(section, orientation).toString(), section);
            Add(view, "header tool tip", model->headerData(section, orientation, Qt::ToolTipRole).toString(), section);
        }
    }

    // The items of a model, below `parent` too, with their tool tips.
    void AddItems(QObject* view, QAbstractItemModel* model, const QModelIndex& parent = {})
    {
        // Counts are asked of each parent, so children may have their own row and column counts.
        // Recursion starts only from column 0 entries, so children hung under other columns are
        // not visited.
        for (int row = 0; row < model->rowCount(parent); ++row) {
            for (int column = 0; column < model->columnCount(parent); ++column) {
                const QModelIndex index = model->index(row, column, parent);
                // An item and its tool tip share one number from the walk-wide counter. For
                // example, after a first view with five items, numbered 0 to 4, the third item of
                // a second view gets 7.
                const int at = m_Item++;
                Add(view, "item", index.data().toString(), at);
                Add(view, "item tool tip", index.data(Qt::ToolTipRole).toString(), at);
                if (column == 0)
                    AddItems(view, model, index);
            }
        }
    }

private:
    QList<ShownTextEntry>& m_Out;
    // Never reset, so item keys depend on the order in which views are visited.
    int m_Item = 0;
};

// Every widget gives its tool tip and status tip. The class checks are separate ifs, so a widget
// that derives from several of the checked classes adds the texts of each.
void AddWidget(Walk& walk, QWidget* widget)
{
    walk.Add(widget, "tool tip", widget->toolTip());
    walk.Add(widget, "status tip", widget->statusTip());
    // Only dock widgets and tool bars contribute their window title; other widgets' window titles
    // are not taken.
    if (qobject_cast<QDockWidget*>(widget) || qobject_cast<QToolBar*>(widget))
        walk.Add(widget, "title", widget->windowTitle());
    if (auto* menu = qobject_cast<QMenu*>(widget))
        walk.Add(menu, "title", menu->title());
    if (auto* label = qobject_cast<QLabel*>(widget))
        walk.Add(label, "text", label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        walk.Add(button, "text", button->text());
    if (auto* box = qobject_cast<QGroupBox*>(widget))
        walk.Add(box, "title", box->title());
    if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i) {
            walk.Add(tabs, "tab", tabs->tabText(i), i);
            walk.Add(tabs, "tab tool tip", tabs->tabToolTip(i), i);
        }
    }
    // Combo items are read through the combo itself. A view whose parent widget is a combo box is
    // skipped further down, so those texts are not added twice.
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        for (int i = 0; i < combo->count(); ++i)
            walk.Add(combo, "item", combo->itemText(i), i);
        walk.Add(combo, "place-holder", combo->placeholderText());
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        walk.Add(edit, "place-holder", edit->placeholderText());
    if (auto* edit = qobject_cast<QTextEdit*>(widget))
        walk.Add(edit, "place-holder", edit->placeholderText());
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
        walk.Add(edit, "place-holder", edit->placeholderText());
    // Prefix and suffix live on the concrete spin box classes, so they need a second cast. All
    // three entries are keyed on `spin`.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) {
        walk.Add(spin, "special value", spin->specialValueText());
        if (auto* whole = qobject_cast<QSpinBox*>(spin)) {
            walk.Add(spin, "prefix", whole->prefix());
            walk.Add(spin, "suffix", whole->suffix());
        } else if (auto* real = qobject_cast<QDoubleSpinBox*>(spin)) {
            walk.Add(spin, "prefix", real->prefix());
            walk.Add(spin, "suffix", real->suffix());
        }
    }
    auto* view = qobject_cast<QAbstractItemView*>(widget);
    // Stops for anything that is not a view, for a view without a model, and for a view whose
    // parent widget is a combo box.
    if (!view || !view->model() || qobject_cast<QComboBox*>(widget->parentWidget()))
        return;
    QAbstractItemModel* model = view->model();
    // Tables and trees get a header entry for every root column. Vertical headers are read for
    // tables only, and only while that header is visible.
    if (qobject_cast<QTableView*>(view) || qobject_cast<QTreeView*>(view))
        walk.AddHeaders(view, model, Qt::Horizontal, model->columnCount());
    if (auto* table = qobject_cast<QTableView*>(view); table && table->verticalHeader()->isVisible())
        walk.AddHeaders(view, model, Qt::Vertical, model->rowCount());
    // Items are read for every remaining view with a model, list views included.
    walk.AddItems(view, model);
}

} // namespace

// Protects each escaped "&&" with a control character, drops the single ampersands, then turns the
// protected ones back into one "&". For example, "Save && &Quit" becomes "Save \x01 &Quit", then
// "Save \x01 Quit", then "Save & Quit".
QString WithoutAccelerators(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

QList<ShownTextEntry> CollectShownTexts(QObject* root, QObject* skip)
{
    QList<ShownTextEntry> out;
    Walk walk(out);
    // findChildren searches recursively, so nested widgets and actions all land in this one flat
    // list, after the root.
    QList<QObject*> objects = root->findChildren<QObject*>();
    objects.prepend(root);
    for (QObject* object : objects) {
        bool skipped = false;
        // Climbs the parent chain of each object and stops at the top or at the first match. A
        // null `skip` leaves nothing out.
        for (QObject* up = object; up && skip && !skipped; up = up->parent())
            skipped = up == skip;
        if (skipped)
            continue;
        // Actions are not widgets, so they give their four texts here and go no further.
        // Separators are passed over.
        if (auto* action = qobject_cast<QAction*>(object)) {
            if (action->isSeparator())
                continue;
            walk.Add(action, "text", action->text());
            walk.Add(action, "icon text", action->iconText());
            walk.Add(action, "tool tip", action->toolTip());
            walk.Add(action, "status tip", action->statusTip());
            continue;
        }
        // Objects that are neither actions nor widgets add nothing.
        if (auto* widget = qobject_cast<QWidget*>(object))
            AddWidget(walk, widget);
    }
    return out;
}

namespace {

// A message's source and translation, both already stripped of accelerator marks.
struct Message {
    QString source;
    QString translation;
};

// The catalogue's singular messages, accelerator marks taken out.
QList<Message> ReadMessages(const QString& tsPath)
{
    QList<Message> messages;
    QFile file(tsPath);
    // An unreadable file gives an empty list, so KeptSources and CataloguePatterns then return
    // nothing.
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString source;
    // Set at each message start and kept until the next one, so the translation of a plural
    // message is never paired.
    bool numerus = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("message")) {
            numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
        } else if (xml.name() == QLatin1String("source")) {
            // The latest source is kept and paired with the translation that follows it. Messages
            // are pushed in file order, and duplicates are kept.
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation") && !numerus) {
            messages.push_back({WithoutAccelerators(source),
                                WithoutAccelerators(xml.readElementText(QXmlStreamReader::IncludeChildElements))});
        }
    }
    return messages;
}

} // namespace

// A source is kept when it equals its translation after both lose their marks. For example,
// "&Auto" translated as "Auto" is kept as "Auto".
QSet<QString> KeptSources(const QString& tsPath)
{
    QSet<QString> kept;
    for (const Message& message : ReadMessages(tsPath)) {
        if (message.translation == message.source)
            kept.insert(message.source);
    }
    return kept;
}

// Each pattern matches a whole text, with every %n replaced by `.*`. For example, the source
// "Loaded %1 points" gives a pattern that matches both "Loaded 12 points" and "Loaded  points".
QList<QRegularExpression> CataloguePatterns(const QString& tsPath, CatalogueSide side)
{
    const QList<Message> messages = ReadMessages(tsPath);
    // A text some message keeps as it is (a name, "Auto"), or one that is
    // a word of both languages, is no sign of the other language where it
    // shows.
    QSet<QString> neutral = KeptSources(tsPath);
    // For the Source side every translation joins the neutral set, and for the Translation side
    // every source does. A word that is the source of one message and the translation of another
    // therefore yields no pattern.
    for (const Message& message : messages)
        neutral.insert(side == CatalogueSide::Source ? message.translation : message.source);
    QList<QRegularExpression> patterns;
    for (const Message& message : messages) {
        const QString& text = side == CatalogueSide::Source ? message.source : message.translation;
        if (text.isEmpty() || message.translation == message.source || neutral.contains(text))
            continue;
        // Placeholders stand for any value, the rest is taken literally.
        const QStringList parts = text.split(QRegularExpression(QStringLiteral("%\\d+")));
        QStringList escaped;
        for (const QString& part : parts)
            escaped << QRegularExpression::escape(part);
        // A text that is mostly placeholders would match any text.
        static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
        // Only the literal parts are tested. "%1 %2" leaves just a space and gives no pattern,
        // while "Set %1" keeps "Set" and passes.
        if (!word.match(parts.join(QString())).hasMatch())
            continue;
        // \A and \z anchor the whole text, and DotMatchesEverythingOption lets a placeholder span
        // line breaks.
        patterns << QRegularExpression(QStringLiteral("\\A") + escaped.join(QStringLiteral(".*")) + QStringLiteral("\\z"),
                                       QRegularExpression::DotMatchesEverythingOption);
    }
    return patterns;
}

} // namespace korvane::test
