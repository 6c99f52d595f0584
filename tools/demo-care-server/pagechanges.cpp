/*
 * Holds an append-only list of page changes and, for each machine code, how many it has already
 * been handed.
 */
#include "pagechanges.h"

#include <QJsonObject>

void PageChanges::add(const QString &patientCode, const QString &pageInfoCode)
{
    m_changes.append(QJsonObject { { QStringLiteral("patient_code"), patientCode },
        { QStringLiteral("page_info_code"), pageInfoCode } });
}

QJsonArray PageChanges::takeFor(const QString &machineCode)
{
    QJsonArray untold;
    // An unknown machine code gets 0 from value(), so a new tablet receives every change so far.
    for (int i = m_told.value(machineCode); i < m_changes.size(); ++i)
        untold.append(m_changes.at(i));
    m_told.insert(machineCode, m_changes.size());
    return untold;
}
