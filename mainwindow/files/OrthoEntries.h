#pragma once

#include "core/BoundingBox.h"
#include "core/OrthoGeoreference.h"
#include "editing/EditTypes.h"
#include "mainwindow/clouds/LoadedCloud.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace korvane {

class FileLoading;
class ProjectDocument;
class ViewerWidget;

// Shows a project's tiled GeoTIFF orthophotos: placed from their tags or
// world file, with an overview built once into the "_ortho" folder beside
// them on the converter's thread, lying flat at one height that the user can
// change. GUI thread only.
class OrthoEntries : public QObject
{
    Q_OBJECT

public:
    struct Host {
        std::function<void(const BoundingBox&)> frameCamera;
        std::function<void(const QString&)> toastError;
    };

    OrthoEntries(ProjectDocument& document, LoadedClouds& clouds, FileLoading& files, Host host,
                 QObject* parent = nullptr);

    void SetViewer(ViewerWidget* viewer) { m_Viewer = viewer; }

    // Takes "tif" and "tiff" files; false for other suffixes.
    bool Load(const std::string& id, const QString& absolutePath, const QString& suffix);
    bool LoadCachedPreview(const std::string& id, const QString& path, const OrthoGeoreference& placement,
                           const QString& folder);

    // Moves a loaded orthophoto to z, or to the automatic height without an
    // override, and stores the override in the project.
    void ApplyOrthoZ(const std::string& id, bool hasOverride, double z);

    // The control panel's Zero Z and Adjust Z.
    void OnZeroZ(const std::string& orthoId);
    void OnAdjustZ(const std::string& orthoId, const std::string& sourceCloudId);

    // The mean centre height of the loaded octrees, 0 without any.
    double AutomaticZ() const;

signals:
    // A Z change to record as one undo step (without an override the height
    // is the automatic one); emitted before it is applied.
    void OrthoZEdited(korvane::OrthoZEdit edit);

private:
    void OnBuildFinished(const std::string& id, const QString& path, const OrthoGeoreference& placement,
                         const QString& folder, bool success, const QString& error);
    std::optional<double> CurrentOverride(const std::string& id) const;
    void ChangeZ(const std::string& id, double z);
    LoadedCloud* FindOrtho(const std::string& id) const;

    ProjectDocument& m_Document;
    LoadedClouds& m_Clouds;
    FileLoading& m_Files;
    Host m_Host;
    ViewerWidget* m_Viewer = nullptr;
};

} // namespace korvane

Q_DECLARE_METATYPE(korvane::OrthoZEdit)
