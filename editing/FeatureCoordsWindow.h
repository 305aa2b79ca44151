#pragma once

#include "core/LineGeometry.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace korvane {

// The vertices of one record: copy them, highlight one, and change the Z of
// the selected ones. Every change is written at once through the callbacks;
// the window keeps its own undo and redo while it is bound, and tells the
// owner once per binding whether the user accepted or cancelled.
class FeatureCoordsWindow : public QDialog
{
    Q_OBJECT
public:
    enum ZEditOp : int {
        Add = 0,
        Subtract = 1,
        Set = 2,
    };
    Q_ENUM(ZEditOp)

    using ReadRecord = std::function<bool(const std::string& fileId, int recordIndex, LinePolyline& out)>;
    using ApplyZEdit = std::function<bool(const std::string& fileId, int recordIndex, ZEditOp op, double value,
                                          const std::vector<int>& vertexIndices, LinePolyline& out,
                                          std::string& error)>;
    using WriteRecord = std::function<bool(const std::string& fileId, int recordIndex, const LinePolyline& record,
                                           std::string& error)>;
    using FinishEdit = std::function<void(const std::string& fileId, int recordIndex, const LinePolyline& initial,
                                          const LinePolyline& current, bool accepted)>;

    FeatureCoordsWindow(ReadRecord readRecord, ApplyZEdit applyZEdit, WriteRecord writeRecord, FinishEdit finishEdit,
                        QWidget* parent = nullptr);
    ~FeatureCoordsWindow() override;

    // Binds the window to a record; a previous binding ends as accepted.
    void SetRecord(const std::string& fileId, int recordIndex, const LinePolyline& record, const QString& layerName,
                   bool editable);

    // Callback failures are shown here; a modal warning box by default.
    using ShowWarning = std::function<void(const QString& title, const QString& text)>;
    void SetWarningHandler(ShowWarning handler) { showWarning = std::move(handler); }

    const std::string& FileId() const { return fileId; }
    int RecordIndex() const { return recordIndex; }
    const LinePolyline& CurrentRecord() const { return currentRecord; }
    bool HasLocalChanges() const { return !undoStack.empty(); }

signals:
    void VertexSelected(double x, double y, double z);
    void HighlightCleared();

public slots:
    void OnCopy();
    void OnRefresh();
    void OnSelectionChanged();
    void OnZEdit(korvane::FeatureCoordsWindow::ZEditOp op);
    void OnLocalUndo();
    void OnLocalRedo();
    void OnOk();
    void OnCancel();

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildUi();
    void RetranslateUi();
    void FillTable();
    void UpdateSelectionState();
    void UpdateTitle();
    void FinishBinding(bool accepted);
    void StepLocal(std::vector<LinePolyline>& from, std::vector<LinePolyline>& to);
    void ShowError(const std::string& error);

    ReadRecord readRecord;
    ApplyZEdit applyZEdit;
    WriteRecord writeRecord;
    FinishEdit finishEdit;
    ShowWarning showWarning;

    std::string fileId;
    int recordIndex = -1;
    QString layerName;
    bool editable = false;
    LinePolyline initialRecord;
    LinePolyline currentRecord;
    std::vector<LinePolyline> undoStack;
    std::vector<LinePolyline> redoStack;
    bool finished = true;
    bool recordDeleted = false;
    QString kindText;
    int objectId = 0;
    int layerCode = 0;

    QCheckBox* selectAll = nullptr;
    QTableWidget* table = nullptr;
    QLabel* hint = nullptr;
    QLineEdit* zValue = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* subtractButton = nullptr;
    QPushButton* setButton = nullptr;
    QPushButton* undoButton = nullptr;
    QPushButton* redoButton = nullptr;
    QPushButton* copyButton = nullptr;
    QPushButton* refreshButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* okButton = nullptr;
};

} // namespace korvane
