#pragma once

#include <QByteArray>
#include <QString>

// Whole-file helpers for tests. Writing creates the missing parent folders.
QByteArray readFileBytes(const QString &path);
bool writeFileBytes(const QString &path, const QByteArray &data);
bool appendFileBytes(const QString &path, const QByteArray &data);
