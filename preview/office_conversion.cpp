/*
 * Turns an office document into a PDF beside it by running an external converter with a time
 * limit. The conversion picks the program, checks the suffix, prepares private folders under the
 * run's temporary directory, and then looks for the PDF at a path worked out beforehand. The
 * program override is the only state shared between calls, and a mutex guards it.
 */
#include "preview/office_conversion.h"

#include "platform/process_launcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>

namespace preview {

namespace {

QMutex g_programMutex;
QString g_program;

} // namespace

// An override that is set decides alone: a relative one yields an empty string, with no fallback
// to the search for soffice. Callers therefore get an absolute path or nothing.
QString OfficeConverterProgram()
{
    {
        QMutexLocker lock(&g_programMutex);
        if (!g_program.isEmpty())
            return QFileInfo(g_program).isAbsolute() ? g_program : QString();
    }
    const QString found = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    return QFileInfo(found).isAbsolute() ? found : QString();
}

void SetOfficeConverterProgram(const QString& program)
{
    // An empty program clears the override, so the next lookup searches again.
    QMutexLocker lock(&g_programMutex);
    g_program = program;
}

bool IsConvertedOfficeSuffix(const QString& path)
{
    static const QStringList kSuffixes = {QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("xls"),
                                          QStringLiteral("xlsx"), QStringLiteral("ppt"), QStringLiteral("pptx")};
    // Only the part after the last dot counts, in any case: "A.B.DOCX" gives "docx" and matches.
    return kSuffixes.contains(QFileInfo(path).suffix().toLower());
}

QString ExpectedPdfPath(const QString& document)
{
    const QFileInfo info(document);
    const QString name = info.fileName();
    // Only the last extension is replaced: "/t/report.v2.docx" becomes "/t/report.v2.pdf". A name
    // without a dot just gains ".pdf".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return info.path() + QLatin1Char('/') + (dot >= 0 ? name.left(dot) : name) + QStringLiteral(".pdf");
}

QString ConvertOfficeDocumentToPdf(const QString& document, int timeoutMs, const std::function<bool()>& cancelled)
{
    const QString program = OfficeConverterProgram();
    const QString runDir = platform::runTempDir();
    if (program.isEmpty() || runDir.isEmpty() || document.isEmpty() || !IsConvertedOfficeSuffix(document))
        return {};
    // The profile, home and temporary folder of the converter, kept for the
    // run so that only the first conversion pays for a new profile.
    const QString work = runDir + QStringLiteral("/office");
    const QString profile = work + QStringLiteral("/profile");
    const QString home = work + QStringLiteral("/home");
    const QString tmp = work + QStringLiteral("/tmp");
    for (const QString& folder : {profile, home, tmp})
        if (!QDir().mkpath(folder))
            return {};
    // mkpath has created this folder as the parent of the three above; now only the owner can
    // enter it.
    QFile::setPermissions(work, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("TMPDIR"), tmp);
    // Inherited XDG paths would take precedence over HOME, so they are redirected too.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("SAL_USE_VCLPLUGIN"), QStringLiteral("svp"));

    const QString outDir = QFileInfo(document).absolutePath();
    // UserInstallation takes a URL, so a space in the profile path has to be encoded as %20.
    const QStringList arguments = {
        QStringLiteral("--headless"),
        QStringLiteral("--norestore"),
        QStringLiteral("--nologo"),
        QStringLiteral("--nolockcheck"),
        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
        QStringLiteral("--convert-to"),
        QStringLiteral("pdf"),
        QStringLiteral("--outdir"),
        outDir,
        QFileInfo(document).absoluteFilePath(),
    };
    const QString pdf = ExpectedPdfPath(document);
    const platform::ProcessLauncher::TimedRun run =
        platform::processLauncher().runWithTimeLimit(program, arguments, tmp, env, timeoutMs, cancelled);
    if (!run.started || run.timedOut) {
        // A run cut short may leave a partial PDF, which must not pass for a result.
        QFile::remove(pdf);
        return {};
    }
    return QFileInfo::exists(pdf) ? pdf : QString();
}

} // namespace preview
