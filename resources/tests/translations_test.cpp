// The translation sources: every language is complete, each translation keeps
// the placeholders, rich-text tags, accelerators and edge spaces of its
// source, every text the code marks for translation has an entry in every
// language, and the compiled-in catalogues load.
#include "resources/resources.h"
#include "tests/support/test_util.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// The six languages: the .ts code and the code of the compiled-in copy.
struct Lang {
    // Used in the .ts file names: "zh_CN" reads quorvex_zh_CN.ts and workers_zh_CN.ts.
    const char* ts;
    // Passed to resources::translationFile(); it differs from ts for Chinese alone, so the two
    // fields must not be swapped.
    const char* ui;
};
const Lang kLanguages[] = {{"de", "de"}, {"fr", "fr"}, {"it", "it"}, {"es", "es"}, {"ja", "ja"}, {"zh_CN", "zh"}};

// One <message> element of a .ts file. Context and source together are the key by which the tests
// match an entry.
struct Message {
    QString context, source;
    QStringList translations; // one, or one per numerus form
    QString type;             // "unfinished", "vanished", "obsolete" or empty
};

// Walks the file as a stream and returns its messages in file order. Failures are reported with
// EXPECT, because the ASSERT macros of gtest need a function that returns void; the caller still
// gets what was read so far.
QList<Message> readTs(const QString& path)
{
    QList<Message> out;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
    QXmlStreamReader xml(&f);
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // The name comes before the messages of its context, so each message takes the last name
        // read.
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            // The message is appended while still empty, and its source and translation are filled
            // in through out.last() as their elements arrive.
            out.append(Message{context, {}, {}, {}});
        } else if (xml.name() == QLatin1String("source") && !out.isEmpty()) {
            out.last().source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation") && !out.isEmpty()) {
            // The attributes belong to the current start element, so they must be read before
            // readNext() moves on.
            out.last().type = xml.attributes().value(QLatin1String("type")).toString();
            // Plain translations are text; numerus ones hold <numerusform> children.
            QString text;
            // atEnd() is also true after a parse error, so a file cut off inside a translation
            // ends this loop too.
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isCharacters())
                    text += xml.text();
                else if (xml.isStartElement() && xml.name() == QLatin1String("numerusform"))
                    out.last().translations.append(xml.readElementText());
                else if (xml.isEndElement() && xml.name() == QLatin1String("translation"))
                    break;
            }
            // Without numerus forms the collected text is the translation, even when it is empty,
            // so the completeness test sees an empty entry. With forms, the text is just the white
            // space between them and is dropped.
            if (out.last().translations.isEmpty())
                out.last().translations.append(text);
        }
    }
    // Catches malformed XML, and also an unexpected child element, on which readElementText()
    // raises an error.
    EXPECT_FALSE(xml.hasError()) << qPrintable(path) << ": " << qPrintable(xml.errorString());
    return out;
}

// A language's sources: the windows' texts and the workers' (engines, search,
// imaging, RAID), compiled together into one catalogue.
QList<Message> readLanguage(const char* code)
{
    QList<Message> out;
    for (const char* file : {"quorvex", "workers"})
        out += readTs(QStringLiteral(QDR_TRANSLATION_DIR "/%1_%2.ts").arg(QLatin1String(file), QLatin1String(code)));
    return out;
}

// What must survive translation: the placeholders (in any order), the
// sequence of rich-text tags, the number of accelerators, and the spaces at
// either end (texts are glued together in code).
struct Shape {
    QStringList placeholders, tags;
    int accelerators = 0, leading = 0, trailing = 0, breaks = 0;
    bool operator==(const Shape&) const = default;
};

// Reduces a text to the parts that source and translation must share. "&Copy %1 of %2 " gives the
// placeholders %1 and %2, one accelerator, no leading space and one trailing space.
Shape shapeOf(const QString& text)
{
    // Matches %1, %L1 and %n. The digits are taken greedily, so %12 is one placeholder and not %1
    // followed by a 2.
    static const QRegularExpression placeholder(QStringLiteral("%(?:L?\\d+|n)"));
    // Captures just the slash and the name, so attributes may differ: <a href="x"> becomes "a" and
    // </A> becomes "/a".
    static const QRegularExpression tag(QStringLiteral("<\\s*(/?)\\s*([A-Za-z][A-Za-z0-9]*)"));
    // An ampersand before white space or one that begins an entity is no accelerator: "&File"
    // counts one, "Save & Close" and "R&amp;D" count none.
    static const QRegularExpression accel(QStringLiteral("&(?![&\\s]|[a-z]+;|#\\d+;)"));
    Shape s;
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        s.placeholders.append(it.next().captured());
    // Sorting lets a translation reorder placeholders, so "%2: %1" matches "%1: %2". Repeats stay
    // in the list, so a placeholder used twice must appear twice. The tags are left in their
    // order.
    s.placeholders.sort();
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        s.tags.append(m.captured(1) + m.captured(2).toLower());
    }
    s.accelerators = int(text.count(accel));
    while (s.leading < text.size() && text.at(s.leading) == QLatin1Char(' '))
        ++s.leading;
    // The bound leaves out the leading spaces, so a text of three spaces counts as three leading
    // and none trailing, and the index stays in range.
    while (s.trailing < text.size() - s.leading && text.at(text.size() - 1 - s.trailing) == QLatin1Char(' '))
        ++s.trailing;
    s.breaks = int(text.count(QLatin1Char('\n')));
    return s;
}

std::string describe(const Shape& s)
{
    return QStringLiteral("placeholders [%1] tags [%2] accelerators %3 spaces %4/%5 breaks %6")
        .arg(s.placeholders.join(QLatin1Char(' ')), s.tags.join(QLatin1Char(' ')))
        .arg(s.accelerators)
        .arg(s.leading)
        .arg(s.trailing)
        .arg(s.breaks)
        .toStdString();
}

TEST(Translations, EveryLanguageIsCompleteAndKeepsItsSourceShape)
{
    for (const Lang& lang : kLanguages) {
        SCOPED_TRACE(lang.ts);
        const auto messages = readLanguage(lang.ts);
        ASSERT_FALSE(messages.isEmpty());
        for (const Message& m : messages) {
            const std::string where = (m.context + QStringLiteral(": ") + m.source).toStdString();
            // Any type at all fails: an unfinished entry lacks an approved text, a vanished or
            // obsolete one no longer has a source in the code.
            EXPECT_TRUE(m.type.isEmpty()) << m.type.toStdString() << " entry " << where;
            // Each plural form is held against the source by itself, so a form that spells out the
            // number instead of keeping %n fails.
            for (const QString& t : m.translations) {
                EXPECT_FALSE(t.trimmed().isEmpty() && !m.source.trimmed().isEmpty()) << "empty entry " << where;
                const Shape want = shapeOf(m.source), got = shapeOf(t);
                EXPECT_EQ(want, got) << where << "\n  source:      " << describe(want)
                                     << "\n  translation: " << describe(got) << " (" << t.toStdString() << ")";
            }
        }
    }
}

// The sources lupdate reads: the program's folders, without tests and fuzzers.
QStringList programSources()
{
    // The folder list is written out by hand: texts in a new program folder are checked only once
    // the folder is added here.
    QStringList files;
    for (const char* folder : {"app", "carving", "core", "engines", "imaging", "lostpartition", "pages", "platform",
                               "preview", "raid", "resources", "results", "found", "saving", "scaninfo", "settings",
                               "startup", "widgets"}) {
        QDirIterator it(QStringLiteral(QDR_SOURCE_ROOT "/%1").arg(QLatin1String(folder)),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.contains(QLatin1String("/tests/")) && !path.contains(QLatin1String("/fuzz/")))
                files.append(path);
        }
    }
    // QDirIterator promises no order; sorting gives the same list on every run.
    files.sort();
    return files;
}

TEST(Translations, EveryTextInTheCodeHasAnEntryInEveryLanguage)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString list = tmp.filePath(QStringLiteral("sources.lst"));
    {
        // The inner block closes the file, so the list is fully on disk before lupdate reads it.
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        f.write(programSources().join(QLatin1Char('\n')).toUtf8());
    }
    const QString scanned = tmp.filePath(QStringLiteral("scan.ts"));
    QByteArray output;
    // Scans into a fresh .ts file, so it holds just what the code has now. The alias makes lupdate
    // treat trEngine() like tr(), and the @ argument names the file that lists the sources.
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_LUPDATE),
                            {QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-silent"),
                             QStringLiteral("-tr-function-alias"), QStringLiteral("tr+=trEngine"),
                             QLatin1Char('@') + list, QStringLiteral("-ts"), scanned},
                            &output),
              0)
        << output.constData();
    const auto inCode = readTs(scanned);
    // With an empty or nearly empty scan the loop below would pass without checking much, so a
    // minimum count is required first.
    ASSERT_GT(inCode.size(), 500);

    for (const Lang& lang : kLanguages) {
        SCOPED_TRACE(lang.ts);
        // Context and source form the key. The check runs one way: an entry that the code no
        // longer uses is not reported here.
        QSet<QPair<QString, QString>> have;
        for (const Message& m : readLanguage(lang.ts))
            have.insert({m.context, m.source});
        for (const Message& m : inCode)
            EXPECT_TRUE(have.contains({m.context, m.source}))
                << "no entry for " << qPrintable(m.context) << ": " << qPrintable(m.source);
    }
}

TEST(Translations, CompiledCataloguesLoad)
{
    for (const Lang& lang : kLanguages) {
        QTranslator t;
        EXPECT_TRUE(t.load(resources::translationFile(QLatin1String(lang.ui)))) << lang.ui;
        EXPECT_FALSE(t.isEmpty()) << lang.ui;
    }
    QTranslator german;
    ASSERT_TRUE(german.load(resources::translationFile(QStringLiteral("de"))));
    // translate() returns a null string for an unknown context or source, so these samples fail
    // when an entry is absent from the catalogue.
    EXPECT_EQ(german.translate("ExtendedMsg", "Yes"), QStringLiteral("Ja"));
    EXPECT_EQ(german.translate("FileMask", "Deleted List"), QStringLiteral("Liste gelöschter Dateien"));
    // The workers' texts are compiled into the same catalogue.
    EXPECT_EQ(german.translate("NTFileSys", "Lost Folders"), QStringLiteral("Verlorene Ordner"));
    // The translator returns the raw text; filling in %1 and %2 is left to the caller.
    EXPECT_EQ(german.translate("ScanEngine", "Phase %1 of %2"), QStringLiteral("Phase %1 von %2"));
}

// Counts take the language's plural form: one, and more than one (French
// counts 0 and 1 as one; Japanese and Chinese have one form).
TEST(Translations, CountsTakeTheLanguagesPluralForm)
{
    struct Case {
        const char* language;
        int n;
        const char* want;
    } const cases[] = {
        {"de", 1, "%n Minute"}, {"de", 2, "%n Minuten"}, {"fr", 1, "%n minute"}, {"fr", 0, "%n minute"},
        {"fr", 5, "%n minutes"}, {"it", 1, "%n minuto"}, {"it", 3, "%n minuti"}, {"es", 1, "%n minuto"},
        {"es", 2, "%n minutos"}, {"ja", 1, "%n 分"},      {"ja", 7, "%n 分"},       {"zh", 2, "%n 分钟"},
    };
    for (const Case& c : cases) {
        QTranslator t;
        ASSERT_TRUE(t.load(resources::translationFile(QLatin1String(c.language))));
        // The count only selects the plural form here: QTranslator leaves %n in the text, which is
        // why the expected strings contain it.
        EXPECT_EQ(t.translate("Duration", "%n minute(s)", nullptr, c.n), QString::fromUtf8(c.want))
            << c.language << " " << c.n;
    }
}

} // namespace
