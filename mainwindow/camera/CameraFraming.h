#pragma once

#include "core/BoundingBox.h"
#include "core/Camera.h"

namespace korvane {

struct ProjectCamera;
struct ProjectFileEntry;

// Places the camera above the box looking straight down so the whole box
// fits a viewport of width × height pixels (the camera's own aspect when
// either is 0): 30° view angle, view-up +Y. A box with a coordinate that is
// not finite leaves the camera as it was and returns false: such a camera
// would draw nothing and be saved into the project.
bool FrameCameraOnBox(Camera& camera, const BoundingBox& box, int width, int height);

// The per-file camera of `entry` (position, focal point, view-up, angle),
// with a clipping range fitted to the cloud's box.
void RestoreFileCamera(Camera& camera, const ProjectFileEntry& entry, const BoundingBox& cloudBox);

// The project's stored camera: position, focal point, view-up, angle and
// clipping range; the projection is the caller's.
void ApplyProjectCamera(Camera& camera, const ProjectCamera& stored);

// Moves the focal point to `target` and the eye by the same offset.
void RecentreCamera(Camera& camera, const Vec3d& target);

// Side (5, along X), front (4, along Y) or top-down (3, along Z) view at the
// current distance from the focal point; other ids leave the camera alone
// and return false.
bool PositionCameraAlongAxis(Camera& camera, int view);

} // namespace korvane
