// Qt Quick Test of the on-screen keyboard: the QML keys and the native item together.
#include "yomokeyboard.h"

#include <QQmlEngine>
#include <QtQuickTest>

static void initKeyboardResources()
{
    Q_INIT_RESOURCE(qml);
}

class KeyboardSetup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *)
    {
        initKeyboardResources();
        qmlRegisterType<YomoKeyboard>("YomoKeyboard", 1, 0, "YomoKeyboard");
    }
};

QUICK_TEST_MAIN_WITH_SETUP(keyboard, KeyboardSetup)
#include "tst_keyboard.moc"
