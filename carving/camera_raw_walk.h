// Small pieces the camera raw routines share on top of carving/tiff_walk.h:
// stepping over the slots of one directory, taking an entry's text from the
// window that holds it, and the end of every routine (date, name, preview).
// Each routine still walks its own directories with its own bounds.
#pragma once

#include "carving/carve_date.h"
#include "carving/raw_file_sys.h"
#include "carving/tiff_walk.h"
#include "core/global_app.h"

#include <QByteArray>
#include <cstdint>
#include <cstring>
#include <optional>

namespace rawwalk {

// A raw file addresses its data with 32-bit offsets: a length beyond that
// comes from a damaged directory, not from a file.
constexpr std::uint64_t kMaxRawBytes = 0xFFFFFFFFull;

// Calls fn(entry, position) for up to `slots` 12-byte slots of the directory
// whose count lies at window position g, while a slot's tag lies inside the
// window; fn answers false to end the walk. The stop flag is polled once per
// slot. The walk is bounded by the window, so a count read from the file
// cannot make it run further.
template <class Fn>
void WalkSlots(const CarveWindow& win, std::uint64_t g, std::uint64_t slots, std::uint8_t be, Fn&& fn)
{
    for (std::uint64_t k = 0; k < slots; ++k) {
        if (CarveStopRequested())
            return;
        const std::uint64_t i = g + 2 + 12 * k;
        if (i >= win.size() || win.size() - i <= 2)
            return;
        if (!fn(tiff::EntryAt(win, i, be), i))
            return;
    }
}

// The data of a text entry when it lies inside `win` (found by its file
// offset) and is shorter than the routine's window of `w` bytes.
inline std::optional<QByteArray> TextInWindow(const CarveWindow& win, const tiff::Entry& e, std::uint64_t w)
{
    const std::uint64_t L = e.byteLength();
    const std::uint64_t V = e.value;
    if (L == 0 || V < win.base())
        return std::nullopt;
    return tiff::CaptureText(win, V - win.base(), L, w);
}

// Whether the window holds `text` (n bytes) at position i.
inline bool BytesAt(const CarveWindow& win, std::uint64_t i, const char* text, std::size_t n)
{
    return win.has(i, n) && std::memcmp(win.data() + i, text, n) == 0;
}

inline bool StartsWith(const QByteArray& text, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    return static_cast<std::size_t>(text.size()) >= n && std::memcmp(text.constData(), prefix, n) == 0;
}

// An offset kept in a preview region when it fits its 32 bits.
inline void SetRegion(std::uint32_t& field, std::uint64_t value)
{
    if (value <= 0xFFFFFFFFull)
        field = static_cast<std::uint32_t>(value);
}

// What the maker routines gather for the name and the date.
struct Naming {
    tiff::CameraText camera;
    std::optional<QByteArray> date;
    std::uint64_t width = 0;
    std::uint64_t height = 0;

    // Make, Model and DateTime of a directory: their data, when it lies in
    // the window and is shorter than w bytes, gives the camera text and the
    // date. Lengths count even when the text cannot be taken. Answers
    // whether the entry was one of them.
    bool note(const CarveWindow& win, const tiff::Entry& e, std::uint64_t w, std::uint16_t makeTag = tiff::kMake)
    {
        if (e.tag != makeTag && e.tag != tiff::kModel && e.tag != tiff::kDateTime)
            return false;
        const std::uint64_t L = e.byteLength();
        if (L == 0 || L >= w)
            return true;
        const std::optional<QByteArray> text = TextInWindow(win, e, w);
        if (e.tag == makeTag)
            camera.setMake(L, text);
        else if (e.tag == tiff::kModel)
            camera.setModel(L, text);
        else if (text)
            date = text;
        return true;
    }
};

// The end of a routine that accepted: the date, the camera text, the
// picture size and the start sector in the name, the size, and the preview
// fallback (by the region's offset, or by its length where `byLength`).
inline void Finish(CarveResult* result, const Naming& naming, std::uint64_t start, std::uint64_t size,
                   bool byLength = false, bool withCamera = true)
{
    QString& hint = GlobalAppInstance().scan.NameHint;
    if (naming.date)
        result->date = CarvedDateFromText(*naming.date);
    if (withCamera) {
        const QByteArray text = naming.camera.text();
        if (!text.isEmpty())
            tiff::AppendToHint(hint, text);
    }
    FinishNameHint(hint, naming.width, naming.height, start);
    result->size = size > kMaxRawBytes ? 0 : size;
    if (byLength) {
        if (result->region.length == 0)
            result->region.length = static_cast<std::uint32_t>(result->size);
    } else {
        tiff::ApplyPreviewFallback(result);
    }
}

} // namespace rawwalk
