// Fills the resident model and filters it through its proxy by a search text, for N and 2N
// residents in the same run, and prints how the cost grows. Twice the rows should cost at most
// 2.5 times as much (linear, with room for a log factor).

#include "residentmodel.h"
#include "residentsortfilterproxymodel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

QVector<ResidentModelItem> makeResidents(int count)
{
    static const QStringList units { QStringLiteral("Unit 1"), QStringLiteral("Unit 2"),
        QStringLiteral("East Wing"), QStringLiteral("West Wing"), QStringLiteral("2 North"),
        QStringLiteral("12 North") };
    QVector<ResidentModelItem> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        ResidentModelItem item;
        item.name = QStringLiteral("Resident %1 %2").arg(i, 5, 10, QLatin1Char('0')).arg(QChar('A' + i % 26));
        item.dop = QStringLiteral("19%1-0%2-1%3").arg(30 + i % 60).arg(1 + i % 9).arg(i % 10);
        item.room = QString::number(100 + i % 400) + (i % 3 ? QString() : QStringLiteral("A"));
        item.hcn = QStringLiteral("HCN%1").arg(i * 7919 % 1000000);
        item.unit = units.at(i % units.size());
        item.code = QStringLiteral("P-%1").arg(i);
        rows << item;
    }
    return rows;
}

// One fill and filter, as the resident list page sees it: the rows handed to the model, the
// proxy bound and the search text applied, then the filtered rows counted.
qint64 fillAndFilter(const QVector<ResidentModelItem> &rows, int *visible)
{
    QElapsedTimer timer;
    timer.start();
    ResidentModel model;
    ResidentSortFilterProxyModel proxy;
    model.updateModel(rows);
    proxy.setSourceModel(&model);
    proxy.setFilterUnit(QStringLiteral("All Units"));
    proxy.setFilterRegExp(QRegExp(QStringLiteral("12"), Qt::CaseInsensitive, QRegExp::FixedString));
    *visible = proxy.rowCount();
    return timer.nsecsElapsed();
}

qint64 median(QVector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const int base = 5000;
    const int rounds = 9;
    const QVector<ResidentModelItem> small = makeResidents(base);
    const QVector<ResidentModelItem> large = makeResidents(2 * base);
    QVector<qint64> smallTimes;
    QVector<qint64> largeTimes;
    int smallVisible = 0;
    int largeVisible = 0;
    fillAndFilter(small, &smallVisible); // warm-up
    for (int round = 0; round < rounds; ++round) {
        smallTimes << fillAndFilter(small, &smallVisible);
        largeTimes << fillAndFilter(large, &largeVisible);
    }
    const double smallMs = median(smallTimes) / 1e6;
    const double largeMs = median(largeTimes) / 1e6;
    const double ratio = largeMs / smallMs;
    std::printf("residents %d: %.2f ms (%d shown)\n", base, smallMs, smallVisible);
    std::printf("residents %d: %.2f ms (%d shown)\n", 2 * base, largeMs, largeVisible);
    std::printf("ratio %.2f (target at most 2.5): %s\n", ratio, ratio <= 2.5 ? "ok" : "too slow");
    return ratio <= 2.5 ? 0 : 1;
}
