#pragma once
// The texts of one of the program's translation catalogues (a .ts file), for
// tests that look at what a window shows in a language.
#include <QFile>
#include <QSet>
#include <QString>
#include <QXmlStreamReader>

namespace testutil {

struct CatalogueTexts {
    // The English source texts of every finished message.
    QSet<QString> sources;
    // Every finished translation, also those that are the same as their
    // source (product names, format names).
    QSet<QString> translations;
    // The source texts whose translation differs from them.
    QSet<QString> changedSources;
};

// Reads `tsFile`; plural (numerus) entries are left out. Empty sets when the
// file cannot be read.
inline CatalogueTexts readCatalogueTexts(const QString& tsFile)
{
    CatalogueTexts c;
    QFile file(tsFile);
    if (!file.open(QIODevice::ReadOnly))
        return c;
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const bool unfinished = xml.attributes().hasAttribute(QLatin1String("type"));
            const bool plural = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
            if (unfinished || plural)
                continue;
            const QString translation = xml.readElementText();
            if (translation.isEmpty())
                continue;
            c.sources.insert(source);
            c.translations.insert(translation);
            if (translation != source)
                c.changedSources.insert(source);
        }
    }
    return c;
}

} // namespace testutil
