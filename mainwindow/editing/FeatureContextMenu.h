#pragma once

#include "mainwindow/clouds/LoadedCloud.h"

#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

class QAction;

namespace korvane {

class ActionHub;
class EditingSession;
class ProjectDocument;
class RecordTransforms;
class VertexTools;
struct ToolState;

// The right click in the viewport: it ends a pending record transform, or
// picks the feature under the cursor, selects it and pops up (without
// blocking) a menu of commands for that one record.
class FeatureContextMenu : public QObject
{
    Q_OBJECT
public:
    struct Hooks {
        std::function<QWindow*()> viewportWindow;
        std::function<std::optional<int>()> armedSelectKind;
        // Drapes the record onto the visible clouds; empty until that
        // command exists, when its entry stays disabled.
        std::function<void(const std::string& fileId, int position)> projectToTerrain;
    };

    FeatureContextMenu(ToolState& state, LoadedClouds& clouds, ProjectDocument& document, EditingSession& session,
                       VertexTools& vertexTools, RecordTransforms& transforms, const ActionHub& actions,
                       QWidget* window, Hooks hooks);

    void OnContextMenuRequestedInViewport(QPoint widgetPos);
    // The open menu, null once it has hidden.
    QMenu* Menu() const { return m_Menu; }

private:
    void Populate(QMenu& menu, LoadedCloud& cloud, int position, QPoint widgetPos);
    void AddLayerSubmenu(QMenu& menu, const std::string& fileId, int position, const LinePolyline& record);
    void AddToolEntries(QMenu& menu);
    bool AnyVisibleCloud() const;

    ToolState& m_State;
    LoadedClouds& m_Clouds;
    ProjectDocument& m_Document;
    EditingSession& m_Session;
    VertexTools& m_VertexTools;
    RecordTransforms& m_Transforms;
    const ActionHub& m_Actions;
    QPointer<QWidget> m_Window;
    Hooks m_Hooks;
    QPointer<QMenu> m_Menu;
};

} // namespace korvane
