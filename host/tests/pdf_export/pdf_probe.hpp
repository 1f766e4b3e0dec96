// Reads a written PDF back through poppler and qpdf: words with their boxes,
// the text, line and image operators of each page, fonts and images.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pennaro::pdf::testing {

struct CommandResult {
  int status = 0;
  std::string output;
};

// Runs a shell command, capturing its standard output (and error when `with_stderr`).
CommandResult run_command(const std::string& command, bool with_stderr = false);

// Positions in points with the origin at the bottom-left, as the file holds them.
struct TextOp {
  int page;
  std::string font_resource;  // "/F0" …
  double size;
  double x;
  double y;
};
struct LineOp {
  int page;
  double width;
  double x1, y1, x2, y2;
};
struct ImageOp {
  int page;
  double x, y, w, h;
};

// A word as pdftotext sees it; the box has its origin at the top-left.
struct Word {
  int page;
  double x_min, y_min, x_max, y_max;
  std::string text;
};

// A word with the exact baseline of the operator that drew it, in mm from the top-left.
struct PlacedWord {
  int page;
  double x_mm;
  double baseline_mm;
  double size;
  std::string text;
  std::string font_resource;  // tells which of the page's fonts drew it
};

class PdfProbe {
 public:
  explicit PdfProbe(std::string path);

  int page_count() const { return page_count_; }
  const std::vector<Word>& words() const { return words_; }
  const std::vector<TextOp>& texts() const { return texts_; }
  const std::vector<LineOp>& lines() const { return lines_; }
  const std::vector<ImageOp>& images() const { return images_; }

  // The n-th word (from 0) with this text, with its baseline; nothing when absent.
  std::optional<PlacedWord> find(const std::string& text, int nth = 0) const;
  std::vector<PlacedWord> placed_words() const;
  // The words of one page joined by single spaces, in reading order.
  std::string page_text(int page) const;
  // Lines of that stroke width (within 0.01 pt).
  std::vector<LineOp> lines_of_width(double width) const;

  // Outline entries in order: the page they open (from 1) and their title.
  std::vector<std::pair<int, std::string>> outlines() const;
  // The whole file in qpdf's uncompressed form.
  const std::string& uncompressed() const { return qdf_text_; }

  std::string pdffonts() const;
  std::string pdfimages_list() const;
  std::string pdfinfo() const;
  bool qpdf_check_ok() const;

 private:
  std::string path_;
  int page_count_ = 0;
  std::vector<Word> words_;
  std::vector<TextOp> texts_;
  std::vector<LineOp> lines_;
  std::vector<ImageOp> images_;
  std::string qdf_text_;
};

inline double to_mm(double pt) { return pt / 2.834646; }
// Millimetres down from the top edge for a y in points from the bottom edge.
inline double from_top_mm(double y_pt) { return 297.0 - y_pt / 2.834646; }

}  // namespace pennaro::pdf::testing
