/*
 * Chooses the project file suffix and dialog filter by kUnicodeBuild.
 */
#include "app/ProjectFileKind.h"

#include "text/PString.h"

QString ProjectFileSuffix() {
    return kUnicodeBuild ? QStringLiteral("upvf") : QStringLiteral("pvf");
}

// The dot belongs to the test: with the suffix "pvf", "a.PVF" matches, but "apvf" and "a.upvf" do
// not.
bool IsProjectFileName(const QString& path) {
    return path.endsWith(QLatin1Char('.') + ProjectFileSuffix(), Qt::CaseInsensitive);
}

QString ProjectFileFilter() {
    return kUnicodeBuild ? QStringLiteral("Unicode Plurevo Files *.upvf (*.upvf)")
                         : QStringLiteral("Plurevo Data Files *.pvf (*.pvf)");
}

QString SourceFileFilter() {
    return QStringLiteral(
        "Text Files (*.txt);;Html Files (*.html);;PHP Files (*.php);;ASP Files (*.asp);;"
        "PAS Files (*.pas);;All Files (*)");
}
