/*
 * Tests a loader that is given an engine, a modules document and page documents. modulesReady is
 * already settled when the constructor returns, while pending counts the pages still loading. Each
 * test writes its documents into a temporary folder created anew by init. It then checks that a
 * later QQmlComponent on the same engine is ready at once, or carries any error itself.
 */
#include "qmlpreload.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Loading a start's QML documents in the background before the real, synchronous load.
class TestQmlPreload : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void documentsLoadWithoutTheMainThreadCreatingAnything();
    void modulesDocument_data();
    void modulesDocument();
    void aBrokenDocumentWaitsForTheRealLoadToReportIt();
    void goesWhileStillLoading();

private:
    QUrl write(const QString &name, const QByteArray &text);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestQmlPreload::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QUrl TestQmlPreload::write(const QString &name, const QByteArray &text)
{
    QFile file(m_dir->filePath(name));
    // An empty URL signals that the file could not be opened or was only partly written.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    return QUrl::fromLocalFile(file.fileName());
}

void TestQmlPreload::documentsLoadWithoutTheMainThreadCreatingAnything()
{
    const QUrl modules = write(QStringLiteral("Modules.qml"), "import QtQuick 2.11\nQtObject {}\n");
    write(QStringLiteral("Tile.qml"), "import QtQuick 2.11\nRectangle { width: 10; height: 10 }\n");
    const QUrl page = write(QStringLiteral("Page.qml"),
        "import QtQuick 2.11\nItem { property int made: 1; Tile { id: tile } Tile { x: 10 } }\n");
    QQmlEngine engine;
    QmlPreload preload(engine, modules, { page });
    // The modules document is checked as soon as the constructor returns, while the pages still
    // load; that is why pending is polled.
    QVERIFY(preload.modulesReady());
    QTRY_COMPARE(preload.pending(), 0);

    // The real load takes the loaded document and makes what the page declares.
    QQmlComponent real(&engine, page);
    QVERIFY2(real.isReady(), qPrintable(real.errorString()));
    std::unique_ptr<QObject> object(real.create());
    QVERIFY(object);
    QCOMPARE(object->property("made").toInt(), 1);
    // The two children are the two Tile instances declared by Page.qml.
    QCOMPARE(object->children().size(), 2);
}

void TestQmlPreload::modulesDocument_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ready");
    QTest::newRow("known modules") << QByteArray(
        "import QtQuick 2.11\nimport QtQuick.Window 2.11\nQtObject {}\n")
                                   << true;
    QTest::newRow("unknown module") << QByteArray("import NoSuchModule 1.0\nQtObject {}\n") << false;
    // A null array means no file is written, so the URL points to a None.qml that does not exist.
    QTest::newRow("missing file") << QByteArray() << false;
}

void TestQmlPreload::modulesDocument()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ready);
    const QUrl modules = text.isNull() ? QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("None.qml")))
                                       : write(QStringLiteral("Modules.qml"), text);
    QQmlEngine engine;
    QmlPreload preload(engine, modules, {});
    QCOMPARE(preload.modulesReady(), ready);
    // With no pages nothing is pending, whether or not the modules loaded.
    QCOMPARE(preload.pending(), 0);
}

void TestQmlPreload::aBrokenDocumentWaitsForTheRealLoadToReportIt()
{
    const QUrl modules = write(QStringLiteral("Modules.qml"), "import QtQuick 2.11\nQtObject {}\n");
    const QUrl page = write(QStringLiteral("Page.qml"), "import QtQuick 2.11\nItem { NoSuchType {} }\n");
    QQmlEngine engine;
    QmlPreload preload(engine, modules, { page });
    QTRY_COMPARE(preload.pending(), 0);

    QQmlComponent real(&engine, page);
    // The preload itself stays silent about the broken page; the error and the unknown type's name
    // appear only in the real component.
    QVERIFY(real.isError());
    QVERIFY2(real.errorString().contains(QStringLiteral("NoSuchType")), qPrintable(real.errorString()));
}

void TestQmlPreload::goesWhileStillLoading()
{
    const QUrl modules = write(QStringLiteral("Modules.qml"), "import QtQuick 2.11\nQtObject {}\n");
    QList<QUrl> pages;
    // Twenty pages keep loading still under way when the preload is destroyed in the block below.
    for (int i = 0; i < 20; ++i)
        pages << write(
            QStringLiteral("Page%1.qml").arg(i), "import QtQuick 2.11\nItem { Rectangle {} Text {} }\n");
    QQmlEngine engine;
    {
        QmlPreload preload(engine, modules, pages);
        QVERIFY(preload.pending() > 0);
    }
    // The engine still loads and makes the same documents afterwards.
    QQmlComponent real(&engine, pages.last());
    QVERIFY2(real.isReady(), qPrintable(real.errorString()));
    std::unique_ptr<QObject> object(real.create());
    QVERIFY(object);
}

QTEST_MAIN(TestQmlPreload)
#include "tst_qmlpreload.moc"
