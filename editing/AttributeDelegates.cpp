/*
 * Draws and drives the cells of the attribute tables: layer cells get a combo of catalogue layers,
 * text cells a length-limited line edit, and the Coords column a painted button instead of an
 * editor. Layers and the record's kind bit are fetched through getters each time an editor opens.
 * The Coords column index is asked for on every paint, size hint and event, so the delegates
 * follow changes to the catalogue and the schema without being rebuilt. ApplyAttributeColumnModes
 * gives the table's columns resize modes that suit the button's fixed cell.
 */
#include "editing/AttributeDelegates.h"

#include "editing/AttributeCells.h"
#include "project/LayerTable.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

namespace korvane {

void PaintCoordsButton(QPainter* painter, const QStyleOptionViewItem& option, bool enabled)
{
    if (!painter || !option.rect.isValid())
        return;
    // The save/restore pair keeps the antialiasing, pen and brush changes from leaking into the
    // view's later painting.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The button is drawn inset inside the cell, so a selected row's highlight still shows around
    // its edges.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.highlight());
    // Inset 3 px left and right and 2 px top and bottom; in a 70 px wide cell the button is 64 px
    // wide.
    const QRectF button = QRectF(option.rect).adjusted(3, 2, -3, -2);
    QLinearGradient gradient(button.topLeft(), button.bottomLeft());
    // The disabled state uses a flatter, lighter gradient, border and text, so the button reads as
    // inactive without changing its shape.
    gradient.setColorAt(0.0, enabled ? QColor(252, 252, 252) : QColor(241, 241, 241));
    gradient.setColorAt(1.0, enabled ? QColor(218, 218, 218) : QColor(230, 230, 230));
    QPainterPath path;
    path.addRoundedRect(button, 4, 4);
    painter->fillPath(path, gradient);
    painter->setPen(enabled ? QColor(136, 136, 136) : QColor(194, 194, 194));
    painter->drawPath(path);
    painter->setPen(enabled ? QColor(32, 32, 32) : QColor(156, 156, 156));
    painter->drawText(button, Qt::AlignCenter, QStringLiteral("X,Y,Z"));
    painter->restore();
}

bool ApplyAttributeColumnModes(QTableView& table, int coordsColumn)
{
    QHeaderView* header = table.horizontalHeader();
    // Leaves the header untouched when the column does not exist yet; for example, coordsColumn 5
    // on a table of 5 sections returns false, and the caller can apply the modes again once the
    // model has grown.
    if (header->count() <= coordsColumn)
        return false;
    // Only the columns left of the button become Interactive; columns after it keep whatever mode
    // they already had.
    for (int column = 0; column < coordsColumn; ++column)
        header->setSectionResizeMode(column, QHeaderView::Interactive);
    header->setSectionResizeMode(coordsColumn, QHeaderView::Fixed);
    table.setColumnWidth(coordsColumn, 70);
    return true;
}

LayerComboDelegate::LayerComboDelegate(LayersGetter layers, KindMaskGetter kindMask, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_Layers(std::move(layers))
    , m_KindMask(std::move(kindMask))
{
}

QWidget* LayerComboDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // The layer table is fetched for each new editor, so catalogue changes appear the next time a
    // cell is opened.
    const LayerTable* layers = m_Layers ? m_Layers() : nullptr;
    // Returning no editor leaves the cell uneditable while there are no layers to pick.
    if (!layers || layers->IsEmpty())
        return nullptr;
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("layer-combo-editor"));
    combo->setFrame(false);
    // Without a getter, or with no restriction for the row, every layer stays selectable.
    const std::optional<std::uint8_t> mask = m_KindMask ? m_KindMask(index.row()) : std::nullopt;
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    for (const LayerDefinition& layer : layers->Layers()) {
        combo->addItem(QIcon(AttributeCells::Swatch(layer.color, 12)),
                       QStringLiteral("%1 \u2014 %2").arg(layer.code).arg(layer.name), layer.code);
        // A layer whose type mask shares no bit with the record's kind stays listed but cannot be
        // picked; the model check skips this step when the combo's model is not a
        // QStandardItemModel.
        if (mask && !(layer.typeMask & *mask) && model) {
            QStandardItem* item = model->item(combo->count() - 1);
            item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        }
    }
    // Deferred to the event loop so the popup opens after the view has placed and shown the
    // editor, sparing the user a second click.
    QTimer::singleShot(0, combo, [combo] { combo->showPopup(); });
    // createEditor is const, but emitting the delegate's signals needs a non-const object.
    auto* self = const_cast<LayerComboDelegate*>(this);
    // Choosing an item writes it to the model and closes the editor at once, instead of waiting
    // for focus to leave the combo.
    connect(combo, &QComboBox::activated, self, [self, combo] {
        emit self->commitData(combo);
        emit self->closeEditor(combo, QAbstractItemDelegate::SubmitModelCache);
    });
    return combo;
}

void LayerComboDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    bool ok = false;
    const int code = index.data(Qt::EditRole).toInt(&ok);
    // A cell without an integer code leaves the combo on its first item.
    if (!ok)
        return;
    // Items are matched by the layer code stored as item data, not by their text.
    const int item = combo->findData(code);
    if (item >= 0)
        combo->setCurrentIndex(item);
}

void LayerComboDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    // The value stored is the layer code rather than the shown text; nothing is written while no
    // item is current.
    if (combo && model && combo->currentIndex() >= 0)
        model->setData(index, combo->currentData(), Qt::EditRole);
}

void LayerComboDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const
{
    // The frameless combo covers the cell exactly.
    editor->setGeometry(option.rect);
}

StringCellDelegate::StringCellDelegate(bool framedEditor, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_Framed(framedEditor)
{
}

QWidget* StringCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* line = new QLineEdit(parent);
    line->setObjectName(QStringLiteral("attribute-editor"));
    line->setFrame(m_Framed);
    // Typing stops at kMaxLength characters.
    line->setMaxLength(kMaxLength);
    return line;
}

void StringCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(index.data(Qt::EditRole).toString());
}

void StringCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        model->setData(index, line->text().left(kMaxLength), Qt::EditRole);
}

ShowCoordsAwareDelegate::ShowCoordsAwareDelegate(std::function<int()> coordsColumn, CoordsCallback callback,
                                                 EnabledPredicate enabled, bool framedEditor, QObject* parent)
    : StringCellDelegate(framedEditor, parent)
    , m_CoordsColumn(std::move(coordsColumn))
    , m_Callback(std::move(callback))
    , m_Enabled(std::move(enabled))
{
}

bool ShowCoordsAwareDelegate::IsCoords(const QModelIndex& index) const
{
    // The column is asked for on every call, so the button moves when the schema does; without a
    // getter no column counts as the Coords one.
    return index.isValid() && m_CoordsColumn && index.column() == m_CoordsColumn();
}

bool ShowCoordsAwareDelegate::Enabled() const
{
    // A missing predicate counts as enabled.
    return !m_Enabled || m_Enabled();
}

void ShowCoordsAwareDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    if (IsCoords(index))
        PaintCoordsButton(painter, option, Enabled());
    else
        StringCellDelegate::paint(painter, option, index);
}

QSize ShowCoordsAwareDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A fixed 28 by 20 hint for the button cell; its width in the table comes from the fixed
    // column when ApplyAttributeColumnModes has sized it.
    return IsCoords(index) ? QSize(28, 20) : StringCellDelegate::sizeHint(option, index);
}

bool ShowCoordsAwareDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                          const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Only a release inside the cell counts as a click, so a press that is dragged off the button
    // does nothing.
    if (IsCoords(index) && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (option.rect.contains(mouse->position().toPoint()) && Enabled()) {
            if (m_Callback)
                m_Callback(index.row());
            // Returning true swallows the release, so the view starts no text editor on the Coords
            // cell; a disabled button falls through to the base handling.
            return true;
        }
    }
    return StringCellDelegate::editorEvent(event, model, option, index);
}

} // namespace korvane
