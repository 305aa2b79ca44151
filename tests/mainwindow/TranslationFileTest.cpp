#include "support/TestRegistry.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

#include <set>

// The Romanian catalogue is complete: every entry translated, with the same
// placeholders and keyboard accelerator as its source.
class TranslationFileTest : public QObject
{
    Q_OBJECT

private:
    static std::multiset<QString> Placeholders(const QString& text)
    {
        std::multiset<QString> found;
        static const QRegularExpression pattern(QStringLiteral("%\\d+"));
        for (auto it = pattern.globalMatch(text); it.hasNext();)
            found.insert(it.next().captured());
        return found;
    }

    // A single "&" marks the accelerator; "&&" is a literal ampersand.
    static bool HasAccelerator(QString text) { return text.remove(QStringLiteral("&&")).contains(QLatin1Char('&')); }

private slots:
    void everyRomanianEntryIsFinished()
    {
        QFile file(QStringLiteral(KORVANE_RO_TS));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName() + ": " + file.errorString()));

        QXmlStreamReader xml(&file);
        int messages = 0;
        QString source;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("source")) {
                source = xml.readElementText();
            } else if (xml.name() == QLatin1String("translation")) {
                const bool unfinished = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
                // Plural entries hold their forms in child elements.
                const QString translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                ++messages;
                QVERIFY2(!unfinished && !translation.isEmpty(), qPrintable("not translated: " + source));
                QVERIFY2(Placeholders(source) == Placeholders(translation), qPrintable("placeholders differ: " + source));
                QVERIFY2(HasAccelerator(source) == HasAccelerator(translation),
                         qPrintable("accelerator differs: " + source));
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(messages > 150);
    }
};

KORVANE_TEST(TranslationFileTest)

#include "TranslationFileTest.moc"
