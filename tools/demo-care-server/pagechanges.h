#pragma once

#include <QHash>
#include <QJsonArray>
#include <QString>

// The order pages that changed on the demo care server since it started (received pages, also
// those folded in again from the orders folder at its start), and how many of them each tablet
// has been told of. A tablet learns of them in the "orderData" of its next device report and
// then fetches those pages and their residents again, as it does for a care server's changes.
class PageChanges
{
public:
    void add(const QString &patientCode, const QString &pageInfoCode);
    // The changes the tablet (by its machine code) has not been told of yet, as the entries of
    // "orderData"; from now on they count as told.
    QJsonArray takeFor(const QString &machineCode);

private:
    QJsonArray m_changes;
    QHash<QString, int> m_told;
};
