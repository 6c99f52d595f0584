#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The web manager's window onto the tablet application, which lives two folders up in
// "Vardeon/bin": opens its settings and statistics stores (epaper_settings, epaper_stats),
// lists its logs and checks web logins, for the super user against superUserPin of the
// group [login] of the web manager's configuration, for everybody else against the
// encrypted master data. The login check runs on the listener's worker threads and changes
// nothing of the adapter.
class WebManagerAdapter : public QObject
{
    Q_OBJECT
public:
    // configFile: the web manager's configuration file, read for superUserPin.
    explicit WebManagerAdapter(const QString &configFile, QObject *parent = nullptr);
    ~WebManagerAdapter() override;

signals:
    void loginNow();

public slots:
    // True when username and password may log in to the web pages.
    bool loginProcedure(const QString &username, const QString &password);
    // Names of the tablet application's "*.log" files, sorted without regard to case.
    QStringList getMasterProjectLogs();
    // Not reached by any page: wipes the tablet application's configuration and order data.
    void resetMasterProject();
    // Not reached by any page: joins a Wi-Fi network through the device script.
    bool manageWifiConnection(const QString &ssid, const QString &password, const QString &hidden);
    // Not reached by any page: runs the device's data wipe script.
    void swipeDataApi();
    QString getEPaperConfigDir();

private:
    QString m_masterConfDir;
    QString m_masterDataDir;
    QString m_masterLogsDir;
    QString m_superUserPin;
};
