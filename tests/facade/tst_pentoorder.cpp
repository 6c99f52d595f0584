// Pen to order through the real objects: a stroke on the main window reaches the open page's
// working ink file through the facade and the order manager, and Save & Send reaches the care
// server as "createOrder".
#include "facadefixture.h"
#include "fakecareserver.h"
#include "filebytes.h"
#include "pagefilesmade.h"
#include "penevents.h"
#include "startup.h"
#include "view.h"

#include <QDir>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTabletEvent>
#include <QtTest>

namespace {

const QRect Panel(0, 0, 1404, 1872);

void pen(View &view, QEvent::Type type, const QPoint &screenPoint)
{
    QTabletEvent event = penTabletEvent(type, penGlobalFor(Panel, screenPoint));
    view.event(&event);
}

} // namespace

class TestPenToOrder : public QObject
{
    Q_OBJECT

private slots:
    void strokeBecomesAnOrder();
};

void TestPenToOrder::strokeBecomesAnOrder()
{
    FakeCareServer server;
    QVERIFY(server.start());
    FacadeFixture fixture;
    QDir().mkpath(fixture.app.filePath(QStringLiteral("conf")));
    QVERIFY(writeFileBytes(fixture.app.filePath(QStringLiteral("conf/Vardeon.cbin")),
        "MOBILE_URL::" + server.url().toString().toUtf8()
            + "\nUUID_CODE::4f1c2a7e-test\nWIFI_MAC_ADDRESS::02:00:00:00:00:01\nSTORE_CODE::S1\n"
              "FACILITY_CODE::F1\nUNIT_CODE::U1\nUSER_CODE::U7\n"));
    TabletAdapter *facade = fixture.start();
    fixture.orders()->setQueueIdleInterval(50);

    QQmlEngine engine;
    View view(&engine, nullptr, Panel);
    connectViewToFacade(view, *facade);
    view.setInkEnabled(true);
    facade->changeInternetState(ONLINE, true);

    // A blank prescription page is open for a resident.
    const QString meta = QStringLiteral("{\"patient_code\":\"P7\",\"patient_name\":\"Ann "
                                        "Lee\",\"unit_name\":\"North\",\"patient_birth_dt\":\"\"}");
    emit facade->blankPrescriptionViewed(meta, QStringLiteral("RX"));
    awaitPageFilesMade();
    const QDir pages(fixture.dataDir() + QStringLiteral("prescriptionOrders"));
    const QStringList working = pages.entryList({ QStringLiteral("*.swbin") }, QDir::Files);
    QCOMPARE(working.size(), 1);
    const QString inkFile = pages.filePath(working.first());
    QVERIFY(readFileBytes(inkFile).isEmpty());

    QSignalSpy tools(facade, &TabletAdapter::showWritingUtilButtons);
    pen(view, QEvent::TabletPress, QPoint(300, 400));
    for (int i = 1; i <= 20; ++i)
        pen(view, QEvent::TabletMove, QPoint(300 + 5 * i, 400 + 3 * i));
    pen(view, QEvent::TabletRelease, QPoint(400, 460));
    // The stroke is in the page's working ink, and the facade saw the page written on.
    QVERIFY(!readFileBytes(inkFile).isEmpty());
    QVERIFY(facade->property("writingStarted").toBool());
    QVERIFY(tools.count() >= 1);
    QCOMPARE(tools.first().at(0).toBool(), false);

    // Save & Send.
    facade->toSendPrescriptionOrder(
        false, QStringLiteral("RXV1"), QStringLiteral("A-1"), QString(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!server.requestsFor(QStringLiteral("createOrder")).isEmpty(), 20000);
    const FakeCareServer::Request order = server.requestsFor(QStringLiteral("createOrder")).first();
    QCOMPARE(order.method, QByteArray("POST"));
    QVERIFY(!order.bodyItem(QStringLiteral("file_data")).isEmpty());
    QCOMPARE(order.header("machinecode"), QByteArray("4f1c2a7e-test"));
    // The dashboard's time of the last prescription.
    QVERIFY(!facade->property("lastPrescription").toString().isEmpty());
}

QTEST_MAIN(TestPenToOrder)
#include "tst_pentoorder.moc"
