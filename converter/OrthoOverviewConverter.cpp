#include "converter/OrthoOverviewConverter.h"

#include "importers/ImportGuard.h"
#include "octree/TiledTiffReader.h"
#include "platform/AtomicWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QThread>

#include <tiffio.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace korvane {
namespace {

constexpr std::uint32_t kMaxOverviewSide = 2048;

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

using TiffHandle = std::unique_ptr<TIFF, decltype(&TIFFClose)>;

// Closed on every way out, an exception's included.
TiffHandle OpenTiff(const std::string& path)
{
#ifdef Q_OS_WIN
    return TiffHandle(TIFFOpenW(FromUtf8(path).toStdWString().c_str(), "r"), &TIFFClose);
#else
    return TiffHandle(TIFFOpen(path.c_str(), "r"), &TIFFClose);
#endif
}

} // namespace

std::string OrthoFolderForSource(const std::string& sourcePath)
{
    const QFileInfo info(FromUtf8(sourcePath));
    return (info.absolutePath() + "/" + info.completeBaseName() + "_ortho").toStdString();
}

bool IsOrthoOverviewFresh(const std::string& sourcePath, const std::string& orthoFolder)
{
    const QFileInfo source(FromUtf8(sourcePath));
    const QString folder = FromUtf8(orthoFolder);
    const QFileInfo metadata(folder + "/" + OrthoOverviewConverter::MetadataFileName());
    return source.exists() && QFileInfo::exists(folder + "/" + OrthoOverviewConverter::OverviewFileName())
        && metadata.exists() && source.lastModified() <= metadata.lastModified();
}

bool BuildOrthoOverview(const std::string& sourcePath, const OrthoGeoreference& georeference,
                        const std::string& outputFolder, const std::atomic<bool>* cancel,
                        const std::function<void(int)>& progress, std::string* error, bool* cancelled)
{
    *cancelled = false;
    const std::uint32_t tileWidth = georeference.tileWidth;
    const std::uint32_t tileHeight = georeference.tileHeight;
    if (tileWidth == 0 || tileHeight == 0) {
        *error = "The orthophoto is not tiled: " + sourcePath;
        return false;
    }
    TiffHandle tiff = OpenTiff(sourcePath);
    if (!tiff) {
        *error = "Could not open TIFF file: " + sourcePath;
        return false;
    }
    // The tile buffer below is sized from these tags: a damaged file could
    // otherwise ask for gigabytes.
    if (const char* problem = TiledTiffProblem(tiff.get(), georeference)) {
        *error = "Could not build the overview of " + sourcePath + ": " + problem;
        return false;
    }
    const std::uint32_t width = georeference.imageWidth;
    const std::uint32_t height = georeference.imageHeight;
    std::uint32_t overviewWidth = 1;
    std::uint32_t overviewHeight = 1;
    if (width >= height) {
        overviewWidth = std::min(width, kMaxOverviewSide);
        overviewHeight = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(double(overviewWidth) * height / width));
    } else {
        overviewHeight = std::min(height, kMaxOverviewSide);
        overviewWidth = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(double(overviewHeight) * width / height));
    }
    const std::size_t pixels = std::size_t(overviewWidth) * overviewHeight;
    std::vector<std::uint32_t> sums[4];
    for (auto& sum : sums)
        sum.assign(pixels, 0);
    std::vector<std::uint32_t> counts(pixels, 0);

    const std::uint32_t tilesAcross = (width - 1 + tileWidth) / tileWidth;
    const std::uint32_t tilesDown = (height - 1 + tileHeight) / tileHeight;
    const std::uint64_t total = std::uint64_t(tilesAcross) * tilesDown;
    std::vector<std::uint32_t> tile(std::size_t(tileWidth) * tileHeight, 0);
    QJsonArray damaged;
    std::uint64_t done = 0;
    int lastPercent = -1;
    for (std::uint32_t ty = 0; ty < tilesDown; ++ty) {
        for (std::uint32_t tx = 0; tx < tilesAcross; ++tx) {
            if (cancel && cancel->load()) {
                *cancelled = true;
                return false;
            }
            const std::uint32_t x0 = tx * tileWidth;
            const std::uint32_t y0 = ty * tileHeight;
            const std::uint32_t validWidth = std::min(tileWidth, width - x0);
            const std::uint32_t validHeight = std::min(tileHeight, height - y0);
            // A damaged tile stays empty in the overview: the rest of the
            // image is still worth showing, and the metadata says what is missing.
            if (!ReadRgbaTile(tiff.get(), x0, y0, tile.data())) {
                damaged.append(QJsonArray{qint64(tx), qint64(ty)});
            } else {
                for (std::uint32_t r = 0; r < validHeight; ++r) {
                    // A tile read holds its rows from the bottom of the tile upwards.
                    const std::uint32_t* row = tile.data() + std::size_t(tileHeight - 1 - r) * tileWidth;
                    const std::uint64_t targetRow = (std::uint64_t(y0 + r) * overviewHeight) / height;
                    for (std::uint32_t c = 0; c < validWidth; ++c) {
                        const std::uint64_t targetColumn = (std::uint64_t(x0 + c) * overviewWidth) / width;
                        const std::size_t index = targetRow * overviewWidth + targetColumn;
                        const std::uint32_t pixel = row[c];
                        sums[0][index] += TIFFGetR(pixel);
                        sums[1][index] += TIFFGetG(pixel);
                        sums[2][index] += TIFFGetB(pixel);
                        sums[3][index] += TIFFGetA(pixel);
                        ++counts[index];
                    }
                }
            }
            ++done;
            const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
            if (percent != lastPercent && progress) {
                lastPercent = percent;
                progress(percent);
            }
        }
    }
    tiff.reset();
    if (total > 0 && std::uint64_t(damaged.size()) == total) {
        *error = "Not one of the " + std::to_string(total) + " tiles of " + sourcePath
            + " can be read: the file is damaged. Copy or export it again from its source.";
        return false;
    }

    QByteArray rgba(static_cast<qsizetype>(pixels * 4), '\0');
    for (std::size_t i = 0; i < pixels; ++i) {
        if (counts[i] == 0)
            continue;
        for (int channel = 0; channel < 4; ++channel)
            rgba[static_cast<qsizetype>(i * 4 + channel)] = static_cast<char>(sums[channel][i] / counts[i]);
    }
    const QString folder = FromUtf8(outputFolder);
    QDir().mkpath(folder);
    if (!platform::ReplaceFileContents(folder + "/" + OrthoOverviewConverter::OverviewFileName(), rgba)) {
        *error = "Could not write overview cache file in " + outputFolder;
        return false;
    }
    QJsonObject metadata{
        {"overviewWidth", int(overviewWidth)},
        {"overviewHeight", int(overviewHeight)},
        {"imageWidth", qint64(width)},
        {"imageHeight", qint64(height)},
        {"tileWidth", qint64(tileWidth)},
        {"tileHeight", qint64(tileHeight)},
        {"pixelScaleX", georeference.pixelScaleX},
        {"pixelScaleY", georeference.pixelScaleY},
        {"originWorldX", georeference.originWorldX},
        {"originWorldY", georeference.originWorldY},
        {"crsLabel", FromUtf8(georeference.crsLabel)},
        // Whose cache this is where two orthophotos share a stem.
        {"file", QFileInfo(FromUtf8(sourcePath)).fileName()},
    };
    if (!damaged.isEmpty())
        metadata.insert(QLatin1String(OrthoOverviewConverter::DamagedTilesKey()), damaged);
    if (!platform::ReplaceFileContents(folder + "/" + OrthoOverviewConverter::MetadataFileName(),
                                       QJsonDocument(metadata).toJson(QJsonDocument::Compact))) {
        *error = "Could not write overview metadata in " + outputFolder;
        return false;
    }
    return true;
}

OrthoOverviewConverter::OrthoOverviewConverter(QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
}

OrthoOverviewConverter::~OrthoOverviewConverter()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->alive = false;
    }
    if (m_thread && m_thread->isRunning()) {
        m_shared->cancel = true;
        m_thread->wait(10000);
    }
}

void OrthoOverviewConverter::Convert(const std::string& sourcePath, const OrthoGeoreference& georeference,
                                     const std::string& outputFolder)
{
    if (m_thread && m_thread->isRunning()) {
        emit ConversionFinished(false, "An overview build is already in progress");
        return;
    }
    m_outputFolder = outputFolder;
    m_shared->cancel = false;
    std::shared_ptr<Shared> shared = m_shared;
    QThread* thread = QThread::create([this, shared, sourcePath, georeference, outputFolder] {
        auto progress = [this, shared](int percent) {
            std::lock_guard lock(shared->mutex);
            if (shared->alive)
                QMetaObject::invokeMethod(this, [this, percent] { emit ProgressUpdated(percent); },
                                          Qt::QueuedConnection);
        };
        std::string error;
        bool cancelled = false;
        bool ok = false;
        // Nothing may leave this thread: an exception here would end the program.
        try {
            ok = BuildOrthoOverview(sourcePath, georeference, outputFolder, &shared->cancel, progress, &error,
                                    &cancelled);
        } catch (...) {
            ok = false;
            cancelled = false;
            error = "Could not build the overview of " + sourcePath + ": " + CurrentExceptionText().toStdString();
        }
        std::lock_guard lock(shared->mutex);
        if (shared->alive && !cancelled)
            QMetaObject::invokeMethod(this, [this, ok, error] { emit ConversionFinished(ok, error); },
                                      Qt::QueuedConnection);
    });
    m_thread = thread;
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
}

} // namespace korvane
