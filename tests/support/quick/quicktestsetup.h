#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class LogCapture;
class QQmlEngine;
class QQuickItem;

// The setup of every page and widget test (Qt Quick Test): registers the application's QML
// types, gives each test file's engine a fresh stand-in facade ("tabletAdapter"), a stand-in
// window ("tabletView") and the other context properties of the application, the harness
// object ("harness") and the test module "VardeonTest" (Pen, ShellHost). Every QML warning of
// the run is recorded; a run that leaves one not taken by a test fails.
class QuickTestSetup : public QObject
{
    Q_OBJECT

public:
    QuickTestSetup();

    // The exit code of the run: the tests' own, or 1 when unexpected QML warnings were seen.
    int finish(int testsResult);

public slots:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine *engine);
};

// Reached from QML as "harness".
class QuickTestHarness : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString dataDir READ dataDir CONSTANT)
    Q_PROPERTY(QString screenshotDir READ screenshotDir CONSTANT)

public:
    explicit QuickTestHarness(QObject *parent = nullptr);
    ~QuickTestHarness() override;

    QString dataDir() const;
    QString screenshotDir() const;

    // Renders item and writes it as "<name>.png" into the screenshot folder; the file's path,
    // or an empty text when the image could not be taken or written.
    Q_INVOKABLE QString saveScreenshot(QQuickItem *item, const QString &name);
    // Lays out and renders item's window once, so positioners and anchors have placed every
    // item before a test maps coordinates (layouts are otherwise settled with the next frame).
    Q_INVOKABLE void settle(QQuickItem *item);
    // The first object below root (at any depth, nearest first) with that object name, or null.
    Q_INVOKABLE QObject *find(QObject *root, const QString &objectName) const;
    // The QML warnings recorded since the last call, which no longer fail the run.
    Q_INVOKABLE QStringList takeQmlWarnings();
    // The values of the properties that object's QML type declares itself (read-only ones
    // included), by name; JavaScript values as plain copies, so that a list changed in place later
    // does not change the copy. Properties that hold objects are left out: they name parts, which
    // have no value to return to.
    Q_INVOKABLE QVariantMap ownProperties(QObject *object) const;
    // Writes values (from ownProperties) back into object's writable properties where they differ
    // and returns the names of the properties that still differ afterwards, in name order.
    Q_INVOKABLE QStringList restoreProperties(QObject *object, const QVariantMap &values) const;
    // Records every log message from now on (console.log and qDebug included), still printing
    // it; takeLog() returns the messages recorded since and ends the recording.
    Q_INVOKABLE void captureLog();
    Q_INVOKABLE QStringList takeLog();

private:
    std::unique_ptr<LogCapture> m_log;
};
