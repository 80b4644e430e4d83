#pragma once
// Project windows made by the real factory for whole-window tests: the program's
// services with the item and source dialogs answered by the test, and small helpers
// for the temporary trees and the result tree.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>
#include <deque>
#include <memory>

#include "DialogTestSupport.h"
#include "app/DesktopWiring.h"
#include "app/DialogProjectWindowServices.h"
#include "project/ProjectSession.h"
#include "app/RepMainF.h"
#include "model/AppDefRec.h"
#include "model/SourceEntries.h"
#include "model/SrcFileSelRec.h"
#include "model/WordObj.h"
#include "project/ProjectRun.h"
#include "project/RepFrmF.h"
#include "text/QtText.h"
#include "widgets/TreeList.h"

// The program's services with the item and source dialogs answered by the test.
class FakeServices : public TDialogProjectWindowServices {
public:
    std::deque<TWordObj> words;          // AddWord confirms with the next one
    std::deque<TSrcFileSelRec> sources;  // AddFileSource confirms with the next one
    QStringList errors, infos;

    bool AddWord(int, TWordObj& item) override {
        if (words.empty()) return false;
        item = words.front();
        words.pop_front();
        return true;
    }
    bool AddFileSource(const PString&, int) override {
        SourceEntries().clear();
        if (sources.empty()) return false;
        SourceEntries().push_back(MakeSourceEntryLine(sources.front()));
        sources.pop_front();
        return true;
    }
    void ShowError(const QString& message) override { errors << message; }
    void ShowInfo(const QString& message) override { infos << message; }
};

inline TWordObj Item(const char* text) {
    TWordObj item = NewWordDefaults(AppDef());
    item.SearchText = FromQString(QString::fromUtf8(text));
    item.ReplaceText.assign(1, PChar('X'));  // (= PL("X") trips a -Wrestrict false alarm at -O3)
    return item;
}

inline TSrcFileSelRec Source(const QString& dir, const QString& dest,
                             const QString& include = "*") {
    TSrcFileSelRec s;
    s.SourceDir = FromQString(dir + '/');
    s.DestDir = FromQString(dest + '/');
    s.IncludeMask = FromQString(include);
    s.SourceKind = 'D';
    s.SubDirs = 'Y';
    return s;
}

inline void Write(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The file rows of the tree as "directory|name|matches".
inline QStringList FileRows(TTreeList* tree) {
    QStringList rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* dir = tree->topLevelItem(i);
        for (int j = 0; j < dir->childCount(); ++j) {
            const QStringList fields = TTreeList::SplitRow(TTreeList::RowText(dir->child(j)));
            rows << QFileInfo(TTreeList::RowText(dir).chopped(1)).fileName() + '|' + fields[0] +
                        '|' + fields[1];
        }
    }
    rows.sort();
    return rows;
}

inline QTreeWidgetItem* FileRow(TTreeList* tree, const QString& name) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j) {
            QTreeWidgetItem* row = tree->topLevelItem(i)->child(j);
            if (TTreeList::SplitRow(TTreeList::RowText(row)).value(0) == name) return row;
        }
    return nullptr;
}

// A main window with real project windows over a temporary tree ("src" searched into
// "dest"), the settings at their defaults and the messages recorded.
class ProjectWindowFixture {
protected:
    QTemporaryDir home_;
    QTemporaryDir tree_;
    std::shared_ptr<FakeServices> services_;
    std::unique_ptr<TRepMainF> main_;
    TMessageRecorder* messages_ = nullptr;

    QString Root() const { return tree_.path() + "/src"; }
    QString Dest() const { return tree_.path() + "/dest"; }

    // Once per test program: private settings and cache folders, the destination.
    void InitTree() {
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        qputenv("XDG_CACHE_HOME", home_.path().toUtf8());
        qputenv("XDG_DATA_HOME", home_.path().toUtf8());  // the undo journal
        QDir().mkpath(Dest());
    }
    void OpenMainWindow() {
        messages_ = new TMessageRecorder;
        services_ = std::make_shared<FakeServices>();
        // Settings stay as each test sets them: the first tick reads nothing.
        TMainWindowHooks hooks;
        hooks.LoadSettings = [] {};
        main_ = std::make_unique<TRepMainF>(MakeProjectWindowFactory(services_), hooks);
        AppDef() = DefaultAppDefRec();
        AppDef().OnExitAskSaveChk = false;
    }
    void CloseMainWindow() {
        main_->CloseProjectWindows();
        main_.reset();
        delete messages_;
        messages_ = nullptr;
    }

    TRepFrmF* Open(int mode) {
        auto* w = qobject_cast<TRepFrmF*>(main_->OpenNewProject(mode));
        if (w) ShowActive(w);
        return w;
    }
    static TProjectRun* RunOf(QWidget* w) { return &TProjectSession::Of(w)->Run(); }

    // Adds the tree's source and the item text through the window's own buttons.
    void Fill(TRepFrmF* w, const QString& include = "*", const char* text = "hello") {
        services_->sources.push_back(Source(Root(), Dest(), include));
        if (IsSingleMode(w->ProjectMode())) {
            QTest::mouseClick(w->findChild<QAbstractButton*>("SingleSelDirBtn"), Qt::LeftButton);
            auto* edit = w->findChild<QLineEdit*>("SingleOldE");
            edit->clear();
            QTest::keyClicks(edit, QString::fromUtf8(text));
        } else {
            QTest::mouseClick(w->findChild<QPushButton*>("SrcAddBtn"), Qt::LeftButton);
            services_->words.push_back(Item(text));
            QTest::mouseClick(w->findChild<QPushButton*>("AddWordBtn"), Qt::LeftButton);
        }
    }
    // F3, then waits for the run to finish.
    bool Search(TRepFrmF* w) {
        TProjectRun* run = RunOf(w);
        QSignalSpy finished(run, &TProjectRun::runFinished);
        QTest::keyClick(w, Qt::Key_F3);
        return finished.count() > 0 || finished.wait(30000);
    }
};
