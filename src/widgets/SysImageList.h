#pragma once
// The small icons of file types, as the desktop shows them, collected in one list
// so that rows can refer to an icon by index. Icons are looked up through
// QFileIconProvider once per extension and cached; a folder icon is looked up
// once. User-interface thread only.

#include <QHash>
#include <QIcon>
#include <QSize>
#include <QString>
#include <QVector>

class TSysImageList {
public:
    TSysImageList();

    // Index of the icon of files matching pattern "*.ext" (or a bare name with an
    // extension); the file need not exist. -1 when no icon could be found.
    int IndexOfPattern(const QString& pattern);
    // Index of the icon of this very file: used where a file carries its own icon
    // (programs, icon files); falls back to its extension's icon.
    int IndexOfFile(const QString& path);
    // Index of the folder icon (the same for every folder).
    int IndexOfFolder();

    // The icon at index; a null icon for an index out of range.
    QIcon Icon(int index) const;
    int Count() const { return icons_.size(); }
    // The size the icons are drawn at (the style's small icon size).
    QSize IconSize() const { return iconSize_; }

private:
    int Add(const QIcon& icon);

    QVector<QIcon> icons_;
    QHash<QString, int> byExtension_;  // lower-case extension without dot -> index
    QHash<QString, int> byFile_;       // full path -> index
    int folderIndex_ = -2;             // -2: not looked up yet
    QSize iconSize_;
};
