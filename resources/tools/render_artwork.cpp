// Build-time tool: renders the SVG artwork to the three image sets.
//
//   render_artwork <manifest> <svg folder> <output folder>
//
// Each manifest line names one picture:
//   <area> <file name> <svg file> <width> <height> [<frames> <delay in 1/100 s> [slide]]
// sizes in 96-DPI pixels. A picture of an area is written to
// <output>/<area>/96-DPI/, 120-DPI/ and 144-DPI/ at the size times 1, 1.25 and
// 1.5 (truncated, as the windows scale their tables). The area "." writes one
// picture at the 96-DPI size straight into <output>. A ".gif" picture is an
// animation of <frames> frames, the drawing turned a further 360/<frames>
// degrees around its centre in each frame, or with "slide" moved a further
// 1/<frames> of the width to the right, wrapping around.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Entry {
    QString area;
    QString fileName;
    QString svg;
    int width = 0;
    int height = 0;
    int frames = 0;
    int delay = 8;
    bool slide = false;
};

constexpr QRgb kGifBackground = qRgb(245, 245, 245);   // the wait dialogs' body colour

// `shift`: pixels the drawing moves right, wrapping around (slide frames).
QImage render(QSvgRenderer& svg, int w, int h, double angle, bool opaque, double shift = 0.0)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(opaque ? QColor(kGifBackground) : QColor(Qt::transparent));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (angle != 0.0) {
        p.translate(w / 2.0, h / 2.0);
        p.rotate(angle);
        p.translate(-w / 2.0, -h / 2.0);
    }
    svg.render(&p, QRectF(shift, 0, w, h));
    if (shift != 0.0)
        svg.render(&p, QRectF(shift - w, 0, w, h));
    p.end();
    return img.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
}

// A palette of at most 256 colours: the most frequent ones, the others
// mapped to their nearest entry (the drawings have few colours plus their
// anti-aliased edges).
std::vector<QRgb> buildPalette(const std::vector<QImage>& frames)
{
    QHash<QRgb, int> counts;
    for (const QImage& f : frames)
        for (int y = 0; y < f.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(f.constScanLine(y));
            for (int x = 0; x < f.width(); ++x)
                ++counts[line[x] | 0xff000000u];
        }
    std::vector<std::pair<int, QRgb>> byCount;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        byCount.emplace_back(it.value(), it.key());
    std::sort(byCount.begin(), byCount.end(), [](auto& a, auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<QRgb> palette;
    for (std::size_t i = 0; i < byCount.size() && i < 256; ++i)
        palette.push_back(byCount[i].second);
    while (palette.size() < 256)
        palette.push_back(qRgb(0, 0, 0));
    return palette;
}

std::uint8_t nearest(const std::vector<QRgb>& palette, QRgb c, QHash<QRgb, std::uint8_t>& cache)
{
    const auto hit = cache.constFind(c);
    if (hit != cache.cend())
        return hit.value();
    int best = 0;
    long bestDist = -1;
    for (int i = 0; i < int(palette.size()); ++i) {
        const long dr = qRed(c) - qRed(palette[i]);
        const long dg = qGreen(c) - qGreen(palette[i]);
        const long db = qBlue(c) - qBlue(palette[i]);
        const long d = dr * dr + dg * dg + db * db;
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    cache.insert(c, std::uint8_t(best));
    return std::uint8_t(best);
}

void putWord(QByteArray& out, int v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

// Image data with 9-bit LZW codes and a clear code often enough that the
// code width never grows: larger than real LZW, but short and exact.
QByteArray lzwUncompressed(const std::vector<std::uint8_t>& indices)
{
    QByteArray packed;
    std::uint32_t bits = 0;
    int nbits = 0;
    auto put = [&](int code) {
        bits |= std::uint32_t(code) << nbits;
        nbits += 9;
        while (nbits >= 8) {
            packed.append(char(bits & 0xff));
            bits >>= 8;
            nbits -= 8;
        }
    };
    constexpr int kClear = 256, kEnd = 257;
    int sinceClear = 0;
    put(kClear);
    for (std::uint8_t v : indices) {
        if (sinceClear == 250) {
            put(kClear);
            sinceClear = 0;
        }
        put(v);
        ++sinceClear;
    }
    put(kEnd);
    if (nbits > 0)
        packed.append(char(bits & 0xff));

    QByteArray out;
    out.append(char(8));   // minimum code size
    for (int pos = 0; pos < packed.size(); pos += 255) {
        const int n = std::min<int>(255, int(packed.size()) - pos);
        out.append(char(n));
        out.append(packed.constData() + pos, n);
    }
    out.append(char(0));
    return out;
}

QByteArray encodeGif(const std::vector<QImage>& frames, int delay)
{
    const std::vector<QRgb> palette = buildPalette(frames);
    const int w = frames.front().width(), h = frames.front().height();
    QByteArray out("GIF89a");
    putWord(out, w);
    putWord(out, h);
    out.append(char(0xf7));   // global colour table of 256 entries
    out.append(char(0));
    out.append(char(0));
    for (QRgb c : palette) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // Loop for ever.
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    QHash<QRgb, std::uint8_t> cache;
    for (const QImage& f : frames) {
        out.append("\x21\xf9\x04\x04", 4);   // graphic control: dispose "do not dispose"
        putWord(out, delay);
        out.append(char(0));
        out.append(char(0));
        out.append(char(0x2c));
        putWord(out, 0);
        putWord(out, 0);
        putWord(out, w);
        putWord(out, h);
        out.append(char(0));
        std::vector<std::uint8_t> indices;
        indices.reserve(std::size_t(w) * std::size_t(h));
        for (int y = 0; y < h; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(f.constScanLine(y));
            for (int x = 0; x < w; ++x)
                indices.push_back(nearest(palette, line[x] | 0xff000000u, cache));
        }
        out.append(lzwUncompressed(indices));
    }
    out.append(char(0x3b));
    return out;
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

bool renderEntry(const Entry& e, const QString& svgDir, const QString& outDir)
{
    QSvgRenderer svg(QDir(svgDir).filePath(e.svg));
    if (!svg.isValid()) {
        std::fprintf(stderr, "render_artwork: cannot read %s\n", qPrintable(e.svg));
        return false;
    }
    struct Set { const char* folder; double scale; };
    const Set sets[] = {{"96-DPI", 1.0}, {"120-DPI", 1.25}, {"144-DPI", 1.5}};
    const bool root = e.area == QLatin1String(".");
    for (const Set& set : sets) {
        if (root && set.scale != 1.0)
            continue;
        const int w = std::max(1, int(e.width * set.scale));
        const int h = std::max(1, int(e.height * set.scale));
        const QString path = root ? QDir(outDir).filePath(e.fileName)
                                  : QStringLiteral("%1/%2/%3/%4").arg(outDir, e.area,
                                                                      QLatin1String(set.folder), e.fileName);
        bool ok = false;
        if (e.fileName.endsWith(QLatin1String(".gif"))) {
            std::vector<QImage> frames;
            for (int i = 0; i < e.frames; ++i) {
                if (e.slide)
                    frames.push_back(render(svg, w, h, 0.0, true, double(w) * i / e.frames));
                else
                    frames.push_back(render(svg, w, h, 360.0 * i / e.frames, true));
            }
            ok = writeFile(path, encodeGif(frames, e.delay));
        } else {
            QDir().mkpath(QFileInfo(path).path());
            ok = render(svg, w, h, 0.0, false).save(path, "PNG");
        }
        if (!ok) {
            std::fprintf(stderr, "render_artwork: cannot write %s\n", qPrintable(path));
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: render_artwork <manifest> <svg folder> <output folder>\n");
        return 2;
    }
    QFile manifest(QString::fromLocal8Bit(argv[1]));
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "render_artwork: cannot open %s\n", argv[1]);
        return 1;
    }
    QTextStream in(&manifest);
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        ++lineNo;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        Entry e;
        if (f.size() >= 5) {
            e.area = f[0];
            e.fileName = f[1];
            e.svg = f[2];
            e.width = f[3].toInt();
            e.height = f[4].toInt();
            if (f.size() >= 7) {
                e.frames = f[5].toInt();
                e.delay = f[6].toInt();
                e.slide = f.size() >= 8 && f[7] == QLatin1String("slide");
            }
        }
        const bool gif = e.fileName.endsWith(QLatin1String(".gif"));
        if (e.width <= 0 || e.height <= 0 || (gif && e.frames <= 0)) {
            std::fprintf(stderr, "render_artwork: %s:%d: bad line\n", argv[1], lineNo);
            return 1;
        }
        if (!renderEntry(e, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])))
            return 1;
    }
    return 0;
}
