#pragma once

#include "octree/NodeMeshData.h"

#include <QObject>

#include <memory>
#include <span>
#include <string>

namespace korvane {

class OctreeHierarchy;
class OctreeLoader;
struct OctreeNode;

// Decodes requested nodes of one octree on a thread of its own, newest
// request first, so that after a camera move the nodes of the new view come
// before requests that may no longer matter.
class AsyncNodeLoader : public QObject
{
    Q_OBJECT

public:
    // loader and hierarchy are not owned and must outlive the thread.
    AsyncNodeLoader(OctreeLoader* loader, OctreeHierarchy* hierarchy, QObject* parent = nullptr);
    ~AsyncNodeLoader() override;

    void Start();
    // Returns after the node being decoded, if any; queued names are dropped.
    void Stop();
    bool IsRunning() const;
    // Thread-safe; a name already queued keeps its place.
    void RequestNode(const std::string& name);
    // As RequestNode for each in turn, with one lock and one wake-up.
    void RequestNodes(std::span<const OctreeNode* const> nodes);

signals:
    // Once per request taken from the queue, on the loader's thread; the mesh
    // is null when the node is unknown, empty or unreadable.
    void NodeMeshLoaded(std::string nodeKey, korvane::NodeMeshDataPtr meshData);

private slots:
    void OnThreadStarted();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace korvane
