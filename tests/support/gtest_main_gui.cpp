#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // QDR_TEST_PLATFORM (for example "xcb" on an X server) replaces the
    // platform a test entry gives, so that the same entries run on a real
    // display (scripts/check-release-x11). The logical DPI of a render
    // entry's offscreen screen then comes from QT_FONT_DPI.
    const QByteArray platform = qgetenv("QDR_TEST_PLATFORM");
    if (!platform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", platform);
        const QByteArray dpi = qgetenv("QDR_RENDER_DPI");
        if (!dpi.isEmpty() && qEnvironmentVariableIsEmpty("QT_FONT_DPI"))
            qputenv("QT_FONT_DPI", dpi);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
