/*
 * Looks up desktop icons and hands out indexes into icons_, which only grows, so an index stays
 * valid for the life of the list. IndexOfFile() sends folders to IndexOfFolder() and missing files
 * to IndexOfPattern(), and each route caches its result. A QApplication must exist before the list
 * is built, as the constructor asks its style for the icon size.
 */
#include "widgets/SysImageList.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QStyle>

namespace {

// The extension of "*.ext", "name.ext" or "/dir/name.ext", lower-cased, without dot.
QString ExtensionOf(const QString& pattern) {
    const int slash = pattern.lastIndexOf(QLatin1Char('/'));
    const int dot = pattern.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a directory: "/a.b/name" has no extension, while
    // "x.tar.gz" gives "gz".
    if (dot < 0 || dot < slash) return QString();
    return pattern.mid(dot + 1).toLower();
}

QIcon ProviderIconFor(const QFileInfo& info) {
    QFileIconProvider provider;
    QIcon icon = provider.icon(info);
    if (icon.isNull()) icon = provider.icon(QAbstractFileIconProvider::File);
    return icon;
}

}  // namespace

TSysImageList::TSysImageList() {
    const int size = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
    iconSize_ = QSize(size, size);
}

int TSysImageList::Add(const QIcon& icon) {
    if (icon.isNull()) return -1;
    icons_.append(icon);
    return icons_.size() - 1;
}

int TSysImageList::IndexOfPattern(const QString& pattern) {
    const QString ext = ExtensionOf(pattern);
    if (auto it = byExtension_.constFind(ext); it != byExtension_.constEnd()) return *it;
    // The provider decides by the name alone when the file does not exist.
    const QString probe = ext.isEmpty() ? QStringLiteral("file") : QStringLiteral("file.") + ext;
    const int index = Add(ProviderIconFor(QFileInfo(probe)));
    // A failed lookup is cached as -1 too, so it is not tried again.
    byExtension_.insert(ext, index);
    return index;
}

int TSysImageList::IndexOfFile(const QString& path) {
    if (auto it = byFile_.constFind(path); it != byFile_.constEnd()) return *it;
    const QFileInfo info(path);
    int index;
    if (info.isDir()) {
        index = IndexOfFolder();
    } else if (info.exists()) {
        index = Add(ProviderIconFor(info));
    } else {
        index = IndexOfPattern(path);
    }
    // The path keeps this index even if the file is created, removed or replaced later.
    byFile_.insert(path, index);
    return index;
}

int TSysImageList::IndexOfFolder() {
    // -2 means not tried yet, unlike the -1 that Add() gives for a null icon; a failed lookup is
    // therefore not repeated.
    if (folderIndex_ == -2) {
        QFileIconProvider provider;
        folderIndex_ = Add(provider.icon(QAbstractFileIconProvider::Folder));
    }
    return folderIndex_;
}

QIcon TSysImageList::Icon(int index) const {
    if (index < 0 || index >= icons_.size()) return QIcon();
    return icons_.at(index);
}
