// Admission books survive the process being killed at any moment while they are saved and
// sent: after restarts and resumes every page whose save returned is accepted by the
// server, with all of its ink.
#include "fakecareserver.h"
#include "killedchild.h"
#include "orderstestenv.h"
#include "testseed.h"
#include "vocabulary.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

using Response = FakeCareServer::Response;

// The pages the server accepted ("book page ink"), brought up to date from the requests that came
// or were answered since the last look: an answered request is looked at once, so a look costs
// what is new, not every request so far (the test looks every 50 ms while the server, on the
// same thread, takes hundreds of requests). A request's answer can go out after
// the request came: until it did, the request is looked at again.
class AcceptedPages
{
public:
    explicit AcceptedPages(const FakeCareServer &server)
        : m_server(server)
    {
    }

    const QSet<QString> &update()
    {
        const QList<FakeCareServer::Request> requests = m_server.requests();
        QVector<int> unanswered;
        for (const int index : qAsConst(m_unanswered))
            take(requests.at(index), index, unanswered);
        for (; m_taken < requests.size(); ++m_taken)
            take(requests.at(m_taken), m_taken, unanswered);
        m_unanswered = unanswered;
        return m_pages;
    }

private:
    void take(const FakeCareServer::Request &request, int index, QVector<int> &unanswered)
    {
        if (request.answerStatus == 0)
            unanswered << index;
        else if (request.answeredYes())
            m_pages.insert(request.bodyItem(QStringLiteral("book_no")) + QLatin1Char(' ')
                + request.bodyItem(QStringLiteral("page_no")) + QLatin1Char(' ')
                + request.bodyItem(QStringLiteral("file_data")));
    }

    const FakeCareServer &m_server;
    QSet<QString> m_pages;
    int m_taken = 0; // requests before this one were looked at
    QVector<int> m_unanswered; // of those, the ones whose answer had not gone out
};

} // namespace

// Program after program is killed at a random moment while it saves and sends admission books,
// each finding the books its predecessors left (refused pages among them); then one program sends
// all that is left. The rounds share one application folder and server; the send is a function of
// its own, because QtTest's limit on a function's time counts the whole function, and the rounds
// and the send in one function came near it in an instrumented build on a busy machine.
class TestAdmissionCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedWhileSavingAndSendingBooks();
    void leftPagesAllReachTheServer();

private:
    QString childPath() const
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/orderscrashchild");
    }

    std::unique_ptr<OrdersTestEnv> m_env;
    FakeCareServer m_server;
    // Requests answered "yes", by book, page and the ink they carried.
    std::unique_ptr<AcceptedPages> m_accepted;
    QRandomGenerator m_random;
    QSet<QString> m_saved; // "<book_no> <page_no> <ink>" of every page whose save returned
    int m_rounds = 0; // rounds run
};

void TestAdmissionCrash::initTestCase()
{
    QVERIFY(QFile::exists(childPath()));
    m_env = std::make_unique<OrdersTestEnv>();
    QVERIFY(m_env->isValid());
    QVERIFY(m_server.start());
    m_accepted = std::make_unique<AcceptedPages>(m_server);
    m_random.seed(testSeed());
}

void TestAdmissionCrash::killedWhileSavingAndSendingBooks()
{
    const QString url = m_server.url().toString();
    QElapsedTimer clock;
    clock.start();
    const int rounds = 16;
    for (int round = 0; round < rounds; ++round) {
        ++m_rounds;
        // Some rounds (always the second) refuse every page: those books are archived and go
        // out again later.
        const bool answeringYes = round != 1 && m_random.bounded(4) != 0;
        const int delay = int(m_random.bounded(20));
        m_server.setDefaultResponse(
            answeringYes ? Response::accepted().delayed(delay) : Response::refused().delayed(delay));
        QProcess child;
        child.setProcessEnvironment(killedChildEnvironment());
        child.start(childPath(), { m_env->app().appDir(), url, QStringLiteral("books") });
        QVERIFY(child.waitForStarted());
        QSignalSpy output(&child, &QProcess::readyReadStandardOutput);
        // Its first line; an instrumented child on a busy machine may take seconds to start.
        QVERIFY(output.wait(30000));
        // Let it run for a random while, then kill it without warning.
        QSignalSpy finished(&child, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        QTimer::singleShot(int(m_random.bounded(250)), &child, &QProcess::kill);
        // An instrumented child gives back its memory slowly on a busy machine.
        QVERIFY(finished.wait(30000));
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (line.startsWith("BOOK "))
                m_saved.insert(QString::fromUtf8(line.mid(5)));
        }
    }
    QVERIFY(m_saved.size() >= rounds * 3);
    qInfo() << "rounds took" << clock.elapsed() << "ms";
}

void TestAdmissionCrash::leftPagesAllReachTheServer()
{
    if (m_rounds == 0)
        QSKIP("no program was killed before");
    QElapsedTimer clock;
    clock.start();
    // A last run sends whatever is left.
    m_server.setDefaultResponse(Response::accepted());
    QProcess resume;
    resume.start(childPath(), { m_env->app().appDir(), m_server.url().toString(), QStringLiteral("resume") });
    QVERIFY(resume.waitForStarted());
    const auto left = [this] { return (m_saved - m_accepted->update()).size(); };
    // The more pages were saved and the busier the machine, the longer they take; it fails when
    // 30 s pass without one more page accepted.
    for (int before = left(); before > 0; before = left())
        QTRY_VERIFY_WITH_TIMEOUT(left() < before, 30000);
    resume.kill();
    resume.waitForFinished(5000);
    qInfo() << "pages saved:" << m_saved.size() << "requests:" << m_server.requestCount() << "sent in"
            << clock.elapsed() << "ms";
    const QSet<QString> lost = m_saved - m_accepted->update();
    QVERIFY2(lost.isEmpty(), qPrintable(QStringList(lost.values()).join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestAdmissionCrash)
#include "tst_admissioncrash.moc"
