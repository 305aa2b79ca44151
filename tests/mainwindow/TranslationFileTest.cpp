/*
 * Checks the Romanian Qt Linguist catalogue, whose path comes from a build macro, in two ways. One
 * test walks the catalogue's XML and compares each translation, plural forms one by one, with its
 * source for missing text, %-number placeholders and keyboard accelerator. The other runs lupdate
 * over the translated sources on a writable copy of the catalogue and fails if that adds any
 * entry, read back as an unfinished one.
 */
#include "../vectorstore/Oracles.h"
#include "support/TestRegistry.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <set>

// The Romanian catalogue is complete: every entry translated, with the same
// placeholders and keyboard accelerator as its source.
class TranslationFileTest : public QObject
{
    Q_OBJECT

private:
    // A multiset keeps counts but not order: "%1 of %2" and "%2 of %1" match, "%1 %1" and "%1" do
    // not; "%10" is taken as one placeholder.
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

    // Context and source of every entry still waiting for its translation.
    static QStringList Unfinished(const QString& path)
    {
        QFile file(path);
        // An unreadable file comes back as one entry carrying the reason, so the caller's
        // emptiness check fails with it.
        if (!file.open(QIODevice::ReadOnly))
            return {path + QStringLiteral(": ") + file.errorString()};
        QXmlStreamReader xml(&file);
        QStringList found;
        QString context;
        QString source;
        // The last context name and source seen are those of the translation that follows them,
        // since each message holds its source before its translation.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("name"))
                context = xml.readElementText();
            else if (xml.name() == QLatin1String("source"))
                source = xml.readElementText();
            else if (xml.name() == QLatin1String("translation")
                     && xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished"))
                found << context + QStringLiteral(": ") + source;
        }
        return found;
    }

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
                // The type is read here, while the reader is still on the translation's start
                // element that carries it.
                const bool unfinished = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
                // A plural entry holds one form per plural rule; each is checked.
                QStringList forms;
                QString text;
                // Collects the translation's own text until its end element; readElementText
                // consumes each numerusform up to its own end, so those ends do not stop the loop.
                while (!xml.atEnd() && !(xml.readNext() == QXmlStreamReader::EndElement &&
                                         xml.name() == QLatin1String("translation"))) {
                    if (xml.isCharacters())
                        text += xml.text();
                    else if (xml.isStartElement() && xml.name() == QLatin1String("numerusform"))
                        forms << xml.readElementText();
                }
                // A translation without plural forms is checked as a single form, its text.
                if (forms.isEmpty())
                    forms << text;
                ++messages;
                for (const QString& translation : forms) {
                    // An entry marked unfinished fails even when it already has text.
                    QVERIFY2(!unfinished && !translation.isEmpty(), qPrintable("not translated: " + source));
                    QVERIFY2(Placeholders(source) == Placeholders(translation),
                             qPrintable("placeholders differ: " + source));
                    QVERIFY2(HasAccelerator(source) == HasAccelerator(translation),
                             qPrintable("accelerator differs: " + source));
                }
            }
        }
        // An XML error ends the loop early, so it is checked before the count.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // A lower bound on the entries read, so a truncated or wrong file with few entries does
        // not pass.
        QVERIFY(messages > 150);
    }

    // A text the sources show but the catalogue lacks stays English in the
    // Romanian window: lupdate over the window's sources finds nothing new.
    void theCatalogueHoldsEveryTextTheSourcesShow()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("korvane_ro.ts"));
        // lupdate rewrites the file it is given, so it works on a copy, made writable for the
        // owner.
        QVERIFY(QFile::copy(QStringLiteral(KORVANE_RO_TS), copy));
        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner));
        QString output;
        QString errors;
        // The "@" argument gives lupdate a file listing the sources; obsolete entries are dropped
        // and no source locations are written.
        const QStringList arguments{QStringLiteral("@" KORVANE_TRANSLATED_SOURCES_LIST), QStringLiteral("-no-obsolete"),
                                    QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-ts"), copy};
        QVERIFY2(korvane::test::RunProgram(QStringLiteral(KORVANE_LUPDATE), arguments, &output, &errors),
                 qPrintable(output + errors));
        // Texts lupdate adds are marked unfinished, so listing them names what the catalogue
        // lacked.
        const QStringList missing = Unfinished(copy);
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the catalogue:\n") + missing.join('\n')));
        // lupdate's summary has to report no new entries.
        QVERIFY2(output.contains(QLatin1String("(0 new")), qPrintable(output + errors));
    }
};

KORVANE_TEST(TranslationFileTest)

#include "TranslationFileTest.moc"
