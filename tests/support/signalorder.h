#pragma once

// Records, in order, the signals one class emits while a recording is open, also those emitted
// inside its constructor, where no QSignalSpy can be attached yet. It listens through the hook
// QtTest's own signal dump (-vs) uses; only emissions on the recording thread are kept.

#include <QMetaMethod>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QStringList>
#include <QThread>

// Qt's signal hook (exported by QtCore 5, declared only in its private headers).
struct QSignalSpyCallbackSet
{
    typedef void (*BeginCallback)(QObject *caller, int signalOrMethodIndex, void **argv);
    typedef void (*EndCallback)(QObject *caller, int signalOrMethodIndex);
    BeginCallback signal_begin_callback;
    BeginCallback slot_begin_callback;
    EndCallback signal_end_callback;
    EndCallback slot_end_callback;
};
void Q_CORE_EXPORT qt_register_signal_spy_callbacks(QSignalSpyCallbackSet *callback_set);

class SignalOrder
{
public:
    // Records the signals of objects whose class is exactly `cls`.
    explicit SignalOrder(const QMetaObject &cls)
        : m_class(cls)
        , m_thread(QThread::currentThread())
    {
        current() = this;
        static QSignalSpyCallbackSet hooks { &SignalOrder::signalBegins, nullptr, nullptr, nullptr };
        qt_register_signal_spy_callbacks(&hooks);
    }
    ~SignalOrder()
    {
        qt_register_signal_spy_callbacks(nullptr);
        current() = nullptr;
    }
    SignalOrder(const SignalOrder &) = delete;
    SignalOrder &operator=(const SignalOrder &) = delete;

    // The signal names recorded so far, keeping only those in `wanted` (every one when empty).
    QStringList names(const QStringList &wanted = {}) const
    {
        QMutexLocker lock(&m_mutex);
        QStringList kept;
        for (const QString &name : m_names)
            if (wanted.isEmpty() || wanted.contains(name))
                kept << name;
        return kept;
    }

private:
    static SignalOrder *&current()
    {
        static SignalOrder *recording = nullptr;
        return recording;
    }
    // The hook numbers signals alone, in method order: the n-th signal of the class and its bases.
    static QByteArray signalName(const QMetaObject *meta, int signalIndex)
    {
        int seen = 0;
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            if (seen++ == signalIndex)
                return method.name();
        }
        return QByteArray();
    }
    static void signalBegins(QObject *caller, int signalIndex, void **)
    {
        SignalOrder *self = current();
        if (!self || QThread::currentThread() != self->m_thread || caller->metaObject() != &self->m_class)
            return;
        const QString name = QString::fromLatin1(signalName(caller->metaObject(), signalIndex));
        QMutexLocker lock(&self->m_mutex);
        self->m_names << name;
    }

    const QMetaObject &m_class;
    QThread *const m_thread;
    mutable QMutex m_mutex;
    QStringList m_names;
};
