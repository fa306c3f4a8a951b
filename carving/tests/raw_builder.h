// Writers of camera raw files built on TIFF, for the carving tests. No tool
// writes these formats, so each writer lays out a file the way the cameras
// do, as far as the carve routines and exiftool read it: the directories,
// the maker note of the maker, the texts, the raw image data, and real JPEG
// previews (made by ImageMagick) embedded where the format keeps them.
#pragma once

#include "found/found_entry.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace rawbuild {

// The JPEGs a file embeds: a large preview and a small thumbnail.
struct Jpegs {
    QByteArray large;
    QByteArray small;
};

// One written file and what carving it should give.
struct RawFile {
    QByteArray bytes;
    QString extension;      // the catalogue's extension text of its TypeId
    QString hint;           // the name hint without "-<sector>"; empty: none
    PreviewRegion region;   // the preview regions the routine reports
    QByteArray preview;     // the bytes region.offset/length select (a JPEG), empty when none
    QByteArray preview2;    // the bytes of region.offset2/length2, empty when none
    QString suffix;         // file name extension for exiftool
    QByteArray fileType;    // exiftool's File Type
    QByteArray make;        // exiftool's Make and Model
    QByteArray model;
};

// What a writer varies for the rows of the tests.
struct Options {
    bool bigEndian = false;
    QByteArray make;        // replaces the writer's Make (or the text the routine tests)
    QByteArray model;       // replaces the writer's Model
    QByteArray quality;     // NEF: the maker note's Quality text
    bool noExif = false;    // NEF: no Exif directory (so no maker note)
    bool strips = false;    // NEF: the raw image in three strips, with XResolution after them
    int nefSubIfds = 2;     // NEF: SubIFDs entries (1: the raw image; 2: preview and raw; 3: raw second)
    bool olympusSubDir = false; // ORF: the preview named through the maker note's 0x2010 directory
    bool noMinolta = false; // ARW: a maker note without the Minolta-style directory
    bool noSubIfds = false; // SR2: no SubIFDs entry
    bool withSubIfds = false; // SRF: a SubIFDs entry
    bool twoIfds = false;   // PEF: no third directory
    int kodakMode = 1;      // Kodak raw: 1 DC25, 2 DCS Pro, 3 Kodak
    int subIfdCount = 1;    // Kodak raw: SubIFDs entries
    bool noJpegEntries = false; // Kodak TIFF
    bool plainJpeg = false; // Panasonic: an embedded JPEG without a thumbnail
    bool noJpegPacket = false;  // Leaf: the third packet holds no JPEG
    bool canonRecord = true;    // CR2: a "CANON " record after the image data
    bool badHeader = false; // a header the routine refuses
};

RawFile Nef(const Jpegs& j, const Options& o = {});
RawFile Cr2(const Jpegs& j, const Options& o = {});
RawFile Orf(const Jpegs& j, const Options& o = {});
RawFile Sr2(const Jpegs& j, const Options& o = {});
RawFile Srf(const Jpegs& j, const Options& o = {});
RawFile Arw(const Jpegs& j, const Options& o = {});
RawFile Pef(const Jpegs& j, const Options& o = {});
RawFile Erf(const Jpegs& j, const Options& o = {});
RawFile Mef(const Jpegs& j, const Options& o = {});
RawFile KodakRaw(const Jpegs& j, const Options& o = {});
RawFile KodakTiff(const Jpegs& j, const Options& o = {});
RawFile Panasonic(const Jpegs& j, const Options& o = {});
RawFile Leaf(const Jpegs& j, const Options& o = {});

// A JPEG whose first segment is an Exif block holding `thumbnail` as its
// IFD1 thumbnail, followed by the segments of `jpeg` (after its SOI).
// `thumbnailOffset` receives where the thumbnail starts.
QByteArray JpegWithExifThumbnail(const QByteArray& jpeg, const QByteArray& thumbnail, std::uint32_t* thumbnailOffset);

} // namespace rawbuild
