#pragma once

#include "core/BoundingBox.h"
#include "core/Camera.h"
#include "core/LodStatistics.h"
#include "octree/NodeMeshData.h"

#include <QObject>

#include <string>
#include <unordered_set>
#include <vector>

namespace korvane {

class AsyncNodeLoader;
class LodViewport;
class NodeMeshCache;
class OctreeHierarchy;
struct OctreeNode;

// Decides, for one loaded octree, which nodes the viewport draws: walks the
// tree from the root by projected size, keeps the nodes in the view frustum
// until the point budget is used, requests missing nodes from the
// node-loading thread, most important first, hands cached meshes to the
// viewport (at most kMaxUploadsPerUpdate per update unless the viewport
// uploads in the background) and releases the nodes no longer selected.
// GUI thread only.
//
// A project may hold a hundred clouds, each updated on every camera change,
// so an update touches each node in view a few times through flat per-node
// tables; the name sets below are made only when read.
class LodRenderManagerGL : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultPointBudget = 8000000;
    static constexpr int kMinPointBudget = 100000;
    static constexpr int kMaxUploadsPerUpdate = 8;

    // The five references are not owned and must outlive the manager; the
    // hierarchy is read before and not again (the manager keeps pointers to
    // its nodes). An empty cloudId makes the manager fit the camera's clip
    // planes itself.
    LodRenderManagerGL(LodViewport* window, OctreeHierarchy* hierarchy, AsyncNodeLoader* loader,
                       NodeMeshCache* cache, const std::string& cloudId, QObject* parent = nullptr);
    ~LodRenderManagerGL() override;

    void Update();
    void Clear();

    // Update in three steps, for a viewer that walks many clouds at once:
    // BeginUpdate and FinishUpdate on the GUI thread, in the same order for
    // every manager, and in between Walk, on any thread, for the managers
    // whose BeginUpdate returned true. Walk touches only this manager's own
    // tables and its read-only tree, so the walks of different managers may
    // run side by side; the result is the one Update gives.
    bool BeginUpdate();
    void Walk();
    void FinishUpdate();

    void SetPointBudget(int points);
    int PointBudget() const { return m_PointBudget; }
    void SetDetailThreshold(double pixels);
    double DetailThreshold() const { return m_DetailThreshold; }
    void SetFrozen(bool frozen) { m_Frozen = frozen; }
    bool IsFrozen() const { return m_Frozen; }
    void SetShowNodeBoxes(bool show) { m_ShowNodeBoxes = show; }
    void SetClipBox(const BoundingBox& box);
    const BoundingBox& ClipBox() const { return m_ClipBox; }

    // Node-box edges of the resident nodes as line segments relative to the
    // viewport's reference origin, coloured by level.
    void AppendNodeBoxLines(std::vector<float>& positions, std::vector<float>& colors) const;

    // Built when first read after a change: an update does not pay for
    // names nobody reads.
    const std::unordered_set<std::string>& SelectedNodes() const;
    const std::unordered_set<std::string>& ResidentNodes() const;
    const std::unordered_set<std::string>& PendingNodes() const;
    // Whether the view is drawn as it asks: the selection was made for the
    // viewport's present camera and size, and every node of it with points
    // has been handed to the viewport or came back as nothing. A frozen
    // manager keeps what it has, and so counts as settled.
    bool IsSettled() const;
    OctreeHierarchy* Hierarchy() const { return m_Hierarchy; }
    NodeMeshCache* Cache() const { return m_Cache; }
    const std::string& CloudId() const { return m_CloudId; }
    const LodStatisticsGL& Statistics() const { return m_Stats; }

public slots:
    void OnNodeMeshLoaded(std::string nodeKey, korvane::NodeMeshDataPtr meshData);

signals:
    void StatisticsUpdated(korvane::LodStatisticsGL stats);

private:
    // What the manager knows of one node of the hierarchy.
    struct NodeState {
        uint32_t selectedIn = 0; // the selection pass that last chose it
        bool selected = false;
        bool resident = false;
        bool pending = false;
        bool nothingToDraw = false; // loaded as nothing: empty or unreadable
        bool cached = false;        // last seen in the mesh cache
    };
    // The inputs a selection depends on; the same inputs select the same nodes.
    struct SelectionInputs {
        Camera camera;
        int width = 0;
        int height = 0;
        int pointBudget = 0;
        double detailThreshold = 0.0;
        friend bool operator==(const SelectionInputs&, const SelectionInputs&) = default;
    };
    struct Candidate {
        double size;
        const OctreeNode* node;
        bool inside; // wholly inside the frustum, and so are its children
    };

    // The names of the selected nodes that have one flag.
    struct NameView {
        std::unordered_set<std::string> names;
        bool stale = false;
    };
    const std::unordered_set<std::string>& NamesWith(NameView& view, bool NodeState::*flag) const;

    void ResetNodeTables();
    NodeState& StateOf(const OctreeNode& node);
    void Select(const SelectionInputs& inputs);
    void DropUnselected();
    void RequestAndHandOver(const std::vector<const OctreeNode*>& nodes);
    void SetPending(NodeState& state, bool pending);
    bool CanUpload() const;
    void HandToViewport(const OctreeNode& node, NodeMeshDataPtr mesh);
    void ReleaseAll();
    void FitClipPlanes();

    LodViewport* m_Window;
    OctreeHierarchy* m_Hierarchy;
    AsyncNodeLoader* m_Loader;
    NodeMeshCache* m_Cache;
    std::string m_CloudId;
    int m_PointBudget = kDefaultPointBudget;
    double m_DetailThreshold = 10.0;
    bool m_Frozen = false;
    mutable NameView m_SelectedNames;
    mutable NameView m_ResidentNames;
    mutable NameView m_PendingNames;
    size_t m_PendingCount = 0;
    std::vector<NodeState> m_NodeStates;          // by OctreeNode::index
    std::vector<double> m_NodeHalfDiagonals;      // by OctreeNode::index
    std::vector<Vec3d> m_NodeCentres;             // by OctreeNode::index
    std::vector<const OctreeNode*> m_Selection;   // in order of priority
    std::vector<const OctreeNode*> m_PreviousSelection;
    std::vector<Candidate> m_Candidates;          // the walk's heap, kept for its capacity
    // The walk, on whichever thread it runs, leaves the GUI thread only the
    // nodes that need it: those selected but neither drawn, nor on their way,
    // nor known to be empty, and those to release.
    std::vector<const OctreeNode*> m_Unserved;    // in order of priority
    std::vector<const OctreeNode*> m_Uncached;    // those of them not seen cached
    std::vector<const OctreeNode*> m_Releases;    // released in one batch per update
    std::vector<const OctreeNode*> m_Requests;    // asked for in one batch per update
    uint32_t m_SelectionPass = 0;
    SelectionInputs m_SelectedFor;
    bool m_SelectionValid = false;
    SelectionInputs m_UpdateInputs; // taken by BeginUpdate for Walk
    bool m_UpdateBegun = false;
    bool m_WalkDue = false;
    uint64_t m_ResidentPoints = 0;
    int m_UploadsThisUpdate = 0;
    LodStatisticsGL m_Stats;
    bool m_ShowNodeBoxes = false;
    BoundingBox m_ClipBox;
    bool m_ClipBoxValid = false;
};

} // namespace korvane
