// The licence documents beside the program, as the About dialog opens them,
// and the polkit policy installed with the program.
#include "tests/support/test_util.h"

#include <QFile>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <memory>
#include <poppler-qt6.h>

namespace {

// An unreadable or locked file gives an empty string, so the caller's text checks fail instead of
// crashing. Runs of whitespace collapse to one space, so a phrase broken over two lines still
// matches.
QString documentText(const QString& path)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
    if (!doc || doc->isLocked())
        return {};
    QString text;
    // The null rectangle asks for the whole page. The newline keeps the last word of one page from
    // joining the first of the next.
    for (int i = 0; i < doc->numPages(); ++i)
        if (std::unique_ptr<Poppler::Page> page = doc->page(i))
            text += page->text(QRectF()) + QLatin1Char('\n');
    // NFKC: a CJK font may map an ideograph's glyph back to its look-alike
    // Kangxi radical (U+2F64 for U+7528).
    return text.simplified().normalized(QString::NormalizationForm_KC);
}

TEST(LicenceDocuments, EveryLanguageHasItsOwnTranslatedText)
{
    // The English and French titles are identical, so only the clause tells those two apart.
    struct Row {
        const char* tag;
        const char* title;
        const char* clause;
    } const rows[] = {
        {"EN", "Quorvex Data Recovery - Licence", "No warranty."},
        {"DE", "Quorvex Data Recovery - Lizenz", "Keine Gewährleistung."},
        {"FR", "Quorvex Data Recovery - Licence", "Absence de garantie."},
        {"IT", "Quorvex Data Recovery - Licenza", "Nessuna garanzia."},
        {"ES", "Quorvex Data Recovery - Licencia", "Sin garantía."},
        {"JA", "Quorvex Data Recovery - 使用許諾", "無保証。"},
        {"CN", "Quorvex Data Recovery - 许可协议", "不提供担保。"},
    };
    for (const Row& r : rows) {
        const QString path = QStringLiteral(QDR_APP_DIR "/Eula_%1.pdf").arg(QLatin1String(r.tag));
        SCOPED_TRACE(path.toStdString());
        // A missing document ends the whole test here, leaving later languages unchecked; the
        // expectations below let the loop go on.
        ASSERT_TRUE(QFile::exists(path));
        EXPECT_TRUE(testutil::readFile(path).startsWith("%PDF-"));
        const QString text = documentText(path);
        // The title must be the first text of the document, while the clause may stand anywhere.
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(r.title))) << qPrintable(text.left(80));
        EXPECT_TRUE(text.contains(QString::fromUtf8(r.clause))) << qPrintable(text.left(200));
    }
}

TEST(PolkitPolicy, NamesTheInstalledProgramAndKeepsTheAnswer)
{
    QFile f(QStringLiteral(QDR_APP_DIR "/org.quorvex.datarecovery.policy"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    QString execPath, allowActive, allowGui;
    // A parse error also makes atEnd() true, so malformed XML ends the loop. If an element or key
    // repeats, the last value wins.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("allow_active")) {
            allowActive = xml.readElementText();
        } else if (xml.name() == QLatin1String("annotate")) {
            // The attributes are read first because readElementText() moves the reader on to the
            // end tag, which has none.
            const QString key = xml.attributes().value(QLatin1String("key")).toString();
            const QString value = xml.readElementText();
            if (key == QLatin1String("org.freedesktop.policykit.exec.path"))
                execPath = value;
            else if (key == QLatin1String("org.freedesktop.policykit.exec.allow_gui"))
                allowGui = value;
        }
    }
    // Without this check, a policy broken after the wanted elements would still pass.
    EXPECT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
    EXPECT_EQ(allowActive, QStringLiteral("auth_admin_keep"));
    EXPECT_TRUE(execPath.startsWith(QLatin1Char('/'))) << qPrintable(execPath);
    EXPECT_TRUE(execPath.endsWith(QStringLiteral("/quorvex-data-recovery/quorvex-data-recovery"))) << qPrintable(execPath);
    EXPECT_EQ(allowGui, QStringLiteral("true"));
}

} // namespace
