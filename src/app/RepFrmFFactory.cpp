/*
 * Puts a project window together from its parts: window, run and session come first, each adds to
 * one set of hooks, and the window receives that set at the end. A saved project is loaded in
 * between, because its mode decides whether a replace page is added.
 */
#include "app/RepFrmFFactory.h"

#include "app/DialogProjectWindowServices.h"
#include "app/RepMainF.h"
#include "app/ResultViewWiring.h"
#include "model/AppDefRec.h"
#include "project/CheckPairMatcher.h"
#include "project/ProjectSession.h"
#include "project/RepFrmF.h"
#include "project/ReplacePage.h"

TRepFrmFFactory::TRepFrmFFactory(std::shared_ptr<TProjectWindowServices> services)
    : services_(std::move(services)) {
    if (!services_) services_ = std::make_shared<TDialogProjectWindowServices>();
}

QWidget* TRepFrmFFactory::Create(int mode, const QString& projectFile) {
    auto* window =
        new TRepFrmF(projectFile.isEmpty() ? mode : 0, *services_, FindMatchesPairMatcher);
    auto* run = new TProjectRun(*window, *services_);
    // The save dialog is looked up when the session asks for it, so making a window does not
    // create the dialog. Without a main window the session gets nullptr.
    auto* session = new TProjectSession(*window, *run, [] {
        TRepMainF* main = TRepMainF::Instance();
        return main ? main->SD1() : nullptr;
    });
    if (viewHooks_)
        run->SetViewHooks(viewHooks_(*window, *run));
    else
        run->SetViewHooks(MakeResultViewHooks(*window, *run, *services_));

    TRepFrmFHooks hooks;
    run->AddHooks(hooks);
    hooks.Open = [] {
        if (TRepMainF* main = TRepMainF::Instance()) main->Open1Click();
    };
    hooks.Save = [session] { return session->Save(); };
    hooks.SaveAs = [session] { return session->SaveAs(); };

    if (projectFile.isEmpty()) {
        window->SetDefaultDestination(AppDef().DestDir);
        // Comes after the default destination is set, so that a new project starts as unchanged.
        window->SetProjectChanged(false);
    } else {
        session->Load(projectFile);
    }
    // The "Change" page exists in the replace modes only (a loaded project has its mode
    // by now, and a window never leaves the replace modes).
    if (IsReplaceMode(window->ProjectMode())) {
        auto* replace = new TReplacePage(*window, *run, *services_);
        replace->AddHooks(hooks);
    }
    // Moves hooks away, so anything that adds to them has to run before this.
    window->SetHooks(std::move(hooks));
    return window;
}

void TRepFrmFFactory::TakeSourceEntries(QWidget* window, const QStringList& entries) {
    if (auto* w = qobject_cast<TRepFrmF*>(window)) w->TakeSourceEntries(entries);
}
