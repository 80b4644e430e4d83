#pragma once
// The main window's maker of real project windows: a TRepFrmF with its run side
// (TProjectRun) and its project file side (TProjectSession), its hooks connected,
// its dialogs reached through one shared TProjectWindowServices.

#include <functional>
#include <memory>

#include "app/ProjectWindowHost.h"
#include "project/ProjectRun.h"

class TProjectWindowServices;
class TRepFrmF;

class TRepFrmFFactory : public TProjectWindowFactory {
public:
    // services nullptr: the program's dialogs (TDialogProjectWindowServices).
    explicit TRepFrmFFactory(std::shared_ptr<TProjectWindowServices> services = nullptr);

    QWidget* Create(int mode, const QString& projectFile) override;
    void TakeSourceEntries(QWidget* window, const QStringList& entries) override;

    // Gives every new window the hooks of the result windows.
    using TViewHookMaker = std::function<TResultViewHooks(TRepFrmF& window, TProjectRun& run)>;
    void SetViewHookMaker(TViewHookMaker maker) { viewHooks_ = std::move(maker); }

private:
    std::shared_ptr<TProjectWindowServices> services_;
    TViewHookMaker viewHooks_;
};
