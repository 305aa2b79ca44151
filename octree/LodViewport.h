#pragma once

#include "core/Camera.h"
#include "core/Vec3d.h"
#include "octree/NodeMeshData.h"

#include <span>
#include <string>

namespace korvane {

struct OctreeNode;

// What a level-of-detail manager needs of the viewport: the camera and
// window size to select nodes for, and the node buffer uploads and releases
// it asks for. The viewport window implements it; keeping it this narrow
// lets selection, budget and request order run without a GL context.
class LodViewport
{
public:
    virtual ~LodViewport() = default;

    virtual Camera& GetCamera() = 0;
    // Window size in device-independent pixels.
    virtual int ViewportWidth() const = 0;
    virtual int ViewportHeight() const = 0;
    // The double-precision origin that GPU geometry is stored relative to.
    virtual Vec3d ReferenceOrigin() const = 0;

    // False while too many uploads are outstanding.
    virtual bool CanAcceptUpload() const = 0;
    // Whether a thread of the viewport's own makes the points relative,
    // colours and copies them; the GUI thread then only passes the mesh on.
    virtual bool UploadsInBackground() const { return false; }
    virtual void UploadNodeMesh(const std::string& cloudId, const std::string& nodeName,
                                NodeMeshDataPtr mesh) = 0;
    // Upload for a manager that is not bound to a cloud.
    virtual void QueueNodeUpload(const std::string& nodeName, NodeMeshDataPtr mesh) = 0;
    // Releases these nodes' buffers together, as a camera change leaves
    // hundreds behind: the context made current once and one deletion for
    // them all. An empty cloudId names nodes of a manager bound to no cloud.
    virtual void ReleaseNodeBuffers(const std::string& cloudId, std::span<const OctreeNode* const> nodes) = 0;
    virtual void ReleaseCloudNodeBuffers(const std::string& cloudId) = 0;
    virtual void ReleaseAllNodeBuffers() = 0;
};

} // namespace korvane
