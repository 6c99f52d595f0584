// The queue of server calls: serving order, the duplicate rule, at most two calls in flight, the
// offline deferrals, the idle poll, dropped items, and the reply time-out.
#include "closedendpoint.h"
#include "enginefixture.h"
#include "logcapture.h"
#include "replytimeout.h"
#include "tlsconfiguration.h"

#include <QNetworkAccessManager>
#include <QTest>

namespace {

// Log text written each time a call is held back while the connection is reported down.
const QString kOfflineWarning
    = QStringLiteral("There are api calls in queue however internet is inactive, retry after");

// Renders each queued item as "Priority:arg1" through PRIORITY_TO_STR, for example "MidHigh:m1".
QStringList describe(const QList<RMQueue<processItem>::Item> &items)
{
    QStringList out;
    for (const auto &i : items)
        out << PRIORITY_TO_STR.value(i.value.priority) + QLatin1Char(':') + i.value.arg1;
    return out;
}

// Applies TlsConfiguration::forServer() to the request before the GET, so the request can reach
// the fake HTTPS server.
QNetworkReply *trustedGet(QNetworkAccessManager &manager, const QUrl &url)
{
    QNetworkRequest request(url);
    request.setSslConfiguration(TlsConfiguration::forServer());
    return manager.get(request);
}

} // namespace

class TstProcessQueue : public QObject
{
    Q_OBJECT

private slots:
    // Items are served by priority, High, then MidHigh, then TotalSync, then DynamicSync, and by
    // arrival within a priority. So h2, inserted last, comes second.
    void queueKeepsServingOrder()
    {
        RMQueue<QString> q;
        q.insert(High, QStringLiteral("h"));
        q.insert(MidHigh, QStringLiteral("m1"));
        q.insert(MidHigh, QStringLiteral("m2"));
        q.insert(TotalSync, QStringLiteral("t"));
        q.insert(MidHigh, QStringLiteral("m3"));
        q.insert(DynamicSync, QStringLiteral("d"));
        q.insert(High, QStringLiteral("h2"));
        QStringList served;
        while (!q.isEmpty())
            served << q.dequeue();
        QCOMPARE(served,
            (QStringList { QStringLiteral("h"), QStringLiteral("h2"), QStringLiteral("m1"),
                QStringLiteral("m2"), QStringLiteral("m3"), QStringLiteral("t"), QStringLiteral("d") }));
        // Each dequeue removes the item it returns.
        QCOMPARE(q.size(), 0);
    }

    // With both in-flight slots held, every added call stays queued, so queuedItems shows the
    // waiting order.
    void waitingCallsAreOrderedByPriorityThenArrival()
    {
        EngineFixture f;
        QVERIFY(f.started);
        f.holdBothSlots();
        f.engine->addProcess(High, FACILITIES, QStringLiteral("h"), QStringLiteral(""));
        f.engine->addProcess(MidHigh, FACILITIES, QStringLiteral("m1"), QStringLiteral(""));
        f.engine->addProcess(MidHigh, FACILITIES, QStringLiteral("m2"), QStringLiteral(""));
        f.engine->addProcess(TotalSync, FACILITIES, QStringLiteral("t"), QStringLiteral(""));
        f.engine->addProcess(MidHigh, FACILITIES, QStringLiteral("m3"), QStringLiteral(""));
        QCOMPARE(describe(f.engine->queuedItems()),
            (QStringList { QStringLiteral("High:h"), QStringLiteral("MidHigh:m1"),
                QStringLiteral("MidHigh:m2"), QStringLiteral("MidHigh:m3"), QStringLiteral("TotalSync:t") }));
        // The two calls held by holdBothSlots occupy both slots.
        QCOMPARE(f.engine->callsInFlight(), 2);
    }

    // Only the identical row is refused. A different priority or third argument queues a new item,
    // and so does the High "busy1" row that the row name ties to a call in flight.
    void duplicatesAreRefusedAmongWaitingItemsOnly_data()
    {
        QTest::addColumn<int>("priority");
        QTest::addColumn<QString>("arg1");
        QTest::addColumn<QString>("arg3");
        QTest::addColumn<bool>("queued");
        QTest::newRow("identical") << int(TotalSync) << "P1"
                                   << "x" << false;
        QTest::newRow("other priority") << int(MidHigh) << "P1"
                                        << "x" << true;
        QTest::newRow("other third argument") << int(TotalSync) << "P1"
                                              << "y" << true;
        QTest::newRow("equal to a call in flight") << int(High) << "busy1"
                                                   << "" << true;
    }

    void duplicatesAreRefusedAmongWaitingItemsOnly()
    {
        QFETCH(int, priority);
        QFETCH(QString, arg1);
        QFETCH(QString, arg3);
        QFETCH(bool, queued);
        EngineFixture f;
        QVERIFY(f.started);
        f.holdBothSlots();
        // The waiting item that each row is compared against; both slots are held, so it stays in
        // the queue.
        QVERIFY(f.engine->addProcess(
            TotalSync, USERS, QStringLiteral("P1"), QStringLiteral(""), QStringLiteral("x")));

        LogCapture log;
        // forceApiQueueStart fires once for an accepted insertion and never for a refused one.
        QSignalSpy force(f.engine.data(), &CloudApiEngine::forceApiQueueStart);
        QSignalSpy busy(f.engine.data(), &CloudApiEngine::switchActivityCheckInterval);
        const int before = f.engine->queuedItems().size();
        QCOMPARE(f.engine->addProcess(Priority(priority), USERS, arg1, QStringLiteral(""), arg3), queued);
        QCOMPARE(f.engine->queuedItems().size(), before + (queued ? 1 : 0));
        QCOMPARE(force.count(), queued ? 1 : 0);
        QCOMPARE(log.count(QtInfoMsg, QStringLiteral("Item already exist in queue, bypass insertion")),
            queued ? 0 : 1);
        // switchActivityCheckInterval fires once with (true, Adapter) whether or not the insertion
        // is accepted.
        QCOMPARE(busy.count(), 1);
        QCOMPARE(busy.first().at(0).toBool(), true);
        QCOMPARE(busy.first().at(1).value<ActivitySwitcher>(), Adapter);
    }

    // A 300 ms delay keeps the first two calls in flight long enough for the third to be seen
    // waiting.
    void atMostTwoCallsInFlight()
    {
        EngineFixture f;
        QVERIFY(f.started);
        f.server.setResponse(QStringLiteral("getAllUser"), FakeCareServer::Response::accepted().delayed(300));
        QSignalSpy received(&f.server, &FakeCareServer::requestReceived);
        QSignalSpy replies(f.engine.data(), &CloudApiEngine::apiResponseReceived);
        for (const QString &arg : { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") })
            QVERIFY(f.engine->addProcess(High, USERS, arg, QStringLiteral("")));
        // Only two of the three requests reach the server at first.
        QTRY_COMPARE(received.count(), 2);
        QCOMPARE(f.engine->callsInFlight(), 2);
        QCOMPARE(f.engine->queuedItems().size(), 1);
        QVERIFY(replies.wait());
        // The third request goes out only after a reply frees a slot.
        QTRY_COMPARE(received.count(), 3);
        QTRY_COMPARE(replies.count(), 3);
        QCOMPARE(f.engine->callsInFlight(), 0);
    }

    void offlineDefersThreeTimesThenSends()
    {
        EngineFixture f;
        QVERIFY(f.started);
        // Any lastInternetDown other than INTERNET_CONNECTED_TEXT makes the engine treat the
        // device as offline.
        f.engine->setProperty("lastInternetDown", QStringLiteral("2024-05-01 10:00:00"));
        LogCapture log;

        QVERIFY(f.engine->addProcess(High, USERS, QStringLiteral(""), QStringLiteral("")));
        QCOMPARE(log.count(QtWarningMsg, kOfflineWarning), 1);
        QVERIFY(f.engine->queueTimer().isActive());
        // The retry timer is armed at 10000 ms when the first call is held back.
        QCOMPARE(f.engine->queueTimer().interval(), 10000);
        f.engine->runScheduler(); // as the retry timer would
        f.engine->runScheduler();
        // Three deferrals have been logged after the two scheduler runs, and none of them sent
        // anything.
        QCOMPARE(log.count(QtWarningMsg, kOfflineWarning), 3);
        QCOMPARE(f.engine->callsInFlight(), 0);

        // The fourth attempt sends; still offline, the call does not reach the server.
        EngineFixture::set(MOBILE_URL, closedEndpoint());
        QSignalSpy replies(f.engine.data(), &CloudApiEngine::apiResponseReceived);
        f.engine->runScheduler();
        QCOMPARE(f.engine->callsInFlight(), 1);
        QVERIFY(replies.wait());
        // Argument 0 of apiResponseReceived is false for a failed call.
        QCOMPARE(replies.first().at(0).toBool(), false);

        // The queue was found empty after the reply, so the next offline period defers again.
        QVERIFY(f.engine->addProcess(High, USERS, QStringLiteral("next"), QStringLiteral("")));
        // The deferral count starts over, so a fresh call is held back again on its first attempt.
        QCOMPARE(log.count(QtWarningMsg, kOfflineWarning), 4);
        QCOMPARE(f.engine->callsInFlight(), 0);
    }

    // The device reports the connection lost (its ping) after the care server answered the last
    // call: the next call goes at once. Only a call that did not reach the server makes the
    // engine hold the next ones back.
    void aLossReportedAfterTheServerAnsweredHoldsNothingBack_data()
    {
        // Only the row where the first call never reached the server expects the next call to be
        // held back.
        QTest::addColumn<QString>("lastCall");
        QTest::addColumn<bool>("heldBack");
        QTest::newRow("answered") << "answered" << false;
        QTest::newRow("refused") << "refused" << false;
        QTest::newRow("not reached") << "not reached" << true;
    }

    void aLossReportedAfterTheServerAnsweredHoldsNothingBack()
    {
        QFETCH(QString, lastCall);
        QFETCH(bool, heldBack);
        EngineFixture f;
        QVERIFY(f.started);
        // A refused reply still came from the server, so it holds nothing back.
        if (lastCall == QLatin1String("refused"))
            f.server.setResponse(QStringLiteral("getAllUser"), FakeCareServer::Response::refused());
        if (lastCall == QLatin1String("not reached"))
            EngineFixture::set(MOBILE_URL, closedEndpoint());
        // The first call finishes before MOBILE_URL is restored, so only that call sees the closed
        // endpoint.
        QVERIFY(f.call(High, USERS, QStringLiteral("first")));
        EngineFixture::set(MOBILE_URL, f.server.url().toString());

        // The loss is reported after the first call has finished.
        f.engine->setProperty("lastInternetDown", QStringLiteral("2026-12-17 06:53:24"));
        LogCapture log;
        QVERIFY(f.engine->addProcess(MidHigh, PATIENT_LIST, QStringLiteral("2"), QString()));
        QCOMPARE(log.count(QtWarningMsg, kOfflineWarning), heldBack ? 1 : 0);
        // A call that is not held back goes straight into flight.
        QCOMPARE(f.engine->callsInFlight(), heldBack ? 0 : 1);
    }

    // Calls held back while offline go as soon as the connection is reported back, without
    // waiting for the retry timer.
    void heldBackCallsGoWhenTheConnectionIsBack()
    {
        EngineFixture f;
        QVERIFY(f.started);
        f.engine->setProperty("lastInternetDown", QStringLiteral("2026-12-17 06:53:24"));
        LogCapture log;
        QVERIFY(f.engine->addProcess(MidHigh, PATIENT_LIST, QStringLiteral("2"), QString()));
        QCOMPARE(log.count(QtWarningMsg, kOfflineWarning), 1);
        QCOMPARE(f.engine->callsInFlight(), 0);

        // Reporting the connection back makes the engine post a call to itself, which these events
        // deliver.
        f.engine->setProperty("lastInternetDown", INTERNET_CONNECTED_TEXT);
        // What the engine posted for itself runs now; the retry timer (10 s) has not fired.
        QCoreApplication::sendPostedEvents(f.engine.data(), QEvent::MetaCall);
        QCOMPARE(f.engine->callsInFlight(), 1);
        QVERIFY(f.engine->queuedItems().isEmpty());
    }

    // A scheduler run with nothing queued and nothing in flight reports finished (true), ends on
    // SYNC_FINISHED and keeps the timer running.
    void idlePollReportsFinishedOnlyWithNothingInFlight()
    {
        EngineFixture f;
        QVERIFY(f.started);
        QSignalSpy pending(f.engine.data(), &CloudApiEngine::pendingApiCallsFinished);
        f.engine->runScheduler();
        QCOMPARE(pending.count(), 1);
        QCOMPARE(pending.last().at(0).toBool(), true);
        QCOMPARE(f.engine->states.last(), SYNC_FINISHED);
        QVERIFY(f.engine->queueTimer().isActive());

        // A hanging reply keeps one call in flight during the second scheduler run.
        f.server.setResponse(QStringLiteral("getAllUser"), FakeCareServer::Response::hanging());
        QSignalSpy received(&f.server, &FakeCareServer::requestReceived);
        f.engine->addProcess(High, USERS, QStringLiteral(""), QStringLiteral(""));
        QTRY_COMPARE(received.count(), 1);
        pending.clear();
        f.engine->states.clear();
        f.engine->runScheduler();
        // The states list still records a single SYNC_FINISHED.
        QCOMPARE(f.engine->states, (QList<CloudState> { SYNC_FINISHED }));
        // Zero emissions pass this check; any emission that does occur must carry false while a
        // call is in flight.
        for (const auto &args : pending)
            QCOMPARE(args.at(0).toBool(), false);
    }

    // A call dropped without a request must not leave the queue waiting for a reply that will
    // never come: the next one starts at once, and an empty queue reports itself finished.
    void droppedCallsNeverStallTheQueue()
    {
        EngineFixture f;
        QVERIFY(f.started);
        // An empty MOBILE_URL makes every call be dropped without sending a request.
        EngineFixture::set(MOBILE_URL, QString());
        LogCapture log;
        QSignalSpy pending(f.engine.data(), &CloudApiEngine::pendingApiCallsFinished);
        QSignalSpy busy(f.engine.data(), &CloudApiEngine::switchActivityCheckInterval);
        f.engine->addProcess(High, USERS, QStringLiteral("1"), QStringLiteral(""));
        f.engine->addProcess(High, USERS, QStringLiteral("2"), QStringLiteral(""));
        f.engine->addProcess(High, PRINT_FILE, QStringLiteral("3"), QStringLiteral(""));
        QCOMPARE(f.engine->queuedItems().size(), 0);
        // Two log lines for three calls: the PRINT_FILE call is dropped without this message.
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("can not call api, empty mobile URL")), 2);
        QCOMPARE(pending.last().at(0).toBool(), true);
        // The last activity switch turns the busy interval off.
        QCOMPARE(busy.last().at(0).toBool(), false);
        QCOMPARE(f.engine->states.last(), SYNC_FINISHED);
        QCOMPARE(f.server.requestCount(), 0);

        // With an endpoint, a call behind one that sends nothing goes out straight away.
        EngineFixture::set(MOBILE_URL, f.server.url().toString());
        // A hanging call holds one slot. The GET_COMMAND_QUEUE call sends nothing and leaves the
        // queue empty, so LU_CODE can still reach the server.
        f.server.setResponse(QStringLiteral("getAllUser"), FakeCareServer::Response::hanging());
        f.engine->addProcess(High, USERS, QStringLiteral("busy"), QStringLiteral(""));
        QSignalSpy received(&f.server, &FakeCareServer::requestReceived);
        f.engine->addProcess(High, GET_COMMAND_QUEUE, QStringLiteral(""), QStringLiteral(""));
        QCOMPARE(f.engine->queuedItems().size(), 0);
        f.engine->addProcess(High, LU_CODE, QStringLiteral(""), QStringLiteral(""));
        QTRY_COMPARE(f.server.requestsFor(QStringLiteral("getLucode")).size(), 1);
    }

    // Online or not, no request can hold a slot for good: each one is sent with its time-out armed.
    void everyRequestIsSentWithItsTimeoutArmed_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("online") << true;
        QTest::newRow("offline") << false;
    }

    void everyRequestIsSentWithItsTimeoutArmed()
    {
        QFETCH(bool, online);
        EngineFixture f;
        QVERIFY(f.started);
        if (!online) {
            f.engine->setProperty("lastInternetDown", QStringLiteral("2024-05-01 10:00:00"));
            // Each offline case sends its held-back calls out before the slots are filled.
            for (int i = 0; i < 3; ++i) // spend the offline deferrals
                f.engine->addProcess(High, STORES, QString::number(i), QStringLiteral(""));
        }
        f.holdBothSlots();
        // Both slots are filled, and each reply carries exactly one armed ReplyTimeout.
        const QList<QNetworkReply *> replies = f.engine->repliesInFlight();
        QCOMPARE(replies.size(), 2);
        for (QNetworkReply *reply : replies) {
            const auto timeouts = reply->findChildren<ReplyTimeout *>();
            QCOMPARE(timeouts.size(), 1);
            QVERIFY(timeouts.first()->isArmed());
        }
    }

    void replyTimeout_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("aborted");
        QTest::newRow("enabled") << true << true;
        QTest::newRow("disabled") << false << false;
    }

    // Sets a 200 ms time-out on a reply that never gets an answer. When enabled, a child
    // ReplyTimeout aborts the reply and then disarms; when disabled, no child is made and the
    // reply keeps running.
    void replyTimeout()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, aborted);
        FakeCareServer server;
        QVERIFY(server.start());
        server.setDefaultResponse(FakeCareServer::Response::hanging());
        QNetworkAccessManager manager;
        // The manager is declared first, so the reply is deleted before it.
        QScopedPointer<QNetworkReply> reply(trustedGet(manager, server.url()));
        LogCapture log;
        ReplyTimeout::set(reply.data(), 200, enabled);
        QCOMPARE(reply->findChildren<ReplyTimeout *>().size(), enabled ? 1 : 0);
        if (!enabled) {
            QVERIFY(reply->isRunning());
            return;
        }
        QSignalSpy finished(reply.data(), &QNetworkReply::finished);
        QVERIFY(finished.wait());
        QCOMPARE(
            log.count(QtInfoMsg, QStringLiteral("replay timeout reached, aborting now")), aborted ? 1 : 0);
        // The abort shows up as OperationCanceledError.
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QVERIFY(!reply->findChild<ReplyTimeout *>()->isArmed());
    }

    // A time-out set on a reply that has already finished still creates its child, but the child
    // is never armed, even with a 1 ms time-out.
    void replyTimeoutOnAFinishedReplyNeverFires()
    {
        FakeCareServer server;
        QVERIFY(server.start());
        QNetworkAccessManager manager;
        QScopedPointer<QNetworkReply> reply(trustedGet(manager, server.url()));
        QSignalSpy finished(reply.data(), &QNetworkReply::finished);
        QVERIFY(finished.wait());
        ReplyTimeout::set(reply.data(), 1, true);
        QCOMPARE(reply->findChildren<ReplyTimeout *>().size(), 1);
        QVERIFY(!reply->findChild<ReplyTimeout *>()->isArmed());
    }
};

QTEST_MAIN(TstProcessQueue)
#include "tst_processqueue.moc"
