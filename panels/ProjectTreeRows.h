#pragma once

// What the project files tree's sources share about its rows: the kinds of
// file a row stands for and the row's id.

#include "panels/ControlPanel.h"
#include "project/ProjectPaths.h"

#include <QString>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <string>

namespace korvane::projecttree {

constexpr int kSplatsMode = 11;

inline std::string IdOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, IdRole).toString().toStdString() : std::string();
}

inline bool IsPointCloudKind(const QString& kind)
{
    return IsPointCloudFile(kind.toStdString());
}

inline bool IsOrthoKind(const QString& kind)
{
    return kind == QLatin1String("tif") || kind == QLatin1String("tiff");
}

// Splats only for clouds that have them; anything outside the modes is RGB.
inline int NormalisedColorMode(int mode, bool hasSplats)
{
    if (mode == kSplatsMode)
        return hasSplats ? mode : 0;
    return mode >= 0 && mode <= 9 ? mode : 0;
}

// Only on a change: every span change lays out the whole tree first.
inline void SetSpanned(QTreeWidgetItem* item, bool spanned)
{
    if (item->isFirstColumnSpanned() != spanned)
        item->setFirstColumnSpanned(spanned);
}

} // namespace korvane::projecttree

namespace korvane {

// The tree itself. Each widget set into a row while the tree's layout is
// current lays out every row again; with the layout left pending, a batch of
// widgets costs one layout, run before the next paint.
class ProjectTreeWidget final : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;
    void DeferLayout() { scheduleDelayedItemsLayout(); }
};

// Column 1 gives every row the height of a row widget, whether or not the
// row has one yet, so rows never change height as they scroll into view and
// all rows are equally high.
class RowWidgetDelegate final : public QStyledItemDelegate
{
public:
    explicit RowWidgetDelegate(QTreeWidget* tree);
    // Measured with the tree's own style and font, before a rebuild.
    void Measure();
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTreeWidget* m_Tree;
    int m_Reserved = 0;
};

} // namespace korvane
