#pragma once

// The English texts that a compile run shows: its input messages, its progress log lines and
// its error messages, one row each in run_texts.def. They pass through the translation lookup
// in this form; the catalog template is written from those same rows.
namespace quillpack::packaging::texts {

#define QUILLPACK_TEXT(name, kind, english, note) inline constexpr char name[] = english;
#include "packaging/run_texts.def"
#undef QUILLPACK_TEXT

}  // namespace quillpack::packaging::texts
