// PDFs made by ghostscript for the page-view tests.
#pragma once

#include "tests/support/test_util.h"

#include <QString>
#include <gtest/gtest.h>

// Writes to `out` a PDF of `pages` pages of `width` x `height` points, each
// with its number in large black digits near its lower left corner.
inline void makeGhostscriptPdf(const QString& out, int pages, int width, int height)
{
    QByteArray log;
    EXPECT_EQ(testutil::run(QStringLiteral("gs"),
                            {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                             QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
                             QStringLiteral("-dDEVICEWIDTHPOINTS=%1").arg(width),
                             QStringLiteral("-dDEVICEHEIGHTPOINTS=%1").arg(height), QStringLiteral("-dFIXEDMEDIA"),
                             QStringLiteral("-sOutputFile=") + out, QStringLiteral("-c"),
                             QStringLiteral("1 1 %1 { /Helvetica findfont 40 scalefont setfont 10 10 moveto "
                                            "20 string cvs show showpage } for")
                                 .arg(pages)},
                            &log),
              0)
        << log.constData();
}
