#pragma once
// Loading and saving the settings record through QSettings (organisation "Halvorn",
// application "Plurevo", INI format). User-interface thread only.

#include "model/AppDefRec.h"

class TUserMessages;

// Sets every field to its default, then reads the stored values into record.
// A value of the wrong type is skipped with the read error message; the rest are read.
void LoadSettings(TAppDefRec& record, TUserMessages& messages);

// Writes record; only when everything was written copies the saved fields into
// AppDef() (WordDelimiters and KeepCaseDefault keep their values). Returns success.
bool SaveSettings(const TAppDefRec& record, TUserMessages& messages);
