// The Editing Controls section: snap mode and elements, conforming insert,
// vectoring, draw objects, drawing appearance, attribute editing, the 3D
// cursor's glyph and colour, and the vertex tools.
#include "panels/ControlPanel.h"
#include "panels/ControlPanelPrivate.h"
#include "panels/GcpShapeSizeWidget.h"
#include "panels/HueSlider.h"
#include "resources/IconRegistry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <bit>
#include <cmath>

namespace korvane {

namespace {

// Each entry holds untranslated source text and an optional tooltip. RetranslateEditing passes
// both through tr, and a null tooltip leaves the button's tooltip unset.
struct Texts {
    const char* text;
    const char* toolTip;
};

// By SnapMode: 2D, 3D, Plane.
const Texts kSnapModes[3] = {
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "2D (2)"), QT_TRANSLATE_NOOP("korvane::ControlPanel", "2D plane snap: snapped X / Y come from the hit, Z is forced to 0.")},
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "3D (3)"), QT_TRANSLATE_NOOP("korvane::ControlPanel", "3D space snap: snapped X / Y / Z come from the hit unchanged.")},
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Plane (1)"),
     QT_TRANSLATE_NOOP("korvane::ControlPanel", "Plane snap: X / Y from the cursor, Z from the plane through the first 3 vertices of the shape being "
              "drawn. Falls back to the last 2D / 3D mode until 3 points exist.")},
};
// Object names, indexed by snap mode id like kSnapModes.
const char* const kSnapModeNames[3] = {"snap.2d", "snap.3d", "snap.plane"};

// By bit position: 1 line, 2 las, 4 terrain, 8 orthophoto.
const Texts kSnapElements[4] = {
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Snap to Vertex then Line (4)"),
     QT_TRANSLATE_NOOP("korvane::ControlPanel", "Snap to vertices and line segments from shape / DXF / DWG / edited overlays. Does not target las "
              "cloud points.")},
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Snap to las (5)"), QT_TRANSLATE_NOOP("korvane::ControlPanel", "Snap to las cloud points only.")},
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Snap to Terrain (T)"),
     QT_TRANSLATE_NOOP("korvane::ControlPanel", "Snap to terrain plane (3-point fitted-plane fallback). When las is also enabled, a nearby las point "
              "takes precedence.")},
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Snap to Orthophoto (0)"),
     QT_TRANSLATE_NOOP("korvane::ControlPanel", "Snap to a loaded orthophoto's flat plane, within its image extent. Lowest priority — only used when "
              "las, Vertex+Line, and Terrain have no hit. The drawn point's Z is the orthophoto's current Z.")},
};
// Object names, indexed by bit position like kSnapElements and snapElementBoxes.
const char* const kSnapElementNames[4] = {"snap.element.line", "snap.element.vertex", "snap.element.terrain",
                                          "snap.element.orthophoto"};
// Display order of the boxes, as bit positions.
constexpr int kSnapElementOrder[4] = {1, 0, 2, 3};

// Translated in RetranslateEditing along with the conforming insert box's text.
const char* const kConformingTip = QT_TRANSLATE_NOOP("korvane::ControlPanel", 
    "When drawing, snapping to an existing line edge inserts a shared vertex into that geometry so the two stay "
    "connected.");

// The vectoring entries carry no tooltip, so apply leaves those radios without one.
const Texts kVectoring[3] = {{QT_TRANSLATE_NOOP("korvane::ControlPanel", "Auto-Complete (C)"), nullptr}, {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Union (U)"), nullptr},
                             {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Intersect"), nullptr}};
// Object names, indexed by vectoring id to match vectoringRadios.
const char* const kVectoringNames[3] = {"panel.vectoring.auto", "panel.vectoring.union", "panel.vectoring.intersect"};

// By DrawObject id.
const Texts kDrawObjects[10] = {
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Point (P)"), QT_TRANSLATE_NOOP("korvane::ControlPanel", "Draw points (each left-click drops a point at the 3D cursor)")},
    // The tip names the gesture that finishes: Esc discards the drawing.
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Polyline (L)"),
     QT_TRANSLATE_NOOP("korvane::ControlPanel", "Draw polylines (left-click to add a vertex, right-click to finish; Esc discards)")},
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Polygon (G)"),
     QT_TRANSLATE_NOOP("korvane::ControlPanel", "Draw polygons (left-click to add a vertex; Enter, right-click or a click on the first "
              "vertex closes; Esc discards)")},
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Rectangle (R)"),
     QT_TRANSLATE_NOOP("korvane::ControlPanel", "Draw Rectangle (R): three clicks — the first two define one edge, the third sets the perpendicular "
              "width within the plane through all three points.")},
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Cut (N)"),
     QT_TRANSLATE_NOOP("korvane::ControlPanel", "Cut (N) — draw a stroke across a polygon (twice) or a polyline (once), then "
              "right-click to split it; Esc discards")},
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Polygon auto-complete (H)"),
     QT_TRANSLATE_NOOP("korvane::ControlPanel", "Start inside an existing polygon, draw outside, end inside the same polygon; right-click closes by "
              "tracing the existing edge between the two crossings")},
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Circle (O)"),
     QT_TRANSLATE_NOOP("korvane::ControlPanel", "Two-click circle: click the centre, then a point on the circumference. Stored as a 64-segment closed "
              "polygon.")},
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Arc (A)"),
     QT_TRANSLATE_NOOP("korvane::ControlPanel", "Three-click circular arc: start, end, then any point on the arc. Stored as a 64-segment open "
              "polyline.")},
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Curve (V)"),
     QT_TRANSLATE_NOOP("korvane::ControlPanel", "Draw curve: left-click to add control points, right-click to finish. The control points become a "
              "smooth Catmull-Rom curve tessellated to 16 segments per gap; the result is stored as an open "
              "polyline.")},
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Polygon from Polylines (Y)"),
     QT_TRANSLATE_NOOP("korvane::ControlPanel", "Left-click any polyline that is part of a closed chain of polylines (endpoints meet); a polygon is "
              "created from the whole chain.")},
};
// Indexed by DrawObject id, matching kDrawObjects, drawObjectRadios and the ids used by
// kDrawObjectCommands.
const char* const kDrawObjectNames[10] = {
    "panel.object.point",  "panel.object.polyline",    "panel.object.polygon", "panel.object.rectangle",
    "panel.object.cutpolygon", "panel.object.polygon-auto", "panel.object.circle", "panel.object.arc",
    "panel.object.curve",  "panel.object.polygonFromPolylines"};
// Display order, as DrawObject ids.
constexpr int kDrawObjectOrder[10] = {0, 1, 2, 5, 6, 7, 8, 3, 4, 9};

// Icon keys, indexed by glyph id. They also form the radios' object names.
const char* const kGlyphIcons[4] = {"cursorglyph.dot", "cursorglyph.cross", "cursorglyph.square",
                                    "cursorglyph.crosshair"};
// The visible text is only the shortcut, because the icon shows the glyph; the glyph's name goes
// into the tooltip.
const Texts kGlyphs[4] = {{"(6)", QT_TRANSLATE_NOOP("korvane::ControlPanel", "Sphere")},
                          {"(7)", QT_TRANSLATE_NOOP("korvane::ControlPanel", "World axes")},
                          {"(8)", QT_TRANSLATE_NOOP("korvane::ControlPanel", "World-aligned cube")},
                          {"(9)", QT_TRANSLATE_NOOP("korvane::ControlPanel", "World axes in sphere")}};

// The fixed labels and tips for the four vertex tool radios, applied in RetranslateEditing.
const Texts kDeleteSelection = {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Delete Selection (DEL)"), QT_TRANSLATE_NOOP("korvane::ControlPanel", "Delete the currently selected feature")};
const Texts kDeleteVertex = {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Delete Vertex (D)"), QT_TRANSLATE_NOOP("korvane::ControlPanel", "Click vertices in the viewport to delete them")};
const Texts kMoveVertex = {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Move Vertex (M)"), QT_TRANSLATE_NOOP("korvane::ControlPanel", "Click and drag a vertex in the viewport to move it")};
const Texts kInsertVertex = {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Insert Vertex (I)"),
                             QT_TRANSLATE_NOOP("korvane::ControlPanel", "Click on a polyline or polygon edge to insert a new vertex")};

// Returns a sunken horizontal rule that divides the groups in the section.
QFrame* Separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Adds a row holding a slider and its value label to the layout. The slider is returned, and the
// label is handed back through valueLabel. The label starts with the text given, not the value, so
// callers pass text that matches the initial value.
QSlider* SliderRow(QWidget* parent, QVBoxLayout* layout, const char* name, int min, int max, int value,
                   QLabel*& valueLabel, const QString& text, int labelWidth)
{
    auto* row = new QHBoxLayout;
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QLatin1String(name));
    slider->setRange(min, max);
    slider->setValue(value);
    valueLabel = new QLabel(text, parent);
    valueLabel->setMinimumWidth(labelWidth);
    row->addWidget(slider);
    row->addWidget(valueLabel);
    layout->addLayout(row);
    return slider;
}

// Half up, then into the slider's range; the value label follows.
void SetSliderSilently(QSlider* slider, QLabel* label, float px)
{
    // A setter called before the section is built has no slider and does nothing.
    if (!slider)
        return;
    // Adding 0.5 and truncating rounds half up for positive values: 2.5 gives 3 and 2.4 gives 2. A
    // value such as -0.7 becomes -0.2 and truncates to 0.
    const double rounded = std::trunc(double(px) + 0.5);
    // A NaN or infinite input keeps the current value. A finite value is clamped, so 25.6 on a 1
    // to 20 slider becomes 26 and then 20.
    const int value = std::isfinite(rounded)
                          ? int(std::clamp(rounded, double(slider->minimum()), double(slider->maximum())))
                          : slider->value();
    // Blocking valueChanged keeps the Edited signals and the label handler from firing for a value
    // set from outside.
    const bool blocked = slider->blockSignals(true);
    slider->setValue(value);
    slider->blockSignals(blocked);
    label->setText(QString::number(slider->value()));
}

} // namespace

// An index outside 0 to 3 gives a radio with no icon and no object name; only the icon size is
// set.
QRadioButton* ControlPanel::MakeCursorGlyphButtons(int index, QWidget* parent)
{
    auto* radio = new QRadioButton(parent);
    if (index >= 0 && index < 4) {
        radio->setIcon(IconRegistry::Icon(QLatin1String(kGlyphIcons[index])));
        radio->setObjectName(QStringLiteral("panel.cursor.") + QLatin1String(kGlyphIcons[index]));
    }
    radio->setIconSize(QSize(22, 22));
    return radio;
}

// Builds the section's groups from top to bottom: snap, vectoring, draw objects, appearance,
// attributes, cursor and vertex tools. Initial checks are made before each connect, so they emit
// nothing the panel acts on. SetEditingControlsEnabled runs last because it touches widgets
// created throughout.
void ControlPanel::SetupEditingSection(QBoxLayout* sections)
{
    auto* box = new QGroupBox(tr("Editing Controls"), this);
    auto* layout = new QVBoxLayout(box);

    d->snapCaption = new QLabel(box);
    layout->addWidget(d->snapCaption);
    d->snapModeGroup = new QButtonGroup(this);
    // Radios are added in the display order Plane, 2D, 3D. Each radio's group id and array slot
    // are its snap mode id, so display order and index differ.
    for (int mode : {2, 0, 1}) {
        auto* radio = new QRadioButton(box);
        radio->setObjectName(QLatin1String(kSnapModeNames[mode]));
        d->snapModeRadios[size_t(mode)] = radio;
        d->snapModeGroup->addButton(radio, mode);
        layout->addWidget(radio);
    }
    // The 3D radio starts checked. idClicked does not fire for this, so snapMode is not set here.
    d->snapModeRadios[1]->setChecked(true);
    connect(d->snapModeGroup, &QButtonGroup::idClicked, this,
            [this](int id) { ApplySnapMode(std::uint8_t(id < 3 ? id : 1)); });
    layout->addWidget(Separator(box));

    // Boxes are created in display order but stored by bit position, so snapElementBoxes[0] is the
    // line element whatever its place on screen.
    for (int position : kSnapElementOrder) {
        auto* check = new QCheckBox(box);
        check->setObjectName(QLatin1String(kSnapElementNames[position]));
        d->snapElementBoxes[size_t(position)] = check;
        layout->addWidget(check);
    }
    // The starting mask is terrain only, matching the one box checked. Both are set before the
    // toggled connections exist.
    d->snapElements = SnapTerrain;
    d->snapElementBoxes[2]->setChecked(true);
    // Each box reports its own bit. For example, position 3 sends bit 8 to OnSnapElementToggled.
    for (int position = 0; position < 4; ++position) {
        connect(d->snapElementBoxes[size_t(position)], &QCheckBox::toggled, this,
                [this, bit = 1 << position](bool checked) { OnSnapElementToggled(bit, checked); });
    }
    // The conforming insert box starts checked, and it is checked before connecting, so no change
    // is signalled.
    d->conformingInsertBox = new QCheckBox(box);
    d->conformingInsertBox->setObjectName(QStringLiteral("snap.conformingInsert"));
    d->conformingInsertBox->setChecked(true);
    layout->addWidget(d->conformingInsertBox);
    connect(d->conformingInsertBox, &QCheckBox::toggled, this, &ControlPanel::ConformingSnapInsertChanged);

    layout->addWidget(Separator(box));
    d->vectoringCaption = new QLabel(box);
    layout->addWidget(d->vectoringCaption);
    // The group itself is not kept, and its radios start disabled. SetEditingControlsEnabled
    // enables only the vectoring caption.
    auto* vectoringGroup = new QButtonGroup(this);
    for (int id = 0; id < 3; ++id) {
        auto* radio = new QRadioButton(box);
        radio->setObjectName(QLatin1String(kVectoringNames[id]));
        radio->setEnabled(false);
        d->vectoringRadios[size_t(id)] = radio;
        vectoringGroup->addButton(radio, id);
        layout->addWidget(radio);
    }
    connect(vectoringGroup, &QButtonGroup::idClicked, this, &ControlPanel::VectoringModeChanged);

    layout->addWidget(Separator(box));
    d->drawObjectCaption = new QLabel(box);
    layout->addWidget(d->drawObjectCaption);
    // Radios are added in display order, and each button id is the DrawObject id, so checkedId can
    // be used directly as one.
    d->drawObjectGroup = new QButtonGroup(this);
    for (int id : kDrawObjectOrder) {
        auto* radio = new QRadioButton(box);
        radio->setObjectName(QLatin1String(kDrawObjectNames[id]));
        d->drawObjectRadios[size_t(id)] = radio;
        d->drawObjectGroup->addButton(radio, id);
        layout->addWidget(radio);
    }
    // Polyline starts checked before the click connection exists, so currentDrawObject is not
    // changed by it.
    d->drawObjectRadios[1]->setChecked(true);
    connect(d->drawObjectGroup, &QButtonGroup::idClicked, this, &ControlPanel::OnDrawObjectClicked);

    layout->addWidget(TranslatedLabel(d->texts, box, QT_TR_NOOP("Line width:")));
    // Line width runs from 1 to 20 with a default of 2. Vertex radius runs from 0 to 20 with a
    // default of 3.
    d->lineWidthSlider = SliderRow(box, layout, "panel.editing.line-width", 1, 20, 2, d->lineWidthLabel, "2", 30);
    layout->addWidget(TranslatedLabel(d->texts, box, QT_TR_NOOP("Vertex radius:")));
    d->vertexRadiusSlider =
        SliderRow(box, layout, "panel.editing.vertex-radius", 0, 20, 3, d->vertexRadiusLabel, "3", 30);
    layout->addWidget(TranslatedLabel(d->texts, box, QT_TR_NOOP("Point radius:")));
    d->pointRadiusSlider = SliderRow(box, layout, "panel.editing.point-radius", 0, 20, 3, d->pointRadiusLabel, "3", 30);
    // Wires one appearance slider. Every value change, including each step of a drag, updates the
    // label and emits the given Edited signal as a float. Releasing the slider then emits
    // EditedDrawSettingsCommitted once.
    const auto radius = [this](QSlider* slider, QLabel* label, void (ControlPanel::*changed)(float)) {
        connect(slider, &QSlider::valueChanged, this, [this, label, changed](int value) {
            label->setText(QString::number(value));
            emit(this->*changed)(float(value));
        });
        connect(slider, &QSlider::sliderReleased, this, &ControlPanel::EditedDrawSettingsCommitted);
    };
    radius(d->lineWidthSlider, d->lineWidthLabel, &ControlPanel::EditedLineWidthChanged);
    radius(d->vertexRadiusSlider, d->vertexRadiusLabel, &ControlPanel::EditedVertexRadiusChanged);
    radius(d->pointRadiusSlider, d->pointRadiusLabel, &ControlPanel::EditedPointRadiusChanged);

    // The control point style widget starts disabled until SetGcpStyle gives it a non-empty file
    // id. Changes are forwarded only while such an id is stored.
    d->gcpStyle = new GcpShapeSizeWidget(QStringLiteral("panel.editing.gcp"), box);
    d->gcpStyle->setEnabled(false);
    d->texts.Set(d->gcpStyle, QT_TR_NOOP("Size and shape of the control points selected in Project Files"),
                 [gcp = d->gcpStyle](const QString& text) { gcp->setToolTip(text); });
    layout->addWidget(d->gcpStyle);
    connect(d->gcpStyle, &GcpShapeSizeWidget::Changed, this, [this](int size, int shape) {
        if (!d->gcpStyleFileId.empty())
            emit GcpStyleChanged(d->gcpStyleFileId, size, GcpShape(shape));
    });

    d->fillPolygonBox = new QCheckBox(box);
    d->texts.Set(d->fillPolygonBox, QT_TR_NOOP("Fill Polygon"),
                 [fill = d->fillPolygonBox](const QString& text) { fill->setText(text); });
    d->fillPolygonBox->setObjectName(QStringLiteral("panel.editing.fill-polygon"));
    layout->addWidget(d->fillPolygonBox);
    layout->addWidget(TranslatedLabel(d->texts, box, QT_TR_NOOP("Fill opacity:")));
    // Opacity runs from 0 to 100 with a default of 25, and the slider stays disabled until fill is
    // checked.
    d->fillOpacitySlider =
        SliderRow(box, layout, "panel.editing.fill-opacity", 0, 100, 25, d->fillOpacityLabel, "25%", 40);
    d->fillOpacitySlider->setEnabled(false);
    // Toggling fill emits the fill state and commits at once. Opacity drags emit on each step and
    // commit only on release.
    connect(d->fillPolygonBox, &QCheckBox::toggled, this, [this](bool checked) {
        d->fillOpacitySlider->setEnabled(checked);
        emit PolygonFillChanged(checked, d->fillOpacitySlider->value());
        emit EditedDrawSettingsCommitted();
    });
    connect(d->fillOpacitySlider, &QSlider::valueChanged, this, [this](int value) {
        d->fillOpacityLabel->setText(QStringLiteral("%1%").arg(value));
        emit PolygonFillChanged(d->fillPolygonBox->isChecked(), value);
    });
    connect(d->fillOpacitySlider, &QSlider::sliderReleased, this, &ControlPanel::EditedDrawSettingsCommitted);

    // Also toggled by the edit.attributes command, whose toggled signal reaches
    // EditAttributesEnabledChanged through the connection below.
    d->editAttributesBox = new QCheckBox(box);
    d->editAttributesBox->setObjectName(QStringLiteral("panel.editing.edit-attributes"));
    layout->addWidget(d->editAttributesBox);
    connect(d->editAttributesBox, &QCheckBox::toggled, this, &ControlPanel::EditAttributesEnabledChanged);

    layout->addWidget(Separator(box));
    d->cursorCaption = new QLabel(box);
    layout->addWidget(d->cursorCaption);
    // Each glyph radio sits in its own row with a stretch, so the icons stay left-aligned. Glyph 1
    // starts checked.
    d->cursorGlyphGroup = new QButtonGroup(this);
    for (int id = 0; id < 4; ++id) {
        QRadioButton* radio = MakeCursorGlyphButtons(id, box);
        d->cursorGlyphRadios[size_t(id)] = radio;
        d->cursorGlyphGroup->addButton(radio, id);
        auto* row = new QHBoxLayout;
        row->addWidget(radio);
        row->addStretch();
        layout->addLayout(row);
    }
    d->cursorGlyphRadios[1]->setChecked(true);
    connect(d->cursorGlyphGroup, &QButtonGroup::idClicked, this, [this](int id) {
        d->cursorGlyph = id;
        emit CursorGlyphChanged(id);
    });
    // The hue starts at 0, and colour changes are forwarded unchanged as CursorColorChanged.
    d->cursorHue = new HueSlider(box);
    d->cursorHue->SetHue(0);
    layout->addWidget(d->cursorHue);
    connect(d->cursorHue, &HueSlider::ColorChanged, this, &ControlPanel::CursorColorChanged);

    // Builds one vertex tool group: a separator, a caption and a button group. radios and names
    // are walked in step, so names must hold at least as many entries as radios. Each new radio is
    // written back into d through the given pointer.
    const auto toolGroup = [&](QLabel*& caption, QButtonGroup*& group,
                               std::initializer_list<std::pair<QRadioButton**, int>> radios,
                               std::initializer_list<const char*> names, void (ControlPanel::*changed)(int)) {
        layout->addWidget(Separator(box));
        caption = new QLabel(box);
        layout->addWidget(caption);
        group = new QButtonGroup(this);
        auto name = names.begin();
        for (const auto& [radio, id] : radios) {
            *radio = new QRadioButton(box);
            (*radio)->setObjectName(QLatin1String(*name++));
            group->addButton(*radio, id);
            layout->addWidget(*radio);
        }
        connect(group, &QButtonGroup::idClicked, this, changed);
    };
    // Delete selection takes id 0 and the vertex tools take id 1. These are the same values
    // ApplyCommand emits for the delete selection command and when arming a tool.
    toolGroup(d->deleteCaption, d->deleteGroup, {{&d->deleteSelectionRadio, 0}, {&d->deleteVertexRadio, 1}},
              {"panel.delete.selection", "panel.delete.tool"}, &ControlPanel::DeleteModeChanged);
    toolGroup(d->moveCaption, d->moveGroup, {{&d->moveVertexRadio, 1}}, {"panel.move.vertex"}, &ControlPanel::MoveModeChanged);
    toolGroup(d->insertCaption, d->insertGroup, {{&d->insertVertexRadio, 1}}, {"panel.insert.vertex"},
              &ControlPanel::InsertModeChanged);

    // The panel's own event filter watches the appearance sliders and the fill and attribute
    // boxes.
    for (QWidget* watched : {static_cast<QWidget*>(d->lineWidthSlider), static_cast<QWidget*>(d->vertexRadiusSlider),
                             static_cast<QWidget*>(d->pointRadiusSlider), static_cast<QWidget*>(d->fillOpacitySlider),
                             static_cast<QWidget*>(d->fillPolygonBox), static_cast<QWidget*>(d->editAttributesBox)})
        watched->installEventFilter(this);

    // The section is collapsible and starts hidden. SetEditingControlsEnabled(false) then disables
    // the editing widgets, because editing controls start off.
    d->editingSection = MakeCollapsibleSection(box, true, &d->editingToggle);
    sections->addWidget(d->editingSection);
    d->editingSection->hide();
    SetEditingControlsEnabled(false);
}

// Returns early until the section is built, since snapCaption is created first. Each Texts table
// is applied by index to the widget array with the same indexing.
void ControlPanel::RetranslateEditing()
{
    if (!d->snapCaption)
        return;
    d->snapCaption->setText(tr("Snap:"));
    d->vectoringCaption->setText(tr("Vectoring mode:"));
    d->drawObjectCaption->setText(tr("Draw Object:"));
    d->cursorCaption->setText(tr("Cursor 3D:"));
    d->deleteCaption->setText(tr("Delete:"));
    d->moveCaption->setText(tr("Move:"));
    d->insertCaption->setText(tr("Insert:"));
    const auto apply = [this](QAbstractButton* button, const Texts& texts) {
        button->setText(tr(texts.text));
        if (texts.toolTip)
            button->setToolTip(tr(texts.toolTip));
    };
    for (int i = 0; i < 3; ++i)
        apply(d->snapModeRadios[size_t(i)], kSnapModes[i]);
    for (int i = 0; i < 4; ++i)
        apply(d->snapElementBoxes[size_t(i)], kSnapElements[i]);
    d->conformingInsertBox->setText(tr("Insert vertex on snapped edge"));
    d->conformingInsertBox->setToolTip(tr(kConformingTip));
    for (int i = 0; i < 3; ++i)
        apply(d->vectoringRadios[size_t(i)], kVectoring[i]);
    for (int i = 0; i < 10; ++i)
        apply(d->drawObjectRadios[size_t(i)], kDrawObjects[i]);
    for (int i = 0; i < 4; ++i)
        apply(d->cursorGlyphRadios[size_t(i)], kGlyphs[i]);
    d->editAttributesBox->setText(tr("Edit attributes (E)"));
    apply(d->deleteSelectionRadio, kDeleteSelection);
    apply(d->deleteVertexRadio, kDeleteVertex);
    apply(d->moveVertexRadio, kMoveVertex);
    apply(d->insertVertexRadio, kInsertVertex);
}

// Handles a snap element box toggled by the user or by a command. While stereo snap is active, the
// box is forced back to unchecked and snapBlockedInStereo is emitted, leaving the mask unchanged.
// Otherwise the bit is added or removed; for example, mask 4 plus the las bit 2 gives 6, which is
// stored and emitted.
void ControlPanel::OnSnapElementToggled(int bit, bool checked)
{
    QCheckBox* box = d->snapElementBoxes[size_t(std::countr_zero(unsigned(bit)))];
    if (d->stereoSnapActive) {
        const bool blocked = box->blockSignals(true);
        box->setChecked(false);
        box->blockSignals(blocked);
        emit snapBlockedInStereo();
        return;
    }
    // Masking with 0xF keeps the result to the four element bits.
    const int mask = checked ? (d->snapElements | bit) : (d->snapElements & ~bit & 0xF);
    // Unchecking the only element left, such as terrain in mask 4, gives 0, so the box is checked
    // again silently and nothing is emitted.
    if (mask == 0) {
        // At least one snap element stays on.
        const bool blocked = box->blockSignals(true);
        box->setChecked(true);
        box->blockSignals(blocked);
        return;
    }
    if (mask == d->snapElements)
        return;
    d->snapElements = mask;
    emit SnapElementsChanged(mask);
}

// Sets the elements from outside. Unknown bits and the bits of disabled boxes are dropped. An
// empty result falls back to SnapTerrain. The boxes are then synced silently, and
// SnapElementsChanged is emitted only when the stored mask changes.
void ControlPanel::ApplySnapElements(int mask)
{
    mask &= SnapVectorVertices | SnapCloudPoints | SnapTerrain | SnapOrthophoto;
    for (int position = 0; position < 4; ++position) {
        if (QCheckBox* box = d->snapElementBoxes[size_t(position)]; box && !box->isEnabled())
            mask &= ~(1 << position);
    }
    if (mask == 0)
        mask = SnapTerrain;
    for (int position = 0; position < 4; ++position) {
        if (QCheckBox* box = d->snapElementBoxes[size_t(position)]) {
            const bool blocked = box->blockSignals(true);
            box->setChecked(mask & (1 << position));
            box->blockSignals(blocked);
        }
    }
    if (mask == d->snapElements)
        return;
    d->snapElements = mask;
    emit SnapElementsChanged(mask);
}

// Stores and emits a new mode; a repeat of the current mode does nothing. setChecked emits no
// idClicked, so checking the radio does not call back into this method. A mode of 3 or more is
// stored and emitted with no radio to check.
void ControlPanel::ApplySnapMode(std::uint8_t mode)
{
    if (mode == d->snapMode)
        return;
    d->snapMode = mode;
    if (mode < 3) {
        if (QRadioButton* radio = d->snapModeRadios[mode]; radio && !radio->isChecked())
            radio->setChecked(true);
    }
    emit SnapModeChanged(mode);
}

// Reports false until the box exists.
bool ControlPanel::GetConformingSnapInsert() const
{
    return d->conformingInsertBox && d->conformingInsertBox->isChecked();
}

// Sets the box with signals blocked, so ConformingSnapInsertChanged is not emitted.
void ControlPanel::SetConformingSnapInsert(bool on)
{
    if (!d->conformingInsertBox)
        return;
    const bool blocked = d->conformingInsertBox->blockSignals(true);
    d->conformingInsertBox->setChecked(on);
    d->conformingInsertBox->blockSignals(blocked);
}

// Sets the box with signals blocked, so EditAttributesEnabledChanged is not emitted.
void ControlPanel::SetEditAttributesEnabled(bool on)
{
    if (!d->editAttributesBox)
        return;
    const bool blocked = d->editAttributesBox->blockSignals(true);
    d->editAttributesBox->setChecked(on);
    d->editAttributesBox->blockSignals(blocked);
}

// SetSliderSilently rounds and clamps the width to the slider's range, without emitting
// EditedLineWidthChanged.
void ControlPanel::SetEditedLineWidth(float px)
{
    SetSliderSilently(d->lineWidthSlider, d->lineWidthLabel, px);
}

// Same rounding and clamping for the vertex radius slider, with no signal emitted.
void ControlPanel::SetEditedVertexRadius(float px)
{
    SetSliderSilently(d->vertexRadiusSlider, d->vertexRadiusLabel, px);
}

// Same rounding and clamping for the point radius slider, with no signal emitted.
void ControlPanel::SetEditedPointRadius(float px)
{
    SetSliderSilently(d->pointRadiusSlider, d->pointRadiusLabel, px);
}

// Shows the fill state with both widgets blocked, so neither PolygonFillChanged nor a commit is
// emitted. The opacity is clamped to 0 to 100, and the label reads back the slider's value.
void ControlPanel::SetPolygonFill(bool on, int opacityPercent)
{
    if (!d->fillPolygonBox || !d->fillOpacitySlider)
        return;
    const bool boxBlocked = d->fillPolygonBox->blockSignals(true);
    const bool sliderBlocked = d->fillOpacitySlider->blockSignals(true);
    d->fillPolygonBox->setChecked(on);
    d->fillOpacitySlider->setValue(std::clamp(opacityPercent, 0, 100));
    d->fillOpacitySlider->setEnabled(on);
    d->fillOpacityLabel->setText(QStringLiteral("%1%").arg(d->fillOpacitySlider->value()));
    d->fillOpacitySlider->blockSignals(sliderBlocked);
    d->fillPolygonBox->blockSignals(boxBlocked);
}

// The file id is stored even before the widget exists. An empty id disables the widget and leaves
// its values as they were.
void ControlPanel::SetGcpStyle(const std::string& fileId, int size, int shape, const QColor& color)
{
    d->gcpStyleFileId = fileId;
    if (!d->gcpStyle)
        return;
    d->gcpStyle->setEnabled(!fileId.empty());
    if (fileId.empty())
        return;
    d->gcpStyle->SetValues(size, shape);
    d->gcpStyle->SetColor(color);
}

// Returns until the section is built. The snap controls are left alone. Each draw object radio
// also needs its kind bit in allowedDrawKinds. The flag is stored so that SetAllowedDrawKinds
// applies the same rule later.
void ControlPanel::SetEditingControlsEnabled(bool on)
{
    if (!d->drawObjectCaption)
        return;
    d->vectoringCaption->setEnabled(on);
    d->drawObjectCaption->setEnabled(on);
    for (int id = 0; id < 10; ++id)
        d->drawObjectRadios[size_t(id)]->setEnabled(on && (d->allowedDrawKinds & kDrawObjectKindBits[size_t(id)]));
    d->editingControlsEnabled = on;
    for (QWidget* widget : std::initializer_list<QWidget*>{
             d->editAttributesBox, d->cursorCaption, d->cursorGlyphRadios[0], d->cursorGlyphRadios[1],
             d->cursorGlyphRadios[2], d->cursorGlyphRadios[3], d->cursorHue, d->deleteCaption, d->moveCaption,
             d->insertCaption, d->deleteSelectionRadio, d->deleteVertexRadio, d->moveVertexRadio,
             d->insertVertexRadio})
        widget->setEnabled(on);
}

// Switching stereo on shows every box unchecked. Switching it off restores the boxes from the
// stored snapElements, which stereo never changes. No signal is emitted.
void ControlPanel::SetStereoSnapActive(bool stereoActive)
{
    d->stereoSnapActive = stereoActive;
    for (int position = 0; position < 4; ++position) {
        if (QCheckBox* box = d->snapElementBoxes[size_t(position)]) {
            const bool blocked = box->blockSignals(true);
            box->setChecked(!stereoActive && (d->snapElements & (1 << position)));
            box->blockSignals(blocked);
        }
    }
}

// Only while stereo is active, shows the given mask on the boxes silently, without touching
// snapElements. Boxes already in the right state are skipped.
void ControlPanel::SetSnapElementsInStereo(int mask)
{
    if (!d->stereoSnapActive)
        return;
    for (int position = 0; position < 4; ++position) {
        QCheckBox* box = d->snapElementBoxes[size_t(position)];
        const bool on = mask & (1 << position);
        if (box && box->isChecked() != on) {
            const bool blocked = box->blockSignals(true);
            box->setChecked(on);
            box->blockSignals(blocked);
        }
    }
}

} // namespace korvane
