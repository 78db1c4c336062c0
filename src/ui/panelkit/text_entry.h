// The text of the open entry box: at most 24 code points, a caret and an
// anchor (the selection lies between them), and the text the box opened
// with, so that an unchanged commit sends nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrel::panelkit {

class TextEntry {
 public:
  static constexpr size_t kMaxLength = 24;

  // Opens on the text with all of it selected (caret at the end).
  explicit TextEntry(std::string_view utf8);

  const std::u32string& text() const { return text_; }
  std::string utf8() const;
  const std::string& before() const { return before_; }
  size_t caret() const { return caret_; }
  size_t anchor() const { return anchor_; }
  size_t selectionStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
  size_t selectionEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }
  bool hasSelection() const { return caret_ != anchor_; }
  std::string selectedUtf8() const;

  // Moves the caret to i (kept within the text); the anchor follows unless
  // the selection is being extended.
  void MoveCaret(size_t i, bool extend);
  void MoveCaretBy(int delta, bool extend);
  void SelectAll();
  // Puts caret and anchor at i.
  void Place(size_t i);
  // Replaces the selection with the text less its control characters, cut
  // so that the whole never exceeds kMaxLength; the caret ends behind it.
  void Insert(std::string_view utf8);
  // Deletes the selection, or the code point before (direction < 0) or
  // after (> 0) the caret when nothing is selected.
  void Erase(int direction);

 private:
  std::u32string text_;
  size_t caret_ = 0;
  size_t anchor_ = 0;
  std::string before_;
};

// The first line of pasted text: cut before the first line feed, then
// trimmed (empty when the text starts with a line feed after white space).
std::string FirstLine(std::string_view text);

}  // namespace kestrel::panelkit
