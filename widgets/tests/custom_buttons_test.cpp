// Picture tiles: sizes per class and scale, signals and their order.
#include "widgets/custom_buttons.h"
#include "widget_fixture.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>

namespace {

// The tests build the three picture tile classes directly and read sizes, signals and label
// properties back through their shared base, PictureTileButton. The scale is set before a tile is
// built, because its size is read right after construction.
class CustomButtonTest : public WidgetTest {};

struct Geometry {
    QSize button;
    int titleHeight;
    int leftColumn;
    QMargins margins;
};

Geometry measure(PictureTileButton& b)
{
    // The cast is unchecked, so this helper holds only while a tile's outermost layout is a
    // QGridLayout.
    auto* outer = static_cast<QGridLayout*>(b.layout());
    return {b.size(), b.TitleLabel->maximumHeight(), outer->columnMinimumWidth(0), outer->contentsMargins()};
}

TEST_F(CustomButtonTest, LayoutConstantsPerClassAndScale)
{
    setScale(1.25f);
    CustomButton a;
    CustomTopButton t;
    CustomOptionButton o;
    const Geometry ga = measure(a), gt = measure(t), go = measure(o);
    // Scaled lengths are cut, not rounded. The 518 by 116 at scale 2 below means a base of 259 by
    // 58, and at 1.25 that gives 323.75 and 72.5, hence 323 by 72.
    EXPECT_EQ(ga.button, QSize(323, 72));
    EXPECT_EQ(ga.titleHeight, 18);
    EXPECT_EQ(ga.leftColumn, 95);
    EXPECT_EQ(ga.margins, QMargins(2, 2, 2, 2));
    EXPECT_EQ(gt.button, QSize(323, 72));
    EXPECT_EQ(gt.titleHeight, 23);
    EXPECT_EQ(gt.leftColumn, 90);
    EXPECT_EQ(gt.margins, QMargins(2, 1, 2, 1));
    EXPECT_EQ(go.titleHeight, 22);

    setScale(2.0f);
    CustomButton a2;
    CustomOptionButton o2;
    EXPECT_EQ(measure(a2).margins, QMargins(2, 2, 2, 2));   // not scaled
    EXPECT_EQ(measure(o2).margins, QMargins(4, 2, 4, 2));   // scaled
    EXPECT_EQ(measure(o2).button, QSize(518, 116));
}

TEST_F(CustomButtonTest, ClickEmitsItemClickedBeforeThePagesReceivers)
{
    CustomButton a;
    CustomOptionButton o;
    CustomTopButton t;
    // The list type is spelled out because the three pointers have different types and could not
    // be deduced to a common one.
    for (PictureTileButton* b : std::initializer_list<PictureTileButton*>{&a, &o, &t}) {
        QStringList order;
        // The starting value is not empty, so an empty string at the end proves that the signal
        // arrived and carried an empty argument.
        QString carried = QStringLiteral("unset");
        // The lambdas refer to locals of this pass while the buttons outlive it, so a button must
        // not be clicked again in a later pass.
        QObject::connect(b, &PictureTileButton::OnItemClicked, [&](const QString& s) {
            order << QStringLiteral("item");
            carried = s;
        });
        QObject::connect(b, &QPushButton::clicked, [&] { order << QStringLiteral("page"); });
        b->click();
        EXPECT_EQ(order, (QStringList{QStringLiteral("item"), QStringLiteral("page")}));
        EXPECT_TRUE(carried.isEmpty());
    }
}

TEST_F(CustomButtonTest, EnterAndLeaveAreReportedOnce)
{
    CustomTopButton b;
    b.show();
    int enters = 0, leaves = 0;
    QObject::connect(&b, &PictureTileButton::OnMouseEnter, [&] { ++enters; });
    QObject::connect(&b, &PictureTileButton::OnMouseLeave, [&] { ++leaves; });
    // The event goes straight to the widget with sendEvent, so the counts do not depend on where
    // the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(b.mapToGlobal(QPoint(5, 5))));
    QApplication::sendEvent(&b, &enter);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&b, &leave);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 1);
}

TEST_F(CustomButtonTest, LabelsCarryTheSpecifiedLook)
{
    CustomButton b;
    EXPECT_TRUE(b.isFlat());
    EXPECT_TRUE(b.TitleLabel->wordWrap());
    EXPECT_TRUE(b.DescriptionLabel->wordWrap());
    EXPECT_EQ(b.TitleLabel->font().pointSize(), 10);
    EXPECT_EQ(b.DescriptionLabel->palette().color(QPalette::Active, QPalette::WindowText), QColor(63, 63, 63));
    EXPECT_EQ(b.DescriptionLabel->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(120, 120, 120));
    EXPECT_EQ(b.TitleLabel->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(b.DescriptionLabel->alignment(), Qt::AlignLeft | Qt::AlignTop);
}

} // namespace
