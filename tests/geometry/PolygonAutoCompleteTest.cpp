#include "core/logging/LogStream.h"
#include "geometry/PolygonAutoComplete.h"
#include "GeometryTestSupport.h"
#include "support/TestRegistry.h"

#include <QtTest>

using namespace korvane;
using korvane::test::Xy;
using korvane::test::Xyz;

namespace {

constexpr double kTolerance = 0.001;

QStringList g_Messages;

void Capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_Messages << message;
}

const XyzList kRectangle = Xy({{0, 0}, {10, 0}, {10, 4}, {0, 4}});

} // namespace

class PolygonAutoCompleteTest : public QObject
{
    Q_OBJECT

private slots:
    void closesAlongTheSmallerPart_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<XyzList>("expected");
        QTest::newRow("left part smaller: counter-clockwise") << 3.0 << Xy({{3, 0}, {3, 2}, {3, 4}, {0, 4}, {0, 0}});
        QTest::newRow("equal perimeters: left of the stroke") << 5.0 << Xy({{5, 0}, {5, 2}, {5, 4}, {0, 4}, {0, 0}});
        QTest::newRow("right part smaller: clockwise") << 7.0 << Xy({{7, 0}, {7, 2}, {7, 4}, {10, 4}, {10, 0}});
    }
    void closesAlongTheSmallerPart()
    {
        QFETCH(double, x);
        QFETCH(XyzList, expected);
        const XyzList polygon = Xyz({{0, 0, 1}, {10, 0, 1}, {10, 4, 3}, {0, 4, 3}});
        const std::vector<AutoCompleteCandidate> candidates{{nullptr, true}, {&polygon, true}};
        XyzList result;
        AutoCompleteCrossings crossings;
        QVERIFY(AutoCompletePolygon(Xy({{x, -1}, {x, 2}, {x, 5}}, 2.0), candidates, result, true, &crossings,
                                    kTolerance));
        XyzList plan = result;
        for (std::size_t v = 0; v < VertexCount(plan); ++v)
            plan[3 * v + 2] = 0;
        QCOMPARE(plan, expected);
        QCOMPARE(crossings.entries[0].candidateIndex, quint64(1));
        QCOMPARE(crossings.entries[0].edgeIndex, qint64(0));
        QCOMPARE(crossings.entries[1].edgeIndex, qint64(2));
        // The record carries the candidate's own heights, the ring the stroke's.
        QCOMPARE(crossings.entries[0].z, 1.0);
        QCOMPARE(crossings.entries[1].z, 3.0);
        QCOMPARE(result[2], 2.0);
    }

    void closesAnOpenU()
    {
        const XyzList left = Xy({{0, 4}, {0, 0}}), bottom = Xy({{0, 0}, {10, 0}}), right = Xy({{10, 0}, {10, 4}});
        const std::vector<AutoCompleteCandidate> candidates{{&left, false}, {&bottom, false}, {&right, false}};
        XyzList result;
        QVERIFY(AutoCompletePolygon(Xy({{-1, 3}, {11, 3}}), candidates, result, true, nullptr, kTolerance));
        QCOMPARE(result, Xy({{0, 3}, {10, 3}, {10, 0}, {0, 0}}));
    }

    void failsWithoutExactlyTwoCrossings_data()
    {
        QTest::addColumn<XyzList>("stroke");
        QTest::newRow("once") << Xy({{5, -1}, {5, 2}});
        QTest::newRow("three times") << Xy({{2, -1}, {2, 5}, {4, 5}, {4, 2}});
        QTest::newRow("never") << Xy({{20, 0}, {30, 0}});
        QTest::newRow("one vertex") << Xy({{5, 2}});
    }
    void failsWithoutExactlyTwoCrossings()
    {
        QFETCH(XyzList, stroke);
        const std::vector<AutoCompleteCandidate> candidates{{&kRectangle, true}};
        XyzList result{7};
        QVERIFY(!AutoCompletePolygon(stroke, candidates, result, true, nullptr, kTolerance));
        QCOMPARE(result, XyzList{7});
        QVERIFY(!AutoCompletePolygon(Xy({{5, -1}, {5, 5}}), {}, result, true, nullptr, kTolerance));
    }

    void failsWhenOnlyTheUnboundedFaceIsSplit()
    {
        const XyzList a = Xy({{0, 0}, {10, 0}}), b = Xy({{0, 4}, {10, 4}});
        XyzList result;
        QVERIFY(!AutoCompletePolygon(Xy({{5, -1}, {5, 5}}), {{&a, false}, {&b, false}}, result, true, nullptr,
                                     kTolerance));
    }

    void crossingsOnOneStrokeSegmentTakeTheSegmentsMeanHeight()
    {
        XyzList result;
        AutoCompleteCrossings crossings;
        QVERIFY(AutoCompletePolygon(Xyz({{3, -1, 2}, {3, 5, 6}}), {{&kRectangle, true}}, result, true, &crossings,
                                    kTolerance));
        QCOMPARE(result[2], 4.0);
        QCOMPARE(result[5], 4.0);
        QCOMPARE(crossings.entries[0].z, 0.0);
    }

    void heightsFollowTheCandidatesIn3D()
    {
        const XyzList polygon = Xyz({{0, 0, 1}, {10, 0, 1}, {10, 4, 3}, {0, 4, 3}});
        XyzList result;
        QVERIFY(AutoCompletePolygon(Xyz({{3, -1, 50}, {3, 5, 50}}), {{&polygon, true}}, result, false, nullptr,
                                    kTolerance));
        QCOMPARE(result, Xyz({{3, 0, 1}, {3, 4, 3}, {0, 4, 3}, {0, 0, 1}}));
    }

    void sharedVertexCountsOnceForThePolygon()
    {
        // The stroke runs through a vertex shared by two segments of one candidate.
        const XyzList zigzag = Xy({{0, 0}, {1, 1}, {2, 0}});
        const std::vector<AutoCompleteCandidate> one{{&zigzag, false}};
        const auto raw = FindStrokeCrossings(Xy({{1, -1}, {1, 3}}), one);
        QCOMPARE(raw.size(), std::size_t(2));
        QCOMPARE(DedupeCrossings(raw, one, kTolerance).size(), std::size_t(1));

        // A polyline and a polygon meeting at the crossing: the polygon wins in either order.
        const XyzList line = Xy({{0, 0}, {0, 4}});
        const std::vector<AutoCompleteCandidate> mixed{{&line, false}, {&kRectangle, true}};
        StrokeCrossing onLine{0, 0, 0, 0, 2, 0.5, 0.5};
        StrokeCrossing onPolygon{1, 0, 3, 0, 2, 0.5, 0.5};
        for (const auto& order : {std::vector{onLine, onPolygon}, std::vector{onPolygon, onLine}}) {
            const auto kept = DedupeCrossings(order, mixed, kTolerance);
            QCOMPARE(kept.size(), std::size_t(1));
            QCOMPARE(kept[0].candidateIndex, quint64(1));
        }
    }

    // Candidates are passed over by their boxes first; one whose box only
    // touches the stroke's is still tested and crossed.
    void crossingSearchKeepsCandidatesWhoseBoxesTouch_data()
    {
        QTest::addColumn<XyzList>("candidate");
        QTest::addColumn<int>("crossings");
        QTest::newRow("starts at the stroke's end") << Xy({{2, 2}, {3, 5}}) << 1;
        QTest::newRow("ends on the stroke's start") << Xy({{-3, 1}, {0, 0}}) << 1;
        QTest::newRow("two segments meet on the stroke") << Xy({{0, 2}, {1, 1}, {2, 0}}) << 2;
        QTest::newRow("box touches, line misses") << Xy({{2, 0}, {3, 1}}) << 0;
        QTest::newRow("far away") << Xy({{20, 20}, {30, 20}}) << 0;
    }
    void crossingSearchKeepsCandidatesWhoseBoxesTouch()
    {
        QFETCH(XyzList, candidate);
        QFETCH(int, crossings);
        const auto found = FindStrokeCrossings(Xy({{0, 0}, {2, 2}}), {{nullptr, false}, {&candidate, false}});
        QCOMPARE(int(found.size()), crossings);
        for (const StrokeCrossing& crossing : found)
            QCOMPARE(crossing.candidateIndex, quint64(1));
    }

    // A stroke from edge to edge: its box lies inside the rectangle's and
    // touches it only along the crossed edges.
    void closesAStrokeRunningEdgeToEdge()
    {
        XyzList result;
        QVERIFY(AutoCompletePolygon(Xy({{3, 0}, {3, 4}}), {{&kRectangle, true}}, result, true, nullptr, kTolerance));
        QCOMPARE(result, Xy({{3, 0}, {3, 4}, {0, 4}, {0, 0}}));
    }

    // The arrangement is built from the features connected to the stroke:
    // a notch touching the rectangle, and a spur outside it whose end snaps
    // onto the rectangle's edge from 3 cm away, both shape the face although
    // neither comes near the stroke; a far square does not.
    void facesFollowFeaturesConnectedThroughNeighbours()
    {
        const XyzList notch = Xy({{0, 2}, {1, 2}, {1, 0}});
        const XyzList spur = Xy({{-2, 3}, {-0.03, 3}});
        const XyzList far = Xy({{100, 100}, {101, 100}, {101, 101}, {100, 101}});
        XyzList result;
        QVERIFY(AutoCompletePolygon(Xy({{3, -1}, {3, 5}}),
                                    {{&far, true}, {&kRectangle, true}, {&notch, false}, {&spur, false}}, result, true,
                                    nullptr, kTolerance));
        QCOMPARE(result, Xy({{3, 0}, {3, 4}, {0, 4}, {0, 3}, {0, 2}, {1, 2}, {1, 0}}));
    }

    void logsEachStepWhileDebugRecording()
    {
        g_Messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(&Capture);
        logging::SetDebugRecordingEnabled(true);
        XyzList result;
        AutoCompletePolygon(Xy({{3, -1}, {3, 5}}), {{&kRectangle, true}}, result, true, nullptr, kTolerance);
        logging::SetDebugRecordingEnabled(false);
        qInstallMessageHandler(previous);
        QVERIFY(g_Messages.size() >= 6);
        QCOMPARE(g_Messages.value(0), QStringLiteral("[acgap] candidates= 1 rawCrossings= 2 dedupedCrossings= 2"));
        QVERIFY(g_Messages.value(1).startsWith(QStringLiteral("[acgap]   crossing candidateIdx= 0 edgeIndex= 0 x= 3")));
    }

    void findsNearMissGaps_data()
    {
        QTest::addColumn<double>("gap");
        QTest::addColumn<int>("reported");
        QTest::newRow("0.3 m: reported once") << 0.3 << 1;
        QTest::newRow("1.2 m: too far") << 1.2 << 0;
        QTest::newRow("0.0005 m: already touching") << 0.0005 << 0;
    }
    void findsNearMissGaps()
    {
        QFETCH(double, gap);
        QFETCH(int, reported);
        const XyzList a = Xy({{0, 0}, {10, 0}});
        const XyzList b = Xy({{10 + gap, 0}, {20 + gap, 0}});
        const auto gaps = FindNearMissGaps({{&a, false}, {nullptr, false}, {&b, false}}, 1.0, true, kTolerance);
        QCOMPARE(int(gaps.size()), reported);
        if (reported) {
            QVERIFY(std::abs(gaps[0].distance - gap) < 1e-12);
            QCOMPARE(gaps[0].ax, 10.0);
        }
    }

    void reportsOnlyTheThreeNearestGaps()
    {
        std::vector<XyzList> pieces;
        double x = 0;
        for (double gap : {0.4, 0.1, 0.3, 0.2, 0.0}) {
            pieces.push_back(Xy({{x, 0}, {x + 10, 0}}));
            x += 10 + gap;
        }
        std::vector<AutoCompleteCandidate> candidates;
        for (const XyzList& piece : pieces)
            candidates.push_back({&piece, false});
        const auto gaps = FindNearMissGaps(candidates, 1.0, false, kTolerance);
        QCOMPARE(gaps.size(), std::size_t(3));
        QVERIFY(std::abs(gaps[0].distance - 0.1) < 1e-9);
        QVERIFY(std::abs(gaps[1].distance - 0.2) < 1e-9);
        QVERIFY(std::abs(gaps[2].distance - 0.3) < 1e-9);
    }
};

KORVANE_TEST(PolygonAutoCompleteTest)
#include "PolygonAutoCompleteTest.moc"
