#pragma once

#include <QColor>
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace korvane {

class LayerTable;
class UserPrompts;

// The "Add Layer" form of the layers data dialog: code, name, type and
// colour. "Create" checks the inputs against the catalog and keeps the form
// open with a warning when one is wrong.
class AddLayerDialog : public QDialog
{
    Q_OBJECT
public:
    AddLayerDialog(const LayerTable& catalog, int proposedCode, const QColor& proposedColor, UserPrompts& prompts,
                   QWidget* parent = nullptr);

    QString LayerName() const;
    int Code() const;
    int TypeMask() const;
    QColor Color() const { return m_Color; }

    QLineEdit* CodeField() const { return m_Code; }
    QLineEdit* NameField() const { return m_Name; }
    QComboBox* TypeCombo() const { return m_Type; }
    QPushButton* ColorButton() const { return m_ColorButton; }

public slots:
    void OnCreate();
    void OnPickColor();

private:
    void ShowColor();
    void RejectCode(const QString& message);

    const LayerTable& m_Catalog;
    UserPrompts& m_Prompts;
    QColor m_Color;
    QLineEdit* m_Code;
    QLineEdit* m_Name;
    QComboBox* m_Type;
    QPushButton* m_ColorButton;
};

} // namespace korvane
