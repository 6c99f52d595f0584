// The engine's properties as the pages bind them: every name with its type, writable from QML,
// and a notify signal named after it that fires once per change and never for the same value.

#include "cloudapiengine.h"
#include "tempappdir.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QtTest>

// Checks each engine property by name through the meta-object, the same way a QML binding reaches
// it, so a renamed property, a changed type or a missing notify signal fails here.
class TestEngineProperties : public QObject
{
    Q_OBJECT

private slots:
    // Builds one row per property, tagged with the property's own name, so a failure report names
    // the property that broke.
    void propertyNotifiesOncePerChange_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QVariant>("value");
        const QString text = QStringLiteral("x");
        const QStringList list { QStringLiteral("a"), QStringLiteral("b") };
        const QJsonObject object { { QStringLiteral("k"), 1 } };
        const QJsonArray array { 1, 2 };
        const QList<QPair<QByteArray, QVariant>> rows = {
            { "facilityBlankPaperVersionCode", text },
            { "binderFromDate", text },
            { "binderToDate", text },
            { "paperFieldsData", object },
            { "stores", list },
            { "facilities", list },
            { "units", list },
            { "users", list },
            { "batteryPercentage", 57 },
            { "batteryCharging", true },
            { "newSoftwareVersion", object },
            { "machineNo", text },
            { "blankPaperPath", text },
            { "admissionPaper1", text },
            { "admissionPaper2", text },
            { "unlockAttempts", 3 },
            { "profileInfo", object },
            { "instructionData", list },
            { "rxInstructionData", array },
            { "userGuide", array },
            { "availablePrintersNames", list },
            { "availablePrinters", array },
            { "lastSyncDate", text },
            { "newAdmissionDraft", text },
            { "residentsCount", text },
            { "todayOrders", text },
            { "lastInternetDown", text },
            { "storageInfo", object },
            { "broadcastMsg", text },
            { "dashboardInfoTitle", text },
            { "dashboardInfoMsg", text },
            { "autoUpdate", 0 },
        };
        for (const auto &row : rows)
            QTest::newRow(row.first.constData()) << row.first << row.second;
    }

    // Verifies the declaration first: type, writability, and a notify signal named name +
    // "Changed". Then it writes the row's value twice. Each row's value must differ from what a
    // fresh engine holds, otherwise the first write emits nothing and the count check fails.
    void propertyNotifiesOncePerChange()
    {
        QFETCH(QByteArray, name);
        QFETCH(QVariant, value);
        // The scratch app directory is created before the engine and, since locals die in reverse
        // order, outlives it.
        TempAppDir app;
        CloudApiEngine engine;
        const QMetaObject *meta = engine.metaObject();
        const int index = meta->indexOfProperty(name.constData());
        QVERIFY2(index >= 0, name.constData());
        const QMetaProperty property = meta->property(index);
        QCOMPARE(property.userType(), value.userType());
        QVERIFY(property.isWritable());
        QVERIFY(property.hasNotifySignal());
        // notifySignal().name() has no parameter list, so "units" must map to exactly
        // "unitsChanged".
        QCOMPARE(property.notifySignal().name(), name + "Changed");

        // The spy is attached through the QMetaMethod, so it works for any property without a
        // typed signal pointer.
        QSignalSpy changed(&engine, property.notifySignal());
        QVERIFY(engine.setProperty(name.constData(), value));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(engine.property(name.constData()), value);
        // Writing an equal value is still accepted, so setProperty returns true, but the count
        // must stay at 1.
        QVERIFY(engine.setProperty(name.constData(), value));
        QCOMPARE(changed.count(), 1); // the same value again: no signal
    }

    // C++ writers go through the same rule.
    void assignAndNotifyEmitsOnlyOnChange()
    {
        TempAppDir app;
        CloudApiEngine engine;
        QSignalSpy changed(&engine, &CloudApiEngine::unitsChanged);
        QStringList units { QStringLiteral("North") };
        // assignAndNotify stores the new value into the given field and returns true only when it
        // differed. Here "North" becomes "East" and one unitsChanged is emitted.
        QVERIFY(assignAndNotify(
            &engine, units, QStringList { QStringLiteral("East") }, &CloudApiEngine::unitsChanged));
        QCOMPARE(units, QStringList { QStringLiteral("East") });
        QCOMPARE(changed.count(), 1);
        // Assigning "East" again returns false and emits nothing, which is the same rule the
        // property setters follow.
        QVERIFY(!assignAndNotify(
            &engine, units, QStringList { QStringLiteral("East") }, &CloudApiEngine::unitsChanged));
        QCOMPARE(changed.count(), 1);
    }
};

// Runs under a core application only, because the engine needs no GUI.
QTEST_GUILESS_MAIN(TestEngineProperties)
#include "tst_engineproperties.moc"
