// The cloud state: every connectivity and sync report turned into the status-bar icon and the
// announcements the facade makes on the way.
#include "cloudstate.h"

#include <QtTest>

namespace {

// Looks the word up in CLOUD_STATE_TO_STR and falls back to OFFLINE for any word the map does not
// hold.
CloudState stateOf(const QString &word)
{
    return CLOUD_STATE_TO_STR.key(word, OFFLINE);
}

} // namespace

class TestCloudState : public QObject
{
    Q_OBJECT

private slots:
    void sequences_data();
    void sequences();
    void icons();
    void memoryIsProcessWide();
};

// Steps are "STATE" (a sync phase) or "STATE!" (a verdict on connectivity). Each step's trace:
// C announces "Internet is Connected", L the moment of the loss, I<n> sets the icon of state n,
// R resumes the archived orders; steps are separated by "|".
void TestCloudState::sequences_data()
{
    // The last-loss text handed to each step. Empty means no loss is known yet.
    QTest::addColumn<QString>("lastDown");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("trace");
    QTest::newRow("online after start") << ""
                                        << "OFFLINE! ONLINE!"
                                        << "I0|C I1 R";
    QTest::newRow("a download while connected") << ""
                                                << "ONLINE! SYNC_DOWNLOAD SYNC_FINISHED"
                                                << "C I1 R|I2|I1 R";
    // A connectivity verdict during a download announces the connection but keeps the download
    // icon.
    QTest::newRow("online during a download keeps its icon") << ""
                                                             << "SYNC_DOWNLOAD ONLINE! SYNC_FINISHED"
                                                             << "I2|C I2|I1 R";
    QTest::newRow("an upload") << ""
                               << "ONLINE! SYNC_UPLOAD ONLINE! SYNC_FINISHED"
                               << "C I1 R|I3|C I3|I1 R";
    QTest::newRow("download ends offline, no loss known yet") << ""
                                                              << "OFFLINE! SYNC_DOWNLOAD SYNC_FINISHED"
                                                              << "I0|I2|L I0";
    QTest::newRow("download ends offline, loss already known") << "2026-01-02 10:00:00"
                                                               << "OFFLINE! SYNC_DOWNLOAD SYNC_FINISHED"
                                                               << "I0|I2|I0";
    QTest::newRow("download ends offline after being online")
        << ""
        << "ONLINE! OFFLINE! SYNC_DOWNLOAD SYNC_FINISHED"
        << "C I1 R|L I0|I2|I0";
    // Without a sync in progress, SYNC_FINISHED produces no output, so its traces are empty.
    QTest::newRow("finished outside a sync changes nothing") << ""
                                                             << "ONLINE! SYNC_FINISHED SYNC_FINISHED"
                                                             << "C I1 R||";
    QTest::newRow("the loss is announced once") << ""
                                                << "ONLINE! OFFLINE! OFFLINE! ONLINE!"
                                                << "C I1 R|L I0|I0|C I1 R";
    // A loss reported during a sync is announced right away, so the finish that follows has
    // nothing left to do.
    QTest::newRow("a failed call during a sync") << ""
                                                 << "ONLINE! SYNC_DOWNLOAD OFFLINE! SYNC_FINISHED"
                                                 << "C I1 R|I2|L I0|";
}

void TestCloudState::sequences()
{
    QFETCH(QString, lastDown);
    QFETCH(QString, steps);
    QFETCH(QString, trace);
    // A fresh machine for each row, separate from the process-wide one.
    CloudStateMachine machine;
    QStringList traces;
    // Taken by value so that the "!" can be stripped.
    for (QString step : steps.split(QLatin1Char(' '))) {
        const bool force = step.endsWith(QLatin1Char('!'));
        step.remove(QLatin1Char('!'));
        const CloudStateMachine::Step out = machine.handle(stateOf(step), force, lastDown);
        QStringList t;
        // The test records the texts a caller would keep, so the later steps see what earlier ones
        // announced.
        if (out.announceConnected) {
            t << QStringLiteral("C");
            lastDown = QStringLiteral("Internet is Connected");
        }
        if (out.announceLost) {
            t << QStringLiteral("L");
            // Once a loss time is stored, a second OFFLINE verdict finds the loss already known
            // and stays silent.
            lastDown = QStringLiteral("2026-01-02 11:00:00");
        }
        if (out.iconChanges)
            t << QStringLiteral("I%1").arg(int(out.shown));
        if (out.resumeOrders)
            t << QStringLiteral("R");
        // A step with no output joins to an empty string, which shows up as "||" in the trace.
        traces << t.join(QLatin1Char(' '));
    }
    QCOMPARE(traces.join(QLatin1Char('|')), trace);
}

void TestCloudState::icons()
{
    // Each state has its own qrc icon.
    QCOMPARE(CloudStateMachine::icon(OFFLINE), QStringLiteral("qrc:/Resources/icons/cloud_deactive.png"));
    QCOMPARE(CloudStateMachine::icon(ONLINE), QStringLiteral("qrc:/Resources/icons/cloud_active.png"));
    QCOMPARE(
        CloudStateMachine::icon(SYNC_DOWNLOAD), QStringLiteral("qrc:/Resources/icons/cloud_download.png"));
    QCOMPARE(CloudStateMachine::icon(SYNC_UPLOAD), QStringLiteral("qrc:/Resources/icons/cloud_upload.png"));
}

void TestCloudState::memoryIsProcessWide()
{
    // What the last facade saw still counts for the next one after an in-process restart.
    CloudStateMachine::processWide().handle(SYNC_DOWNLOAD, false, QString());
    const CloudStateMachine::Step step = CloudStateMachine::processWide().handle(ONLINE, true, QString());
    // The verdict is remembered while the icon stays the download one. The download state stays in
    // the shared machine for the rest of the process.
    QCOMPARE(step.shown, SYNC_DOWNLOAD);
    QCOMPARE(CloudStateMachine::processWide().previous(), SYNC_DOWNLOAD);
}

QTEST_GUILESS_MAIN(TestCloudState)
#include "tst_cloudstate.moc"
