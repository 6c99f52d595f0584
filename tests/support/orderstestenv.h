#pragma once

#include "tempappdir.h"

#include <QString>

class RMUserSettings;
class EPaperStats;

// A temporary application folder with its own settings and statistics stores installed as
// the process-wide ones, and the device identity that the local-file cipher needs: what the
// order manager and the print client expect to find once the facade has started.
class OrdersTestEnv
{
public:
    OrdersTestEnv();
    ~OrdersTestEnv();

    bool isValid() const { return m_app.isValid(); }
    // "<app>/data/", the data folder of the order manager.
    QString dataDir() const;
    QString prescriptionDir() const { return dataDir() + QStringLiteral("prescriptionOrders"); }
    const TempAppDir &app() const { return m_app; }

    void setSetting(const QString &key, const QString &value);

private:
    TempAppDir m_app;
    RMUserSettings *m_settings = nullptr;
    EPaperStats *m_stats = nullptr;
};
