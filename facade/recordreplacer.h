#pragma once

#include "filereplacer.h"

#include <QJsonObject>

// Writes a failure record (FailureRecord) on a LatestFileWriter's thread: the bytes handed over
// are bytes(data, sequence), and a write makes the record when it is missing and writes them
// in place over its older slot.
class RecordReplacer : public FileReplacer
{
public:
    static QByteArray bytes(const QJsonObject &data, qint64 sequence);

    bool replace(const QString &path, const QByteArray &bytes, mode_t mode,
        const std::function<bool()> &mayReplace) override;
};
