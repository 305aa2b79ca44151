<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ro_RO">
<context>
    <name>korvane::ControlPanel</name>
    <message>
        <source>Nodes: %1
Points: %2
Budget: %3%</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>korvane::EditedAttribsInspector</name>
    <message>
        <source>Edit Attributes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Attribute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Value</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>korvane::HeightProfileDock</name>
    <message>
        <source>Height Profile</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>korvane::MainWindow</name>
    <message>
        <source>Controls</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Viewport</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The 3D viewport is in a separate window.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bring the viewport back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not restore the default layout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 px</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit Full Screen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter Full Screen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Issue reports are not available yet. The session log is %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The previous Korvane session did not end normally. Its log is kept at %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plane snap (1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2D snap (2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3D snap (3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snap to las (5)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snap to Vertex then Line (4)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snap to Terrain (T)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snap to Orthophoto (0)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto-Complete (C)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Union (U)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Intersect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Point (P)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Polyline (L)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Polygon (G)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Polygon auto-complete (H)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Circle (O)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arc (A)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rectangle (R)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cut (N)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Draw Fence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(6) Sphere</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(7) World axes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(8) World-aligned cube</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(9) World axes in sphere</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Selection (DEL)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Vertex (D)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move Vertex (M)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert Vertex (I)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snap</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vectoring mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Draw Object</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cursor 3D</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Editing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;New Project...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open Project...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Save Project</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close Project</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Log In...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Register...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Convert to Octree...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log &amp;Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Delete Account...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recent Projects</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About Korvane...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tool Reference...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Terms of Use &amp;&amp; Privacy...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for &amp;Updates...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send &amp;Feedback...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Report an &amp;Issue...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status: disabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Shape &amp;As...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export &amp;DXF/DWG...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shape &amp;DBF Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Layers Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Project Info...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Project Settings...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Project</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Record Session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Octree Boxes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Self-Test...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Record &amp;&amp; Play</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Tests</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Any (S)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Point</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Polyline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Polygon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Select</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>English</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Română</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Controls...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Layers Key Shortcuts...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Appearance...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Splat Budget...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Connection URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MCP Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore Default Layout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snap radius:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ortho</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Z Control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stereo depth source (shortcut: Z).

Checked — the trackball drives the 3D cursor&apos;s Z.
Unchecked — the cursor snaps to Terrain and LAS automatically, as it does in mono.

Available in Stereo mode only; resets to unchecked each time Stereo is entered.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GoTo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move the camera to a typed X / Y / Z location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trackball: (None) — assign one in Settings → Controls to control Z</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X=%1  Y=%2  Z=%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Draw Point (P)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Draw Polyline (L)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Draw Polygon (G)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Circle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Draw Circle (O) — click centre then radius point</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Draw Arc (A) — click start, end, then a point on the arc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Curve</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Draw Curve (V) — left-click to add control points, right-click to finish; tessellated as a smooth Catmull-Rom polyline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rectangle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Draw Rectangle (R): three clicks — the first two define one edge, the third sets the perpendicular width within the plane through all three points.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cut (N) — draw a stroke across a polygon (twice) or a polyline (once) to split it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Poly→Polygon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Polygon from Polylines (Y) — left-click a polyline that closes into a polygon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Explode Polygon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Explode Polygon (X): click a polygon&apos;s boundary to open it into a polyline starting and ending at that point.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edge Detection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edge Detection: click a guide polyline drawn beside a curb, road edge or rail, or along overhead wires — the tool proposes precise 3D polylines along them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Join Polygons</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Join Polygons: click two polygons that share a common edge to merge them into one (the shared edge is removed).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Any</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select anything (S) — tries Polygon → Polyline → Point</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select points only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select polylines only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select polygons only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plane snap (1) — X/Y from cursor, Z from the plane through the first 3 drawn points</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2D</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3D</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>las</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snap to las (5) — las cloud points only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>V+L</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snap to Vertex then Line (4) — overlay vertices + line segments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Terrain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snap to Terrain (T) — fitted-plane fallback; LAS wins when both are active</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snap to Orthophoto (0) — flat plane of a loaded orthophoto, within its extent; lowest priority</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Perpendicular</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Perp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Perpendicular snap — shows and snaps to a construction line perpendicular to the last drawn segment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arm the Profile tool — two clicks define a band; every point inside the band is recoloured red.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Draw Fence (clip volume): three clicks define a flat oriented rectangle; the box height scales with the footprint.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust Sides</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust Sides: while armed, drag a fence&apos;s corner handles — up/down changes the top/bottom height, left/right resizes the footprint.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotate Fence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotate Fence: while armed, left-drag to rotate the selected fence about the vertical axis through its centre.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drawing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pan — arrow keys move the camera (Left/Right strafe, Up/Down forward/back)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Steer — Left/Right arrows turn the camera around the focal point; Up/Down still drive forward/back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Side view (look along X axis) — camera reposition only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Front view (look along Y axis) — camera reposition only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top-down view (look along Z axis) — camera reposition only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Perspective projection (3D)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Orthographic projection (2D) — also snaps the camera to top-down view</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Navigation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rendering</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Off (Mono)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anaglyph (Red/Cyan)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Red-Blue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interlaced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checkerboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Side-by-Side</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QuadBuffer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Active Polarization</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stereo rendering mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A newer version of Korvane is available — click for details</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
