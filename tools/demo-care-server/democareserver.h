#pragma once

#include "demofixture.h"
#include "fakecareserver.h"
#include "orderfolder.h"
#include "pagechanges.h"

#include <QHash>
#include <QMap>

#include <memory>

// The demo care server: the stand-in care server answering every action of the tablet's
// request table, the order upload included, from the demo facility's data. It serves the paper
// forms at /forms/ and the pages of a short user guide at /guide/. Received orders go
// to <dataDir>/orders (see OrderFolder) and are folded into the data (DemoFixture::receivePage),
// those of earlier runs at the start; each tablet's next device report names the changed pages
// (PageChanges). The one-time codes of the forgotten-password exchange
// are "mailed" to <dataDir>/outbox/<user code>.txt. Password and profile changes last as
// long as the process.
class DemoCareServer : public FakeCareServer
{
    Q_OBJECT
public:
    explicit DemoCareServer(const QString &dataDir, QObject *parent = nullptr);

    // Starts listening (see FakeCareServer::start) and makes the fixture, whose form links
    // name the port.
    bool startDemo(const QSslCertificate &certificate, const QSslKey &key, quint16 port = 0);

    const OrderFolder &orders() const { return m_orders; }
    const DemoFixture &fixture() const { return *m_fixture; }

signals:
    void orderStored(int number);

protected:
    Response responseFor(const Request &request) override;

private:
    Response apiAnswer(const Request &request);
    Response login(const Request &request);
    Response users(const Request &request);
    Response configureDevice(const Request &request);
    Response deviceReport(const Request &request);
    Response dashboard() const;
    Response userGuide() const;
    Response prescriptionBinder(const Request &request);
    Response viewer(const Request &request);
    Response forgotPassword(const Request &request);
    Response checkOneTimeCode(const Request &request);
    Response resetPassword(const Request &request);
    Response changePassword(const Request &request);
    Response updateUser(const Request &request);
    Response createOrder(const Request &request);
    void fold(const OrderFolder::Stored &order);
    QJsonObject counters() const;
    // The master-PIN records, encrypted under the requesting tablet's key.
    QString masterData(const Request &request) const;
    bool passwordMatches(const DemoFixture::User &user, const QString &password) const;

    QString m_dataDir;
    OrderFolder m_orders;
    PageChanges m_changes;
    std::unique_ptr<DemoFixture> m_fixture;
    QMap<QString, QByteArray> m_images; // path to PNG: the forms and the user guide's pages
    QStringList m_guidePaths; // the user guide's pages in reading order
    QHash<QString, QString> m_oneTimeCodes; // e-mail address to code
    QString m_syncTime;
};
