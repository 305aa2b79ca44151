#pragma once

#include <QDialog>

class QPushButton;
class QTextBrowser;

namespace korvane::eula {

// Shows the terms of use received from the service and takes the user's
// Accept or Decline. It never fetches anything itself: a language button only
// announces the wish, and the service hands the new text back.
class EulaDialog : public QDialog
{
    Q_OBJECT

public:
    EulaDialog(const QString& html, const QString& lang, QWidget* parent = nullptr);

    void SetHtml(const QString& html);
    void SetLanguage(const QString& lang);
    QString Language() const { return m_Language; }

signals:
    void languageSelected(const QString& lang);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void UpdateLanguageButtons();

    QTextBrowser* m_Browser = nullptr;
    QPushButton* m_English = nullptr;
    QPushButton* m_Romanian = nullptr;
    QString m_Language;
};

} // namespace korvane::eula
