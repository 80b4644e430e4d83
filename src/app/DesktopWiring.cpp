/*
 * Ties the main window to the dialogs and settings through a factory and a set of callbacks. The
 * callbacks fetch the settings when they are called, not when the hooks are made.
 */
#include "app/DesktopWiring.h"

#include "app/DialogServices.h"
#include "text/QtText.h"
#include "widgets/GuiUserMessages.h"
#include "app/RepFrmFFactory.h"
#include "model/AppDefRec.h"
#include "model/AppSettings.h"

std::unique_ptr<TProjectWindowFactory> MakeProjectWindowFactory(
    std::shared_ptr<TProjectWindowServices> services) {
    return std::make_unique<TRepFrmFFactory>(std::move(services));
}

TMainWindowHooks MakeMainWindowHooks() {
    TMainWindowHooks hooks;
    hooks.LoadSettings = [] { LoadSettings(AppDef(), UserMessages()); };
    hooks.ShowOptions = [](QWidget* parent) { ShowOptions(parent); };
    hooks.ImportFileSources = [](const QStringList& paths, int mode, QStringList& entries) {
        std::vector<PString> list;
        for (const QString& path : paths) list.push_back(FromQString(path));
        // The import leaves its lines in the shared SourceEntries list. They are copied out and
        // the list emptied, so the next import does not deliver them again; on failure entries
        // stays untouched.
        if (!ImportFileSources(list, mode, AppDef().DestDir)) return false;
        entries.clear();
        for (const PString& line : SourceEntries()) entries << ToQString(line);
        SourceEntries().clear();
        return true;
    };
    return hooks;
}
