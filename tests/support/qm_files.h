// Translation files made at test time: a .ts file of (context, source,
// translation) rows compiled by lrelease into "<folder>/<name>.qm".
#pragma once

#include "tests/support/test_util.h"

#include <QDir>
#include <QString>
#include <gtest/gtest.h>
#include <vector>

namespace testutil {

// The strings go into the XML as they are, so a `&` or `<` must come already escaped. Context and
// source are read as Latin-1; only the translation can hold other characters.
struct TsMessage {
    const char* context;
    const char* source;
    QString translation;
};

// A failed ASSERT returns from here alone, which is why the function is void; the caller goes on
// unless it checks for a fatal failure itself.
inline void makeQm(const QString& lrelease, const QString& folder, const QString& name,
                   const std::vector<TsMessage>& messages)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><!DOCTYPE TS><TS version=\"2.1\">");
    for (const TsMessage& m : messages) {
        // One arg() call fills all three places at once, so a `%1` inside a source or translation
        // stays as text.
        xml += QStringLiteral("<context><name>%1</name><message><source>%2</source>"
                              "<translation>%3</translation></message></context>")
                   .arg(QLatin1String(m.context), QLatin1String(m.source), m.translation);
    }
    xml += QStringLiteral("</TS>");
    const QString ts = QDir(folder).filePath(name + QStringLiteral(".ts"));
    ASSERT_TRUE(writeFile(ts, xml.toUtf8()));
    QByteArray out;
    ASSERT_EQ(run(lrelease, {QStringLiteral("-silent"), ts, QStringLiteral("-qm"),
                             QDir(folder).filePath(name + QStringLiteral(".qm"))},
                  &out),
              0)
        << out.constData();
}

} // namespace testutil
