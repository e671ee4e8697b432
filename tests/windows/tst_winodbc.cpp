// Qt Sql's ODBC driver as the Windows build ships it: this program is run
// from a copy of the shipped folder (tests/windows/run-wine-tests.sh), with
// no plugin path of Qt's set, so the driver it loads is the folder's own
// sqldrivers/qsqlodbc.dll.
//   CORVELLA_TEST_ODBC_CONNECTION  an ODBC connection string for a
//                                  PostgreSQL server that takes connections
//                                  (through the psqlODBC driver); the round
//                                  trip through it is skipped when unset

#include <QtTest>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

class TestWinOdbc : public QObject
{
    Q_OBJECT

private slots:
    void driverShipsBesideTheProgram();
    void driverLoads();
    void driverNotInstalledIsAnError_data();
    void driverNotInstalledIsAnError();
    void roundTripThroughPostgreSql();
    void cleanup();
};

namespace
{

const QString kConnection = QStringLiteral("tst_winodbc");

// The text of an error, for the log: every field that the driver filled in.
QString Described(const QSqlError &error)
{
    return QStringLiteral("type %1, native code \"%2\", driver \"%3\", database \"%4\"")
        .arg(int(error.type()))
        .arg(error.nativeErrorCode(), error.driverText(), error.databaseText());
}

} // namespace

void TestWinOdbc::driverShipsBesideTheProgram()
{
    const QString driver = QCoreApplication::applicationDirPath() + QStringLiteral("/sqldrivers/qsqlodbc.dll");
    QVERIFY2(QFileInfo::exists(driver), qPrintable(driver + QStringLiteral(" is missing")));
    QVERIFY2(qEnvironmentVariableIsEmpty("QT_PLUGIN_PATH"),
             "QT_PLUGIN_PATH is set: the driver could come from elsewhere than the shipped folder");
    qInfo("plugin folders: %s", qPrintable(QCoreApplication::libraryPaths().join(QStringLiteral("; "))));
}

void TestWinOdbc::driverLoads()
{
    qInfo("drivers: %s", qPrintable(QSqlDatabase::drivers().join(QStringLiteral(", "))));
    QVERIFY(QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), kConnection);
    QVERIFY2(db.isValid(), "the QODBC driver was listed but could not be made");
    QVERIFY(db.driver()->hasFeature(QSqlDriver::PreparedQueries));
}

void TestWinOdbc::driverNotInstalledIsAnError_data()
{
    QTest::addColumn<QString>("connection");
    // Connection strings without a data source name, as the program gives
    // them: the driver named outright.
    QTest::newRow("a driver of no such name")
        << QStringLiteral("DRIVER={Corvella Driver That Is Not Installed};SERVER=127.0.0.1;PORT=5432;"
                          "DATABASE=corvella;UID=bancada;PWD=segredo");
    QTest::newRow("no driver, no data source") << QStringLiteral("SERVER=127.0.0.1;DATABASE=corvella");
}

void TestWinOdbc::driverNotInstalledIsAnError()
{
    QFETCH(QString, connection);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), kConnection);
    db.setDatabaseName(connection);
    QVERIFY2(!db.open(), "a connection through a driver that is not installed opened");
    const QSqlError error = db.lastError();
    qInfo("open gave: %s", qPrintable(error.text()));
    qInfo("  (%s)", qPrintable(Described(error)));
    QCOMPARE(error.type(), QSqlError::ConnectionError);
    QVERIFY2(!error.text().trimmed().isEmpty(), "the failed open says nothing");
    QVERIFY(!db.isOpen());
}

void TestWinOdbc::roundTripThroughPostgreSql()
{
    const QString connection = qEnvironmentVariable("CORVELLA_TEST_ODBC_CONNECTION");
    if (connection.isEmpty())
        QSKIP("CORVELLA_TEST_ODBC_CONNECTION is not set");
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), kConnection);
    db.setDatabaseName(connection);
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    QSqlQuery query(db);
    QVERIFY2(query.exec(QStringLiteral("CREATE TEMPORARY TABLE trilha (porta text, resultado text, sinal integer)")),
             qPrintable(query.lastError().text()));
    QVERIFY(query.prepare(QStringLiteral("INSERT INTO trilha (porta, resultado, sinal) VALUES (?, ?, ?)")));
    query.addBindValue(QStringLiteral("COM11"));
    query.addBindValue(QStringLiteral("configuração gravada"));
    query.addBindValue(17);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    QVERIFY2(query.exec(QStringLiteral("SELECT porta, resultado, sinal FROM trilha")), qPrintable(query.lastError().text()));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("COM11"));
    QCOMPARE(query.value(1).toString(), QStringLiteral("configuração gravada"));
    QCOMPARE(query.value(2).toInt(), 17);
    QVERIFY(!query.next());
    qInfo("round trip through %s: %s", qPrintable(db.driverName()), qPrintable(db.databaseName().section(u';', 0, 0)));
}

void TestWinOdbc::cleanup()
{
    if (QSqlDatabase::contains(kConnection)) {
        QSqlDatabase::database(kConnection, false).close();
        QSqlDatabase::removeDatabase(kConnection);
    }
}

QTEST_GUILESS_MAIN(TestWinOdbc)
#include "tst_winodbc.moc"
