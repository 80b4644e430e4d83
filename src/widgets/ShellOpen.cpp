#include "widgets/ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

#include "text/QtText.h"
#include "widgets/GuiUserMessages.h"

QString ShellOpenFailedText(const QString& path) {
    return QStringLiteral("The file \"%1\" can not be opened: no program opened it.").arg(path);
}

bool OpenWithShell(const QString& path, const std::function<bool(const QUrl&)>& opener) {
    // The exact bytes of the name, also where they are not valid UTF-8.
    const QUrl url = FileUrl(FromQString(path));
    const bool opened = opener ? opener(url) : QDesktopServices::openUrl(url);
    if (!opened) ShowErrorText(ShellOpenFailedText(path));
    return opened;
}
