/*
 * Carries text and file names between the core and Qt. Text crosses as UTF-16, while file names go
 * through NativePath to their raw bytes and never become a QString on the way.
 */
#include "text/QtText.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "text/Encoding.h"
#include "text/RepLib.h"

PString FromQString(const QString& text) {
    return FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                         static_cast<size_t>(text.size())));
}

QString ToQString(PStringView text) {
#if PLUREVO_UNICODE
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
#else
    std::u16string u = ToUtf16(text);
    return QString(reinterpret_cast<const QChar*>(u.data()), static_cast<qsizetype>(u.size()));
#endif
}

void AppendToQString(QString& out, PStringView text) {
#if PLUREVO_UNICODE
    out.append(QStringView(text.data(), static_cast<qsizetype>(text.size())));
#else
    out += ToQString(text);
#endif
}

QUrl FileUrl(PStringView fileName) {
    const std::string bytes = NativePath(fileName);
    // "/" stays bare to keep the path's structure; a literal "%" becomes "%25", so it cannot be
    // read as an escape.
    const QByteArray path = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))
                                .toPercentEncoding("/");
    return QUrl::fromEncoded(QByteArray("file://") + path, QUrl::StrictMode);
}

bool OpenFileByName(QFile& file, PStringView fileName) {
    // Non-blocking, so that opening a named pipe does not wait for a writer.
    const int fd = OpenLongPath(NativePath(fileName), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    // On success the QFile owns the descriptor and closes it; on failure it is still ours to
    // close.
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return true;
    ::close(fd);
    return false;
}
