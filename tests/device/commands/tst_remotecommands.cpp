// The remote command runner against the stand-in care server, with the device's real tar, sh
// and chmod linked into the test's device root.
#include "asyncdownloader.h"
#include "commandhistory.h"
#include "fakecareserver.h"
#include "filebytes.h"
#include "filemanager.h"
#include "loopdisk.h"
#include "multipartbody.h"
#include "orderstestenv.h"
#include "remotecommandmanager.h"
#include "rmusersettings.h"
#include "signingkey.h"
#include "tarbuilder.h"
#include "vocabulary.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtTest>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Response = FakeCareServer::Response;

// Action name of the command fetch. requestsFor(kFetch) counts the requests the server has
// received with this action, and most tests wait on that count.
const QString kFetch = QStringLiteral("getCommandQueue");
// Action name of the report upload. Each uploadedLog(index, …) call reads the index-th POST with
// this action.
const QString kUpload = QStringLiteral("updateCommandQueue");
// Written to the device settings in init and named in every manifest that signedFor makes. Rows
// that sign for "VD-0043" or for an empty machine number expect the command to be refused.
const QString kMachineNo = QStringLiteral("VD-0042");
// How long a request's round trip, and what the runner does with its answer, is awaited: a TLS
// exchange of an instrumented build on a busy two-core machine takes longer than QtTest's 5 s.
constexpr int kFlowTimeoutMs = 20000;
// A poll interval that no test outlasts: a runner with it polls only when the test asks.
constexpr int kNoPollMs = 3600 * 1000;
// The time limit of a fetch the server never answers.
constexpr int kHangingTimeoutMs = 5000;

// Builds an uncompressed tar with one folder and one file in it. For example, ("fix", "fix.sh",
// body) gives the members "fix/" and "fix/fix.sh". The runner chooses a script by its folder's
// name, so the script name passed here decides whether anything can run.
QByteArray scriptArchive(const QByteArray &folder, const QByteArray &script, const QByteArray &content)
{
    return TarBuilder().folder(folder + '/').file(folder + '/' + script, content).bytes();
}

// Reads /proc/<pid>/stat. An empty read means the process no longer exists. Otherwise the state
// letter is taken two bytes after the last ')', because the name in parentheses may itself hold
// spaces or ')'. For "123 (sleep) S 1 …" the last ')' is at index 10, mid(12, 1) is "S", and the
// result is false.
bool processGone(qint64 pid)
{
    const QByteArray stat = readFileBytes(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.isEmpty())
        return true;
    // "<pid> (<name>) <state> ...": a zombie has ended and only waits to be reaped.
    const int close = stat.lastIndexOf(')');
    // close > 0 also rejects a stat text that has no ')' at all, because lastIndexOf then returns
    // -1.
    return close > 0 && stat.mid(close + 2, 1) == "Z";
}

} // namespace

// QtTest calls init before each slot and cleanup after it. Every test therefore starts with a
// fresh environment, server, signing key, downloader and runner. The _data slots feed rows to the
// test slot of the same name.
class TestRemoteCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fetchSendsHeadersAndQueryInOrder_data();
    void fetchSendsHeadersAndQueryInOrder();
    void signedCommandRunsAndItsLogIsUploaded();
    void unverifiedArchiveNeverRuns_data();
    void unverifiedArchiveNeverRuns();
    void unacceptableCommandIsNotDownloaded_data();
    void unacceptableCommandIsNotDownloaded();
    void archiveWithUnsafeMembersIsRefused_data();
    void archiveWithUnsafeMembersIsRefused();
    void unpackedFilesTakeNoOwnersOrModesFromTheArchive();
    void scriptIsChosenByFolderName_data();
    void scriptIsChosenByFolderName();
    void scriptOverTimeLimitIsKilledWithItsGroup();
    void hangingServerDoesNotBlockTheNextFetch();
    void recordLeftByRestartIsReported();
    void failedUploadIsOfferedAgainOnlyByTheNextPoll();
    void failedDownloadIsReported();
    void downloadsOfOthersAreIgnored();
    void commandWithoutRunnerKeyIsDownloadedButNotRun();
    void runnerDestroyedWhileScriptRunsWaitsForIt();
    void commandCodeRunsOnlyOnce();
    void archiveWithoutItsScriptRunsNothing();
    void everythingTheScriptStartsEndsAtTheLimit_data();
    void everythingTheScriptStartsEndsAtTheLimit();
    void historyKeepsEveryCode_data();
    void historyKeepsEveryCode();
    void codeOfferedAgainWhileItRunsRunsOnce();
    void offerRepeatedWhileItsArchiveDownloadsIsFetchedOnce();
    void commandRunSurvivesAPowerCut_data();
    void commandRunSurvivesAPowerCut();
    void commandNotRunIsReportedWithItsReasonEveryTime_data();
    void commandNotRunIsReportedWithItsReasonEveryTime();
    void commandStoppedBeforeItStartedIsReportedAsNotRun_data();
    void commandStoppedBeforeItStartedIsReportedAsNotRun();
    void commandThatCannotBeListedNeverRuns_data();
    void commandThatCannotBeListedNeverRuns();

private:
    // Holds the runner's records (<code>.jbin), their .lock markers, logs, archives and unpacked
    // folders. The path is joined to dataDir() with no separator, so dataDir() must end in one.
    QString queueDir() const { return m_env->dataDir() + QStringLiteral("commandQueue/"); }
    // The file CommandHistory reads and rewrites. Tests replace it with a folder or a link to make
    // it unreadable or unwritable.
    QString runList() const { return queueDir() + QStringLiteral("commands-run.txt"); }
    // The runner checks signatures against this file. init writes m_key's public half here, and
    // some rows delete or overwrite it.
    QString keyPath() const { return m_env->app().filePath(QStringLiteral("conf/command_public_key.pem")); }
    // Lies under the app path, not the queue folder, so the runner's cleanup of its queue cannot
    // remove it. Its existence is the proof that a script ran.
    QString sideEffect() const { return m_env->app().path() + QStringLiteral("/script-ran"); }
    // A script that leaves sideEffect() behind and writes to both outputs.
    QByteArray markingScript() const;
    // One entry of the "commandData" array that a fetch reply carries.
    QJsonObject command(const QString &code, const QString &url, const QByteArray &signature) const;
    // Sets the reply that every later fetch gets until it is changed. Replies queued with
    // queueResponse are served ahead of it.
    void offer(const QJsonArray &commands);
    // Serves archive at /files/<name> and offers it as the one command code, signed as given.
    void offerArchive(
        const QString &code, const QString &name, const QByteArray &archive, const QByteArray &signature);
    // Replaces the runner on the same data folder, so the new one starts from whatever records the
    // old one left on disk.
    void restartRunner(int pollMs);
    // Ends the runner and the downloader, as a stop of the program does.
    void stopDevice();
    // The command's "command_signature" for this device, valid for an hour.
    QByteArray signedFor(const QByteArray &archive, const QString &code) const;
    // The log of the index-th upload, after checking the upload's form.
    QByteArray uploadedLog(int index, const QString &code);
    // Writes a record in the shape the runner leaves behind, so a test can start from an
    // interrupted command without running one.
    void writeRecord(
        const QString &code, const QString &name, const QString &queueCode, const QString &folder);

    // Owned by the test. Created in init and deleted in cleanup.
    OrdersTestEnv *m_env = nullptr;
    FakeCareServer *m_server = nullptr;
    // Null between stopDevice and the next creation. restartRunner needs it to be set, because it
    // connects the runner to it.
    AsyncDownloader *m_downloader = nullptr;
    // Null after stopDevice. Deleting a runner that has a script running waits for that script
    // (see runnerDestroyedWhileScriptRunsWaitsForIt).
    RemoteCommandManager *m_runner = nullptr;
    // Holds both halves of the pair: the public half goes to keyPath(), the private half signs
    // every offer.
    SigningKey *m_key = nullptr;
};

// Builds the device for one test: a data folder with its queue, host tools in the device root, a
// local care server named in the settings, a signing key, then the downloader and the runner.
void TestRemoteCommands::init()
{
    m_env = new OrdersTestEnv;
    QVERIFY(m_env->isValid());
    QVERIFY(QDir().mkpath(queueDir()));
    // The runner runs these three tools from the device root's bin folder. Linking the host's own
    // binaries there lets the real tools run. A tool missing on the host fails init, naming that
    // tool.
    for (const QString &tool : { QStringLiteral("tar"), QStringLiteral("sh"), QStringLiteral("chmod") }) {
        const QString system = QStandardPaths::findExecutable(tool);
        QVERIFY2(!system.isEmpty(), qPrintable(tool));
        QVERIFY(QFile::link(system, m_env->app().deviceRoot() + QStringLiteral("/bin/") + tool));
    }
    m_server = new FakeCareServer;
    QVERIFY(m_server->start());
    // The runner fetches from and reports to this URL, so every request reaches the fake server
    // and can be inspected.
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(MOBILE_URL), m_server->url().toString());
    // The unit code holds a blank and a plus. fetchSendsHeadersAndQueryInOrder expects it back
    // unchanged among the decoded query items.
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(UNIT_CODE), QStringLiteral("U 7+"));
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(FACILITY_CODE), QStringLiteral("FAC3"));
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(TIME_ZONE), QStringLiteral("+01:00"));
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(MACHINE_NO), kMachineNo);
    m_key = new SigningKey;
    QVERIFY(m_key->isValid());
    QVERIFY(m_key->writePublicKey(keyPath()));

    // Must exist before restartRunner, which connects the new runner to it.
    m_downloader = new AsyncDownloader(QStringLiteral("forms"));
    // With a 10 s poll, no test here waits on a timed poll. Each test asks for fetches with
    // getRemoteCommand, or restarts with a shorter interval.
    restartRunner(10000);
}

// The runner and downloader end first, while the server and the data folder they use still exist.
// The key goes after the server and before the environment.
void TestRemoteCommands::cleanup()
{
    stopDevice();
    delete m_server;
    delete m_key;
    delete m_env;
}

// The runner goes before the downloader it is connected to. Nulling both pointers makes a second
// call, such as cleanup after a test that already stopped the device, delete nothing.
void TestRemoteCommands::stopDevice()
{
    delete m_runner;
    m_runner = nullptr;
    delete m_downloader;
    m_downloader = nullptr;
}

// Deleting the old runner also drops its connections. A restarted device therefore has exactly one
// runner answering the downloader.
void TestRemoteCommands::restartRunner(int pollMs)
{
    delete m_runner;
    m_runner = new RemoteCommandManager(m_env->dataDir());
    // The poll interval sets when the runner fetches by itself. It also sets when a report that
    // was refused is offered again (see failedUploadIsOfferedAgainOnlyByTheNextPoll).
    m_runner->setPollInterval(pollMs);
    // As the facade wires the runner to the shared downloader.
    connect(m_downloader, &AsyncDownloader::downloaded, m_runner, &RemoteCommandManager::onFileDownloaded);
    connect(m_downloader, &AsyncDownloader::failed, m_runner, &RemoteCommandManager::onFileDownloadedFailed);
    // Tests count the runner's download requests by spying on this signal.
    connect(m_runner, &RemoteCommandManager::downloadFile, m_downloader, &AsyncDownloader::downloadFile);
}

// Prints its first argument, writes "ran" into sideEffect(), and writes a line to stderr. The log
// expected in signedCommandRunsAndItsLogIsUploaded, "ran with &\n\na warning\n", shows the
// argument the runner passed, stdout, an empty line, then stderr.
QByteArray TestRemoteCommands::markingScript() const
{
    return "printf 'ran with %s\\n' \"$1\"\n"
           "echo ran > '"
        + sideEffect().toUtf8()
        + "'\n"
          "echo 'a warning' >&2\n";
}

// The expiry lies an hour ahead in UTC, far beyond any wait in these tests, so only the rows that
// sign with a past time see an expired manifest.
QByteArray TestRemoteCommands::signedFor(const QByteArray &archive, const QString &code) const
{
    return m_key->signCommand(archive, code, kMachineNo, QDateTime::currentDateTimeUtc().addSecs(3600));
}

// The command name stays "Fix printer", which the restart report quotes as "Command Fix
// printer:<code>". The queue code is "Q-" plus the code, and it comes back as the third part of
// the upload.
QJsonObject TestRemoteCommands::command(
    const QString &code, const QString &url, const QByteArray &signature) const
{
    QJsonObject object { { QStringLiteral("command_code"), code }, { QStringLiteral("command_utility"), url },
        { QStringLiteral("command_name"), QStringLiteral("Fix printer") },
        { QStringLiteral("command_queue_code"), QStringLiteral("Q-") + code } };
    // A null signature leaves the field out entirely, which is how the "unsigned" rows send no
    // signature. An empty but non-null array would still be inserted.
    if (!signature.isNull())
        object.insert(QStringLiteral("command_signature"), QString::fromLatin1(signature));
    return object;
}

// An empty array makes the server offer nothing, which hangingServerDoesNotBlockTheNextFetch uses
// for its first, answered fetch.
void TestRemoteCommands::offer(const QJsonArray &commands)
{
    m_server->setResponse(
        kFetch, Response::accepted(QJsonObject { { QStringLiteral("commandData"), commands } }));
}

// The URL comes from the server itself, so the download reaches the same fake server. The file is
// served until the test ends.
void TestRemoteCommands::offerArchive(
    const QString &code, const QString &name, const QByteArray &archive, const QByteArray &signature)
{
    m_server->setFile(QStringLiteral("/files/") + name, archive);
    offer({ command(code, m_server->url(QStringLiteral("/files/") + name).toString(), signature) });
}

// value(index) yields an empty request when fewer uploads arrived. The checks then fail instead of
// indexing out of range.
QByteArray TestRemoteCommands::uploadedLog(int index, const QString &code)
{
    const FakeCareServer::Request request = m_server->requestsFor(kUpload).value(index);
    // QCOMPARE returns from the function it is in. It sits in a void lambda because this function
    // returns a QByteArray; a failure is still recorded, and the body checks below run anyway.
    [&] {
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.queryItems, FakeCareServer::Items({ { QStringLiteral("action"), kUpload } }));
    }();
    const QByteArray contentType = request.header("content-type");
    const QList<MultipartBody::Part> parts = MultipartBody::parse(request.body, contentType);
    // Requires multipart/form-data with a boundary of exactly 28 dashes and three parts in order.
    // These are the file part "myFile" named <code>.log with type text/log, then machine_code,
    // then command_queue_code. Any mismatch prints the whole request and returns a marker that no
    // expected log equals, so the caller's comparison fails and shows it.
    if (!contentType.startsWith("multipart/form-data")
        || MultipartBody::boundaryOf(contentType) != QByteArray(28, '-') || parts.size() != 3
        || parts.at(0).name != QLatin1String("myFile")
        || parts.at(0).fileName != code + QStringLiteral(".log") || parts.at(0).contentType != "text/log"
        || parts.at(1).name != QLatin1String("machine_code") || parts.at(1).body != "4f1c2a7e-test-device"
        || parts.at(2).name != QLatin1String("command_queue_code")) {
        qWarning() << "unexpected upload:" << contentType << request.body;
        return QByteArray("<malformed upload>");
    }
    return parts.at(0).body;
}

// The folder named in "command_dir" is the one the runner would unpack into and remove. An empty
// folder, as in failedUploadIsOfferedAgainOnlyByTheNextPoll, names none.
void TestRemoteCommands::writeRecord(
    const QString &code, const QString &name, const QString &queueCode, const QString &folder)
{
    const QJsonObject record { { QStringLiteral("command_name"), name },
        { QStringLiteral("command_code"), code }, { QStringLiteral("command_queue_code"), queueCode },
        { QStringLiteral("command_dir"), folder } };
    // The record is saved as queueDir()/<code>.jbin, the name the tests later check for deletion.
    QVERIFY(FileManager::saveJson(QJsonDocument(record), queueDir() + code, true, QStringLiteral(".jbin")));
}

void TestRemoteCommands::fetchSendsHeadersAndQueryInOrder_data()
{
    QTest::addColumn<QString>("timeZone");
    QTest::newRow("configured device") << QStringLiteral("+01:00");
    // A device whose time zone was never set still names all seven headers, the empty one too.
    QTest::newRow("time zone not set") << QString();
}

// Sends one fetch and checks, in the order sent, the query items and the identity headers.
void TestRemoteCommands::fetchSendsHeadersAndQueryInOrder()
{
    QFETCH(QString, timeZone);
    // An empty QString stores an empty time zone, which the second row expects to be sent as an
    // empty "timezone" header.
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(TIME_ZONE), timeZone);
    m_runner->getRemoteCommand();
    // Exactly one fetch: getRemoteCommand sends one request per call, and init's long poll adds
    // none.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kFetch).size(), 1, kFlowTimeoutMs);
    const FakeCareServer::Request request = m_server->requestsFor(kFetch).first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.queryItems,
        FakeCareServer::Items(
            { { QStringLiteral("action"), kFetch }, { QStringLiteral("unit_code"), QStringLiteral("U 7+") },
                { QStringLiteral("facility_code"), QStringLiteral("FAC3") },
                { QStringLiteral("machine_code"), QStringLiteral("4f1c2a7e-test-device") } }));
    FakeCareServer::Headers identity;
    // Header names are compared in lower case, so the case the client sends does not matter.
    // "machinetime" is in the filter but not among the expected headers, so the comparison also
    // requires that no such header is sent.
    const QList<QByteArray> names { "appver", "vertype", "timezone", "machinecode", "macaddress", "appname",
        "ostype", "machinetime" };
    for (const auto &header : request.headers)
        if (names.contains(header.first.toLower()))
            identity.append({ header.first.toLower(), header.second });
    QCOMPARE(identity,
        FakeCareServer::Headers({ { "appver", "1.0.198 MVP" }, { "vertype", "MVP" },
            { "timezone", timeZone.toUtf8() }, { "machinecode", "4f1c2a7e-test-device" },
            { "macaddress", "02:00:00:00:00:01" }, { "appname", "Vardeon" }, { "ostype", "Zediv" } }));
}

// The one test whose archive comes from the host's tar with gzip rather than from TarBuilder. It
// follows a signed command through download, unpack, run, upload and cleanup.
void TestRemoteCommands::signedCommandRunsAndItsLogIsUploaded()
{
    // A real gzip-compressed archive, as the operator's tools make it.
    const QString source = m_env->app().path() + QStringLiteral("/source");
    QVERIFY(QDir().mkpath(source + QStringLiteral("/fix")));
    QVERIFY(writeFileBytes(source + QStringLiteral("/fix/fix.sh"), markingScript()));
    // excuteShellCommand fills out and err. err is shown if the archive check below fails.
    QString out, err;
    excuteShellCommand(QStandardPaths::findExecutable(QStringLiteral("tar")),
        { QStringLiteral("-czf"), source + QStringLiteral("/fix.tar.gz"), QStringLiteral("-C"), source,
            QStringLiteral("fix") },
        out, err, 10000);
    const QByteArray archive = readFileBytes(source + QStringLiteral("/fix.tar.gz"));
    // The leading bytes show that tar wrote a compressed file. When it did not, tar's stderr is
    // printed.
    QVERIFY2(archive.startsWith("\x1f\x8b"), qPrintable(err));
    offerArchive(QStringLiteral("COMAD1"), QStringLiteral("fix.tar.gz"), archive,
        signedFor(archive, QStringLiteral("COMAD1")));

    QSignalSpy downloads(m_runner, &RemoteCommandManager::downloadFile);
    m_runner->getRemoteCommand();
    // The upload is the last step of the flow, so once it is seen the download and run have
    // happened.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kUpload).size(), 1, kFlowTimeoutMs);

    QCOMPARE(downloads.size(), 1);
    // The archive's target is a relative path ending in the queue folder and the archive's name.
    // The command code is the tag that later tells the runner this download is its own.
    QCOMPARE(downloads.first().at(1).toString(), QStringLiteral("../commandQueue/fix.tar.gz"));
    QCOMPARE(downloads.first().at(2).toString(), QStringLiteral("COMAD1"));
    QCOMPARE(downloads.first().at(3).toBool(), true);
    // The upload part keeps the script's stdout, an empty line, then its stderr, as
    // markingScript's output shows.
    QCOMPARE(uploadedLog(0, QStringLiteral("COMAD1")), QByteArray("ran with &\n\na warning\n"));
    const QList<MultipartBody::Part> parts = MultipartBody::parse(m_server->requestsFor(kUpload).first().body,
        m_server->requestsFor(kUpload).first().header("content-type"));
    QCOMPARE(parts.value(2).body, QByteArray("Q-COMAD1"));
    QCOMPARE(readFileBytes(sideEffect()), QByteArray("ran\n"));

    // Accepted: every file of the command is gone.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(queueDir() + QStringLiteral("COMAD1.jbin")), kFlowTimeoutMs);
    QVERIFY(!QFile::exists(queueDir() + QStringLiteral("COMAD1.log")));
    QVERIFY(!QFile::exists(queueDir() + QStringLiteral("COMAD1.jbin.lock")));
    QVERIFY(!QFile::exists(queueDir() + QStringLiteral("fix.tar.gz")));
    QVERIFY(!QFile::exists(queueDir() + QStringLiteral("fix")));
    // Once the command has run, the runner leaves its code in the COMMAND_NAME setting. This may
    // happen after the upload, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(QString((*epaper_settings)[SETTINGS_KEYS_TO_STR.value(COMMAND_NAME)]),
        QStringLiteral("COMAD1"), kFlowTimeoutMs);
}

// Each row spoils the signature, the manifest or the key in one way. The reason is a piece of text
// the uploaded log must contain.
void TestRemoteCommands::unverifiedArchiveNeverRuns_data()
{
    QTest::addColumn<QString>("signing");
    QTest::addColumn<QString>("reason");
    // Only a manifest that holds for this command, device and time lets the archive be fetched.
    QTest::addColumn<bool>("downloaded");
    QTest::newRow("unsigned") << "none"
                              << "no signature" << false;
    // The manifest is valid for this command, device and time, so the archive is fetched. Only
    // then is its content found to differ from what the manifest was signed over.
    QTest::newRow("archive tampered with") << "tampered"
                                           << "does not match its signed manifest" << true;
    // The manifest text shown differs from the one signed, so the signature check fails before any
    // download.
    QTest::newRow("manifest tampered with") << "manifest tampered"
                                            << "does not match" << false;
    QTest::newRow("another key") << "other key"
                                 << "does not match" << false;
    QTest::newRow("not Base64") << "garbage"
                                << "malformed" << false;
    // A signature made over the archive alone carries no manifest, so it cannot be parsed as one.
    QTest::newRow("bare signature of the archive") << "archive only"
                                                   << "malformed" << false;
    QTest::newRow("signed for another command") << "other code"
                                                << "for another command" << false;
    QTest::newRow("signed for another device") << "other device"
                                               << "for another device" << false;
    QTest::newRow("expired") << "expired"
                             << "has expired" << false;
    // A device that was never given its machine number runs nothing, not even a command whose
    // manifest names no machine either.
    QTest::newRow("device without a machine number") << "no machine number"
                                                     << "for another device" << false;
    QTest::newRow("no key on the device") << "no key"
                                          << "no command signing key" << false;
    QTest::newRow("unreadable key") << "bad key"
                                    << "not an Ed25519 public key" << false;
}

// Starts from a valid signature and replaces it according to the row. The runner must report each
// refusal without ever unpacking or running the archive.
void TestRemoteCommands::unverifiedArchiveNeverRuns()
{
    QFETCH(QString, signing);
    QFETCH(QString, reason);
    QFETCH(bool, downloaded);
    const QByteArray archive = scriptArchive("fix", "fix.sh", markingScript());
    const QString code = QStringLiteral("COMAD2");
    const QDateTime inAnHour = QDateTime::currentDateTimeUtc().addSecs(3600);
    QByteArray signature = signedFor(archive, code);
    if (signing == QLatin1String("none"))
        signature = QByteArray();
    if (signing == QLatin1String("tampered"))
        signature = signedFor(archive + "#", code);
    // The signature has the form "<Base64 manifest>.<signature>". Here the manifest sent has a "2"
    // inserted before its expiry value, while the signature still covers the unaltered manifest.
    if (signing == QLatin1String("manifest tampered")) {
        const QByteArray manifest = SigningKey::manifest(archive, code, kMachineNo, inAnHour);
        QByteArray longer = manifest;
        longer.replace("\"expires\":\"", "\"expires\":\"2");
        signature = longer.toBase64() + '.' + m_key->sign(manifest);
    }
    if (signing == QLatin1String("other key"))
        signature = SigningKey().signCommand(archive, code, kMachineNo, inAnHour);
    if (signing == QLatin1String("garbage"))
        signature = "not*base64";
    if (signing == QLatin1String("archive only"))
        signature = m_key->sign(archive);
    if (signing == QLatin1String("other code"))
        signature = signedFor(archive, QStringLiteral("COMAD1"));
    if (signing == QLatin1String("other device"))
        signature = m_key->signCommand(archive, code, QStringLiteral("VD-0043"), inAnHour);
    if (signing == QLatin1String("expired"))
        signature
            = m_key->signCommand(archive, code, kMachineNo, QDateTime::currentDateTimeUtc().addSecs(-60));
    // Both sides are empty: the device has no machine number and the manifest names none. The row
    // expects "for another device", so an empty machine number never matches.
    if (signing == QLatin1String("no machine number")) {
        m_env->setSetting(SETTINGS_KEYS_TO_STR.value(MACHINE_NO), QString());
        signature = m_key->signCommand(archive, code, QString(), inAnHour);
    }
    if (signing == QLatin1String("no key"))
        QVERIFY(QFile::remove(keyPath()));
    // A PEM wrapper around a body too short to be a key. The runner must say it cannot read the
    // key, not that the signature does not match.
    if (signing == QLatin1String("bad key"))
        QVERIFY(writeFileBytes(keyPath(), "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"));
    offerArchive(code, QStringLiteral("fix.tar.gz"), archive, signature);
    QSignalSpy downloads(m_runner, &RemoteCommandManager::downloadFile);

    m_runner->getRemoteCommand();
    // A refused command is still reported. Its log must contain "failed verification" and the
    // row's reason.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kUpload).size(), 1, kFlowTimeoutMs);
    const QByteArray log = uploadedLog(0, code);
    QVERIFY2(log.contains("failed verification") && log.contains(reason.toUtf8()), log.constData());
    // Only the row whose archive was tampered with gets as far as a download.
    QCOMPARE(downloads.size(), downloaded ? 1 : 0);
    QVERIFY(!QFile::exists(sideEffect()));
    QVERIFY(!QFile::exists(queueDir() + QStringLiteral("fix")));
    // Even a downloaded archive that failed its check is deleted, and nothing of it is unpacked.
    QVERIFY(!QFile::exists(queueDir() + QStringLiteral("fix.tar.gz")));
    // The record goes once the report is accepted, which happens after the upload, hence the wait.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(queueDir() + QStringLiteral("COMAD2.jbin")), kFlowTimeoutMs);
}

// Rows with a code the runner will not accept expect nothing at all: no download, no record, no
// report. Rows with an unacceptable archive URL expect a report with the exact text given.
void TestRemoteCommands::unacceptableCommandIsNotDownloaded_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("url"); // "%1" is the server's address
    QTest::addColumn<QString>("reported"); // the uploaded log, or empty when nothing is reported
    QTest::newRow("code with a path") << "../COMAD3"
                                      << "https://%1/files/fix.tar.gz"
                                      << "";
    // "COMAD" plus 60 characters, 65 characters in all.
    QTest::newRow("code too long") << QStringLiteral("COMAD") + QString(60, QLatin1Char('x'))
                                   << "https://%1/files/fix.tar.gz"
                                   << "";
    QTest::newRow("code with a trailing line feed") << "COMAD3\n"
                                                    << "https://%1/files/fix.tar.gz"
                                                    << "";
    QTest::newRow("empty code") << ""
                                << "https://%1/files/fix.tar.gz"
                                << "";
    QTest::newRow("archive over plain HTTP") << "COMAD3"
                                             << "http://%1/files/fix.tar.gz"
                                             << "command refused: its archive is not offered over HTTPS";
    QTest::newRow("archive without a scheme") << "COMAD3"
                                              << "//%1/files/fix.tar.gz"
                                              << "command refused: its archive is not offered over HTTPS";
    QTest::newRow("hidden archive name") << "COMAD3"
                                         << "https://%1/files/.fix.tar.gz"
                                         << "command refused: its archive's file name is not acceptable";
    QTest::newRow("archive name with a blank")
        << "COMAD3"
        << "https://%1/files/my%20fix.tar.gz"
        << "command refused: its archive's file name is not acceptable";
    QTest::newRow("no archive name") << "COMAD3"
                                     << "https://%1/files/"
                                     << "command refused: its archive's file name is not acceptable";
}

// Offers the row's command and waits until two fetches have been handled, then checks what the
// runner did with the first.
void TestRemoteCommands::unacceptableCommandIsNotDownloaded()
{
    QFETCH(QString, code);
    QFETCH(QString, url);
    QFETCH(QString, reported);
    // The signature covers "anything", not an archive. None of these rows reach the check of the
    // archive's content, so what was signed does not matter.
    offer({ command(code, url.arg(m_server->url().authority()), signedFor("anything", code)) });
    QSignalSpy downloads(m_runner, &RemoteCommandManager::downloadFile);
    m_runner->getRemoteCommand();
    m_runner->getRemoteCommand();
    // The second fetch is sent only after the first reply was handled.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kFetch).size(), 2, kFlowTimeoutMs);
    QCOMPARE(downloads.size(), 0);
    if (reported.isEmpty()) {
        // No record, log or archive was written for a code that was refused.
        QCOMPARE(QDir(queueDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(m_server->requestsFor(kUpload).size(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kUpload).size(), 1, kFlowTimeoutMs);
    QCOMPARE(QString::fromUtf8(uploadedLog(0, code)), reported);
}

// Each row adds one member beside the script, or replaces the whole archive with text. Each is
// signed correctly, so the refusal has to come from the check of the members before unpacking.
void TestRemoteCommands::archiveWithUnsafeMembersIsRefused_data()
{
    // Beside fix/fix.sh (which would leave its mark when run) the archive holds one more member.
    QTest::addColumn<QString>("kind"); // "file", "symlink", "hardlink", or "garbage" for no archive at all
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("reason");
    // An absolute path in the temporary folder, outside the device's folders, checked afterwards
    // to show nothing was written there.
    const QByteArray outside = QFile::encodeName(QDir::tempPath()) + "/escaped";
    QTest::newRow("absolute name") << "file" << outside << QByteArray()
                                   << QStringLiteral("absolute member name: ") + QFile::decodeName(outside);
    // Unpacked from the queue folder, "fix/../../escaped" would land in dataDir()/escaped, because
    // the queue folder is dataDir() plus "commandQueue/". The test checks that file afterwards.
    QTest::newRow("dot-dot") << "file" << QByteArray("fix/../../escaped") << QByteArray()
                             << "member name with \"..\": fix/../../escaped";
    QTest::newRow("symbolic link") << "symlink" << QByteArray("fix/etc") << QByteArray("/etc")
                                   << "member that is no plain file or folder: fix/etc";
    QTest::newRow("hard link") << "hardlink" << QByteArray("fix/run_fix.sh") << QByteArray("fix/fix.sh")
                               << "member that is no plain file or folder: fix/run_fix.sh";
    QTest::newRow("not an archive") << "garbage" << QByteArray() << QByteArray() << "could not be listed";
}

// Builds the row's archive, offers it signed, and checks that the report names the reason and that
// nothing ran, escaped or stayed behind.
void TestRemoteCommands::archiveWithUnsafeMembersIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, member);
    QFETCH(QByteArray, target);
    QFETCH(QString, reason);
    TarBuilder builder;
    builder.folder("fix/").file("fix/fix.sh", markingScript());
    if (kind == QLatin1String("file"))
        builder.file(member, "x");
    if (kind == QLatin1String("symlink"))
        builder.symlink(member, target);
    if (kind == QLatin1String("hardlink"))
        builder.hardlink(member, target);
    // The text is no tar at all, so listing its members fails and the report says so.
    const QByteArray archive
        = kind == QLatin1String("garbage") ? QByteArray("plain text, no tar") : builder.bytes();
    offerArchive(QStringLiteral("COMAD4"), QStringLiteral("fix.tar.gz"), archive,
        signedFor(archive, QStringLiteral("COMAD4")));
    m_runner->getRemoteCommand();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kUpload).size(), 1, kFlowTimeoutMs);
    const QByteArray log = uploadedLog(0, QStringLiteral("COMAD4"));
    QVERIFY2(log.contains(reason.toUtf8()), log.constData());
    QVERIFY(!QFile::exists(sideEffect()));
    QVERIFY(!QFile::exists(QDir::tempPath() + QStringLiteral("/escaped")));
    QVERIFY(!QFile::exists(m_env->dataDir() + QStringLiteral("escaped")));
    // Refused before anything ran: not recorded as run.
    QVERIFY(!CommandHistory(m_env->dataDir()).hasRun(QStringLiteral("COMAD4")));
    // Neither an unpack-* working folder nor the archive or its folder is left in the queue.
    QCOMPARE(QDir(queueDir())
                 .entryList({ QStringLiteral("unpack-*"), QStringLiteral("fix*") },
                     QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList());
}

// Calls decompressCommandFile directly. The path goes in as the archive and comes back as the
// chosen script; error is filled when it returns false.
void TestRemoteCommands::unpackedFilesTakeNoOwnersOrModesFromTheArchive()
{
    const QString archive = queueDir() + QStringLiteral("fix.tar.gz");
    // Every member claims owner 4321 and a mode the unpack must not keep: a folder open to all, a
    // script only its owner may read, and a file with setuid and setgid bits.
    QVERIFY(writeFileBytes(archive,
        TarBuilder()
            .owner(4321, 4321)
            .folder("fix/", 0777)
            .file("fix/fix.sh", "echo hi\n", 0600)
            .file("fix/tool", "data", 06777)
            .bytes()));
    // An older unpack of the same name is replaced, not merged.
    QVERIFY(QDir().mkpath(queueDir() + QStringLiteral("fix")));
    QVERIFY(writeFileBytes(queueDir() + QStringLiteral("fix/a_fix.sh"), "stale"));

    QString script = archive;
    QString error;
    QVERIFY2(m_runner->decompressCommandFile(script, error), qPrintable(error));
    QCOMPARE(script, queueDir() + QStringLiteral("fix/fix.sh"));
    QVERIFY(!QFile::exists(queueDir() + QStringLiteral("fix/a_fix.sh")));
    // Gives "<mode in octal> <1 if owned by this process's user>", or an empty string when stat
    // fails. For example, a file left with mode 0600 and our uid gives "600 1".
    const auto modeAndOwner = [](const QString &path) {
        struct stat info
        {
        };
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return QString();
        return QStringLiteral("%1 %2").arg(info.st_mode & 07777, 0, 8).arg(info.st_uid == ::getuid());
    };
    // The folder is closed to others and the data file stripped to 600. The script is executable
    // (755) although the archive gave it 0600. All three belong to the user that ran the unpack.
    QCOMPARE(modeAndOwner(queueDir() + QStringLiteral("fix")), QStringLiteral("700 1"));
    QCOMPARE(modeAndOwner(queueDir() + QStringLiteral("fix/tool")), QStringLiteral("600 1"));
    QCOMPARE(modeAndOwner(script), QStringLiteral("755 1"));
}

// Rows give the archive's name and its members. The script column is the one the runner chooses,
// relative to the queue folder, or empty when none qualifies.
void TestRemoteCommands::scriptIsChosenByFolderName_data()
{
    QTest::addColumn<QString>("archiveName");
    QTest::addColumn<QList<QByteArray>>("members");
    QTest::addColumn<QString>("script"); // relative to the queue folder; empty when none matches
    QTest::newRow("named like the folder")
        << "fix.tar.gz" << QList<QByteArray> { "fix/fix.sh" } << "fix/fix.sh";
    // "a.sh" does not contain the folder's name, so "run_fix.sh" is chosen although it sorts
    // later.
    QTest::newRow("containing the folder's name")
        << "fix.tar.gz" << QList<QByteArray> { "fix/a.sh", "fix/run_fix.sh" } << "fix/run_fix.sh";
    // "a_fix.sh" wins over "B_fix.sh". A byte-wise order would put the capital "B" first, so the
    // order ignores case.
    QTest::newRow("first by name, ignoring case")
        << "fix.tar.gz" << QList<QByteArray> { "fix/B_fix.sh", "fix/a_fix.sh" } << "fix/a_fix.sh";
    // "Fix.sh" does not contain "fix" when case counts, so nothing is chosen.
    QTest::newRow("name compared with case") << "fix.tar.gz" << QList<QByteArray> { "fix/Fix.sh" } << "";
    // As the row's name says, ".tar" is not cut from the archive's name, so update/update.sh does
    // not count as named like its folder.
    QTest::newRow("archive type not cut") << "update.tar" << QList<QByteArray> { "update/update.sh" } << "";
}

// Writes the row's archive into the queue folder under the row's name and checks which script
// decompressCommandFile returns.
void TestRemoteCommands::scriptIsChosenByFolderName()
{
    QFETCH(QString, archiveName);
    QFETCH(QList<QByteArray>, members);
    QFETCH(QString, script);
    TarBuilder builder;
    // The folder comes from the first member: "fix/a.sh" gives left(4), which is "fix/".
    builder.folder(members.first().left(members.first().indexOf('/') + 1));
    for (const QByteArray &member : members)
        builder.file(member, "echo hi\n");
    QString path = queueDir() + archiveName;
    QVERIFY(writeFileBytes(path, builder.bytes()));
    QString error;
    QVERIFY2(m_runner->decompressCommandFile(path, error), qPrintable(error));
    // The path comes back empty when no script qualifies, while the call itself still succeeds.
    QCOMPARE(path, script.isEmpty() ? QString() : queueDir() + script);
}

// The script starts a background sleep, writes its pid, then sleeps itself. The runner must stop
// it at its time limit and also end the background child, which shares its process group.
void TestRemoteCommands::scriptOverTimeLimitIsKilledWithItsGroup()
{
    const QString pidFile = m_env->app().path() + QStringLiteral("/child.pid");
    const QByteArray script = "echo started\n"
                              "sleep 60 &\n"
                              "echo $! > '"
        + pidFile.toUtf8()
        + "'\n"
          "sleep 60\n"
          "echo never\n";
    const QByteArray archive = scriptArchive("slow", "slow.sh", script);
    offerArchive(QStringLiteral("COMAD6"), QStringLiteral("slow.tar.gz"), archive,
        signedFor(archive, QStringLiteral("COMAD6")));
    QElapsedTimer clock;
    clock.start();
    m_runner->getRemoteCommand();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kUpload).size(), 1, kFlowTimeoutMs);
    // The report came at least 3 s after the fetch, so the script was left to run that long before
    // it was stopped.
    QVERIFY(clock.elapsed() >= 3000);
    // "never" is missing from the log, so the script was stopped during its second sleep. The log
    // holds stdout, an empty line, and an empty stderr.
    QCOMPARE(uploadedLog(0, QStringLiteral("COMAD6")), QByteArray("started\n\n"));
    const qint64 child = readFileBytes(pidFile).trimmed().toLongLong();
    QVERIFY(child > 0);
    // The background child ends too. It may take a moment after the report, hence the wait.
    QTRY_VERIFY_WITH_TIMEOUT(processGone(child), kFlowTimeoutMs);
}

// A fetch the server never answers must end at the runner's request time limit, and must not keep
// later fetches from being sent.
void TestRemoteCommands::hangingServerDoesNotBlockTheNextFetch()
{
    // One answered fetch first: the hanging one then goes over the connection it left open, so
    // its short time limit has only the server's silence to cut short.
    offer({});
    m_runner->getRemoteCommand();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kFetch).size(), 1, kFlowTimeoutMs);
    // Applies to fetches sent from here on. The queued hanging reply is served once, after which
    // the server returns to the empty offer.
    m_runner->setRequestTimeout(kHangingTimeoutMs);
    m_server->queueResponse(kFetch, Response::hanging());
    m_runner->getRemoteCommand();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kFetch).size(), 2, kFlowTimeoutMs);
    // The next fetch waits behind the hanging one. It needs a new connection, which an
    // instrumented build on a busy machine may take seconds to make: it gets the usual limit.
    m_runner->setRequestTimeout(kFlowTimeoutMs);
    m_runner->getRemoteCommand();
    // The third fetch goes out only after the hanging one timed out, so it may take up to the
    // short limit plus the usual one.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kFetch).size(), 3, kHangingTimeoutMs + kFlowTimeoutMs);
    // The third one is answered, so the runner is free for a fourth.
    m_runner->getRemoteCommand();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kFetch).size(), 4, kFlowTimeoutMs);
}

// Starts from a command interrupted by a restart: its code is claimed, and its record, lock, log
// and folder are on disk. The new runner must report it with the restart text, not with the old
// log.
void TestRemoteCommands::recordLeftByRestartIsReported()
{
    // The command had started: its code is in the list of commands run.
    QCOMPARE(CommandHistory(m_env->dataDir()).claim(QStringLiteral("COMAD5")), CommandHistory::Claimed);
    writeRecord(QStringLiteral("COMAD5"), QStringLiteral("Clean cache"), QStringLiteral("Q5"),
        QStringLiteral("clean"));
    QVERIFY(writeFileBytes(queueDir() + QStringLiteral("COMAD5.jbin.lock"), QByteArray()));
    QVERIFY(writeFileBytes(queueDir() + QStringLiteral("COMAD5.log"), "output of the real run"));
    QVERIFY(QDir().mkpath(queueDir() + QStringLiteral("clean")));
    QVERIFY(writeFileBytes(queueDir() + QStringLiteral("clean/clean.sh"), "echo hi\n"));

    // A 100 ms poll lets the new runner find and report the record soon after it starts, with no
    // call to getRemoteCommand.
    restartRunner(100);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kUpload).size(), 1, kFlowTimeoutMs);
    QCOMPARE(uploadedLog(0, QStringLiteral("COMAD5")),
        QByteArray("Command Clean cache:COMAD5 executed and device restarted"));
    const QList<MultipartBody::Part> parts = MultipartBody::parse(m_server->requestsFor(kUpload).first().body,
        m_server->requestsFor(kUpload).first().header("content-type"));
    // The queue code comes from the record ("Q5"), not from any offer, since none was made.
    QCOMPARE(parts.value(2).body, QByteArray("Q5"));
    // The unpacked folder named in the record is removed, and after the accepted report so are the
    // record and the old log.
    QVERIFY(!QFile::exists(queueDir() + QStringLiteral("clean")));
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(queueDir() + QStringLiteral("COMAD5.jbin")), kFlowTimeoutMs);
    QVERIFY(!QFile::exists(queueDir() + QStringLiteral("COMAD5.log")));
}

// The first report is refused. The record and log stay for another try, but that try must wait for
// the next poll and not follow at once.
void TestRemoteCommands::failedUploadIsOfferedAgainOnlyByTheNextPoll()
{
    QCOMPARE(CommandHistory(m_env->dataDir()).claim(QStringLiteral("COMAD7")), CommandHistory::Claimed);
    writeRecord(QStringLiteral("COMAD7"), QStringLiteral("Reset"), QStringLiteral("Q7"), QString());
    m_server->setResponse(kUpload, Response::refused());
    QElapsedTimer sinceFirst;
    // Starts the clock at the first upload the server receives. The connection is made before the
    // runner starts, so it cannot miss that request.
    connect(m_server, &FakeCareServer::requestReceived, this, [&](const FakeCareServer::Request &request) {
        if (request.action == kUpload && !sinceFirst.isValid())
            sinceFirst.start();
    });
    const int pollMs = 400;
    restartRunner(pollMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kUpload).size(), 1, kFlowTimeoutMs);
    // After the refused report the lock marker goes, while the record and log stay. This is the
    // state a later poll reports again.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(queueDir() + QStringLiteral("COMAD7.jbin.lock")), kFlowTimeoutMs);
    QVERIFY(QFile::exists(queueDir() + QStringLiteral("COMAD7.jbin")));
    QVERIFY(QFile::exists(queueDir() + QStringLiteral("COMAD7.log")));

    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kUpload).size(), 2, kFlowTimeoutMs);
    // The second upload came no sooner than one poll interval after the first.
    QVERIFY2(sinceFirst.elapsed() >= pollMs, qPrintable(QString::number(sinceFirst.elapsed())));
    QCOMPARE(uploadedLog(1, QStringLiteral("COMAD7")),
        QByteArray("Command Reset:COMAD7 executed and device restarted"));

    // With uploads accepted again, the next poll's report deletes the record.
    m_server->setResponse(kUpload, Response::accepted());
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(queueDir() + QStringLiteral("COMAD7.jbin")), kFlowTimeoutMs);
}

// The archive's URL answers 404. The runner must report the downloader's error text as the log and
// delete the record, leaving no partial archive behind.
void TestRemoteCommands::failedDownloadIsReported()
{
    m_server->setPathResponse(QStringLiteral("/files/fix.tar.gz"), Response::httpError(404));
    offer({ command(QStringLiteral("COMAD8"), m_server->url(QStringLiteral("/files/fix.tar.gz")).toString(),
        signedFor("x", QStringLiteral("COMAD8"))) });
    m_runner->getRemoteCommand();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kUpload).size(), 1, kFlowTimeoutMs);
    // The downloader's error text is the log.
    const QByteArray log = uploadedLog(0, QStringLiteral("COMAD8"));
    QVERIFY2(log.contains("Not Found"), log.constData());
    QVERIFY(!QFile::exists(queueDir() + QStringLiteral("fix.tar.gz")));
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(queueDir() + QStringLiteral("COMAD8.jbin")), kFlowTimeoutMs);
}

// Results of downloads that the runner did not ask for, here a form page with its own tag, must
// neither run nor change anything.
void TestRemoteCommands::downloadsOfOthersAreIgnored()
{
    const QString form = m_downloader->baseFolder() + QStringLiteral("/page.png");
    QVERIFY(writeFileBytes(form, "\x89PNG form"));
    QSignalSpy executed(m_runner, &RemoteCommandManager::commandExecuted);
    m_runner->onFileDownloaded(form, QStringLiteral("FORM_PAGE_1"));
    m_runner->onFileDownloadedFailed(form, QStringLiteral("FORM_PAGE_1"), QStringLiteral("boom"));
    // Waiting for the global pool and then delivering posted events lets any work or queued signal
    // these two calls started finish before the checks.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(executed.size(), 0);
    QCOMPARE(readFileBytes(form), QByteArray("\x89PNG form"));
    QCOMPARE(QDir(queueDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// With code FIX1, the archive is downloaded and kept but not run. No report is sent, and the lock
// marker stays for the scan at the next start.
void TestRemoteCommands::commandWithoutRunnerKeyIsDownloadedButNotRun()
{
    const QByteArray archive = scriptArchive("fix", "fix.sh", markingScript());
    offerArchive(QStringLiteral("FIX1"), QStringLiteral("fix.tar.gz"), archive,
        signedFor(archive, QStringLiteral("FIX1")));
    // Spying on the downloader, not the runner, shows that the download itself finished.
    QSignalSpy downloaded(m_downloader, &AsyncDownloader::downloaded);
    m_runner->getRemoteCommand();
    QVERIFY(downloaded.wait(kFlowTimeoutMs));
    // After the download, any work the runner handed to the pool is finished and its queued
    // signals are delivered, so the checks see the final state.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kFlowTimeoutMs));
    QCoreApplication::sendPostedEvents();
    QVERIFY(!QFile::exists(sideEffect()));
    QCOMPARE(readFileBytes(queueDir() + QStringLiteral("fix.tar.gz")), archive);
    // The record keeps its marker: only the scan after the next start reports it.
    QVERIFY(QFile::exists(queueDir() + QStringLiteral("FIX1.jbin.lock")));
    QCOMPARE(m_server->requestsFor(kUpload).size(), 0);
}

// The runner is deleted while its script is still in its one-second sleep. The deletion must wait
// for the run to end and its cleanup to happen.
void TestRemoteCommands::runnerDestroyedWhileScriptRunsWaitsForIt()
{
    const QString started = m_env->app().path() + QStringLiteral("/started");
    const QByteArray archive = scriptArchive(
        "slow", "slow.sh", "touch '" + QFile::encodeName(started) + "'\nsleep 1\necho done\n");
    offerArchive(QStringLiteral("COMAD9"), QStringLiteral("slow.tar.gz"), archive,
        signedFor(archive, QStringLiteral("COMAD9")));
    m_runner->getRemoteCommand();
    // The "started" file shows the script is running before the runner is deleted.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), kFlowTimeoutMs);
    delete m_runner;
    m_runner = nullptr;
    // The run ended before the runner did: its log is complete and its folder cleaned.
    QCOMPARE(readFileBytes(queueDir() + QStringLiteral("COMAD9.log")), QByteArray("done\n\n"));
    QVERIFY(!QFile::exists(queueDir() + QStringLiteral("slow")));
}

// A code that has run and been reported is refused on its next offer, even by a new runner, and
// its report says so.
void TestRemoteCommands::commandCodeRunsOnlyOnce()
{
    const QByteArray archive = scriptArchive("fix", "fix.sh", markingScript());
    offerArchive(QStringLiteral("COMAD1"), QStringLiteral("fix.tar.gz"), archive,
        signedFor(archive, QStringLiteral("COMAD1")));
    QSignalSpy downloads(m_runner, &RemoteCommandManager::downloadFile);
    m_runner->getRemoteCommand();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kUpload).size(), 1, kFlowTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(queueDir() + QStringLiteral("COMAD1.jbin")), kFlowTimeoutMs);
    // Removing the mark lets the check at the end show whether the second offer ran the script.
    QVERIFY(QFile::remove(sideEffect()));

    // The same signed offer again, also after a restart of the runner.
    restartRunner(10000);
    m_runner->getRemoteCommand();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kUpload).size(), 2, kFlowTimeoutMs);
    QCOMPARE(uploadedLog(1, QStringLiteral("COMAD1")), QByteArray("command refused: it has run already"));
    QCOMPARE(downloads.size(), 1);
    QVERIFY(!QFile::exists(sideEffect()));
}

// The archive holds scripts, but none is named like the folder "fix". The runner must report that
// it ran nothing and remove both the archive and its folder.
void TestRemoteCommands::archiveWithoutItsScriptRunsNothing()
{
    const QByteArray archive = TarBuilder()
                                   .folder("fix/")
                                   .file("fix/other.sh", markingScript())
                                   .file("fix/notes.txt", "x")
                                   .bytes();
    offerArchive(QStringLiteral("COMAD3"), QStringLiteral("fix.tar.gz"), archive,
        signedFor(archive, QStringLiteral("COMAD3")));
    m_runner->getRemoteCommand();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kUpload).size(), 1, kFlowTimeoutMs);
    QCOMPARE(uploadedLog(0, QStringLiteral("COMAD3")),
        QByteArray("nothing run: the archive holds no script named like its folder"));
    QVERIFY(!QFile::exists(sideEffect()));
    QVERIFY(!QFile::exists(queueDir() + QStringLiteral("fix")));
    QVERIFY(!QFile::exists(queueDir() + QStringLiteral("fix.tar.gz")));
}

// Rows differ in what the script does after its child has written its pid.
void TestRemoteCommands::everythingTheScriptStartsEndsAtTheLimit_data()
{
    // The script starts a child that leaves its session and process group, then either waits
    // or ends at once.
    QTest::addColumn<QByteArray>("rest");
    QTest::newRow("script still running") << QByteArray("sleep 60\n");
    QTest::newRow("script ended") << QByteArray("exit 0\n");
    // A null QByteArray, unlike the empty rows, makes the test start the child from a subshell
    // that ends at once.
    QTest::newRow("child of an ended parent") << QByteArray();
}

// setsid puts the child in its own session and process group, so stopping the script's group does
// not reach it. The runner must end it all the same before it reports.
void TestRemoteCommands::everythingTheScriptStartsEndsAtTheLimit()
{
    QFETCH(QByteArray, rest);
    const QString setsid = QStandardPaths::findExecutable(QStringLiteral("setsid"));
    if (setsid.isEmpty())
        QSKIP("no setsid on this machine");
    const QByteArray pidFile = QFile::encodeName(m_env->app().path() + QStringLiteral("/child.pid"));
    // "child of an ended parent": the detached child is started by a subshell that ends at once.
    const QByteArray start = rest.isNull()
        ? "( " + QFile::encodeName(setsid) + " sh -c 'echo $$ > " + pidFile + "; exec sleep 30' & ) \n"
        : QFile::encodeName(setsid) + " sh -c 'echo $$ > " + pidFile + "; exec sleep 30' &\n";
    // The loop waits until the pid file is non-empty, so the child exists before the script goes
    // on or ends.
    const QByteArray script
        = "echo started\n" + start + "while [ ! -s " + pidFile + " ]; do sleep 0.05; done\n" + rest;
    const QByteArray archive = scriptArchive("slow", "slow.sh", script);
    offerArchive(QStringLiteral("COMAD6"), QStringLiteral("slow.tar.gz"), archive,
        signedFor(archive, QStringLiteral("COMAD6")));
    QElapsedTimer clock;
    clock.start();
    m_runner->getRemoteCommand();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kUpload).size(), 1, kFlowTimeoutMs);
    const qint64 child = readFileBytes(QFile::decodeName(pidFile)).trimmed().toLongLong();
    QVERIFY(child > 0);
    // Gone by the time the log is reported, not later.
    QVERIFY2(processGone(child), qPrintable(QString::number(child)));
    // The report comes no sooner than 3 s even in the rows where the script ends at once, so the
    // runner waits while the child lives.
    QVERIFY(clock.elapsed() >= 3000);
    QCOMPARE(uploadedLog(0, QStringLiteral("COMAD6")), QByteArray("started\n\n"));
}

// Rows give the list file as found, the codes claimed in order, what each claim returns, and the
// file afterwards.
void TestRemoteCommands::historyKeepsEveryCode_data()
{
    QTest::addColumn<QByteArray>("before"); // the list as found; null when there is none
    QTest::addColumn<QStringList>("claims");
    QTest::addColumn<QList<int>>("results");
    QTest::addColumn<QByteArray>("after");
    const auto codes = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
    QTest::newRow("no list yet") << QByteArray() << codes("COMAD1 COMAD2 COMAD3")
                                 << QList<int> { CommandHistory::Claimed, CommandHistory::Claimed,
                                        CommandHistory::Claimed }
                                 << QByteArray("COMAD1\nCOMAD2\nCOMAD3\n");
    QTest::newRow("several codes listed")
        << QByteArray("COMAD1\nCOMAD2\nCOMAD3\n") << codes("COMAD4 COMAD2 COMAD5")
        << QList<int> { CommandHistory::Claimed, CommandHistory::RanBefore, CommandHistory::Claimed }
        << QByteArray("COMAD1\nCOMAD2\nCOMAD3\nCOMAD4\nCOMAD5\n");
    // "COMAD2" still counts without a line feed after it. The line feed is added before "COMAD3"
    // is appended.
    QTest::newRow("last line without its line feed")
        << QByteArray("COMAD1\nCOMAD2") << codes("COMAD2 COMAD3")
        << QList<int> { CommandHistory::RanBefore, CommandHistory::Claimed }
        << QByteArray("COMAD1\nCOMAD2\nCOMAD3\n");
    // "COMAD10" is listed, yet "COMAD1" is new, so codes are matched as whole lines, not as
    // prefixes.
    QTest::newRow("a code is no prefix of another")
        << QByteArray("COMAD10\n") << codes("COMAD1") << QList<int> { CommandHistory::Claimed }
        << QByteArray("COMAD10\nCOMAD1\n");
}

// Claims each code against the row's list, compares the result and the file, and checks that every
// claimed code counts as run. It then makes the list unreadable and claims once more.
void TestRemoteCommands::historyKeepsEveryCode()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, claims);
    QFETCH(QList<int>, results);
    QFETCH(QByteArray, after);
    const QString list = runList();
    if (!before.isNull())
        QVERIFY(writeFileBytes(list, before));
    const CommandHistory history(m_env->dataDir());
    // The results are stored as ints in the row, hence the cast of the enum.
    for (int i = 0; i < claims.size(); ++i)
        QCOMPARE(int(history.claim(claims.at(i))), results.at(i));
    QCOMPARE(readFileBytes(list), after);
    for (const QString &code : claims)
        QVERIFY(CommandHistory(m_env->dataDir()).hasRun(code));
    // The list is the only file in the queue folder, so no temporary file is left after it is
    // rewritten.
    QCOMPARE(QDir(queueDir()).entryList(QDir::Files), QStringList { QStringLiteral("commands-run.txt") });

    // A list that cannot be read is never replaced, and nothing may run.
    QVERIFY(QFile::remove(list));
    // A folder in the list's place can be neither read nor replaced.
    QVERIFY(QDir().mkpath(list));
    QCOMPARE(history.claim(QStringLiteral("COMAD9")), CommandHistory::NotRecorded);
    // The claim that failed left the folder in place.
    QVERIFY(QFileInfo(list).isDir());
}

// The script appends to the mark file, so a second run would leave "ran\n" twice. The runner is
// asked again while the script sleeps, and the code must not run a second time.
void TestRemoteCommands::codeOfferedAgainWhileItRunsRunsOnce()
{
    const QString started = m_env->app().path() + QStringLiteral("/started");
    const QByteArray archive = scriptArchive("fix", "fix.sh",
        "echo ran >> '" + QFile::encodeName(sideEffect()) + "'\ntouch '" + QFile::encodeName(started)
            + "'\nsleep 1\necho done\n");
    offerArchive(QStringLiteral("COMAD1"), QStringLiteral("fix.tar.gz"), archive,
        signedFor(archive, QStringLiteral("COMAD1")));
    QSignalSpy downloads(m_runner, &RemoteCommandManager::downloadFile);
    m_runner->getRemoteCommand();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), kFlowTimeoutMs);

    // While it runs: its code is taken, and the server's next offer of it is not answered.
    QCOMPARE(CommandHistory(m_env->dataDir()).claim(QStringLiteral("COMAD1")), CommandHistory::RanBefore);
    m_runner->getRemoteCommand();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kUpload).size(), 1, kFlowTimeoutMs);
    // Exactly two fetches: the second offer was fetched but produced no second download or report.
    QCOMPARE(m_server->requestsFor(kFetch).size(), 2);
    QCOMPARE(uploadedLog(0, QStringLiteral("COMAD1")), QByteArray("done\n\n"));
    // Waits for the pool to be idle before the counts are read, so any late work of the second
    // offer would show in them.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kFlowTimeoutMs));
    QCOMPARE(downloads.size(), 1);
    QCOMPARE(readFileBytes(sideEffect()), QByteArray("ran\n"));
}

// The archive never arrives. The command is offered twice, then nothing, and only one download may
// be requested.
void TestRemoteCommands::offerRepeatedWhileItsArchiveDownloadsIsFetchedOnce()
{
    // The archive never arrives; the server offers the command again meanwhile (its report is
    // still missing), then nothing more.
    const QByteArray archive = scriptArchive("fix", "fix.sh", markingScript());
    const QString path = QStringLiteral("/files/fix.tar.gz");
    m_server->setPathResponse(path, Response::hanging());
    const QJsonObject offered = command(QStringLiteral("COMAD1"), m_server->url(path).toString(),
        signedFor(archive, QStringLiteral("COMAD1")));
    const Response offer
        = Response::accepted(QJsonObject { { QStringLiteral("commandData"), QJsonArray { offered } } });
    // The two queued offers are served to the first two fetches. The empty reply set next answers
    // the third fetch and any later one.
    m_server->queueResponse(kFetch, offer);
    m_server->queueResponse(kFetch, offer);
    m_server->setResponse(
        kFetch, Response::accepted(QJsonObject { { QStringLiteral("commandData"), QJsonArray() } }));
    QSignalSpy downloads(m_runner, &RemoteCommandManager::downloadFile);
    // The three calls are sent one after another, each once the reply before it was handled.
    for (int i = 0; i < 3; ++i)
        m_runner->getRemoteCommand();
    // The third fetch is sent once the second reply was handled.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kFetch).size(), 3, kFlowTimeoutMs);
    QCOMPARE(downloads.size(), 1);
}

void TestRemoteCommands::commandRunSurvivesAPowerCut_data()
{
    // When the power goes: while the script runs, or right after the command has run (its log
    // written, its report not yet sent). The server never takes the report, so it offers the
    // command again after the restart.
    QTest::addColumn<bool>("whileScriptRuns");
    QTest::newRow("while the script runs") << true;
    QTest::newRow("once the command has run") << false;
}

// Runs the data folder on a loop-mounted ext4 image and copies the image at the moment of a
// simulated power cut. The device then restarts from that copy and must report the command as
// already run, without running it again.
void TestRemoteCommands::commandRunSurvivesAPowerCut()
{
    QFETCH(bool, whileScriptRuns);
    const QString unavailable = LoopDisk::unavailableReason();
    if (!unavailable.isEmpty())
        QSKIP(qPrintable(QStringLiteral("POWER-CUT TEST NOT RUN: %1. Commands are not checked against "
                                        "a power cut on this machine; run the test as root on a "
                                        "machine with loop devices.")
                             .arg(unavailable)));
    // The data folder is a small ext4 disk; the disk image at the moment of the cut is what the
    // device starts with afterwards.
    stopDevice();
    const QString liveImage = m_env->app().path() + QStringLiteral("/live.img");
    const QString cutImage = m_env->app().path() + QStringLiteral("/cut.img");
    QString error;
    QVERIFY2(LoopDisk::format(liveImage, 32, &error), qPrintable(error));
    LoopDisk disk;
    // Without ext4's guess at files replaced unsynced, which other file systems do not make.
    QVERIFY2(
        disk.mount(liveImage, m_env->dataDir(), QStringLiteral("noauto_da_alloc")), qPrintable(disk.error()));
    QVERIFY(QDir().mkpath(queueDir()));
    ::sync(); // the folders are there before any command comes
    m_downloader = new AsyncDownloader(QStringLiteral("forms"));
    // Without polls: the refused report is not offered again, however long the copy of the disk
    // takes, so that the live device sends it exactly once.
    restartRunner(kNoPollMs);

    m_server->setResponse(kUpload, Response::refused());
    const QByteArray archive = scriptArchive("fix", "fix.sh",
        "echo ran > '" + QFile::encodeName(sideEffect()) + "'\n" + (whileScriptRuns ? "sleep 1\n" : ""));
    offerArchive(QStringLiteral("COMAD1"), QStringLiteral("fix.tar.gz"), archive,
        signedFor(archive, QStringLiteral("COMAD1")));
    // States of the image copy. Only the first caller moves it from Waiting to Copying, and the
    // result is written when the copy ends.
    enum { Waiting, Copying, Copied, NotCopied };
    // Atomic because copy may run in the thread that emits commandExecuted while the test thread
    // polls it.
    std::atomic<int> cut { Waiting };
    // compare_exchange_strong makes copy do its work at most once, even if both the signal and the
    // test call it.
    const auto copy = [&] {
        int expected = Waiting;
        if (cut.compare_exchange_strong(expected, Copying))
            cut = LoopDisk::copyImage(liveImage, cutImage, &error) ? Copied : NotCopied;
    };
    if (!whileScriptRuns)
        connect(m_runner, &RemoteCommandManager::commandExecuted, this, copy, Qt::DirectConnection);
    m_runner->getRemoteCommand();
    if (whileScriptRuns) {
        // The script has written its mark and is in its one-second sleep, so the copy catches it
        // mid-run.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sideEffect()), kFlowTimeoutMs);
        copy();
    }
    QTRY_VERIFY_WITH_TIMEOUT(cut == Copied || cut == NotCopied, kFlowTimeoutMs);
    // A failed copy shows LoopDisk's error text.
    QVERIFY2(cut == Copied, qPrintable(error));
    // The live device goes on until its report was refused, so nothing of it is still on the way.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kUpload).size(), 1, kFlowTimeoutMs);
    // Once the lock is gone the live device has finished with the refused report, so nothing of it
    // is still being written to the disk before it is unmounted.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(queueDir() + QStringLiteral("COMAD1.jbin.lock")), kFlowTimeoutMs);
    stopDevice();
    QVERIFY2(disk.unmount(), qPrintable(disk.error()));
    // The mark lies outside the disk. Removing it lets the end of the test show whether the
    // restarted device ran the script.
    QVERIFY(QFile::remove(sideEffect()));

    // The device starts again on the disk as the cut left it, and the same offer comes.
    QVERIFY2(disk.mount(cutImage, m_env->dataDir()), qPrintable(disk.error()));
    m_downloader = new AsyncDownloader(QStringLiteral("forms"));
    restartRunner(10000);
    m_server->setResponse(kUpload, Response::accepted());
    QSignalSpy downloads(m_runner, &RemoteCommandManager::downloadFile);
    // The same signed offer is fetched again. The second upload must be the restart report, with
    // no download and no run.
    m_runner->getRemoteCommand();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kUpload).size(), 2, kFlowTimeoutMs);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kFlowTimeoutMs));
    QVERIFY2(!QFile::exists(sideEffect()), "the command ran again after the power cut");
    QCOMPARE(downloads.size(), 0);
    QCOMPARE(uploadedLog(1, QStringLiteral("COMAD1")),
        QByteArray("Command Fix printer:COMAD1 executed and device restarted"));
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(queueDir() + QStringLiteral("COMAD1.jbin")), kFlowTimeoutMs);
    stopDevice();
    QVERIFY2(disk.unmount(), qPrintable(disk.error()));
}

// Each kind stops the command before it runs and pairs it with the text its report must contain.
// Every kind gets one row where the repeated report follows a poll and one where it follows a
// restart.
void TestRemoteCommands::commandNotRunIsReportedWithItsReasonEveryTime_data()
{
    // Why the command did not run, and what its report says; then whether the runner restarts
    // between the failed report and the next one.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("restart");
    const QList<QPair<QString, QString>> kinds {
        { QStringLiteral("unsigned"), QStringLiteral("no signature") },
        { QStringLiteral("for another device"), QStringLiteral("for another device") },
        { QStringLiteral("expired"), QStringLiteral("has expired") },
        { QStringLiteral("archive tampered with"), QStringLiteral("does not match its signed manifest") },
        { QStringLiteral("archive refused when unpacked"), QStringLiteral("member that is no plain file") },
        { QStringLiteral("no script"), QStringLiteral("no script named like its folder") },
        { QStringLiteral("download failed"), QStringLiteral("Not Found") },
    };
    for (const auto &kind : kinds) {
        QTest::addRow("%s, next poll", qPrintable(kind.first)) << kind.first << kind.second << false;
        QTest::addRow("%s, after a restart", qPrintable(kind.first)) << kind.first << kind.second << true;
    }
}

// The first report of a command that did not run is refused. The second one, whether from the next
// poll or from a new runner, must still give the reason and never claim the command ran.
void TestRemoteCommands::commandNotRunIsReportedWithItsReasonEveryTime()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QFETCH(bool, restart);
    const QString code = QStringLiteral("COMAD2");
    const QDateTime inAnHour = QDateTime::currentDateTimeUtc().addSecs(3600);
    QByteArray archive = scriptArchive("fix", "fix.sh", markingScript());
    // A symbolic link member: the signature holds, but the check of the members refuses the
    // archive.
    if (kind == QLatin1String("archive refused when unpacked"))
        archive = TarBuilder()
                      .folder("fix/")
                      .file("fix/fix.sh", markingScript())
                      .symlink("fix/etc", "/etc")
                      .bytes();
    // The only script is "other.sh", which is not named like its folder.
    if (kind == QLatin1String("no script"))
        archive = scriptArchive("fix", "other.sh", markingScript());
    QByteArray signature = signedFor(archive, code);
    if (kind == QLatin1String("unsigned"))
        signature = QByteArray();
    if (kind == QLatin1String("for another device"))
        signature = m_key->signCommand(archive, code, QStringLiteral("VD-0043"), inAnHour);
    if (kind == QLatin1String("expired"))
        signature
            = m_key->signCommand(archive, code, kMachineNo, QDateTime::currentDateTimeUtc().addSecs(-60));
    if (kind == QLatin1String("archive tampered with"))
        signature = signedFor(archive + "#", code);
    offerArchive(code, QStringLiteral("fix.tar.gz"), archive, signature);
    if (kind == QLatin1String("download failed"))
        m_server->setPathResponse(QStringLiteral("/files/fix.tar.gz"), Response::httpError(404));
    // The first report does not reach the server; the next one does.
    m_server->queueResponse(kUpload, Response::refused());
    m_server->setResponse(kUpload, Response::accepted());

    m_runner->getRemoteCommand();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kUpload).size(), 1, kFlowTimeoutMs);
    // The lock goes once the refused report is handled, so the record is ready to be reported
    // again.
    QTRY_VERIFY_WITH_TIMEOUT(
        !QFile::exists(queueDir() + code + QStringLiteral(".jbin.lock")), kFlowTimeoutMs);
    // Either a new runner with a 100 ms poll, or the same runner with its poll shortened, sends
    // the second report.
    if (restart)
        restartRunner(100);
    else
        m_runner->setPollInterval(100);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kUpload).size(), 2, kFlowTimeoutMs);
    for (int report = 0; report < 2; ++report) {
        const QByteArray log = uploadedLog(report, code);
        // Both reports must hold the reason. Neither may be the restart text, which contains
        // "executed".
        QVERIFY2(log.contains(reason.toUtf8()) && !log.contains("executed"),
            qPrintable(QStringLiteral("report %1: %2").arg(report + 1).arg(QString::fromUtf8(log))));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(queueDir() + code + QStringLiteral(".jbin")), kFlowTimeoutMs);
    QVERIFY(!QFile::exists(sideEffect()));
    // Not run, so not recorded as run: a valid offer of the code later may still run.
    QVERIFY(!CommandHistory(m_env->dataDir()).hasRun(code));
}

// Rows give whether the list of commands run can be read after the restart, and the report then
// expected.
void TestRemoteCommands::commandStoppedBeforeItStartedIsReportedAsNotRun_data()
{
    // Whether the list of commands run can be read at the next start, and the report then.
    QTest::addColumn<bool>("listReadable");
    QTest::addColumn<QByteArray>("report");
    QTest::newRow("list readable") << true
                                   << QByteArray("not run: the program stopped before the command started");
    // Nobody can tell whether it started: the report does not claim that it did not.
    QTest::newRow("list unreadable") << false
                                     << QByteArray(
                                            "Command Fix printer:COMAD1 executed and device restarted");
}

// The program stops while the archive of a signed command is still downloading. The next start
// must report that the command did not run, or, when the list cannot be read, the restart text.
void TestRemoteCommands::commandStoppedBeforeItStartedIsReportedAsNotRun()
{
    QFETCH(bool, listReadable);
    QFETCH(QByteArray, report);
    // A signed command whose archive is still on the way when the program stops.
    const QByteArray archive = scriptArchive("fix", "fix.sh", markingScript());
    const QString path = QStringLiteral("/files/fix.tar.gz");
    // The archive's request never gets an answer, so the download is still under way when the
    // device stops.
    m_server->setPathResponse(path, Response::hanging());
    QSignalSpy asked(m_server, &FakeCareServer::requestReceived);
    offer({ command(QStringLiteral("COMAD1"), m_server->url(path).toString(),
        signedFor(archive, QStringLiteral("COMAD1"))) });
    m_runner->getRemoteCommand();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QList<QVariant> &request : asked) {
                if (request.first().value<FakeCareServer::Request>().path == path)
                    return true;
            }
            return false;
        }(),
        kFlowTimeoutMs);
    stopDevice();
    if (!listReadable)
        QVERIFY(QDir().mkpath(runList()));

    m_downloader = new AsyncDownloader(QStringLiteral("forms"));
    // A new downloader and a runner with a 100 ms poll, so the record left on disk is reported
    // soon after the start.
    restartRunner(100);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kUpload).size(), 1, kFlowTimeoutMs);
    QCOMPARE(uploadedLog(0, QStringLiteral("COMAD1")), report);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(queueDir() + QStringLiteral("COMAD1.jbin")), kFlowTimeoutMs);
    QVERIFY(!QFile::exists(sideEffect()));
}

// Rows name the way the list fails. The list starts with COMAD1 in it.
void TestRemoteCommands::commandThatCannotBeListedNeverRuns_data()
{
    // How the list of commands run fails. The code ran once before; the list as the test
    // finds it afterwards says whether the list was kept.
    QTest::addColumn<QString>("fault");
    QTest::newRow("list cannot be written") << QStringLiteral("write");
    QTest::newRow("list cannot be opened") << QStringLiteral("open");
    QTest::newRow("list cannot be read whole") << QStringLiteral("read");
}

// A command whose code cannot be written into the list of commands run must not run. Its report
// must say why, and the list must not be changed or replaced.
void TestRemoteCommands::commandThatCannotBeListedNeverRuns()
{
    QFETCH(QString, fault);
    QVERIFY(writeFileBytes(runList(), "COMAD1\n"));
    if (fault == QLatin1String("write")) {
        // The list is readable, but its replacement cannot be made.
        QVERIFY(QDir().mkpath(runList() + QStringLiteral(".new")));
    } else {
        // The list is a link, which a replacement would take the place of: to a folder, which
        // cannot be opened as a file, or to a file whose size says less than it holds.
        QVERIFY(QFile::remove(runList()));
        const QString target
            = fault == QLatin1String("open") ? m_env->app().path() : QStringLiteral("/proc/version");
        QVERIFY(QFile::link(target, runList()));
    }
    const QFileInfo before(runList());
    // For a link, its target is what must stay the same; otherwise the file's content is.
    const QByteArray listBefore
        = before.isSymLink() ? before.symLinkTarget().toUtf8() : readFileBytes(runList());

    // Asked directly: nothing is recorded, and COMAD1 is not taken for a new code.
    QCOMPARE(CommandHistory(m_env->dataDir()).claim(QStringLiteral("COMAD2")), CommandHistory::NotRecorded);
    // COMAD1 is found only when the list can still be read, that is, in the "write" row. In the
    // other rows it is neither found nor treated as new.
    QCOMPARE(CommandHistory(m_env->dataDir()).claim(QStringLiteral("COMAD1")),
        fault == QLatin1String("write") ? CommandHistory::RanBefore : CommandHistory::NotRecorded);

    // A signed command offered meanwhile does not run, and its report says why.
    const QByteArray archive = scriptArchive("fix", "fix.sh", markingScript());
    offerArchive(QStringLiteral("COMAD2"), QStringLiteral("fix.tar.gz"), archive,
        signedFor(archive, QStringLiteral("COMAD2")));
    m_runner->getRemoteCommand();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kUpload).size(), 1, kFlowTimeoutMs);
    // Waits for any work of the offer to finish before the mark file is checked.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kFlowTimeoutMs));
    QVERIFY2(!QFile::exists(sideEffect()), "a command that could not be recorded as run ran");
    QCOMPARE(uploadedLog(0, QStringLiteral("COMAD2")),
        QByteArray("nothing run: the command could not be recorded as run"));

    // The list is as it was.
    const QFileInfo after(runList());
    QCOMPARE(after.isSymLink(), before.isSymLink());
    // A link is still a link to the same target, and a file still holds the same text.
    QCOMPARE(after.isSymLink() ? after.symLinkTarget().toUtf8() : readFileBytes(runList()), listBefore);
}

// Runs the tests with a QCoreApplication, without a GUI. The moc output is included because the
// test class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRemoteCommands)
#include "tst_remotecommands.moc"
