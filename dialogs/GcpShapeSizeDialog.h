#pragma once

#include "project/ProjectRecords.h"

#include <QColor>
#include <QDialog>

#include <functional>

class QComboBox;

namespace korvane {

class GcpShapeSizeWidget;

namespace GcpLabelCombo {
// The four label modes with their values as item data; selects `mode`, or
// the first item when no item has it.
void Fill(QComboBox* combo, int mode);
} // namespace GcpLabelCombo

// Glyph size and shape of one control-point file and the project-wide label
// mode, previewed live through the opener's callbacks. Cancel previews the
// starting values again; the opener stores the accepted values itself.
class GcpShapeSizeDialog : public QDialog
{
    Q_OBJECT
public:
    using ShapePreview = std::function<void(int size, GcpShape shape)>;
    using LabelPreview = std::function<void(GcpLabelMode mode)>;

    GcpShapeSizeDialog(const QString& fileName, int size, int shape, const QColor& glyphColor,
                       ShapePreview shapePreview, int labelMode, LabelPreview labelPreview,
                       QWidget* parent = nullptr);

    int Size() const;
    int Shape() const;
    int LabelMode() const;

public slots:
    void reject() override;

private:
    GcpShapeSizeWidget* m_Glyph;
    QComboBox* m_Label;
    ShapePreview m_ShapePreview;
    LabelPreview m_LabelPreview;
    int m_StartLabelMode;
    int m_StartSize;
    int m_StartShape;
};

} // namespace korvane
