// The stand-in facade of the page tests offers the pages nothing the application's facade lacks:
// each property with its type and change signal, each signal with its parameter types and names
// (QML handlers read the arguments by name), and each operation with its parameter types and
// result. A page that passes its tests against the stand-in can then only fail against the real
// facade in behaviour, never by a missing or differently typed name.
#include "faketabletadapter.h"
#include "tabletadapter.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QSet>
#include <QtTest>

namespace {

// The stand-in's own controls for tests: not part of the facade.
const QSet<QByteArray> kTestControls { "reset", "setAnswer", "callCount", "callArgs", "callNames",
    "clearCalls", "setModelRows" };

QString signature(const QMetaMethod &method)
{
    QStringList names;
    for (const QByteArray &name : method.parameterNames())
        names << QString::fromLatin1(name);
    return QStringLiteral("%1 %2 (%3)")
        .arg(QString::fromLatin1(method.typeName()), QString::fromLatin1(method.methodSignature()),
            names.join(QLatin1Char(',')));
}

QMetaMethod findMethod(const QMetaObject &meta, const QMetaMethod &like)
{
    return meta.method(meta.indexOfMethod(like.methodSignature().constData()));
}

} // namespace

class TestStandInFacade : public QObject
{
    Q_OBJECT

private slots:
    void everyPropertyIsTheFacades();
    void everySignalIsTheFacades();
    void everyOperationIsTheFacades();
};

void TestStandInFacade::everyPropertyIsTheFacades()
{
    const QMetaObject &standIn = FakeTabletAdapter::staticMetaObject;
    const QMetaObject &facade = TabletAdapter::staticMetaObject;
    QStringList mismatches;
    for (int i = QObject::staticMetaObject.propertyCount(); i < standIn.propertyCount(); ++i) {
        const QMetaProperty p = standIn.property(i);
        const QMetaProperty f = facade.property(facade.indexOfProperty(p.name()));
        if (!f.isValid()) {
            mismatches << QStringLiteral("missing %1").arg(QString::fromLatin1(p.name()));
            continue;
        }
        if (qstrcmp(p.typeName(), f.typeName()) != 0 || f.hasNotifySignal() != p.hasNotifySignal()
            || (f.hasNotifySignal() && f.notifySignal().name() != p.notifySignal().name()))
            mismatches << QStringLiteral("%1: %2 notify %3, facade %4 notify %5")
                              .arg(QString::fromLatin1(p.name()), QString::fromLatin1(p.typeName()),
                                  QString::fromLatin1(p.notifySignal().name()),
                                  QString::fromLatin1(f.typeName()),
                                  QString::fromLatin1(f.notifySignal().name()));
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QStringLiteral("\n"))));
}

void TestStandInFacade::everySignalIsTheFacades()
{
    const QMetaObject &standIn = FakeTabletAdapter::staticMetaObject;
    QStringList mismatches;
    for (int i = QObject::staticMetaObject.methodCount(); i < standIn.methodCount(); ++i) {
        const QMetaMethod s = standIn.method(i);
        if (s.methodType() != QMetaMethod::Signal)
            continue;
        const QMetaMethod f = findMethod(TabletAdapter::staticMetaObject, s);
        if (!f.isValid() || f.methodType() != QMetaMethod::Signal)
            mismatches << QStringLiteral("missing signal %1").arg(signature(s));
        else if (f.parameterNames() != s.parameterNames())
            mismatches << QStringLiteral("%1, facade %2").arg(signature(s), signature(f));
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QStringLiteral("\n"))));
}

void TestStandInFacade::everyOperationIsTheFacades()
{
    const QMetaObject &standIn = FakeTabletAdapter::staticMetaObject;
    QStringList mismatches;
    for (int i = QObject::staticMetaObject.methodCount(); i < standIn.methodCount(); ++i) {
        const QMetaMethod m = standIn.method(i);
        if (m.methodType() == QMetaMethod::Signal || m.access() != QMetaMethod::Public
            || kTestControls.contains(m.name()))
            continue;
        const QMetaMethod f = findMethod(TabletAdapter::staticMetaObject, m);
        if (!f.isValid() || f.access() != QMetaMethod::Public || f.methodType() == QMetaMethod::Signal)
            mismatches << QStringLiteral("missing operation %1").arg(signature(m));
        else if (f.returnType() != m.returnType())
            mismatches << QStringLiteral("%1, facade %2").arg(signature(m), signature(f));
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QStringLiteral("\n"))));
}

QTEST_GUILESS_MAIN(TestStandInFacade)
#include "tst_standinfacade.moc"
