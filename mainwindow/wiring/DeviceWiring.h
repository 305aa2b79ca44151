#pragma once

namespace korvane {

class InputDeviceRoleStore;
class PointCloudGLWidget;

// Routes the device roles to the viewport window: trackball counts to the
// stereo cursor height (and the window's note of trackball motion), primary-
// mouse counts to the virtual stereo cursor, and the stored sensitivities and
// cursor options, now and on every change. Several receivers of
// trackballDelta run in the order connected here.
void WireRolesToViewport(InputDeviceRoleStore* roles, PointCloudGLWidget* gl);

} // namespace korvane
