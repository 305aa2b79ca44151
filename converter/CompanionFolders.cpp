#include "converter/CompanionFolders.h"

#include "converter/OctreeFreshness.h"
#include "converter/OrthoOverviewConverter.h"
#include "platform/AtomicWrite.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvane {

namespace {

// Folder names follow the file system: on Windows site.LAS and site.las are
// one file and SITE_octree is site_octree.
#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseSensitive;
#endif

const char* const kSourceKey = "file";

QString Tail(CompanionKind kind)
{
    return kind == CompanionKind::Octree ? QStringLiteral("_octree") : QStringLiteral("_ortho");
}

QString StemFolder(CompanionKind kind, const QFileInfo& source)
{
    return source.absolutePath() + u'/' + source.completeBaseName() + Tail(kind);
}

QString WholeNameFolder(CompanionKind kind, const QFileInfo& source)
{
    return source.absolutePath() + u'/' + source.fileName() + Tail(kind);
}

// The file of the folder that names its source: the octree's source stamp,
// the overview's metadata.
QString NamingFile(CompanionKind kind, const QString& folder)
{
    return folder + u'/'
           + (kind == CompanionKind::Octree ? QStringLiteral("korvane-source.json")
                                            : QString::fromLatin1(OrthoOverviewConverter::MetadataFileName()));
}

QString RecordedSource(CompanionKind kind, const QString& folder)
{
    return ReadJsonObjectFile(NamingFile(kind, folder)).value(QLatin1String(kSourceKey)).toString();
}

// Within one folder and stem the suffix tells the files apart; comparing it
// alone keeps a folder with its file when both were copied under a new base
// name (moving a file into the project folder picks a free one).
bool Names(const QString& recorded, const QFileInfo& source)
{
    return !recorded.isEmpty() && QFileInfo(recorded).suffix().compare(source.suffix(), kFileNameCase) == 0;
}

bool SharesStem(const QFileInfo& a, const QFileInfo& b)
{
    return a.absolutePath().compare(b.absolutePath(), kFileNameCase) == 0
           && a.completeBaseName().compare(b.completeBaseName(), kFileNameCase) == 0;
}

bool SameFile(const QFileInfo& a, const QFileInfo& b)
{
    return a.absoluteFilePath().compare(b.absoluteFilePath(), kFileNameCase) == 0;
}

// An octree folder of an earlier version names no file, but its LAS/LAZ
// fingerprint tells which of site.las and site.laz it was built from.
bool FingerprintMatches(CompanionKind kind, const QFileInfo& source, const QString& folder)
{
    const QString stamp = NamingFile(kind, folder);
    LasFingerprint fingerprint;
    return kind == CompanionKind::Octree && IsLasOrLaz(source) && QFileInfo::exists(stamp)
           && ReadLasFingerprint(source, &fingerprint) && StampMatches(ReadJsonObjectFile(stamp), fingerprint);
}

} // namespace

CompanionFolder CompanionFolderFor(CompanionKind kind, const std::string& sourcePath,
                                   const std::vector<std::string>& siblings)
{
    const QFileInfo source(QString::fromStdString(sourcePath));
    const QString stem = StemFolder(kind, source);
    const CompanionFolder stemChoice{stem.toStdString(), false};
    const CompanionFolder wholeNameChoice{WholeNameFolder(kind, source).toStdString(), true};
    if (const QString owner = RecordedSource(kind, stem); !owner.isEmpty())
        return Names(owner, source) ? stemChoice : wholeNameChoice;
    const auto ownsWholeNameFolder = [kind](const QFileInfo& file) {
        return Names(RecordedSource(kind, WholeNameFolder(kind, file)), file);
    };
    if (ownsWholeNameFolder(source))
        return wholeNameChoice;

    // The files sharing the stem, in project order, the source among them.
    std::vector<QFileInfo> sharing;
    bool sourceListed = false;
    for (const std::string& path : siblings) {
        const QFileInfo file(QString::fromStdString(path));
        if (!SharesStem(file, source))
            continue;
        sourceListed = sourceListed || SameFile(file, source);
        sharing.push_back(file);
    }
    if (!sourceListed)
        sharing.push_back(source);
    if (sharing.size() < 2)
        return stemChoice;
    // A stem folder that names no file may hold any of them: only a
    // fingerprint says whose it is, and a guess could show one file's points
    // as another's.
    if (QFileInfo::exists(stem))
        return FingerprintMatches(kind, source, stem) ? stemChoice : wholeNameChoice;
    for (const QFileInfo& file : sharing) {
        if (!ownsWholeNameFolder(file))
            return SameFile(file, source) ? stemChoice : wholeNameChoice;
    }
    return wholeNameChoice;
}

std::string CompanionFolderSource(CompanionKind kind, const std::string& folder)
{
    return RecordedSource(kind, QString::fromStdString(folder)).toStdString();
}

bool ClaimCompanionFolder(CompanionKind kind, const std::string& sourcePath, const std::string& folder)
{
    const QFileInfo source(QString::fromStdString(sourcePath));
    const QString namingFile = NamingFile(kind, QString::fromStdString(folder));
    QJsonObject content = ReadJsonObjectFile(namingFile);
    if (const QString owner = content.value(QLatin1String(kSourceKey)).toString(); !owner.isEmpty())
        return Names(owner, source);
    // An overview without its metadata is no cache, and a LAS/LAZ octree
    // without its fingerprint would read as stale beside a stamp that only
    // names it.
    if (content.isEmpty() && (kind == CompanionKind::Ortho || IsLasOrLaz(source)))
        return false;
    // Everything else in the file stays as it is: naming changes no verdict.
    content.insert(QLatin1String(kSourceKey), source.fileName());
    if (kind == CompanionKind::Octree && !content.contains(QLatin1String("version")))
        content.insert(QStringLiteral("version"), 1);
    return platform::ReplaceFileContents(namingFile, QJsonDocument(content).toJson(kind == CompanionKind::Octree
                                                                                    ? QJsonDocument::Indented
                                                                                    : QJsonDocument::Compact));
}

} // namespace korvane
