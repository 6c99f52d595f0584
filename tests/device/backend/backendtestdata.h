#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Small builders of the device's files for the back end's tests.

// One network of the scan file "/tmp/ssid.lst" in its three lines, as the scan script writes it.
inline QStringList scanGroup(int dbm, bool encrypted, const QString &name)
{
    return { QStringLiteral("          Quality=40/70  Signal level=%1 dBm  ").arg(dbm),
        QStringLiteral("          Encryption key:%1").arg(QLatin1String(encrypted ? "on" : "off")),
        QStringLiteral("          ESSID:\"%1\"").arg(name) };
}

// The "SSID" of every network of a published list, in order.
inline QStringList ssidsOf(const QJsonArray &networks)
{
    QStringList names;
    for (const QJsonValue &network : networks)
        names << network.toObject().value(QStringLiteral("SSID")).toString();
    return names;
}

// Writes a file (a zone file by default), making its folder first.
inline bool writeFile(const QString &path, const QByteArray &contents = QByteArray("TZif2"))
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}
