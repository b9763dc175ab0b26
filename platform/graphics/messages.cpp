#include "platform/graphics/messages.h"

#include <QtGlobal>

void SilenceLibraryMessages()
{
    // Qt's own warnings would otherwise land among the reports.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}
