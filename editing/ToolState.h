#pragma once

#include "core/DrawingKind.h"
#include "editing/EditTypes.h"
#include "geometry/FeaturePicking.h"

#include <QPoint>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The select tool's memory of its last pick, so a second click on the same
// spot steps to the next overlapping hit.
template <class Hit>
struct PickCycle {
    QPoint position;
    std::vector<Hit> hits;
    int index = 0;
    bool valid = false;

    void Clear()
    {
        hits.clear();
        index = 0;
        valid = false;
    }
    // Within two pixels of the last pick on both axes.
    bool Repeats(QPoint click) const
    {
        return valid && !hits.empty() && std::abs(click.x() - position.x()) <= 2
               && std::abs(click.y() - position.y()) <= 2;
    }
};

// Which editing tool is armed and what is pending, shared by the window's
// arming, click and key handlers. At most one tool of the exclusive ones is
// armed; the profile tool may stay armed beside the fence tools.
struct ToolState {
    bool deleteArmed = false;
    bool moveArmed = false;
    bool insertArmed = false;
    bool profileArmed = false;
    bool drawFenceArmed = false;
    bool fenceAdjustArmed = false;
    bool fenceRotateArmed = false;
    bool explodeArmed = false;
    bool joinArmed = false;
    std::string joinFirstFileId;
    std::int32_t joinFirstIndex = -1;
    std::string selectedFenceId;

    std::int32_t drawObject = 1; // Polyline; -1 none
    std::int32_t appMode = 0;    // 0 View, 1 Edit
    std::uint16_t drawKindFilter = 0;
    std::optional<std::int32_t> savedSelectKind;
    std::optional<std::int32_t> savedVertexTool; // 0 delete, 1 move, 2 insert, 3 drawing

    std::optional<EditTarget> pendingVertex;
    std::optional<PendingTransform> pendingTransform;
    PickCycle<FeatureHit> featureCycle;
    PickCycle<PickRecord> pointCycle;
    bool savingFromCommit = false;
};

} // namespace korvane
