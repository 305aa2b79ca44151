/*
 * Rebuilds the viewport's attribute labels from scratch on each call. Rebuild gathers
 * control-point labels for each loaded, visible cloud whose project entry has the control-point
 * role, then feature labels for every visible cloud that carries geometry, and hands the whole
 * vector to the viewport. A closed project sends an empty list, which clears the labels. A preview
 * label mode set by the style dialog overrides the project's mode until it is cleared.
 */
#include "mainwindow/editing/GeometryOverlay.h"

#include "mainwindow/editing/GeometryLabels.h"
#include "mainwindow/files/ControlPoints.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"

namespace korvane {

GeometryOverlay::GeometryOverlay(LoadedClouds& clouds, ProjectDocument& document, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_Clouds(clouds)
    , m_Document(document)
    , m_Hooks(std::move(hooks))
{
}

void GeometryOverlay::Rebuild()
{
    // Without a viewport nothing is sent, so the labels already shown stay as they are.
    PointCloudGLWidget* viewport = m_Hooks.viewport ? m_Hooks.viewport() : nullptr;
    if (!viewport)
        return;
    std::vector<GeometryLabel> labels;
    if (m_Document.IsOpen()) {
        viewport->SetLabelTextSize(m_Document.LabelTextSize());
        // The previewed mode wins while set; a result of 0 means no control-point labels at all.
        const int mode = static_cast<int>(m_PreviewMode.value_or(m_Document.GcpLabelMode()));
        ControlPoints* controlPoints = m_Hooks.controlPoints ? m_Hooks.controlPoints() : nullptr;
        if (controlPoints && mode != 0) {
            const auto& sets = controlPoints->Points();
            for (auto it = sets.cbegin(); it != sets.cend(); ++it) {
                const std::string id = it.key().toStdString();
                const ProjectFileEntry* file = m_Document.FindFile(id);
                const LoadedCloud* cloud = nullptr;
                // Visibility is read from the loaded cloud with the same id, not from the project
                // entry, so a file that is not loaded gets no labels.
                for (const auto& entry : m_Clouds) {
                    if (entry->id == id) {
                        cloud = entry.get();
                        break;
                    }
                }
                if (!file || file->role != kRoleControlPoints || !cloud || !cloud->visible)
                    continue;
                // The sideways pixel offset is the glyph size plus six, so the text starts clear
                // of the marker.
                AppendGcpLabels({&it.value().xyz, &it.value().names, controlPoints->MarkerColor(*file),
                                 file->gcpSize + 6},
                                mode, labels);
            }
        }
        FeatureLabelSettings settings{m_Document.LabelAttrPoint(), m_Document.LabelAttrPolyline(),
                                      m_Document.LabelAttrPolygon(), &m_Document.AttributeSchema(),
                                      &m_Document.LayerCatalog()};
        // When no kind has an attribute configured, the feature pass is skipped before any cloud
        // is visited.
        if (!settings.pointAttribute.isEmpty() || !settings.polylineAttribute.isEmpty()
            || !settings.polygonAttribute.isEmpty()) {
            for (const auto& cloud : m_Clouds) {
                if (cloud->visible && cloud->geometry)
                    AppendFeatureLabels(*cloud->geometry, settings, labels);
            }
        }
    }
    viewport->SetAttributeLabels(std::move(labels));
}

} // namespace korvane
