#pragma once

#include <QByteArray>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QVector>

// The settings and statistics the dashboard shows, as (variable, text) pairs, from the
// process-wide stores. The stores are read again only when the bytes of one of their files
// differ from those of the last reading (or the stores are others): every view shows what the
// files hold when it is rendered, and views of unchanged files share one reading instead of
// each re-reading and parsing both files. Safe from every worker thread.
class DashboardValues
{
public:
    using Values = QVector<QPair<QString, QString>>;

    Values current();

private:
    struct Files
    {
        QString settingsPath;
        QString statisticsPath;
        QByteArray settings;
        QByteArray statistics;
        bool operator==(const Files &other) const;
    };
    static Files filesNow();
    static Values readStores();

    QMutex m_mutex;
    bool m_read = false;
    Files m_files;
    Values m_values;
};
