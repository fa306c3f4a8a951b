/*
 * Inserts the code unchanged into a resource path, without checking that the file exists.
 */
#include "resources/resources.h"

namespace resources {

QString translationFile(const QString& languageCode)
{
    return QStringLiteral(":/translations/quorvex_%1.qm").arg(languageCode);
}

} // namespace resources
