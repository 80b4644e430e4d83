#pragma once
// Per-character letter case for the match finder: upper-casing that keeps every
// position (one character in, one out), in bulk for whole texts.
// Unicode text: the Unicode simple case mappings of the BMP (surrogates stay as they
// are). 8-bit text: the mappings of the code page's characters that stay inside it.
// Tables are built once; all functions may run on any thread.

#include "text/PString.h"

PChar FoldUpper(PChar c);
PChar FoldLower(PChar c);
// FoldUpper's table, indexed by the unsigned code unit: for loops over many units.
const PChar* FoldUpperTable();

// Writes the upper-cased src to dst[0 .. src.size()); dst must hold that many.
void FoldUpperInto(PStringView src, PChar* dst);
