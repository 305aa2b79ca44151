#include "analysis/ProfileQuery.h"
#include "support/TestRegistry.h"

#include <QtTest>

using namespace korvane;

class ProfileBandTest : public QObject
{
    Q_OBJECT
private slots:
    void placeholder() { QVERIFY(true); }
};

KORVANE_TEST(ProfileBandTest)
#include "ProfileBandTest.moc"
