/*
 * Drives the keyboard item inside a small QML scene and checks what it delivers. init builds a new
 * view with a text field and the keyboard, gives the field active focus, then clears the recorder
 * and installs it on that field. Each test calls the keyboard's press methods and reads the result
 * from the recorder, from the field's text, or from the captured log. cleanup drops the view, and
 * the scene it owns goes with it.
 */
#include "logcapture.h"
#include "yomokeyboard.h"

#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

#include <memory>

namespace {

// One recorded event; a release is stored as key -1 with no modifiers and no text.
struct Key
{
    int key;
    int modifiers;
    QString text;
};

// Records the key presses that reach an object.
class KeyRecorder : public QObject
{
public:
    QList<Key> keys;

protected:
    // The filter returns false, so each key still reaches the field and its text changes as well
    // as being recorded.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            keys.append({ key->key(), int(key->modifiers()), key->text() });
        }
        if (event->type() == QEvent::KeyRelease)
            keys.append({ -1, 0, QString() });
        return false;
    }
};

// Compiled with an empty URL in init; the object names are what init looks up.
const char *const Scene = R"(
import QtQuick 2.9
import YomoKeyboard 1.0
Item {
    width: 400; height: 300
    TextInput { objectName: "field"; width: 200; height: 40 }
    YomoKeyboard { objectName: "keyboard" }
}
)";

} // namespace

class TestKeyboardItem : public QObject
{
    Q_OBJECT

private slots:
    // The type is registered before the first init compiles the scene, because the scene imports
    // it.
    void initTestCase() { qmlRegisterType<YomoKeyboard>("YomoKeyboard", 1, 0, "YomoKeyboard"); }

    void init()
    {
        m_view = std::make_unique<QQuickView>();
        QQmlComponent component(m_view->engine());
        component.setData(Scene, QUrl());
        m_root = qobject_cast<QQuickItem *>(component.create());
        QVERIFY2(m_root, qPrintable(component.errorString()));
        // setParentItem puts the root into the view's scene; setParent makes the view its owner,
        // so cleanup's reset deletes it too.
        m_root->setParentItem(m_view->contentItem());
        m_root->setParent(m_view.get());
        m_field = m_root->findChild<QQuickItem *>(QStringLiteral("field"));
        m_keyboard = m_root->findChild<YomoKeyboard *>(QStringLiteral("keyboard"));
        QVERIFY(m_field && m_keyboard);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // The keyboard types into the focused item, so the field must hold active focus before any
        // test runs.
        m_field->forceActiveFocus();
        QVERIFY(m_field->hasActiveFocus());
        // The recorder is shared by all tests, so entries from the previous test are dropped
        // before it watches the new field.
        m_recorder.keys.clear();
        m_field->installEventFilter(&m_recorder);
    }

    void cleanup() { m_view.reset(); }

    void shiftThenLetter()
    {
        m_keyboard->keyPress(Qt::Key_Shift, Qt::ShiftModifier, QString());
        m_keyboard->charPress(QLatin1Char('A'), Qt::ShiftModifier);
        // The first entry is the Shift press and the second is the letter, carrying the Shift
        // modifier and the text "A".
        QTRY_COMPARE(m_recorder.keys.size(), 2);
        QCOMPARE(m_recorder.keys.at(0).key, int(Qt::Key_Shift));
        QCOMPARE(m_recorder.keys.at(1).key, int('A'));
        QCOMPARE(m_recorder.keys.at(1).modifiers, int(Qt::ShiftModifier));
        QCOMPARE(m_recorder.keys.at(1).text, QStringLiteral("A"));
        QCOMPARE(m_field->property("text").toString(), QStringLiteral("A"));
    }

    void typedTextNeverLogged_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("logLine");
        // A one-character row goes through charPress and a longer row goes through stringPress
        // (see the branch below).
        QTest::newRow("char") << QStringLiteral("\u20ac") << QStringLiteral("Char pressed: ");
        QTest::newRow("string") << QStringLiteral("s3cret") << QStringLiteral("String pressed: ");
    }

    void typedTextNeverLogged()
    {
        QFETCH(QString, typed);
        QFETCH(QString, logLine);
        LogCapture log;
        if (typed.size() == 1)
            m_keyboard->charPress(typed.at(0), Qt::NoModifier);
        else
            m_keyboard->stringPress(typed, Qt::NoModifier);
        QTRY_VERIFY(m_field->property("text").toString().contains(typed));
        // The log line's prefix must appear, but no captured message may contain the typed text
        // itself.
        QVERIFY(log.contains(logLine));
        for (const QString &line : log.messages())
            QVERIFY2(!line.contains(typed), qPrintable(line));
    }

    void keyNamesInLog_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("logLine");
        // A modifier pressed alone is logged as its name followed by "+" and an empty key part.
        QTest::newRow("modifier alone")
            << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << "Key pressed: Shift+";
        QTest::newRow("key with modifier")
            << int(Qt::Key_Enter) << int(Qt::ShiftModifier) << "Key pressed: Shift+Enter";
        QTest::newRow("plain key") << int(Qt::Key_Backspace) << 0 << "Key pressed: Backspace";
    }

    void keyNamesInLog()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, logLine);
        LogCapture log;
        m_keyboard->keyPress(Qt::Key(key), Qt::KeyboardModifiers(modifiers), QString());
        QVERIFY2(log.contains(logLine), qPrintable(log.messages().join(QLatin1Char('\n'))));
    }

    // A keyboard in no window still emits keyPress for keyPress and stringPress, so the spy counts
    // 2, but charPress emits nothing. Each of the three calls logs a "No target" debug line, and
    // nothing reaches the scene's field.
    void noFocusObject()
    {
        // An item in no window has nobody to type into.
        YomoKeyboard lone;
        QSignalSpy spy(&lone, SIGNAL(keyPress(QKeyEvent *)));
        LogCapture log;
        lone.keyPress(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        lone.stringPress(QStringLiteral("ab"), Qt::NoModifier);
        QCOMPARE(spy.size(), 2);
        lone.charPress(QLatin1Char('x'), Qt::NoModifier);
        QCOMPARE(spy.size(), 2);
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("No target")), 3);
        QVERIFY(m_recorder.keys.isEmpty());
    }

    void visibility()
    {
        // A keyboard that reports itself visible must also be a visible item.
        QVERIFY(!m_keyboard->keyboardVisible() || m_keyboard->isVisible());
        m_keyboard->hideKeyboard();
        QVERIFY(!m_keyboard->keyboardVisible());
        m_keyboard->showKeyboard();
        QVERIFY(m_keyboard->keyboardVisible());
        // Hiding the view makes the keyboard report itself hidden, even though showKeyboard was
        // the last call.
        m_view->hide();
        QVERIFY(!m_keyboard->keyboardVisible());
    }

private:
    std::unique_ptr<QQuickView> m_view;
    // Owned by m_view through setParent in init; these pointers are only valid between init and
    // cleanup.
    QQuickItem *m_root = nullptr;
    QQuickItem *m_field = nullptr;
    YomoKeyboard *m_keyboard = nullptr;
    KeyRecorder m_recorder;
};

QTEST_MAIN(TestKeyboardItem)
#include "tst_keyboarditem.moc"
