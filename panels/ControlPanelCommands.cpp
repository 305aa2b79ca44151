// The panel's command side: action ids performed on its controls as a click
// would, the silent arming operations of the main window's tool arming, the
// draw objects the current sink accepts, and the Select section.
#include "core/ActionIds.h"
#include "panels/ControlPanel.h"
#include "panels/ControlPanelPrivate.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include <bit>
#include <string_view>

namespace korvane {

namespace {

// One draw command links three things. It pairs an action id with a DrawObject id, which indexes
// drawObjectRadios and is that radio's id in drawObjectGroup. It also carries the kind bit
// reported when that radio is disabled.
struct DrawObjectCommand {
    std::string_view id;
    int drawObject;
    ControlPanel::DrawKindBit kind;
};

// The table is in menu order, not id order, so lookups scan it linearly. Several objects share a
// kind: ObjectCircle maps to radio 6 but reports DrawKindPolygon, and ObjectArc maps to radio 7
// but reports DrawKindPolyline.
constexpr DrawObjectCommand kDrawObjectCommands[] = {
    {ids::ObjectPoint, 0, ControlPanel::DrawKindPoint},
    {ids::ObjectPolyline, 1, ControlPanel::DrawKindPolyline},
    {ids::ObjectPolygon, 2, ControlPanel::DrawKindPolygon},
    {ids::ObjectPolygonAuto, 5, ControlPanel::DrawKindPolygonAuto},
    {ids::ObjectCircle, 6, ControlPanel::DrawKindPolygon},
    {ids::ObjectArc, 7, ControlPanel::DrawKindPolyline},
    {ids::ObjectCurve, 8, ControlPanel::DrawKindPolyline},
    {ids::ObjectRectangle, 3, ControlPanel::DrawKindPolygon},
    {ids::ObjectCutPolygon, 4, ControlPanel::DrawKindPolygon},
    {ids::ObjectPolygonFromPolylines, 9, ControlPanel::DrawKindPolygon},
};

// The index is the snap mode id, which is also the index into snapModeRadios and the button id in
// snapModeGroup.
constexpr std::string_view kSnapModeCommands[3] = {ids::Snap2d, ids::Snap3d, ids::SnapPlane};
// The index is the vectoring id. ApplyCommand emits it unchanged in VectoringModeChanged.
constexpr std::string_view kVectoringCommands[3] = {ids::VecAuto, ids::VecUnion, ids::VecIntersect};
// The index is the glyph id, which matches cursorGlyphRadios, the cursorGlyphGroup ids and the
// value stored in cursorGlyph.
constexpr std::string_view kGlyphCommands[4] = {ids::CursorGlyph0, ids::CursorGlyph1, ids::CursorGlyph2,
                                                ids::CursorGlyph3};

// A null button counts as unusable, so commands aimed at controls not yet built do nothing.
bool Usable(const QAbstractButton* button)
{
    return button && button->isEnabled();
}

// Sets a button's checked state with no signals from the group or the button, so no idClicked or
// toggled handler runs. It does nothing on a null argument or when the state already matches.
void CheckSilently(QButtonGroup* group, QAbstractButton* button, bool checked)
{
    if (!group || !button || button->isChecked() == checked)
        return;
    // blockSignals returns the previous blocking state. Restoring those values, not plain false,
    // keeps any outer blocking intact.
    const bool blocked = group->blockSignals(true);
    const bool buttonBlocked = button->blockSignals(true);
    // An exclusive group keeps one button checked; lift it for an uncheck.
    const bool exclusive = group->exclusive();
    group->setExclusive(false);
    button->setChecked(checked);
    // Restores exclusivity only after the change. In an exclusive group, the uncheck in the line
    // before would otherwise leave a group with no checked button.
    group->setExclusive(exclusive);
    button->blockSignals(buttonBlocked);
    group->blockSignals(blocked);
}

} // namespace

// Acts on a command as a click on the matching control would. The id is checked against each
// command family in turn; the first match is handled and the method returns. An id that matches
// nothing has no effect. Programmatic setChecked does not emit idClicked, so each branch emits the
// mode signal itself where a click would have.
void ControlPanel::ApplyCommand(const QString& actionId)
{
    // The byte array must outlive the string_view built on its data, which is why it is held in a
    // named local.
    const QByteArray utf8 = actionId.toUtf8();
    const std::string_view id(utf8.constData(), std::size_t(utf8.size()));

    // toggle() emits toggled, which the editing section forwards as EditAttributesEnabledChanged.
    if (id == "edit.attributes") {
        if (d->editAttributesBox)
            d->editAttributesBox->toggle();
        return;
    }
    if (id == ids::DeleteSelection) {
        if (Usable(d->deleteSelectionRadio))
            d->deleteSelectionRadio->setChecked(true);
        // The signal is emitted even when the radio is missing or disabled.
        emit DeleteModeChanged(0);
        return;
    }
    // Implements a press-again-to-release toggle. An unchecked radio is checked and mode 1 is
    // emitted. A checked radio is unchecked silently, lifting exclusivity for that, and -1 is
    // emitted. A null or disabled radio emits nothing.
    const auto toggleTool = [](QButtonGroup* group, QRadioButton* radio, auto emitMode) {
        if (!Usable(radio))
            return;
        if (!radio->isChecked()) {
            radio->setChecked(true);
            emitMode(1);
        } else {
            CheckSilently(group, radio, false);
            emitMode(-1);
        }
    };
    if (id == ids::DeleteTool) {
        toggleTool(d->deleteGroup, d->deleteVertexRadio, [this](int mode) { emit DeleteModeChanged(mode); });
        return;
    }
    if (id == ids::MoveVertex) {
        toggleTool(d->moveGroup, d->moveVertexRadio, [this](int mode) { emit MoveModeChanged(mode); });
        return;
    }
    if (id == ids::InsertVertex) {
        toggleTool(d->insertGroup, d->insertVertexRadio, [this](int mode) { emit InsertModeChanged(mode); });
        return;
    }
    for (const DrawObjectCommand& command : kDrawObjectCommands) {
        if (id != command.id)
            continue;
        QRadioButton* radio = d->drawObjectRadios[size_t(command.drawObject)];
        if (!radio)
            return;
        // A draw kind the current sink does not accept is reported, not selected. For example,
        // ObjectCircle with polygons disallowed emits
        // DisallowedDrawKindAttempted(DrawKindPolygon).
        if (!radio->isEnabled()) {
            emit DisallowedDrawKindAttempted(command.kind);
            return;
        }
        if (!radio->isChecked())
            radio->setChecked(true);
        // After the radio is checked, checkedId is that radio's id. The click handler then runs as
        // for a real click, including the polyline line-snap step, and EditObjectChanged is
        // emitted even if the object was already current.
        OnDrawObjectClicked(d->drawObjectGroup->checkedId());
        return;
    }
    // The box index is the bit's position. For example, bit 4 gives countr_zero 2, the terrain
    // box. Toggling fires toggled, so OnSnapElementToggled applies the stereo lock and the rule
    // that one element must stay on.
    if (const int bit = SnapElementBit(id); bit != 0) {
        QCheckBox* box = d->snapElementBoxes[size_t(std::countr_zero(unsigned(bit)))];
        if (Usable(box))
            box->toggle();
        return;
    }
    for (int mode = 0; mode < 3; ++mode) {
        if (id != kSnapModeCommands[mode])
            continue;
        QRadioButton* radio = d->snapModeRadios[size_t(mode)];
        if (Usable(radio) && !radio->isChecked()) {
            radio->setChecked(true);
            const int checked = d->snapModeGroup->checkedId();
            // A checked id of 3 or more falls back to mode 1, the 3D mode, as the click handler
            // does. An already checked mode is left alone.
            ApplySnapMode(std::uint8_t(checked < 3 ? checked : 1));
        }
        return;
    }
    for (int mode = 0; mode < 3; ++mode) {
        if (id != kVectoringCommands[mode])
            continue;
        QRadioButton* radio = d->vectoringRadios[size_t(mode)];
        if (Usable(radio) && !radio->isChecked()) {
            radio->setChecked(true);
            emit VectoringModeChanged(mode);
        }
        return;
    }
    for (int glyph = 0; glyph < 4; ++glyph) {
        if (id != kGlyphCommands[glyph])
            continue;
        QRadioButton* radio = d->cursorGlyphRadios[size_t(glyph)];
        if (Usable(radio) && !radio->isChecked()) {
            radio->setChecked(true);
            // Mirrors the glyph group's click handler, which stores the glyph before emitting it.
            d->cursorGlyph = glyph;
            emit CursorGlyphChanged(glyph);
        }
        return;
    }
}

// Moving to the polyline object, id 1, from a different object also turns on the line snap box.
// This does not happen while stereo snap is active, and the box is left as it is if already
// checked. setChecked emits toggled there, so the new snap mask reaches SnapElementsChanged.
// EditObjectChanged is emitted in every case.
void ControlPanel::OnDrawObjectClicked(int drawObject)
{
    if (drawObject == 1 && drawObject != d->currentDrawObject) {
        d->currentDrawObject = drawObject;
        // Polylines are usually traced along existing lines.
        QCheckBox* line = d->snapElementBoxes[0];
        if (!d->stereoSnapActive && Usable(line) && !line->isChecked())
            line->setChecked(true);
    } else {
        d->currentDrawObject = drawObject;
    }
    emit EditObjectChanged(drawObject);
}

// The Arm and Disarm methods only show tool state; unlike ApplyCommand, they emit no mode signal.
void ControlPanel::ArmDeleteTool()
{
    CheckSilently(d->deleteGroup, d->deleteVertexRadio, true);
}

void ControlPanel::ArmMoveTool()
{
    CheckSilently(d->moveGroup, d->moveVertexRadio, true);
}

void ControlPanel::ArmInsertTool()
{
    CheckSilently(d->insertGroup, d->insertVertexRadio, true);
}

// CheckSilently lifts exclusivity, so the group may end with no checked button.
void ControlPanel::DisarmDeleteTool()
{
    CheckSilently(d->deleteGroup, d->deleteVertexRadio, false);
}

void ControlPanel::DisarmMoveTool()
{
    CheckSilently(d->moveGroup, d->moveVertexRadio, false);
}

void ControlPanel::DisarmInsertTool()
{
    CheckSilently(d->insertGroup, d->insertVertexRadio, false);
}

// A valid id whose radio exists is checked silently. Any other value, such as -1, unchecks every
// radio so nothing appears selected. currentDrawObject is not touched here.
void ControlPanel::SetDrawObject(int drawObject)
{
    if (!d->drawObjectGroup)
        return;
    if (drawObject >= 0 && drawObject < 10 && d->drawObjectRadios[size_t(drawObject)]) {
        CheckSilently(d->drawObjectGroup, d->drawObjectRadios[size_t(drawObject)], true);
        return;
    }
    for (QRadioButton* radio : d->drawObjectRadios)
        CheckSilently(d->drawObjectGroup, radio, false);
}

// The mask is kept for SetEditingControlsEnabled. A radio is enabled only when editing controls
// are on and its kind bit is in the mask. A radio whose kind is refused is also unchecked
// silently, so a disallowed object never stays selected.
void ControlPanel::SetAllowedDrawKinds(int kindMask)
{
    d->allowedDrawKinds = kindMask;
    for (int id = 0; id < 10; ++id) {
        QRadioButton* radio = d->drawObjectRadios[size_t(id)];
        if (!radio)
            continue;
        const bool allowed = kindMask & kDrawObjectKindBits[size_t(id)];
        radio->setEnabled(d->editingControlsEnabled && allowed);
        if (!allowed)
            CheckSilently(d->drawObjectGroup, radio, false);
    }
}

// Ids outside the kDrawObjectKindBits table give 0, which no kind mask accepts.
int DrawObjectKindBit(int drawObject)
{
    return drawObject >= 0 && drawObject < int(kDrawObjectKindBits.size()) ? kDrawObjectKindBits[size_t(drawObject)]
                                                                             : 0;
}

// Returns the DrawObject id for a draw command, or -1 when the id is not a draw command.
int DrawObjectOfCommand(const QString& actionId)
{
    const QByteArray utf8 = actionId.toUtf8();
    const std::string_view id(utf8.constData(), std::size_t(utf8.size()));
    for (const DrawObjectCommand& command : kDrawObjectCommands) {
        if (id == command.id)
            return command.drawObject;
    }
    return -1;
}

// A negative kind disarms the select kind, kinds 0 to 3 check the matching radio silently, and 4
// or more is ignored.
void ControlPanel::SetSelectKind(int kind)
{
    if (!d->selectGroup)
        return;
    if (kind < 0) {
        DisarmSelectKind();
    } else if (kind < 4) {
        CheckSilently(d->selectGroup, d->selectRadios[size_t(kind)], true);
    }
}

void ControlPanel::DisarmSelectKind()
{
    // When no button is checked, checkedButton is null and CheckSilently returns at once.
    if (d->selectGroup)
        CheckSilently(d->selectGroup, d->selectGroup->checkedButton(), false);
}

// Builds four radios whose group ids 0 to 3 match the select kinds any, point, polyline and
// polygon. Only user clicks reach SelectKindChanged, because SetSelectKind works silently. The
// section starts hidden.
void ControlPanel::SetupSelectSection(QBoxLayout* sections)
{
    auto* box = new QGroupBox(tr("Select"), this);
    auto* layout = new QVBoxLayout(box);
    d->selectGroup = new QButtonGroup(this);
    const char* const names[4] = {"panel.select.any", "panel.select.point", "panel.select.polyline",
                                  "panel.select.polygon"};
    for (int kind = 0; kind < 4; ++kind) {
        auto* radio = new QRadioButton(box);
        radio->setObjectName(QLatin1String(names[kind]));
        radio->installEventFilter(this);
        d->selectRadios[size_t(kind)] = radio;
        d->selectGroup->addButton(radio, kind);
        layout->addWidget(radio);
    }
    connect(d->selectGroup, &QButtonGroup::idClicked, this, &ControlPanel::SelectKindChanged);
    d->selectSection = MakeCollapsibleSection(box, true, &d->selectToggle);
    sections->addWidget(d->selectSection);
    d->selectSection->hide();
}

} // namespace korvane
