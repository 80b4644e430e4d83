#include "text/QtText.h"

#include <string>
#include <string_view>

#include "text/Encoding.h"

PString FromQString(const QString& text) {
    return FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                         static_cast<size_t>(text.size())));
}

QString ToQString(PStringView text) {
    std::u16string u = ToUtf16(text);
    return QString(reinterpret_cast<const QChar*>(u.data()), static_cast<qsizetype>(u.size()));
}
