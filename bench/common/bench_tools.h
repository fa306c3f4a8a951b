// Helpers the benchmark programs share: running peer tools with argument
// lists and timing them, making test pictures with ImageMagick, and counting
// the files a tool recovered byte-identical.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace bench {

QByteArray sha1(const QByteArray& data);
// Runs a program (never through a shell) and waits for it; true on exit code 0.
bool runTool(const QString& program, const QStringList& args, const QString& workDir = QString());
// Wall time of one run in seconds, -1 when the tool failed.
double timeTool(const QString& program, const QStringList& args, const QString& workDir = QString());
// Makes `count` distinct pictures (JPEG baseline and progressive, PNG, GIF,
// BMP) of random sizes in dir, eight ImageMagick processes at a time;
// returns the files made.
QStringList makePictures(const QString& dir, int count);
// How many of `wanted` (SHA-1 of each original) appear byte-identical among
// the files under dir; filesOut counts the files looked at.
int countIdentical(const QString& dir, const std::vector<QByteArray>& wanted, int* filesOut);

} // namespace bench
