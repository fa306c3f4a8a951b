// A window's close that questions opened without waiting decide.
//
// closeEvent starts with passes(): true (the event accepted) for the close
// again that a late decision made. Otherwise the event stays ignored, the
// questions are opened with what confirmation() gives, and closeEvent ends
// with settle(). A confirmation that comes before settle() (every answer
// came in the call: no question, or a test's answers) accepts the event
// itself and runs `onClose`; a later one closes the window again, and that
// close passes, so its closeEvent runs what `onClose` would.
#pragma once

#include <QCloseEvent>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

namespace ui {

class DeferredClose {
public:
    explicit DeferredClose(QWidget* window) : m_window(window) {}

    bool passes(QCloseEvent* event)
    {
        if (std::exchange(m_confirmed, false)) {
            event->accept();
            return true;
        }
        event->ignore();
        return false;
    }

    std::function<void()> confirmation(QCloseEvent* event, std::function<void()> onClose)
    {
        m_pending = std::make_shared<QCloseEvent*>(event);
        return [this, window = m_window, pending = m_pending, onClose = std::move(onClose)] {
            if (!window)
                return;
            if (QCloseEvent* e = *pending) {
                e->accept();
                onClose();
                return;
            }
            m_confirmed = true;
            window->close();
        };
    }

    void settle()
    {
        if (m_pending)
            *m_pending = nullptr;
        m_pending.reset();
    }

private:
    // The window owns this object: while it lives, so does `this`.
    QPointer<QWidget> m_window;
    bool m_confirmed = false;
    std::shared_ptr<QCloseEvent*> m_pending;
};

} // namespace ui
