#pragma once
// The project window's services as the desktop program provides them: the shared
// dialogs of DialogServices, the message form through UserMessages() and the
// process-wide source entry lines. Every method is virtual so that a test can stand
// in for one modal dialog and keep the rest. User-interface thread only.

#include "project/ProjectWindowServices.h"

class TDialogProjectWindowServices : public TProjectWindowServices {
public:
    bool AddWord(int mode, TWordObj& item) override;
    bool EditWord(int mode, TWordObj& item) override;
    bool EditHexData(PString& text) override;
    bool EditFileFormat(int32_t& scopeKind, int32_t& scopeValue1, PString& csvSeparator,
                        int32_t& scopeValue4, int32_t& scopeValue2, int32_t& scopeValue3) override;
    bool AddFileSource(const PString& defaultDestination, int mode) override;
    bool EditFileSource(const PString& defaultDestination, int mode,
                        TSrcFileSelRec& source) override;
    bool ImportFileSources(const QStringList& paths, int mode,
                           const PString& defaultDestination) override;
    PString SelectDir(const PString& startDir) override;
    int AskUser(int kind, const QString& message) override;
    void ShowInfo(const QString& message) override;
    void ShowError(const QString& message) override;
    std::vector<PString>& SourceEntries() override;
    TSrcFileSelRec DecodeSourceEntry(PStringView line) override;
};
