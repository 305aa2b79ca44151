#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include "platform/PrivateFile.h"
#include "platform/SecretStore.h"
#include "services/TokenStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>

using namespace korvane::account;

namespace {

mode_t ModeOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Runs the block with the most permissive umask and restores the old one.
class OpenUmask
{
public:
    OpenUmask() : m_Old(::umask(0)) {}
    ~OpenUmask() { ::umask(m_Old); }

private:
    mode_t m_Old;
};

} // namespace

class TokenStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ClearAuthToken();
    }

    void cleanupTestCase()
    {
        ClearAuthToken();
    }

    void fileLivesInTheApplicationDataFolder()
    {
        QVERIFY(QStandardPaths::isTestModeEnabled());
        QCOMPARE(AuthTokenFilePath(),
                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/auth.token"));
        QCOMPARE(AuthTokenCredentialTarget(), QStringLiteral("Korvane/authToken"));
    }

    void savedTokenLoadsBackAndClears()
    {
        QVERIFY(SaveAuthToken(QStringLiteral("first")));
        QVERIFY(SaveAuthToken(QStringLiteral("second-\u00e9")));
        QCOMPARE(LoadAuthToken(), QStringLiteral("second-\u00e9"));
        ClearAuthToken();
        QVERIFY(!QFileInfo::exists(AuthTokenFilePath()));
        QCOMPARE(LoadAuthToken(), QString());
        ClearAuthToken(); // nothing there: no effect, no report
    }

    void linuxCredentialStoreRefusesSoTheFileCarriesTheToken()
    {
        QVERIFY(!korvane::platform::WriteSecret(AuthTokenCredentialTarget(), "x"));
        QVERIFY(korvane::platform::ReadSecret(AuthTokenCredentialTarget()).isEmpty());
        QVERIFY(SaveAuthToken(QStringLiteral("abc")));
        QFile file(AuthTokenFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("abc"));
    }

    void tokenFileAndFolderAreOwnerOnlyUnderAnOpenUmask()
    {
        const QString folder = QFileInfo(AuthTokenFilePath()).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)); // a folder open to everyone
        OpenUmask open;
        QVERIFY(SaveAuthToken(QStringLiteral("tok")));
        QCOMPARE(ModeOf(AuthTokenFilePath()), mode_t(0600));
        QCOMPARE(ModeOf(folder), mode_t(0700));
        // No temporary file is left beside it.
        QCOMPARE(QDir(folder).entryList({QStringLiteral("auth.token*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("auth.token")});
    }

    void missingFoldersAreCreatedOwnerOnly()
    {
        QTemporaryDir dir;
        const QString root = korvane::test::MakeTempDir(dir);
        OpenUmask open;
        const QString path = root + QStringLiteral("/a/b/secret");
        QString error;
        QVERIFY2(korvane::platform::WritePrivateFile(path, "s3", &error), qPrintable(error));
        QCOMPARE(ModeOf(root + QStringLiteral("/a")), mode_t(0700));
        QCOMPARE(ModeOf(root + QStringLiteral("/a/b")), mode_t(0700));
        QCOMPARE(ModeOf(path), mode_t(0600));
    }

    void unwritableLocationReportsFailureNamingThePath()
    {
        QTemporaryDir dir;
        const QString root = korvane::test::MakeTempDir(dir);
        QFile blocker(root + QStringLiteral("/file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QString error;
        QVERIFY(!korvane::platform::WritePrivateFile(root + QStringLiteral("/file/token"), "s", &error));
        QVERIFY2(error.contains(root + QStringLiteral("/file")), qPrintable(error));
    }

    void fileWithLineBreakLoadsTrimmed()
    {
        QVERIFY(korvane::platform::WritePrivateFile(AuthTokenFilePath(), "tok-with-newline\r\n"));
        QCOMPARE(LoadAuthToken(), QStringLiteral("tok-with-newline"));
    }

    void userRecordReadsStringsOnly()
    {
        const UserInfo user = UserInfo::FromJson({{"id", 42}, {"email", "a@b.c"}, {"role", "admin"}});
        QCOMPARE(user.id, QString());
        QCOMPARE(user.email, QStringLiteral("a@b.c"));
        QCOMPARE(user.role, QStringLiteral("admin"));
        QCOMPARE(UserInfo::FromJson({}).email, QString());
    }
};

KORVANE_TEST(TokenStoreTest)
#include "TokenStoreTest.moc"
