/*
 * Keeps the entry box's text as UTF-32, so that caret, anchor and length count code points, and
 * converts to and from UTF-8 at the edges. Edits work on the range between caret and anchor and
 * then collapse both to one place. Caret moves are clamped to the text, which keeps that range
 * valid for the next edit.
 */
#include "ui/panelkit/text_entry.h"

#include <algorithm>

#include "core/utf.h"

namespace kestrel::panelkit {

namespace {

// Unicode category Cc.
bool isControl(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

bool isWhite(char32_t cp) {
  return cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

std::u32string_view trimWhite(std::u32string_view s) {
  while (!s.empty() && isWhite(s.front())) s.remove_prefix(1);
  while (!s.empty() && isWhite(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

// The opening text is stored whole, not cut to kMaxLength. before_ is converted back from text_,
// which must be declared first, so it went through the same conversion as utf8().
TextEntry::TextEntry(std::string_view utf8)
    : text_(utf::UTF8ToUTF32(utf8)), before_(utf::UTF32ToUTF8(text_)) {
  caret_ = text_.size();
  anchor_ = 0;
}

std::string TextEntry::utf8() const {
  return utf::UTF32ToUTF8(text_);
}

std::string TextEntry::selectedUtf8() const {
  return utf::UTF32ToUTF8(
      std::u32string_view(text_).substr(selectionStart(), selectionEnd() - selectionStart()));
}

void TextEntry::MoveCaret(size_t i, bool extend) {
  caret_ = std::min(i, text_.size());
  if (!extend) anchor_ = caret_;
}

void TextEntry::MoveCaretBy(int delta, bool extend) {
  // At 0, adding -1 would wrap to a huge size_t, which MoveCaret would clamp to the end of the
  // text.
  if (delta < 0 && caret_ == 0) {
    MoveCaret(0, extend);
  } else {
    MoveCaret(caret_ + delta, extend);
  }
}

void TextEntry::SelectAll() {
  caret_ = text_.size();
  anchor_ = 0;
}

void TextEntry::Place(size_t i) {
  caret_ = anchor_ = std::min(i, text_.size());
}

void TextEntry::Insert(std::string_view utf8) {
  std::u32string add;
  for (char32_t cp : utf::UTF8ToUTF32(utf8)) {
    if (!isControl(cp)) add.push_back(cp);
  }
  const size_t from = selectionStart(), to = selectionEnd();
  const size_t kept = text_.size() - (to - from);
  // An opening text may exceed the limit, and the subtraction would then wrap. With 24 code
  // points, 3 of them selected, kept is 21 and room is 3.
  const size_t room = kept >= kMaxLength ? 0 : kMaxLength - kept;
  if (add.size() > room) add.resize(room);
  text_.replace(from, to - from, add);
  caret_ = anchor_ = std::min(from + add.size(), text_.size());
}

void TextEntry::Erase(int direction) {
  // Selects the neighbour to delete; at either end of the text the range stays empty and nothing
  // is erased.
  if (!hasSelection()) MoveCaretBy(direction < 0 ? -1 : 1, true);
  const size_t from = selectionStart(), to = selectionEnd();
  text_.erase(from, to - from);
  caret_ = anchor_ = from;
}

std::string FirstLine(std::string_view text) {
  std::u32string all = utf::UTF8ToUTF32(text);
  std::u32string_view line = all;
  // Cut first: white space before the first line feed belongs to the first
  // line, so "\n  -3 dB" has an empty first line, not "-3 dB".
  if (size_t lf = line.find(U'\n'); lf != std::u32string_view::npos) line = line.substr(0, lf);
  return utf::UTF32ToUTF8(trimWhite(line));
}

}  // namespace kestrel::panelkit
