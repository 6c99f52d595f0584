// The engine's reply dispatch: one care-server reply handed to the engine as if it had just
// arrived for a queued call, with everything the handling of its process does (the envelope,
// the cache files, the reference data, the sync plan, the paper types, the follow-up calls).
//
// An input is a first line "PROCESS PRIORITY STATUS" and the reply body after it:
//   PROCESS   the process number of the call (1..29; others wrap round)
//   PRIORITY  0..4 (modulo 5)
//   STATUS    the HTTP status; 0 for a call that never reached the server
// Each input starts from empty stores and an empty data folder, and the engine has no server
// address, so follow-up calls are dropped unsent and nothing leaves the machine.

#include "cloudapiengine.h"
#include "epaperstats.h"
#include "fuzztarget.h"
#include "platformpaths.h"
#include "rmusersettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkReply>

#include <algorithm>
#include <cstring>

namespace {

// A finished reply with a fixed body.
class CannedReply : public QNetworkReply
{
public:
    CannedReply(const QByteArray &body, int status)
        : m_body(body)
    {
        setUrl(QUrl(QStringLiteral("https://care.invalid/api/index.php")));
        if (status == 0) {
            setError(QNetworkReply::ConnectionRefusedError, QStringLiteral("Connection refused"));
        } else {
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
            if (status >= 400)
                setError(QNetworkReply::InternalServerError, QStringLiteral("Server error"));
        }
        open(QIODevice::ReadOnly);
        setFinished(true);
    }

    void abort() override { }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return m_body.size() - m_position + QNetworkReply::bytesAvailable();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min<qint64>(maxSize, m_body.size() - m_position);
        std::memcpy(data, m_body.constData() + m_position, size_t(n));
        m_position += n;
        return n;
    }

private:
    QByteArray m_body;
    qint64 m_position = 0;
};

struct Call
{
    processItem item;
    int status = 200;
    QByteArray body;
};

Call parseInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const int lineEnd = input.indexOf('\n');
    const QList<QByteArray> fields = (lineEnd < 0 ? input : input.left(lineEnd)).simplified().split(' ');
    auto number = [&fields](int i) { return i < fields.size() ? fields.at(i).toUInt() : 0u; };
    Call call;
    call.item.process = APIPROCESS((number(0) + BINDER_VIEWER - 1u) % BINDER_VIEWER + 1);
    call.item.priority = Priority(number(1) % 5);
    call.status = int(number(2) % 1000);
    // The arguments the engine's own calls give: a page number, a page-info code, a list page.
    call.item.arg1 = QStringLiteral("1");
    call.item.arg2 = QStringLiteral("code-1");
    call.item.arg3 = QStringLiteral("1");
    call.body = lineEnd < 0 ? QByteArray() : input.mid(lineEnd + 1);
    return call;
}

} // namespace

// The engine names this class its friend: it hands the engine a reply as the answer to a call in
// flight.
class EngineProbe
{
public:
    static void deliver(CloudApiEngine &engine, const processItem &item, const QByteArray &body, int status)
    {
        auto *reply = new CannedReply(body, status);
        engine.runningProcesses.insert(reply, item);
        engine.processFinished(reply);
    }
};

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzTarget::startApplication(argc, argv);
    PlatformPaths::setApplicationDir(FuzzTarget::scratchDir() + QStringLiteral("/app"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Call call = parseInput(data, size);
    const QString app = PlatformPaths::applicationDir();
    QDir(app).removeRecursively();
    QDir().mkpath(app + QStringLiteral("/conf"));

    epaper_settings = new RMUserSettings;
    epaper_stats = new EPaperStats(EPaperStats::defaultPath(), QSettings::IniFormat);
    {
        CloudApiEngine engine;
        EngineProbe::deliver(engine, call.item, call.body, call.status);
        // The reply, and whatever the handling let go of, is deleted later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete epaper_stats;
    epaper_stats = nullptr;
    delete epaper_settings;
    epaper_settings = nullptr;
    return 0;
}
