// The flat splitter: side by side, the handle is a one-pixel grey line;
// stacked, it is three pixels taller than the standard handle.
#include "widgets/mac_splitter.h"

#include "widgets/tests/widget_fixture.h"

#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

// Each test fills a splitter with two labels and examines the handle between them, which the
// splitter creates itself. Side by side, the handle's size hint and its rendered pixels are
// checked; stacked, its height is compared with that of a plain Qt handle.
class MacSplitterTest : public WidgetTest {};

TEST_F(MacSplitterTest, SideBySideTheHandleIsOneGreyLine)
{
    MacSplitter splitter;
    splitter.addWidget(new QLabel(QStringLiteral("left")));
    splitter.addWidget(new QLabel(QStringLiteral("right")));
    splitter.resize(300, 100);
    splitter.show();
    // Handle 1 lies between the two widgets; QSplitter keeps handle 0 hidden.
    QSplitterHandle* handle = splitter.handle(1);
    ASSERT_NE(qobject_cast<MacSplitterHandle*>(handle), nullptr);
    EXPECT_EQ(handle->sizeHint().width(), 1);
    const QImage image = handle->grab().toImage();
    ASSERT_FALSE(image.isNull());
    for (int y : {0, image.height() / 2, image.height() - 1})
        EXPECT_EQ(QColor(image.pixel(0, y)), QColor(192, 192, 192)) << y;
}

TEST_F(MacSplitterTest, StackedTheHandleIsThreePixelsTaller)
{
    MacSplitter splitter;
    splitter.setOrientation(Qt::Vertical);
    splitter.addWidget(new QLabel(QStringLiteral("top")));
    splitter.addWidget(new QLabel(QStringLiteral("bottom")));
    QSplitterHandle* handle = splitter.handle(1);
    // The standard height is measured, not written as a number, because it can differ between
    // styles.
    const int standard = QSplitterHandle(Qt::Vertical, &splitter).sizeHint().height();
    EXPECT_EQ(handle->sizeHint().height(), standard + 3);
}
