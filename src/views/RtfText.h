#pragma once
// Rich text of a shown text whose characters carry highlight styles (0 plain, 1 to 8
// bold and underlined in their colour): what "Save As" writes for a ".rtf" name.

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

// styles holds one style (0..8) per character of text (missing ones: 0). Lines are
// broken at '\n'.
std::string StyledTextRtf(const QString& text, const std::vector<uint8_t>& styles);
