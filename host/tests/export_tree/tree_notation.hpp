// A compact written form of an export tree, so cases read as one line each.
//   blocks: P(runs)  H2(runs)  UL(items)  OL3(items)  Q(blocks)  CODE[lang]"text"  HR
//           IMG(url|alt)  TABLE([cell][cell] / [cell][cell] / ...)
//   items:  LI(blocks)  LI[x](blocks)  LI[ ](blocks)
//   runs:   "text" with flag prefixes b i s ^ ~ (bold italic strike sup sub),
//           L<url>(runs)  `code`  BR
#pragma once

#include "pdf_export/export_tree.hpp"

#include <string>
#include <vector>

namespace pennaro::testing {

std::string notation(const std::vector<ExportRun>& runs);
std::string notation(const std::vector<ExportBlock>& blocks);

}  // namespace pennaro::testing
