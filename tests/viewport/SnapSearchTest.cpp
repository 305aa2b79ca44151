/*
 * Tests snapping in the viewport: the SnapProjector pixel convention, the SnapBest acceptance
 * rule, vector snapping to vertices and segments, edit targets, per-record boxes, and point
 * snapping checked against a brute-force scan. The file also covers nearby helpers: the snap
 * winner choice, the mask text, the key table, footprint corner resizing, building line,
 * vector-layer and edge-overlay arrays, and the seed origin. TopCamera and MetresPerPixel let
 * tests place geometry a known number of pixels from the cursor at (200, 199), where the ground
 * origin projects. BruteForceSnap restates the acceptance rule as a full scan of every point.
 * pointTreesGiveTheFullScanAnswer requires SnapToPoints to match that scan exactly.
 */
#include "support/TestRegistry.h"
#include "viewport/EdgeOverlay.h"
#include "viewport/PackedLineGeometry.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/SnapSearch.h"
#include "viewport/VectorLayerBuild.h"
#include "viewport/ViewportInteraction.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <random>

using namespace korvane;

namespace {

// A camera 100 m above the origin looking down, north up, over a 400 x 400
// window: at the ground one logical pixel is about 0.134 m.
Camera TopCamera()
{
    Camera camera;
    camera.SetFocalPoint(0, 0, 0);
    camera.SetPosition(0, 0, 100);
    camera.SetViewUp(0, 1, 0);
    camera.SetClippingRange(1, 1000);
    // An aspect of 1 matches the square 400 x 400 window passed to every SnapProjector here.
    camera.SetAspect(1.0);
    return camera;
}

double MetresPerPixel()
{
    // The formula takes a 30-degree vertical view angle: the visible height at 100 m is 2 × 100 ×
    // tan 15° ≈ 53.6 m, and 53.6 / 400 ≈ 0.134 m per pixel.
    return 2.0 * 100.0 * std::tan(15.0 * M_PI / 180.0) / 400.0;
}

// coords are flat x, y, z triples; layer 1 is the layer that hidden-layer sets in these tests
// name.
LinePolyline Line(std::vector<double> coords, int layer = 1, bool closed = false)
{
    LinePolyline line;
    line.m_Coords = std::move(coords);
    line.m_LayerCode = layer;
    line.m_Closed = closed;
    return line;
}

std::shared_ptr<LineGeometry> Geometry(std::vector<LinePolyline> lines)
{
    auto geometry = std::make_shared<LineGeometry>();
    geometry->m_Polylines = std::move(lines);
    // The single style's colour is the red that lineArraysHideLayersAndCountPoints reads back as
    // 1.0 in the first segment.
    geometry->m_Styles.push_back({"a", 0xFFFF0000u, 2});
    return geometry;
}

// The acceptance rule over every point of every node: nodes by their screen
// distance, points in record order, no node or point passed over unmeasured.
struct ReferenceNode {
    BoundingBox box;
    std::shared_ptr<NodeMeshData> mesh;
};

bool BruteForceSnap(const SnapProjector& view, double mx, double my, float radius,
                    const std::vector<ReferenceNode>& nodes, const std::bitset<256>& classes, Vec3d& out,
                    float& bestDistance)
{
    // Nodes with a non-finite box distance are never scanned; the rest are visited nearest first.
    std::vector<std::pair<float, const ReferenceNode*>> order;
    for (const ReferenceNode& node : nodes) {
        const float d = BoxScreenDistance(view, node.box, mx, my);
        if (std::isfinite(d))
            order.emplace_back(d, &node);
    }
    // stable_sort keeps input order among nodes at equal distance, so ties are settled the same
    // way on every run.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    SnapBest best(radius);
    for (const auto& [unused, node] : order) {
        const NodeMeshData& mesh = *node->mesh;
        for (size_t i = 0; i < mesh.pointCount; ++i) {
            // The class mask applies only when the node carries classifications; a node without
            // them keeps every point.
            if (!mesh.classifications.empty() && !classes.test(mesh.classifications[i]))
                continue;
            const Vec3d p{mesh.positions[3 * i], mesh.positions[3 * i + 1], mesh.positions[3 * i + 2]};
            float clip[4];
            view.Clip(p, clip);
            float x = 0;
            float y = 0;
            if (!view.ToScreen(clip, x, y))
                continue;
            const float depth = view.ViewDepth(p);
            // Points at or behind the eye plane are skipped even when they project to the screen.
            if (depth <= 1e-6f)
                continue;
            const float dx = x - float(mx);
            const float dy = y - float(my);
            // This only skips points at or beyond one pixel past the current best; points inside
            // that band still reach Offer, which can prefer a nearer depth. For radius 12 the
            // first reach is 13, the catch radius of acceptanceRule.
            const float reach = best.distance + 1.0f;
            if (dx * dx + dy * dy >= reach * reach)
                continue;
            // Offer returns true when the candidate becomes the new best, so out always holds the
            // winning position.
            if (best.Offer(std::sqrt(dx * dx + dy * dy), depth))
                out = p;
        }
    }
    bestDistance = best.distance;
    return best.found;
}

} // namespace

class SnapSearchTest : public QObject
{
    Q_OBJECT

private slots:
    void projectorMatchesPixelConvention()
    {
        const SnapProjector view(TopCamera(), {0, 0, 0}, 400, 400, 1.0);
        float clip[4];
        view.Clip({0, 0, 0}, clip);
        float x = 0;
        float y = 0;
        // The origin projects to the window centre; with the pixel formula, NDC y 0 gives 399 -
        // 200 = 199 rather than 200.
        QVERIFY(view.ToScreen(clip, x, y));
        QCOMPARE(std::lround(x), 200L);
        QCOMPARE(std::lround(y), 199L); // (H - 1) - (ndc + 1) / 2 * H
        // The camera sits at z 100 looking down, so z 200 is behind the eye and its distance is
        // infinite.
        QVERIFY(std::isinf(view.DistancePx({0, 0, 200}, 200, 200))); // behind the eye
        // View depth is measured from the eye, so the origin is 100 m away.
        QVERIFY(std::abs(view.ViewDepth({0, 0, 0}) - 100.0f) < 1e-3f);
    }

    // The catch radius is the radius plus one pixel; inside a one-pixel band
    // the candidate nearer to the camera wins.
    void acceptanceRule_data()
    {
        QTest::addColumn<float>("first");
        QTest::addColumn<float>("firstDepth");
        QTest::addColumn<float>("second");
        QTest::addColumn<float>("secondDepth");
        QTest::addColumn<int>("winner"); // 0 none, 1 first, 2 second
        // With radius 12 the catch limit 13 is exclusive; the second offer at 99 px is always
        // outside it.
        QTest::newRow("lone at radius + 1 is not caught") << 13.0f << 5.0f << 99.0f << 1.0f << 0;
        QTest::newRow("lone at radius + 0.9 is caught") << 12.9f << 5.0f << 99.0f << 1.0f << 1;
        // 3 and 3.5 px lie within one pixel of each other, so the shallower depth 5 replaces depth
        // 10.
        QTest::newRow("0.5 px apart: nearer camera wins") << 3.0f << 10.0f << 3.5f << 5.0f << 2;
        // 4.5 px is 1.5 px from the best, outside the band, so its smaller depth does not help.
        QTest::newRow("1.5 px apart: nearer mouse wins") << 3.0f << 10.0f << 4.5f << 5.0f << 1;
        // 3.5 px is more than a pixel nearer than 5 px, so it replaces the best despite its
        // greater depth.
        QTest::newRow("clearly nearer replaces") << 5.0f << 1.0f << 3.5f << 9.0f << 2;
    }
    void acceptanceRule()
    {
        QFETCH(float, first);
        QFETCH(float, firstDepth);
        QFETCH(float, second);
        QFETCH(float, secondDepth);
        QFETCH(int, winner);
        SnapBest best(12.0f);
        // found records the last offer that was accepted; 0 means neither was.
        int found = 0;
        if (best.Offer(first, firstDepth))
            found = 1;
        if (best.Offer(second, secondDepth))
            found = 2;
        QCOMPARE(found, winner);
    }

    void vertexBeatsNearerSegment()
    {
        const SnapProjector view(TopCamera(), {0, 0, 0}, 400, 400, 1.0);
        const double m = MetresPerPixel();
        // A segment right under the mouse and a vertex 6 px away.
        const std::vector<VectorSnapSource> sources{
            {"lines", Geometry({Line({-50 * m, 0, 0, 50 * m, 0, 0}), Line({6 * m, 6 * m, 0, 6 * m, 80 * m, 0})})}};
        Vec3d out;
        SnapEdgeRef edge;
        SnapVertexRef vertex;
        QVERIFY(SnapToVectors(view, 200, 199, 12, sources, {}, {}, {}, out, edge, vertex));
        // The vertex wins over the segment lying under the cursor, and the result carries no edge
        // reference.
        QVERIFY(vertex.hasVertex);
        QCOMPARE(vertex.recordIndex, 1);
        QVERIFY(std::abs(out.x - 6 * m) < 1e-6);
        QVERIFY(!edge.onFeature);
    }

    void segmentHitCarriesParameter()
    {
        const SnapProjector view(TopCamera(), {0, 0, 0}, 400, 400, 1.0);
        const double m = MetresPerPixel();
        // The line runs 2 px north of the cursor and is symmetric about x 0, so the nearest point
        // is its midpoint.
        const std::vector<VectorSnapSource> sources{{"lines", Geometry({Line({-100 * m, 2 * m, 0, 100 * m, 2 * m, 0})})}};
        Vec3d out;
        SnapEdgeRef edge;
        SnapVertexRef vertex;
        QVERIFY(SnapToVectors(view, 200, 199, 12, sources, {}, {}, {}, out, edge, vertex));
        QVERIFY(edge.onFeature);
        QCOMPARE(edge.cloudId, std::string("lines"));
        QCOMPARE(edge.segmentIndex, 0);
        // t is the fraction along the segment, 0.5 at the midpoint; out lies on the line at y 2 m,
        // not at the cursor's ground point.
        QVERIFY(std::abs(edge.t - 0.5) < 0.01);
        QVERIFY(std::abs(out.y - 2 * m) < 1e-6);
        // Hidden layers are not caught.
        QVERIFY(!SnapToVectors(view, 200, 199, 12, sources, {1}, {}, {}, out, edge, vertex));
    }

    // Editing vertex 0 of a closed ring: the vertex, the segments touching it
    // and the closing segment are out of reach.
    void editTargetSkipsItsVertex()
    {
        const SnapProjector view(TopCamera(), {0, 0, 0}, 400, 400, 1.0);
        const double m = MetresPerPixel();
        const std::vector<VectorSnapSource> sources{
            {"ring", Geometry({Line({0, 0, 0, 40 * m, 0, 0, 40 * m, 40 * m, 0, 0, 40 * m, 0}, 1, true)})}};
        SnapEditTarget target{"ring", 0, 0, false, true};
        Vec3d out;
        SnapEdgeRef edge;
        SnapVertexRef vertex;
        QVERIFY(!SnapToVectors(view, 200, 199, 12, sources, {}, target, {}, out, edge, vertex));
        // Without an edit target the same cursor does catch vertex 0.
        QVERIFY(SnapToVectors(view, 200, 199, 12, sources, {}, {}, {}, out, edge, vertex));
        target.wholeFeature = true;
        PointSnapInput input;
        input.vectors = &sources;
        input.editTarget = target;
        float best = 0;
        // SnapToPoints, given the vector sources, finds nothing once the whole feature is the edit
        // target.
        QVERIFY(!SnapToPoints(view, 200, 199, 12, input, out, vertex, best, nullptr));
    }

    void drawingTargetsAndClassMask()
    {
        const SnapProjector view(TopCamera(), {0, 0, 0}, 400, 400, 1.0);
        const double m = MetresPerPixel();
        // Two drawn vertices, at 3 px and 60 px east of the cursor.
        XyzList drawn{3 * m, 0, 0, 60 * m, 0, 0};
        PointSnapInput input;
        input.drawing.vertices = &drawn;
        input.drawing.vertexIndices = {0};
        auto mesh = std::make_shared<NodeMeshData>();
        mesh->positions = {0, 0, 0};
        mesh->classifications = {7};
        mesh->pointCount = 1;
        BoundingBox box{-1, -1, -1, 1, 1, 1};
        // Each node supplies its box and a loader that returns the mesh when the search reaches
        // it.
        input.nodes.push_back({box, [mesh] { return NodeMeshDataPtr(mesh); }});
        std::bitset<256> classes;
        classes.set();
        input.visibleClasses = &classes;
        Vec3d out;
        SnapVertexRef vertex;
        float best = 0;
        // The cloud point under the mouse beats the drawing vertex 3 px away.
        QVERIFY(SnapToPoints(view, 200, 199, 12, input, out, vertex, best, nullptr));
        // The class 7 cloud point lies at 0 px, so it beats the drawing vertex at 3 px and no
        // vertex is reported.
        QVERIFY(!vertex.hasVertex);
        QVERIFY(std::abs(out.x) < 1e-9);
        // Hiding class 7 removes the cloud point, leaving drawing vertex 0 as the winner.
        classes.reset(7);
        QVERIFY(SnapToPoints(view, 200, 199, 12, input, out, vertex, best, nullptr));
        QVERIFY(vertex.onDrawing);
        QCOMPARE(vertex.drawingVertexIndex, 0);
    }

    // Passing over records by their boxes never changes the answer.
    void recordBoxesKeepResults()
    {
        const SnapProjector view(TopCamera(), {0, 0, 0}, 400, 400, 1.0);
        std::vector<LinePolyline> lines;
        for (int i = 0; i < 40; ++i) {
            const double x = (i % 8) * 3.0 - 12.0;
            const double y = (i / 8) * 5.0 - 12.0;
            // 40 three-vertex lines on a grid 3 m apart in x and 5 m in y around the origin, with
            // every third line closed.
            lines.push_back(Line({x, y, 0, x + 2.5, y + 1, 0.5, x + 1, y + 4, 0}, 1, i % 3 == 0));
        }
        auto geometry = Geometry(lines);
        const std::vector<VectorSnapSource> plain{{"g", geometry}};
        const std::vector<VectorSnapSource> boxed{
            {"g", geometry, std::make_shared<std::vector<BoundingBox>>(RecordBounds(*geometry))}};
        // Cursor steps of 13 and 17 px sample the whole window, including spots with no line in
        // reach.
        for (int mx = 5; mx < 400; mx += 13) {
            for (int my = 7; my < 400; my += 17) {
                Vec3d a;
                Vec3d b;
                SnapEdgeRef ea;
                SnapEdgeRef eb;
                SnapVertexRef va;
                SnapVertexRef vb;
                const bool hitA = SnapToVectors(view, mx, my, 12, plain, {}, {}, {}, a, ea, va);
                const bool hitB = SnapToVectors(view, mx, my, 12, boxed, {}, {}, {}, b, eb, vb);
                QCOMPARE(hitA, hitB);
                if (hitA) {
                    QVERIFY(a == b);
                    QCOMPARE(ea.segmentIndex, eb.segmentIndex);
                    QCOMPARE(va.recordIndex, vb.recordIndex);
                }
                PointSnapInput pa;
                pa.vectors = &plain;
                PointSnapInput pb;
                pb.vectors = &boxed;
                float best = 0;
                // Only the return values are compared here, since both calls write into the same
                // outputs.
                QCOMPARE(SnapToPoints(view, mx, my, 12, pa, a, va, best, nullptr),
                         SnapToPoints(view, mx, my, 12, pb, b, vb, best, nullptr));
            }
        }
    }

    // The point search over node point trees gives exactly the answer of
    // the full scan: random clouds seen from above and from inside (nodes
    // reaching behind the camera), duplicated points and points stacked on
    // one screen position (ties decided by record order), points at and
    // around the catch radius, hidden classes.
    void pointTreesGiveTheFullScanAnswer()
    {
        const double m = MetresPerPixel();
        std::mt19937 random(5);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        Camera inside;
        // This camera stands at (-5, -4, 3) inside the cloud, so nodes around it extend behind the
        // eye.
        inside.SetFocalPoint(30, 20, 0);
        inside.SetPosition(-5, -4, 3);
        inside.SetViewUp(0, 0, 1);
        inside.SetClippingRange(0.1, 1000);
        inside.SetAspect(1.0);
        int hits = 0;
        int stackedHits = 0;
        for (const bool fromAbove : {true, false}) {
            const Camera camera = fromAbove ? TopCamera() : inside;
            const SnapProjector view(camera, {0, 0, 0}, 400, 400, 1.0);
            std::vector<ReferenceNode> nodes;
            for (int n = 0; n < 9; ++n) {
                auto mesh = std::make_shared<NodeMeshData>();
                // Nine 20 x 20 m nodes tile -30..30 in x and y.
                const double x0 = -30.0 + (n % 3) * 20.0;
                const double y0 = -30.0 + (n / 3) * 20.0;
                const int count = 200 + int(unit(random) * 3000);
                for (int i = 0; i < count; ++i) {
                    const double roll = unit(random);
                    if (roll < 0.1 && i > 0) {
                        // The same place again, or straight below on one
                        // ray from the eye (same pixel, other depth).
                        const Vec3d eye = camera.Position();
                        const size_t j = size_t(unit(random) * i) * 3;
                        const Vec3d p{mesh->positions[j], mesh->positions[j + 1], mesh->positions[j + 2]};
                        // t 1.0 repeats point p exactly; t 0.9 puts a point 10% closer to the eye
                        // on the same ray, same pixel but smaller depth.
                        const double t = roll < 0.05 ? 1.0 : 0.9;
                        const Vec3d q = eye + (p - eye) * t;
                        mesh->positions.insert(mesh->positions.end(), {q.x, q.y, q.z});
                    } else {
                        mesh->positions.insert(mesh->positions.end(), {x0 + unit(random) * 20, y0 + unit(random) * 20,
                                                                       unit(random) * 4 - 2});
                    }
                    // Classes 0..3 are drawn at random so that hiding some of them changes the
                    // answer.
                    mesh->classifications.push_back(std::uint8_t(unit(random) * 4));
                }
                mesh->pointCount = mesh->positions.size() / 3;
                mesh->pointTree = PointBoxTree(mesh->positions, mesh->pointCount);
                QVERIFY(!mesh->pointTree.IsEmpty());
                // Each box pads the points by 1 m in x and y, and spans z -3..3 against point z
                // -2..2.
                nodes.push_back({{x0 - 1, y0 - 1, -3, x0 + 21, y0 + 21, 3}, mesh});
            }
            // Under the top camera, clumps of points wholly at and around
            // the catch radius (13 px for a radius of 12) of cursors on a
            // grid, in a node of their own: each clump fills leaves of its
            // own, which only the exact reach keeps.
            std::vector<std::pair<double, double>> clumped;
            if (fromAbove) {
                auto mesh = std::make_shared<NodeMeshData>();
                const double radii[8] = {12.9, 12.99, 12.999, 13.0, 13.001, 13.01, 13.1, 12.5};
                for (int c = 0; c < 25; ++c) {
                    // 25 cursors on a 5 x 5 grid from 60 to 340 px in steps of 70.
                    const double mx = 60.0 + (c % 5) * 70.0;
                    const double my = 60.0 + (c / 5) * 70.0;
                    clumped.emplace_back(mx, my);
                    for (int k = 0; k < 8; ++k) {
                        const double a = k * M_PI / 4 + c * 0.01;
                        // Each of the 8 spokes holds kLeafSize + 8 points, more than one leaf can
                        // hold.
                        for (int i = 0; i < int(PointBoxTree::kLeafSize) + 8; ++i) {
                            // Jitter of ±0.005 px around the clump's radius places points on both
                            // sides of the 13 px limit.
                            const double r = radii[c % 8] + (unit(random) - 0.5) * 0.01;
                            mesh->positions.insert(mesh->positions.end(),
                                                   {((mx - 200.0) + r * std::cos(a)) * m,
                                                    (-(my - 199.0) + r * std::sin(a)) * m, unit(random) * 0.01});
                            // Class 4 stays visible while classes 0..3 are hidden over the clumps.
                            mesh->classifications.push_back(4);
                        }
                    }
                }
                mesh->pointCount = mesh->positions.size() / 3;
                mesh->pointTree = PointBoxTree(mesh->positions, mesh->pointCount);
                nodes.push_back({{-40, -40, -1, 40, 40, 1}, mesh});
            }
            PointSnapInput input;
            for (const ReferenceNode& node : nodes)
                input.nodes.push_back({node.box, [mesh = node.mesh] { return NodeMeshDataPtr(mesh); }});
            std::bitset<256> classes;
            classes.set();
            input.visibleClasses = &classes;
            for (int trial = 0; trial < 600; ++trial) {
                // When clumps exist, even trials aim at a clump cursor and odd trials at a random
                // one.
                const bool clump = !clumped.empty() && trial % 2 == 0;
                // Over the clumps, the random points are hidden.
                for (int c = 0; c < 4; ++c)
                    classes.set(size_t(c), !clump);
                if (!clump)
                    classes.set(2, trial % 3 != 0);
                const auto [cx, cy] = clump ? clumped[size_t(trial / 2) % clumped.size()] : std::pair{0.0, 0.0};
                const double mx = clump ? cx : unit(random) * 400;
                const double my = clump ? cy : unit(random) * 400;
                // Clump trials use radius 12 so the clumps straddle the 13 px catch limit; other
                // trials draw a radius from 1 to 20.
                const float radius = clump ? 12.0f : float(1 + int(unit(random) * 20));
                Vec3d expected;
                float expectedDistance = 0;
                const bool found = BruteForceSnap(view, mx, my, radius, nodes, classes, expected, expectedDistance);
                Vec3d out;
                SnapVertexRef vertex;
                float distance = 0;
                QCOMPARE(SnapToPoints(view, mx, my, radius, input, out, vertex, distance, nullptr), found);
                if (!found)
                    continue;
                ++hits;
                QCOMPARE(out, expected);
                // Distances must match exactly, not just within a tolerance, since both searches
                // apply the same rule.
                QCOMPARE(distance, expectedDistance);
                // Some hits on a point that shares its pixel with another.
                for (const ReferenceNode& node : nodes) {
                    // hits does not change in this loop, so on every tenth hit all nodes are
                    // scanned, and otherwise none.
                    if (hits % 10 != 0)
                        break;
                    const auto& pos = node.mesh->positions;
                    int same = 0;
                    for (size_t i = 0; i < pos.size(); i += 3) {
                        // A node counts as stacked when more than one of its points lies at the
                        // winning distance within 1e-4 px.
                        if (std::abs(view.DistancePx({pos[i], pos[i + 1], pos[i + 2]}, mx, my) - distance) < 1e-4f)
                            ++same;
                    }
                    stackedHits += same > 1 ? 1 : 0;
                }
            }
        }
        QVERIFY(hits > 500);
        QVERIFY(stackedHits > 2);
    }

    void winnerOrder_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("cloud");
        QTest::addColumn<bool>("vector");
        QTest::addColumn<int>("winner");
        // By the labels in maskText, mask 2 is the LAS bit alone and mask 3 is VL together with
        // LAS.
        QTest::newRow("single bit prefers cloud point") << 2 << true << true << int(SnapKind::CloudPoint);
        QTest::newRow("several bits prefer vector") << 3 << true << true << int(SnapKind::Vector);
        QTest::newRow("nothing") << 3 << false << false << int(SnapKind::None);
    }
    void winnerOrder()
    {
        QFETCH(int, mask);
        QFETCH(bool, cloud);
        QFETCH(bool, vector);
        QFETCH(int, winner);
        QCOMPARE(int(ChooseSnapWinner(std::uint8_t(mask), cloud, vector, false, false)), winner);
    }

    void maskText()
    {
        // Each of the four fields shows its bit's label or dashes, followed by the mask in hex.
        QCOMPARE(SnapMaskText(7), QStringLiteral("VL LAS TER --- (0x7)"));
        QCOMPARE(SnapMaskText(0), QStringLiteral("-- --- --- --- (0x0)"));
    }

    void keyTable()
    {
        QCOMPARE(PointCloudGLWidget::KeyToShortcutId(Qt::Key_V), QStringLiteral("object.curve"));
        QCOMPARE(PointCloudGLWidget::KeyToShortcutId(Qt::Key_H), QStringLiteral("object.polygon-auto"));
        QCOMPARE(PointCloudGLWidget::KeyToShortcutId(Qt::Key_0), QStringLiteral("snap.orthophoto"));
        // Keys without an entry give an empty id.
        QVERIFY(PointCloudGLWidget::KeyToShortcutId(Qt::Key_B).isEmpty());
        QVERIFY(PointCloudGLWidget::KeyToShortcutId(Qt::Key_F).isEmpty());
    }

    void resizeCornerOntoOpposite()
    {
        const std::array<double, 8> square{0, 0, 1, 0, 1, 1, 0, 1};
        // Corner 0 of the unit square is dragged onto the opposite corner 2 at (1, 1).
        const auto result = ResizeFootprintCorner(square, 0, 1, 1);
        // 0.1 x 0.1 on the far side of corner 2.
        const std::array<double, 8> expected{1.1, 1.1, 1.0, 1.1, 1, 1, 1.1, 1.0};
        for (size_t i = 0; i < 8; ++i)
            QVERIFY2(std::abs(result[i] - expected[i]) < 1e-12, qPrintable(QString::number(i)));
        // Corner index 4 is past the four corners, so the square comes back unchanged.
        QCOMPARE(ResizeFootprintCorner(square, 4, 5, 5), square);
    }

    void lineArraysHideLayersAndCountPoints()
    {
        auto geometry = Geometry({Line({0, 0, 0, 1, 0, 0, 2, 0, 0}, 1), Line({5, 5, 5, 5, 5, 5}, 1, true),
                                  Line({0, 1, 0, 1, 1, 0}, 9)});
        // Layer 9 is hidden, which hides the third line.
        const LineGeometryArrays arrays = BuildLineGeometryArrays(*geometry, {0, 0, 0}, {9});
        QCOMPARE(arrays.positions.size(), size_t(7 * 3)); // hidden vertices stay in the buffer
        // The closed two-vertex line counts 2 and the hidden line counts 0.
        QCOMPARE(arrays.counts, (std::vector<GLsizei>{3, 2, 0}));
        QCOMPARE(arrays.dotFirsts, (std::vector<GLint>{0}));
        QCOMPARE(arrays.dotCounts, (std::vector<GLsizei>{3}));
        // The degenerate closed line at vertex 3 is listed as a point vertex.
        QCOMPARE(arrays.pointVertices, (std::vector<GLuint>{3}));
        // Two segments of the polyline and the point's zero-length one.
        QCOMPARE(arrays.segments.size(), size_t(3 * 12));
        // Each segment takes 12 floats; float 3 is the red channel of 0xFFFF0000.
        QCOMPARE(arrays.segments[0 * 12 + 3], 1.0f); // style red
    }

    void pendingFeatures()
    {
        PendingEdits edits;
        // Only the first polygon has three vertices; the second polygon and the one-vertex
        // polyline yield no line.
        edits.polygons.push_back({5, {}, 0, -1, {0, 0, 0, 1, 0, 0, 1, 1, 0}});
        edits.polygons.push_back({5, {}, 0, -1, {0, 0, 0, 1, 0, 0}});
        edits.polylines.push_back({5, {}, 0, -1, {0, 0, 0}, false});
        FillMesh fill;
        const VectorLayerArrays arrays = BuildVectorLayerArrays(edits, nullptr, {0, 0, 0}, fill);
        QCOMPARE(arrays.lines.size(), size_t(1));
        // A three-vertex polygon strip repeats its first vertex to close, giving 4.
        QCOMPARE(arrays.lines[0].count, 4); // closed strip
        QCOMPARE(arrays.dots[0].count, 3);
        QCOMPARE(arrays.total, 4);
        QCOMPARE(arrays.colors[0], 1.0f); // white without a catalog
        // 9 floats are one triangle of three x, y, z vertices from the three-vertex polygon.
        QCOMPARE(fill.vertices.size(), size_t(9));
    }

    void edgeOverlayOriginAndGroups()
    {
        EdgeDetectionOverlay input;
        input.edgePolylines = {{5, 6, 7}, {1, 1, 1, 2, 1, 1, 3, 1, 1}};
        input.bridgedGaps = {3, 1, 1, 4, 1, 1};
        input.crossSectionCircles = {0, 0, 0, 1, 0, 2, 9}; // one whole circle and a stray value
        EdgeOverlayArrays out;
        QVERIFY(BuildEdgeOverlay(input, true, out));
        // A one-point polyline adds no line but gives the origin.
        QCOMPARE(out.origin.x, 5.0);
        // Two segments of the three-point polyline at 2 vertices each, plus one circle drawn as 48
        // segments of 2 vertices each.
        QCOMPARE(out.firstGroupVertices, 2 * 2 + 48 * 2);
        // The single bridged gap is one segment of 2 vertices.
        QCOMPARE(out.secondGroupVertices, 2);
        // Positions are stored relative to the origin, so x 1 becomes 1 - 5.
        QCOMPARE(out.linePositions[0], float(1 - 5));

        // Hidden profile circles never provide the origin.
        EdgeDetectionOverlay circles;
        circles.profileCircles = {10, 10, 10, 1, 0, 1};
        circles.bridgedGaps = {20, 20, 20, 21, 20, 20};
        // With profile circles hidden, the origin comes from the bridged gaps at x 20.
        QVERIFY(BuildEdgeOverlay(circles, false, out));
        QCOMPARE(out.origin.x, 20.0);
        QCOMPARE(out.firstGroupVertices, 0);
        QVERIFY(BuildEdgeOverlay(circles, true, out));
        QCOMPARE(out.origin.x, 10.0);
        // An overlay with nothing in it returns false.
        QVERIFY(!BuildEdgeOverlay(EdgeDetectionOverlay{}, true, out));
    }

    void seedOriginIgnoresNonFinite()
    {
        auto geometry = Geometry({Line({10, 20, 30, 12, 22, 32, NAN, 0, 0})});
        // A non-finite bound is set as well, so bounds alone cannot supply the origin.
        geometry->m_BoundsMin[0] = NAN;
        Vec3d origin;
        bool nonFinite = false;
        QVERIFY(LineGeometrySeedOrigin(*PackLineGeometry(*geometry), origin, nonFinite));
        QVERIFY(nonFinite);
        // 11 and 31 lie midway between the two finite vertices; the vertex with a NaN coordinate
        // is left out and sets nonFinite.
        QCOMPARE(origin.x, 11.0);
        QCOMPARE(origin.z, 31.0);
        auto empty = Geometry({Line({NAN, NAN, NAN})});
        // With no finite vertex at all there is no origin, and the call returns false.
        QVERIFY(!LineGeometrySeedOrigin(*PackLineGeometry(*empty), origin, nonFinite));
    }
};

KORVANE_TEST(SnapSearchTest)
#include "SnapSearchTest.moc"
