// Releasing widgets (or any QObject) that the event loop may still reach.
//
// releaseLater(p) schedules *p for deletion with deleteLater() and clears the
// pointer, so no member keeps naming an object about to go. The pointer keeps
// its own type: no cast to QObject** (a type pun) is needed to clear it.
#pragma once

#include <QObject>

#include <type_traits>

namespace ui {

template<class T>
void releaseLater(T*& p)
{
    static_assert(std::is_base_of_v<QObject, T>, "releaseLater takes pointers to QObjects");
    if (p)
        p->deleteLater();
    p = nullptr;
}

// releaseLater for each pointer, in order.
template<class... T>
void releaseAllLater(T*&... p)
{
    (releaseLater(p), ...);
}

} // namespace ui
