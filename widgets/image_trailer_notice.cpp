/*
 * Looks up the notice for a reader's outcome and shows it translated, doing nothing when it has no
 * text.
 */
#include "widgets/image_trailer_notice.h"

#include "widgets/message_dialogs.h"

#include <QCoreApplication>

bool ShowImageTrailerNotice(ImageTrailerStatus status, ImageTrailerReader reader)
{
    const ImageTrailerNotice notice = ImageTrailerNoticeFor(status, reader);
    if (!notice.text)
        return false;
    ShowSmallMessage(QCoreApplication::translate("ImageTrailer", notice.text), notice.lineCount);
    return true;
}
