#include "platform/graphics/messages.h"

#include <QtGlobal>

void SilenceLibraryMessages()
{
    // libpng's warnings reach us through Qt's image reader, which passes them on as Qt messages.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}
