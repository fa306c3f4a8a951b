// releaseLater: the object goes when the event loop next runs, the pointer
// is cleared at once, a null pointer is left alone, and each pointer of
// releaseAllLater is handled whatever its type.
#include "widgets/release_later.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(ReleaseLater, DeletesOnTheNextLoopAndClearsThePointer)
{
    QWidget parent;
    auto* label = new QLabel(&parent);
    QPointer<QLabel> watch(label);
    ui::releaseLater(label);
    EXPECT_EQ(label, nullptr);
    EXPECT_FALSE(watch.isNull()) << "deleted before the event loop ran";
    runDeferredDeletes();
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(parent.findChildren<QLabel*>().isEmpty());
}

TEST(ReleaseLater, NullPointerStaysNull)
{
    QPushButton* button = nullptr;
    ui::releaseLater(button);
    EXPECT_EQ(button, nullptr);
}

TEST(ReleaseLater, AllLaterTakesMixedTypesAndNulls)
{
    auto* label = new QLabel;
    auto* button = new QPushButton;
    QTimer* timer = new QTimer;
    QWidget* none = nullptr;
    QPointer<QLabel> l(label);
    QPointer<QPushButton> b(button);
    QPointer<QTimer> t(timer);
    ui::releaseAllLater(label, none, button, timer);
    EXPECT_EQ(label, nullptr);
    EXPECT_EQ(button, nullptr);
    EXPECT_EQ(timer, nullptr);
    EXPECT_EQ(none, nullptr);
    runDeferredDeletes();
    EXPECT_TRUE(l.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(t.isNull());
}
