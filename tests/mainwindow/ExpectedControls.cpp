/*
 * Builds the table of main-window controls that the tests expect, and resolves each row against a
 * live window. Each Row holds an object name, English and Romanian text, flags for checkable,
 * checked and enabled, an optional shortcut and, for tool-bar entries, the tool bar that owns the
 * action. Separate static builders produce menus, menu actions, tool bars, tool-bar actions, docks
 * and status-bar widgets, and window-wide shortcuts, and AllRows joins them in that order.
 * FindControl then looks up a row's control, going through the named tool bar when the row has one
 * and otherwise preferring a QAction over any other object of that name.
 */
#include "ExpectedControls.h"

#include <QAction>
#include "WindowFixture.h"

#include "core/FindObjectByName.h"

namespace korvane::test {

// Menus are named with dotted keys. A submenu adds a segment to its parent's key, as
// "menu.file.recent-projects" under "menu.file" shows.
static std::vector<Row> Menus()
{
    // Columns are name, English text, Romanian text and flags. In Qt text a single "&" marks the
    // mnemonic letter and "&&" shows a literal ampersand, so "&Record && Play" is displayed as
    // "Record & Play" with R as the mnemonic. A flags value of 0 means the menu is expected
    // disabled and not checkable.
    return {
        {"menu.file", "&File", "&Fișier", Enabled},
        {"menu.file.recent-projects", "Recent Projects", "Proiecte recente", Enabled},
        {"menu.project", "&Project", "&Proiect", Enabled},
        {"menu.editing", "&Editing", "&Editare", 0}, // enabled in editing mode only
        // Disabled with the Editing menu that holds them.
        {"menu.editing.snap", "Snap", "Aliniere", 0},
        {"menu.editing.vectoring", "Vectoring mode", "Mod de vectorizare", 0},
        {"menu.editing.draw-object", "Draw Object", "Obiect de desenat", 0},
        {"menu.editing.cursor-3d", "Cursor 3D", "Cursor 3D", 0},
        {"menu.editing.delete", "Delete", "Ștergere", 0},
        {"menu.editing.move", "Move", "Mutare", 0},
        {"menu.editing.insert", "Insert", "Inserare", 0},
        {"menu.select", "&Select", "Se&lectare", Enabled},
        {"menu.view", "&View", "&Vizualizare", Enabled},
        {"menu.settings", "&Settings", "&Setări", Enabled},
        {"menu.settings.language", "Language", "Limbă", Enabled},
        {"menu.settings.mcp", "MCP Server", "Server MCP", Enabled},
        {"menu.record", "&Record && Play", "Înregist&rare și redare", Enabled},
        {"menu.tests", "&Tests", "&Teste", Enabled},
        {"menu.help", "&Help", "&Ajutor", Enabled},
    };
}

// Covers every menu entry, grouped by the menu that holds it. Names here can repeat names in
// ToolBarActions, because those rows carry a tool bar and are found through it instead.
static std::vector<Row> MenuActions()
{
    // A fifth field gives the expected shortcut. Standard keys such as QKeySequence::Open and
    // QKeySequence::Save resolve to the platform's binding, so the table does not fix a key
    // combination for them. Flags use the header's shorthands: On is Checkable | Checked | Enabled
    // (7) and Off is Checkable | Enabled (5). An Off entry can therefore be clicked but starts
    // unchecked. In mutually exclusive groups such as the snap, draw-object and cursor-glyph
    // entries, the On rows are the ones expected checked at start. Checkable alone (1) means
    // checkable but disabled, and Checkable | Checked (3), as on "view.controls", means checked
    // yet disabled.
    return {
        {"file.new-project", "&New Project...", "Proiect &nou...", Enabled},
        {"file.open-project", "&Open Project...", "&Deschidere proiect...", Enabled, QKeySequence::Open},
        // Save and Close need an open project besides their handlers.
        {"file.save-project", "&Save Project", "&Salvare proiect", 0, QKeySequence::Save},
        {"file.close-project", "&Close Project", "&Închidere proiect", 0},
        {"file.login", "&Log In...", "&Autentificare...", Enabled},
        {"file.register", "&Register...", "Î&nregistrare...", Enabled},
        {"file.convert-to-octree", "&Convert to Octree...", "&Conversie în octree...", Enabled},
        {"file.logout", "Log &Out", "Deco&nectare", 0}, // hidden while signed out
        {"file.delete-account", "&Delete Account...", "Ș&tergere cont...", 0},
        {"file.exit", "E&xit", "&Ieșire", Enabled, QKeySequence::Quit},

        {"project.export-shapefile-as", "Export Shape &As...", "Exportare shapefile c&a...", 0},
        {"project.export-cad-as", "Export &DXF/DWG...", "Exportare &DXF/DWG...", 0},
        {"project.view-shape-data", "Shape &DBF Data", "Date shape &DBF", 0},
        {"project.layers-data", "Layers Data", "Date straturi", 0},
        {"project.info", "Project Info...", "Informații proiect...", 0},
        {"project.settings", "Project Settings...", "Setări proiect...", 0},

        {"snap.plane", "Plane snap (1)", "Aliniere la plan (1)", Off},
        {"snap.2d", "2D snap (2)", "Aliniere 2D (2)", Off},
        {"snap.3d", "3D snap (3)", "Aliniere 3D (3)", On},
        {"snap.vertex", "Snap to las (5)", "Aliniere la las (5)", Off},
        {"snap.line", "Snap to Vertex then Line (4)", "Aliniere la vârf, apoi la linie (4)", Off},
        {"snap.terrain", "Snap to Terrain (T)", "Aliniere la teren (T)", On},
        {"snap.orthophoto", "Snap to Orthophoto (0)", "Aliniere la ortofotoplan (0)", Off},
        {"vec.auto", "Auto-Complete (C)", "Completare automată (C)", Checkable},
        {"vec.union", "Union (U)", "Reuniune (U)", Checkable},
        {"vec.intersect", "Intersect", "Intersecție", Checkable},
        {"object.point", "Point (P)", "Punct (P)", Checkable},
        {"object.polyline", "Polyline (L)", "Polilinie (L)", On},
        {"object.polygon", "Polygon (G)", "Poligon (G)", Off},
        {"object.polygon-auto", "Polygon auto-complete (H)", "Poligon cu completare automată (H)", Off},
        {"object.circle", "Circle (O)", "Cerc (O)", Off},
        {"object.arc", "Arc (A)", "Arc (A)", Off},
        {"object.rectangle", "Rectangle (R)", "Dreptunghi (R)", Off},
        {"object.cutpolygon", "Cut (N)", "Tăiere (N)", Off},
        {"edit.draw-fence", "Draw Fence", "Desenare gard", Off},
        {"cursor.glyph.0", "(6) Sphere", "(6) Sferă", Off},
        {"cursor.glyph.1", "(7) World axes", "(7) Axele lumii", On},
        {"cursor.glyph.2", "(8) World-aligned cube", "(8) Cub aliniat la axele lumii", Off},
        {"cursor.glyph.3", "(9) World axes in sphere", "(9) Axele lumii în sferă", Off},
        {"delete.selection", "Delete Selection (DEL)", "Ștergere selecție (DEL)", Off},
        {"delete.tool", "Delete Vertex (D)", "Ștergere vârf (D)", Off},
        {"move.vertex", "Move Vertex (M)", "Mutare vârf (M)", Off},
        {"insert.vertex", "Insert Vertex (I)", "Inserare vârf (I)", Off},

        // The select tool arms "any" at start once it exists.
        {"select.any", "Any (S)", "Oricare (S)", On}, // armed as the window opens
        {"select.point", "Point", "Punct", Off},
        {"select.polyline", "Polyline", "Polilinie", Off},
        {"select.polygon", "Polygon", "Poligon", Off},

        {"view.fullscreen", "Enter Full Screen", "Ecran complet", Off, QKeySequence::FullScreen},
        {"view.restore-default-layout", "Restore Default Layout", "Restaurare aranjament implicit", Enabled},
        // Shown, and without a close button: the entry can only bring it back.
        {"view.controls", "Controls", "Comenzi", Checkable | Checked},
        {"view.edit-attributes", "Edit Attributes", "Editare atribute", Off}, // the inspector starts hidden
        {"view.logs", "Logs", "Jurnale", Off}, // the log dock starts hidden
        {"view.height-profile", "Height Profile", "Profil de înălțime", Off}, // the profile dock starts hidden
        {"view.session-recorder", "Session Recorder", "Înregistrator de sesiune", Off}, // made on first use

        {"settings.lang-english", "English", "English", Off},
        {"settings.lang-romanian", "Română", "Română", Off},
        {"settings.controls", "Controls...", "Comenzi...", Enabled},
        {"settings.layer-key-shortcuts", "Layers Key Shortcuts...", "Taste rapide pentru straturi...", Enabled},
        // Enabled once a cloud offers level-of-detail controls.
        {"settings.appearance", "Appearance...", "Aspect...", 0},
        {"settings.splat-budget", "Splat Budget...", "Buget splat...", Enabled},
        {"settings.mcp-enabled", "Enabled", "Activat", Off},
        {"settings.mcp-status", "Status: disabled", "Stare: dezactivat", 0},
        {"settings.mcp-copy-url", "Copy Connection URL", "Copiere URL de conectare", 0},

        {"tools.record-session", "&Record Session", "&Înregistrare sesiune", 0, QKeySequence(QStringLiteral("Ctrl+Shift+R"))},
        // Enabled once a cloud offers level-of-detail controls.
        {"tests.octree-boxes", "Show Octree Boxes", "Afișare cutii octree", Checkable},
        {"tools.self-test", "&Self-Test...", "&Autotest...", Enabled},

        {"help.about", "&About Korvane...", "&Despre Korvane...", Enabled},
        {"help.tool-reference", "Tool Reference...", "Ghidul instrumentelor...", Enabled},
        {"help.eula", "Terms of Use && Privacy...", "Termeni de utilizare și confidențialitate...", Enabled},
        {"help.check-for-updates", "Check for &Updates...", "Căutare &actualizări...", Enabled},
        {"help.send-feedback", "Send &Feedback...", "Trimitere &părere...", 0},
        {"help.report-issue", "Report an &Issue...", "Raportare &problemă...", Enabled},
    };
}

// Tool bars are matched by their Qt object names rather than dotted keys. Every tool bar is
// expected enabled and none is checkable.
static std::vector<Row> ToolBars()
{
    return {
        {"NavigationToolBar", "Navigation", "Navigare", Enabled},
        {"RenderingToolBar", "Rendering", "Randare", Enabled},
        {"DrawingToolBar", "Drawing", "Desenare", Enabled},
        {"SelectToolBar", "Select", "Selectare", Enabled},
        {"SnapToolBar", "Snap", "Aliniere", Enabled},
        {"ProfileToolBar", "Profile", "Profil", Enabled},
        {"FencesToolBar", "Fences", "Garduri", Enabled},
        {"UpdateToolBar", "Update", "Actualizare", Enabled},
    };
}

// These rows describe the action as it appears on a given tool bar, so the sixth field sends
// FindControl through ToolBarAction. The same name can then carry different text here than in
// MenuActions, as "object.point" does.
static std::vector<Row> ToolBarActions()
{
    // These pointers refer to string literals, which have static storage, so the Rows that keep
    // them stay valid after the function returns.
    const char* nav = "NavigationToolBar";
    const char* draw = "DrawingToolBar";
    // Tool-bar rows name the tool tip.
    return {
        {"nav.arrowkey-pan", "Pan — arrow keys move the camera (Left/Right strafe, Up/Down forward/back)",
         "Deplasare — săgețile mută camera (Stânga/Dreapta lateral, Sus/Jos înainte/înapoi)", On, {}, nav},
        {"nav.arrowkey-steer",
         "Steer — Left/Right arrows turn the camera around the focal point; Up/Down still drive forward/back",
         "Direcție — săgețile Stânga/Dreapta rotesc camera în jurul punctului focal; Sus/Jos o deplasează în "
         "continuare înainte/înapoi",
         Off, {}, nav},
        {"nav.side", "Side view (look along X axis) — camera reposition only",
         "Vedere laterală (de-a lungul axei X) — doar repoziționează camera", Enabled, {}, nav},
        {"nav.front", "Front view (look along Y axis) — camera reposition only",
         "Vedere din față (de-a lungul axei Y) — doar repoziționează camera", Enabled, {}, nav},
        {"nav.top", "Top-down view (look along Z axis) — camera reposition only",
         "Vedere de sus (de-a lungul axei Z) — doar repoziționează camera", Enabled, {}, nav},
        {"nav.projection-perspective", "Perspective projection (3D)", "Proiecție în perspectivă (3D)", On, {},
         nav},
        {"nav.projection-ortho", "Orthographic projection (2D) — also snaps the camera to top-down view",
         "Proiecție ortografică (2D) — aduce și camera în vedere de sus", Off, {}, nav},

        {"object.point", "Draw Point (P)", "Desenare punct (P)", Off, {}, draw},
        {"object.polyline", "Draw Polyline (L) — left-click to add vertices, right-click to finish; Esc discards",
         "Desenare polilinie (L) — clic stânga adaugă vârfuri, clic dreapta încheie; Esc renunță", Off, {}, draw},
        {"object.polygon",
         "Draw Polygon (G) — left-click to add vertices; Enter, right-click or a click on the first vertex closes "
         "it; Esc discards",
         "Desenare poligon (G) — clic stânga adaugă vârfuri; Enter, clic dreapta sau clic pe primul vârf îl "
         "închide; Esc renunță",
         Off, {}, draw},
        {"object.polygon-auto", "Polygon auto-complete (H)", "Poligon cu completare automată (H)", Off, {}, draw},
        {"object.circle", "Draw Circle (O) — click centre then radius point",
         "Desenare cerc (O) — clic pe centru, apoi pe un punct al razei", Off, {}, draw},
        {"object.arc", "Draw Arc (A) — click start, end, then a point on the arc",
         "Desenare arc (A) — clic pe început, pe sfârșit, apoi pe un punct al arcului", Off, {}, draw},
        {"object.curve",
         "Draw Curve (V) — left-click to add control points, right-click to finish; tessellated as a smooth "
         "Catmull-Rom polyline",
         "Desenare curbă (V) — clic stânga adaugă puncte de control, clic dreapta termină; rezultă o polilinie "
         "netedă Catmull-Rom",
         Off, {}, draw},
        {"object.rectangle",
         "Draw Rectangle (R): three clicks — the first two define one edge, the third sets the perpendicular width "
         "within the plane through all three points.",
         "Desenare dreptunghi (R): trei clicuri — primele două definesc o latură, al treilea stabilește lățimea "
         "perpendiculară în planul care trece prin cele trei puncte.",
         Off, {}, draw},
        {"object.cutpolygon",
         "Cut (N) — draw a stroke across a polygon (twice) or a polyline (once), then right-click to split it; Esc "
         "discards",
         "Tăiere (N) — trasați o linie peste un poligon (de două ori) sau peste o polilinie (o dată), apoi clic "
         "dreapta pentru a-l împărți; Esc renunță",
         Off, {}, draw},
        {"object.polygonFromPolylines", "Polygon from Polylines (Y) — left-click a polyline that closes into a polygon",
         "Poligon din polilinii (Y) — clic stânga pe o polilinie care se închide într-un poligon", Off, {}, draw},
        {"geometry.explode",
         "Explode Polygon (X): click a polygon's boundary to open it into a polyline starting and ending at that "
         "point.",
         "Descompunere poligon (X): clic pe conturul unui poligon pentru a-l deschide într-o polilinie care începe "
         "și se termină în acel punct.",
         Off, QKeySequence(QStringLiteral("X")), draw},
        {"geometry.edge-detection",
         "Edge Detection: click a guide polyline drawn beside a curb, road edge or rail, or along overhead wires — "
         "the tool proposes precise 3D polylines along them.",
         "Detectare margini: clic pe o polilinie de ghidare desenată lângă o bordură, marginea unui drum sau o "
         "șină, ori de-a lungul unor cabluri aeriene — instrumentul propune polilinii 3D precise de-a lungul lor.",
         Off, {}, draw},
        {"geometry.join",
         "Join Polygons: click two polygons that share a common edge to merge them into one (the shared edge is "
         "removed).",
         "Unire poligoane: clic pe două poligoane cu o latură comună pentru a le uni într-unul singur (latura "
         "comună este eliminată).",
         Off, {}, draw},
        {"delete.tool", "Delete Vertex (D)", "Ștergere vârf (D)", Off, {}, draw},
        {"move.vertex", "Move Vertex (M)", "Mutare vârf (M)", Off, {}, draw},
        {"insert.vertex", "Insert Vertex (I)", "Inserare vârf (I)", Off, {}, draw},

        // The Select and Snap tool bars show the menu's own actions, with tool tips.
        {"select.any", "Select anything (S) — tries Polygon → Polyline → Point",
         "Selectare orice (S) — încearcă Poligon → Polilinie → Punct", On, {}, "SelectToolBar"},
        {"select.polygon", "Select polygons only", "Selectare doar poligoane", Off, {}, "SelectToolBar"},
        {"snap.plane", "Plane snap (1) — X/Y from cursor, Z from the plane through the first 3 drawn points",
         "Aliniere la plan (1) — X/Y de la cursor, Z din planul prin primele 3 puncte desenate", Off, {}, "SnapToolBar"},
        {"snap.orthophoto",
         "Snap to Orthophoto (0) — flat plane of a loaded orthophoto, within its extent; lowest priority",
         "Aliniere la ortofotoplan (0) — planul unui ortofotoplan încărcat, în limitele lui; cea mai mică prioritate",
         Off, {}, "SnapToolBar"},
        {"snap.perpendicular",
         "Perpendicular snap — shows and snaps to a construction line perpendicular to the last drawn segment",
         "Aliniere perpendiculară — afișează o linie ajutătoare perpendiculară pe ultimul segment desenat și se "
         "aliniază la ea",
         Off, {}, "SnapToolBar"},
        {"profile.arm",
         "Arm the Profile tool — two clicks define a band; every point inside the band is recoloured red.",
         "Activează instrumentul Profil — două clicuri definesc o bandă; fiecare punct din bandă este colorat în "
         "roșu.",
         Off, {}, "ProfileToolBar"},
        {"draw.fence",
         "Draw Fence (clip volume): three clicks define a flat oriented rectangle; the box height scales with the "
         "footprint.",
         "Desenare gard (volum de decupare): trei clicuri definesc un dreptunghi orientat; înălțimea cutiei crește "
         "odată cu baza.",
         Off, {}, "FencesToolBar"},
        {"fence.adjust",
         "Adjust Sides: while armed, drag a fence's corner handles — up/down changes the top/bottom height, "
         "left/right resizes the footprint.",
         "Ajustare laturi: cât timp este activ, trageți de colțurile unui gard — sus/jos schimbă înălțimea de "
         "sus/jos, stânga/dreapta redimensionează baza.",
         Off, {}, "FencesToolBar"},
        {"fence.rotate",
         "Rotate Fence: while armed, left-drag to rotate the selected fence about the vertical axis through its "
         "centre.",
         "Rotire gard: cât timp este activ, trageți cu butonul stâng pentru a roti gardul selectat în jurul axei "
         "verticale prin centrul lui.",
         Off, {}, "FencesToolBar"},
    };
}

// Docks and status-bar widgets appear here by object name. Rows with empty text belong to controls
// with no label, such as the snap-radius widget and the layer combo.
static std::vector<Row> DocksAndWidgets()
{
    // "statusbar.ortho" is Off, so it is checkable and enabled but starts unchecked.
    // "statusbar.z-control" is Checkable without Enabled, so it starts disabled.
    return {
        {"control-panel-dock", "Controls", "Comenzi", Enabled},
        {"viewport-dock", "Viewport", "Vedere 3D", Enabled},
        {"EditedAttribsInspector", "Edit Attributes", "Editare atribute", Enabled},
        {"HeightProfileDock", "Height Profile", "Profil de înălțime", Enabled},
        {"dock.logs", "Logs", "Jurnale", Enabled},
        {"rendering.stereo-mode", "Stereo rendering mode", "Modul de randare stereo", Enabled},
        {"update.available-button", "Update available", "Actualizare disponibilă", Enabled},
        {"statusbar.snap-radius", "", "", Enabled},
        {"statusbar.ortho", "Ortho", "Orto", Off},
        // Enabled only in stereo.
        {"statusbar.z-control", "Z Control", "Control Z", Checkable},
        {"statusbar.layer-combo", "", "", Enabled},
        {"statusbar.goto", "GoTo", "Salt la", Enabled},
    };
}

// The window-wide keys have no text.
static std::vector<Row> Shortcuts()
{
    // The fixed window shortcuts use Qt's standard keys where one exists, and Qt::Key_Escape
    // directly for Escape.
    std::vector<Row> rows = {
        {"shortcut.escape", "", "", Enabled, QKeySequence(Qt::Key_Escape)},
        {"shortcut.undo", "", "", Enabled, QKeySequence::Undo},
        {"shortcut.redo", "", "", Enabled, QKeySequence::Redo},
        {"shortcut.delete-selection", "", "", Enabled, QKeySequence::Delete},
    };
    // Entry i must name function key i + 1, because the loop below pairs the two by index.
    static const char* const layerKeys[] = {
        "shortcut.layer-key.f1", "shortcut.layer-key.f2", "shortcut.layer-key.f3", "shortcut.layer-key.f4",
        "shortcut.layer-key.f5", "shortcut.layer-key.f6", "shortcut.layer-key.f7", "shortcut.layer-key.f8",
        "shortcut.layer-key.f9", "shortcut.layer-key.f10"};
    // Qt's F-key codes are consecutive, so Qt::Key_F1 + i gives F1 for i = 0 and F10 for i = 9,
    // matching "shortcut.layer-key.f10". Together with the four rows above, this yields 14
    // shortcut rows.
    for (int i = 0; i < 10; ++i)
        rows.push_back({layerKeys[i], "", "", Enabled, QKeySequence(Qt::Key_F1 + i)});
    return rows;
}

// The order is menus, menu actions, tool bars, tool-bar actions, docks and widgets, then
// shortcuts. A name may occur twice, once plain and once with a tool bar, so callers must use
// FindControl per row rather than key a map by name alone.
std::vector<Row> AllRows()
{
    std::vector<Row> rows;
    // Each builder's vector goes into an initializer list, and `part` takes a copy of each element
    // in turn. The rows are then appended after the ones already gathered.
    for (auto part : {Menus(), MenuActions(), ToolBars(), ToolBarActions(), DocksAndWidgets(), Shortcuts()})
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

// The window is searched recursively through its children. The result is null when no control
// matches.
QObject* FindControl(QObject* window, const Row& row)
{
    // A row with a tool bar only matches that tool bar's own action. This keeps it from being
    // satisfied by the menu action of the same name.
    if (row.toolBar)
        return ToolBarAction(window, row.toolBar, row.name);
    // The control panel names its snap-mode radios like the snap actions
    // ("snap.plane"); the table describes the actions.
    const QString name = QString::fromLatin1(row.name);
    // Actions are searched first, so a same-named radio in the control panel never shadows the
    // action the row describes.
    if (auto* action = window->findChild<QAction*>(name))
        return action;
    // Docks, tool bars, status-bar widgets and shortcut objects are not QActions, so the generic
    // lookup by object name finds them.
    return FindObjectByName(window, name);
}

} // namespace korvane::test
