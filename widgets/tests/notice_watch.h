// Test helper for the one-button notices ("ExtendedSmallMsg",
// "ExtendedMediumMsg"). A notice is opened without waiting and its caller
// returns at once, so a test that polls for it would look too late: the
// watch sees each notice as it is shown, hands it to `seen` there and then,
// and presses its OK on the next turn of the event loop. A notice still open
// when the watch ends is closed then, so none outlives the case that caused
// it.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <utility>

class NoticeWatch : public QObject {
public:
    explicit NoticeWatch(std::function<void(QDialog*)> seen) : m_seen(std::move(seen))
    {
        qApp->installEventFilter(this);
    }
    ~NoticeWatch() override
    {
        qApp->removeEventFilter(this);
        for (const QPointer<QDialog>& d : std::as_const(m_open))
            if (d && d->isVisible())
                pressOk(d);
    }

    static bool isNotice(const QObject* o)
    {
        return o->objectName() == QLatin1String("ExtendedSmallMsg") ||
               o->objectName() == QLatin1String("ExtendedMediumMsg");
    }
    // Whether a watch has already taken this notice (pollers skip it).
    static bool taken(const QObject* o) { return o->property("noticeTaken").toBool(); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Show || !isNotice(o) || taken(o))
            return false;
        auto* d = qobject_cast<QDialog*>(o);
        if (!d)
            return false;
        d->setProperty("noticeTaken", true);
        m_seen(d);
        m_open << d;
        QTimer::singleShot(0, d, [d] { pressOk(d); });
        return false;
    }

private:
    static void pressOk(QDialog* d)
    {
        if (auto* ok = d->findChild<QPushButton*>(QStringLiteral("OkButton")); ok && d->isVisible())
            ok->click();
    }

    std::function<void(QDialog*)> m_seen;
    QList<QPointer<QDialog>> m_open;
};
