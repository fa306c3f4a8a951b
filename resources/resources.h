// Where the compiled-in artwork and translations live.
#pragma once

#include <QString>

namespace resources {

// ":/translations/quorvex_<code>.qm" for a language code such as "de".
QString translationFile(const QString& languageCode);

} // namespace resources
