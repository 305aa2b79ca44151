#include "converter/SamplerPoisson.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvane {
namespace {

struct SamplePoint {
    double x, y, z;
    double squaredDistance;
    std::int32_t pointIndex;
    std::int32_t childIndex;
};

constexpr int kLookBack = 10001;

// The accepted list of this thread; it grows with the largest node seen, so a
// node that accepts any number of points is handled.
std::vector<SamplePoint>& AcceptedList()
{
    thread_local std::vector<SamplePoint> accepted;
    return accepted;
}

void SampleNode(Node* node, const Attributes& attributes, double baseSpacing,
                const NodeCallback& onNodeCompleted, const NodeCallback& onNodeDiscarded)
{
    node->sampled = true;
    if (node->isLeaf())
        return;

    const std::int64_t recordSize = attributes.bytes;
    const Vector3& scale = attributes.posScale;
    const Vector3& offset = attributes.posOffset;
    const Vector3 centre = (node->min + node->max) * 0.5;

    std::vector<SamplePoint> gathered;
    std::int64_t total = 0;
    for (const auto& child : node->children) {
        if (child)
            total += child->numPoints;
    }
    gathered.reserve(static_cast<std::size_t>(total));
    std::vector<std::vector<std::uint8_t>> accepted(node->children.size());
    for (std::size_t c = 0; c < node->children.size(); ++c) {
        Node* child = node->children[c].get();
        if (!child)
            continue;
        accepted[c].assign(static_cast<std::size_t>(child->numPoints), 0);
        for (std::int64_t i = 0; i < child->numPoints; ++i) {
            std::int32_t xyz[3];
            std::memcpy(xyz, child->points->data + i * recordSize, 12);
            const double x = xyz[0] * scale.x + offset.x;
            const double y = xyz[1] * scale.y + offset.y;
            const double z = xyz[2] * scale.z + offset.z;
            const double dx = x - centre.x, dy = y - centre.y, dz = z - centre.z;
            gathered.push_back({x, y, z, dx * dx + dy * dy + dz * dz, static_cast<std::int32_t>(i),
                                static_cast<std::int32_t>(c)});
        }
    }

    const double spacing = baseSpacing / std::pow(2.0, node->level());
    const double squaredSpacing = spacing * spacing;
    std::sort(gathered.begin(), gathered.end(), [](const SamplePoint& a, const SamplePoint& b) {
        return a.squaredDistance < b.squaredDistance;
    });

    std::vector<SamplePoint>& acceptedList = AcceptedList();
    acceptedList.clear();
    std::int64_t rejected[8] = {};
    for (const SamplePoint& candidate : gathered) {
        const double distance = std::sqrt(candidate.squaredDistance);
        bool accept = true;
        const std::int64_t n = static_cast<std::int64_t>(acceptedList.size());
        const std::int64_t oldest = std::max<std::int64_t>(0, n - kLookBack);
        for (std::int64_t j = n - 1; j >= oldest; --j) {
            const SamplePoint& other = acceptedList[j];
            const double radial = distance - spacing;
            if (radial * radial > other.squaredDistance)
                break;
            const double dx = candidate.x - other.x, dy = candidate.y - other.y,
                         dz = candidate.z - other.z;
            if (squaredSpacing > dx * dx + dy * dy + dz * dz) {
                accept = false;
                break;
            }
        }
        if (accept) {
            acceptedList.push_back(candidate);
            accepted[candidate.childIndex][candidate.pointIndex] = 1;
        } else {
            ++rejected[candidate.childIndex];
        }
    }

    const std::int64_t acceptedCount = static_cast<std::int64_t>(acceptedList.size());
    auto nodeBuffer = std::make_shared<Buffer>(acceptedCount * recordSize);
    for (std::size_t c = 0; c < node->children.size(); ++c) {
        std::shared_ptr<Node> child = node->children[c];
        if (!child)
            continue;
        auto childBuffer = std::make_shared<Buffer>(rejected[c] * recordSize);
        for (std::int64_t i = 0; i < child->numPoints; ++i) {
            const std::uint8_t* record = child->points->data + i * recordSize;
            if (accepted[c][i])
                nodeBuffer->write(record, recordSize);
            else
                childBuffer->write(record, recordSize);
        }
        if (rejected[c] == 0) {
            if (child->isLeaf()) {
                onNodeDiscarded(child.get());
                node->children[c].reset();
            }
            child->points.reset();
            child->numPoints = 0;
            onNodeCompleted(child.get());
        } else {
            child->points = childBuffer;
            child->numPoints = rejected[c];
            onNodeCompleted(child.get());
        }
    }
    node->points = nodeBuffer;
    node->numPoints = acceptedCount;
}

void Walk(const std::shared_ptr<Node>& node, const Attributes& attributes, double baseSpacing,
          const NodeCallback& onNodeCompleted, const NodeCallback& onNodeDiscarded)
{
    for (const auto& child : node->children) {
        if (child && !child->sampled)
            Walk(child, attributes, baseSpacing, onNodeCompleted, onNodeDiscarded);
    }
    SampleNode(node.get(), attributes, baseSpacing, onNodeCompleted, onNodeDiscarded);
}

} // namespace

void SamplerPoisson::sample(std::shared_ptr<Node> node, Attributes attributes, double baseSpacing,
                            NodeCallback onNodeCompleted, NodeCallback onNodeDiscarded)
{
    Walk(node, attributes, baseSpacing, onNodeCompleted, onNodeDiscarded);
}

} // namespace korvane
