#pragma once
// A file source as one source entry line: twelve fields (eleven without the
// "By File Name" flag), each closed by ";"; the texts are character-code escaped.

#include "model/SrcFileSelRec.h"
#include "text/PString.h"

PString MakeSourceEntryLine(const TSrcFileSelRec& source, bool withByFileName);
