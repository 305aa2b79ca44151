#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace korvane {

// The recorded session bundles that lie directly in the open project's
// folder: plays one as a tutorial in a new process of the program, once or in
// a loop, and deletes a bundle folder after a question and safety checks.
class PlaySessionsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit PlaySessionsPanel(QWidget* parent = nullptr);

    void SetProjectFolder(const QString& path);
    void RefreshList();
    bool IsSessionBundle(const QString& path) const;
    QStringList BuildPlayArguments(const QString& bundlePath) const;
    // Only a valid bundle directly inside the project folder may be deleted.
    bool ValidateDeletion(const QString& path, QString* error) const;

public slots:
    void OnPlayClicked();
    void OnRemoveClicked();
    void OnSelectionChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    virtual void LaunchPlayback(const QString& bundlePath);
    virtual bool ConfirmDelete(const QString& displayName);
    // A warning box titled "Delete Session".
    virtual void ShowDeleteWarning(const QString& text);

private:
    void AddSessionItem(const QString& bundlePath);
    void RetranslateUi();
    void UpdateButtons();

    QListWidget* m_List;
    QLabel* m_EmptyLabel;
    QPushButton* m_PlayButton;
    QPushButton* m_RemoveButton;
    QCheckBox* m_LoopCheck;
    QLabel* m_FolderLabel;
    QString m_ProjectFolder;
};

} // namespace korvane
