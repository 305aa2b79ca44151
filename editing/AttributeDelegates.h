#pragma once

#include <QStyledItemDelegate>

#include <cstdint>
#include <functional>
#include <optional>

class QPainter;
class QTableView;

namespace korvane {

class LayerTable;

// Paints the "X,Y,Z" button of a Coords cell; nothing without a painter or
// with an invalid rectangle.
void PaintCoordsButton(QPainter* painter, const QStyleOptionViewItem& option, bool enabled);

// The columns before the Coords button are resized by the user, the button's
// own column keeps a fixed 70 px; false while the table lacks that column.
bool ApplyAttributeColumnModes(QTableView& table, int coordsColumn);

// Layer cells: a combo of the catalogue's layers, the ones whose type mask
// does not fit the record's kind disabled. Picking an item commits at once.
class LayerComboDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using LayersGetter = std::function<const LayerTable*()>;
    // The layer type bit the row's record needs; none for no restriction.
    using KindMaskGetter = std::function<std::optional<std::uint8_t>(int row)>;

    LayerComboDelegate(LayersGetter layers, KindMaskGetter kindMask, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    LayersGetter m_Layers;
    KindMaskGetter m_KindMask;
};

// Plain text cells, edited in a line of at most 50 characters (the width of
// a text column of our DBFs).
class StringCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kMaxLength = 50;

    explicit StringCellDelegate(bool framedEditor, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    bool m_Framed;
};

// Text cells plus the Coords column's button, which calls back with the row.
class ShowCoordsAwareDelegate : public StringCellDelegate
{
    Q_OBJECT
public:
    using CoordsCallback = std::function<void(int row)>;
    using EnabledPredicate = std::function<bool()>;

    // `coordsColumn` tells which column holds the button (it moves with the
    // attribute schema); an absent predicate means always enabled.
    ShowCoordsAwareDelegate(std::function<int()> coordsColumn, CoordsCallback callback, EnabledPredicate enabled,
                            bool framedEditor, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    bool IsCoords(const QModelIndex& index) const;
    bool Enabled() const;

    std::function<int()> m_CoordsColumn;
    CoordsCallback m_Callback;
    EnabledPredicate m_Enabled;
};

} // namespace korvane
