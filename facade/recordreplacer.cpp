#include "recordreplacer.h"

#include "failurerecord.h"

#include <QJsonDocument>

namespace {

const QString kSequence = QStringLiteral("sequence");
const QString kData = QStringLiteral("data");

} // namespace

QByteArray RecordReplacer::bytes(const QJsonObject &data, qint64 sequence)
{
    return QJsonDocument(QJsonObject { { kSequence, double(sequence) }, { kData, data } })
        .toJson(QJsonDocument::Compact);
}

bool RecordReplacer::replace(
    const QString &path, const QByteArray &bytes, mode_t mode, const std::function<bool()> &mayReplace)
{
    Q_UNUSED(mode) // a record is always its owner's alone
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    FailureRecord record(path);
    // A stopped writer neither makes the record (it may just have been removed) nor writes it;
    // writing in place opens the file without creating it, so a removal meanwhile is not undone.
    return object.value(kSequence).isDouble() && record.prepare(mayReplace) && (!mayReplace || mayReplace())
        && record.write(object.value(kData).toObject(), qint64(object.value(kSequence).toDouble()));
}
