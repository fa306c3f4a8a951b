// Build-time tool: renders a licence text to the PDF document the About
// dialog opens (Eula_<LL>.pdf beside the program).
//
//   render_licence <text file> <output pdf>
//
// The text is UTF-8: its first line is the title, the rest are paragraphs
// separated by blank lines. A4 pages, 20 mm margins.
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QStringList>
#include <QTextDocument>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_licence <text file> <output pdf>\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "render_licence: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString text = QString::fromUtf8(in.readAll()).trimmed();
    const QString title = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    const QStringList paragraphs =
        text.section(QLatin1Char('\n'), 1).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);

    QString html = QStringLiteral("<h2>%1</h2>").arg(title.toHtmlEscaped());
    for (const QString& p : paragraphs)
        html += QStringLiteral("<p>%1</p>").arg(p.simplified().toHtmlEscaped());

    const QString out = QString::fromLocal8Bit(argv[2]);
    QPdfWriter pdf(out);
    pdf.setTitle(title);
    pdf.setCreator(QStringLiteral("Quorvex Data Recovery"));
    pdf.setResolution(300);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                  QPageLayout::Millimeter));
    QTextDocument doc;
    QFont font(QStringLiteral("Noto Sans"));
    font.setPointSizeF(10.5);
    doc.setDefaultFont(font);
    doc.setHtml(html);
    doc.print(&pdf);
    if (!QFile::exists(out)) {
        std::fprintf(stderr, "render_licence: could not write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
