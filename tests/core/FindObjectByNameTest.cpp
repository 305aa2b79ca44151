#include "core/FindObjectByName.h"
#include "support/TestRegistry.h"

#include <QtTest>

using namespace korvane;

class FindObjectByNameTest : public QObject
{
    Q_OBJECT

private slots:
    // Depth first in child order: the root itself, then a child's subtree
    // before the child's later siblings.
    void searchesDepthFirstFromTheRoot()
    {
        QObject root;
        root.setObjectName(QStringLiteral("root"));
        auto* first = new QObject(&root);
        auto* nested = new QObject(first);
        nested->setObjectName(QStringLiteral("file.exit"));
        auto* second = new QObject(&root);
        second->setObjectName(QStringLiteral("file.exit"));

        QCOMPARE(FindObjectByName(&root, QStringLiteral("root")), &root);
        QCOMPARE(FindObjectByName(&root, QStringLiteral("file.exit")), nested);
        QCOMPARE(FindObjectByName(second, QStringLiteral("file.exit")), second);
        QCOMPARE(FindObjectByName(&root, QStringLiteral("file.missing")), nullptr);
        // Unnamed objects are never a match for an empty name.
        QCOMPARE(FindObjectByName(&root, QString()), nullptr);
        QCOMPARE(FindObjectByName(nullptr, QStringLiteral("root")), nullptr);
    }
};

KORVANE_TEST(FindObjectByNameTest)

#include "FindObjectByNameTest.moc"
