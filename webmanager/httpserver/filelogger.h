#pragma once

#include <QFile>
#include <QObject>
#include <QSettings>
#include <QTimer>

// The log file named by the group "logging" (fileName, relative to the configuration
// file's folder). It is opened (created, mode 0600) and its name announced on standard
// error; the group is read again every refreshInterval ms. The program does not install
// it as Qt's message handler, so nothing is written to it.
class FileLogger : public QObject
{
    Q_OBJECT
public:
    FileLogger(QSettings *settings, int refreshInterval, QObject *parent = nullptr);
    ~FileLogger() override;

    QString fileName() const { return m_fileName; }

private slots:
    void refreshSettings();

private:
    void open(const QString &fileName);

    QSettings *m_settings;
    QFile m_file;
    QString m_fileName;
    QTimer m_refreshTimer;
};
