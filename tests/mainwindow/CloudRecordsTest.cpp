/*
 * Checks the helpers that name and look up loaded clouds and their vector features, the sort order
 * of loaded clouds, and when an eliding status-bar label shows its full text as a tooltip. Each
 * slot builds its own clouds or widgets, so no state is shared between slots.
 */
#include "mainwindow/clouds/LoadedCloud.h"
#include "mainwindow/statusbar/ElidingLabel.h"
#include "support/TestRegistry.h"

#include <QHBoxLayout>
#include <QtTest>

#include <algorithm>

using namespace korvane;

namespace {

// Builds a bare cloud record; it gets line geometry when asked for vector data or given object
// ids, with one polyline per id in the given order.
std::unique_ptr<LoadedCloud> Cloud(const char* id, const char* path, std::vector<int> objectIds = {},
                                   bool vector = false)
{
    auto cloud = std::make_unique<LoadedCloud>();
    cloud->id = id;
    cloud->path = path;
    if (vector || !objectIds.empty()) {
        cloud->geometry = std::make_unique<LineGeometry>();
        for (int objectId : objectIds) {
            LinePolyline record;
            record.m_ObjectId = objectId;
            cloud->geometry->m_Polylines.push_back(record);
        }
    }
    return cloud;
}

} // namespace

class CloudRecordsTest : public QObject
{
    Q_OBJECT

private slots:
    void namesAndLookups()
    {
        LoadedClouds clouds;
        clouds.push_back(Cloud("scan", "/data/site/scan.laz"));
        clouds.push_back(Cloud("roads", "/data/site/roads.shp", {5, 0, 9, 17}));

        // An id with no loaded cloud falls back to the id itself.
        QCOMPARE(CloudFileNameForId(clouds, "roads"), QStringLiteral("roads.shp"));
        QCOMPARE(CloudFileNameForId(clouds, "gone"), QStringLiteral("gone"));

        // Feature 3 of roads is the polyline with object id 17, so that id is shown. Feature 1 has
        // object id 0, and -2 and 4 fall outside the four polylines, so the index is shown
        // instead.
        QCOMPARE(FeatureDisplayName(clouds, "roads", 3), QStringLiteral("roads.shp #17"));
        QCOMPARE(FeatureDisplayName(clouds, "roads", 1), QStringLiteral("roads.shp #1"));
        QCOMPARE(FeatureDisplayName(clouds, "roads", -2), QStringLiteral("roads.shp #-2"));
        QCOMPARE(FeatureDisplayName(clouds, "roads", 4), QStringLiteral("roads.shp #4"));
        QCOMPARE(FeatureDisplayName(clouds, "scan", 7), QStringLiteral("scan.laz #7"));
        QCOMPARE(FeatureDisplayName(clouds, "gone", 2), QStringLiteral("gone #2"));

        QCOMPARE(FindLoadedCloud(clouds, "roads"), clouds[1].get());
        // The scan cloud is loaded but has no geometry, and the lookup still reports it as not
        // found.
        QCOMPARE(FindLoadedCloud(clouds, "scan"), nullptr);
        QCOMPARE(FindLoadedCloud(clouds, "gone"), nullptr);
    }

    void snapshotOrderIsByFileNameWithCaseThenId()
    {
        LoadedClouds clouds;
        clouds.push_back(Cloud("id-2", "/x/b.shp", {}, true));
        clouds.push_back(Cloud("id-9", "/y/same.shp", {}, true));
        clouds.push_back(Cloud("id-1", "/z/same.shp", {}, true));
        clouds.push_back(Cloud("id-3", "/x/A.shp", {}, true));
        clouds.push_back(Cloud("id", "/w/same.shp", {}, true));
        std::sort(clouds.begin(), clouds.end(), [](const auto& a, const auto& b) { return LoadedCloudLess(*a, *b); });
        QStringList order;
        for (const auto& cloud : clouds)
            order << QString::fromStdString(cloud->id);
        // Sorting is by file name with upper case first, so A.shp comes before b.shp. The three
        // same.shp files then order by id: id, id-1, id-9.
        QCOMPARE(order, (QStringList{"id-3", "id-2", "id", "id-1", "id-9"}));
    }

    void elidingLabelOffersTheFullTextOnlyWhenCut()
    {
        QWidget host;
        auto* layout = new QHBoxLayout(&host);
        auto* label = new ElidingLabel(&host);
        label->setText(QStringLiteral("Polyline armed — click to add vertices, right-click to finish"));
        layout->addWidget(label);
        // The label must be able to shrink below its text's width, or it could never be cut.
        QVERIFY(label->minimumSizeHint().width() < label->fontMetrics().horizontalAdvance(label->text()));

        host.resize(1000, 40);
        // Grabbing lays out and paints the widget, so the label sees its new width before the
        // tooltip is read.
        host.grab();
        QCOMPARE(label->toolTip(), QString());
        // At 60 px the text no longer fits, so the full text becomes the tooltip.
        host.resize(60, 40);
        host.grab();
        QCOMPARE(label->toolTip(), label->text());
        host.resize(1000, 40);
        host.grab();
        QCOMPARE(label->toolTip(), QString());
    }
};

KORVANE_TEST(CloudRecordsTest)

#include "CloudRecordsTest.moc"
