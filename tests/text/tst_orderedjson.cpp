// JSON written in order: values nest whole, objects keep their members in
// the order given at any depth, and the text is the same as the plain
// writer's wherever it is plain.

#include "text/orderedjson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace cli;

// The test's data table stores its values through Qt's metatypes, so the type is declared at
// global scope, ahead of the first addColumn or QFETCH that uses it.
Q_DECLARE_METATYPE(cli::OrderedJson)

class TestOrderedJson : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a value with the exact bytes it must become, so spacing and member order
    // count as well as content.
    void valueIsWrittenOnce_data()
    {
        QTest::addColumn<OrderedJson>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("null") << OrderedJson() << QByteArray("null");
        // The quote and the line break must come out escaped, as \" and \n, so the text stays on
        // one line.
        QTest::newRow("text") << OrderedJson(QStringLiteral("a\"\n")) << QByteArray("\"a\\\"\\n\"");
        QTest::newRow("number") << OrderedJson(8080) << QByteArray("8080");
        QTest::newRow("empty array") << OrderedJson::array({}) << QByteArray("[]");
        QTest::newRow("empty object") << OrderedJson::object({}) << QByteArray("{}");
        // "z" comes before "a" on purpose: a QJsonObject would sort them and give "a" first.
        QTest::newRow("members in order")
            << OrderedJson::object({{QStringLiteral("z"), 1}, {QStringLiteral("a"), true}})
            << QByteArray("{\"z\":1,\"a\":true}");
        // A default QJsonValue is null, and the member must still be written as "modem":null, not
        // dropped.
        QTest::newRow("array of ordered objects")
            << OrderedJson::array(
                   {OrderedJson::object({{QStringLiteral("key"), QStringLiteral("dns")},
                                         {QStringLiteral("modem"), QJsonValue()}}),
                    OrderedJson::object({{QStringLiteral("key"), QStringLiteral("idle")}})})
            << QByteArray("[{\"key\":\"dns\",\"modem\":null},{\"key\":\"idle\"}]");
        QTest::newRow("object in an object")
            << OrderedJson::object(
                   {{QStringLiteral("b"),
                     OrderedJson::object({{QStringLiteral("y"), 2}, {QStringLiteral("x"), 1}})},
                    {QStringLiteral("a"), OrderedJson::array({QStringLiteral("\u2028")})}})
            << QByteArray("{\"b\":{\"y\":2,\"x\":1},\"a\":[\"\\u2028\"]}");
        // QJsonObject sorts its keys as it stores them, so the order z, a is already lost before
        // nesting; only the outer object keeps the given order.
        QTest::newRow("a QJsonObject nested keeps its sorted keys")
            << OrderedJson::object({{QStringLiteral("s"), QJsonObject{{"z", 1}, {"a", 2}}}})
            << QByteArray("{\"s\":{\"a\":2,\"z\":1}}");
    }
    void valueIsWrittenOnce()
    {
        QFETCH(OrderedJson, value);
        QFETCH(QByteArray, text);
        QCOMPARE(value.text(), text);
    }

    // A value nested in a line is the text it had alone; the indented form
    // puts a member on each line and keeps nested values compact.
    void nestedValueInALine()
    {
        const OrderedJson settings = OrderedJson::array({OrderedJson::object(
            {{QStringLiteral("key"), QStringLiteral("port")}, {QStringLiteral("profile"), 8080}})});
        // The expected line is built from settings.text(), which ties the nested form to the form
        // the value has alone.
        QCOMPARE(OrderedJsonObject({{QStringLiteral("port"), QStringLiteral("/dev/ttyUSB0")},
                                    {QStringLiteral("settings"), settings}},
                                   false),
                 QByteArray("{\"port\":\"/dev/ttyUSB0\",\"settings\":" + settings.text() + "}"));
        // With true, the member gets its own line, indented by four spaces, while the array inside
        // it stays on that line without spaces.
        QCOMPARE(OrderedJsonObject({{QStringLiteral("settings"), settings}}, true),
                 QByteArray("{\n    \"settings\": [{\"key\":\"port\",\"profile\":8080}]\n}"));
        QCOMPARE(OrderedJsonObject(
                     {{QStringLiteral("details"), QJsonArray{1.5, QStringLiteral("x")}}}, false),
                 QByteArray("{\"details\":[1.5,\"x\"]}"));
    }
};

// The guiless main creates no GUI application, so the test runs without a display.
QTEST_GUILESS_MAIN(TestOrderedJson)
#include "tst_orderedjson.moc"
