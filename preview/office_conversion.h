// Office documents to PDF through LibreOffice headless, run as a separate
// program with an argument list (never a shell), a private profile and a
// private home and temporary folder inside the run's private folder, and a
// time limit after which its process group alone is ended.
#pragma once

#include <QString>

#include <functional>

namespace preview {

// The converter program by absolute path: the one set by
// SetOfficeConverterProgram, else "soffice" found on PATH; empty when none.
QString OfficeConverterProgram();
// Replaces the program (tests point it at a stand-in); empty goes back to
// the search.
void SetOfficeConverterProgram(const QString& program);

// Whether the copy's own suffix is one the converter is given: DOC, DOCX,
// XLS, XLSX, PPT, PPTX in any letter case.
bool IsConvertedOfficeSuffix(const QString& path);

// The PDF a conversion of `document` writes: same folder, the file name up
// to its last "." and ".pdf".
QString ExpectedPdfPath(const QString& document);

// Converts `document` (a file in the run's private folder) to the PDF at
// ExpectedPdfPath, waiting at most `timeoutMs` (the calling thread waits:
// run it off the GUI thread). Returns that path when the PDF exists
// afterwards, else empty (no converter, a suffix it is not given, a failed,
// timed-out or cancelled conversion; a partial PDF is deleted).
// `cancelled`, asked while the converter runs, ends it early.
QString ConvertOfficeDocumentToPdf(const QString& document, int timeoutMs,
                                   const std::function<bool()>& cancelled = {});

} // namespace preview
