/*
 * Inspects a written PDF through command-line tools, with each tool's output parsed in the
 * constructor. pdftotext's bounding-box XML gives every word's page and box in points, measured
 * from the top. The uncompressed QDF form written by qpdf gives each page's text-start,
 * line-width, line and image operators in PDF coordinates. Later queries read these stored lists:
 * placed_words pairs each word with the text operator at its left edge, and find, page_text and
 * lines_of_width filter them. outlines, pdffonts, pdfimages_list, pdfinfo and qpdf_check_ok
 * instead run a tool afresh on each call.
 */
#include "pdf_probe.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <sys/wait.h>

namespace pennaro::pdf::testing {
namespace {

// Single quotes keep the path one word on the shell command line.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

std::string unescape_xml(std::string text) {
  const std::array<std::pair<std::string, std::string>, 5> entities = {
      {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}}};
  for (const auto& [entity, plain] : entities) {
    // "&amp;" comes last, so "&amp;lt;" turns into "&lt;" and not "<"; each search resumes just
    // past the inserted text.
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + plain.size())) {
      text.replace(at, entity.size(), plain);
    }
  }
  return text;
}

}  // namespace

CommandResult run_command(const std::string& command, bool with_stderr) {
  CommandResult result;
  // stderr is either merged into the output or thrown away.
  std::FILE* pipe = popen((command + (with_stderr ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  if (pipe == nullptr) return {-1, {}};
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), n);
  const int status = pclose(pipe);
  // Gives the exit code of a normal exit, and −1 otherwise, for example when the tool was killed
  // by a signal.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

PdfProbe::PdfProbe(std::string path) : path_(std::move(path)) {
  // Words and their boxes.
  const std::string xml = run_command("pdftotext -bbox-layout " + quoted(path_) + " -").output;
  static const std::regex page_re("<page ");
  static const std::regex word_re(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  std::istringstream xml_lines(xml);
  std::string line;
  int page = 0;
  while (std::getline(xml_lines, line)) {
    // Pages count from 1 at each page element. Only the first word element on each XML line is
    // read.
    if (std::regex_search(line, page_re)) ++page;
    std::smatch m;
    if (std::regex_search(line, m, word_re)) {
      words_.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]),
                        unescape_xml(m[5])});
    }
  }
  page_count_ = page;

  // Operators of each page, from the uncompressed form qpdf writes.
  const std::string qdf = path_ + ".qdf";
  // --qdf writes content streams uncompressed, each under a "%% Contents for page N" comment, and
  // disabling object streams keeps every object as plain text.
  run_command("qpdf --qdf --object-streams=disable " + quoted(path_) + " " + quoted(qdf));
  {
    std::ifstream whole(qdf, std::ios::binary);
    qdf_text_.assign(std::istreambuf_iterator<char>(whole), std::istreambuf_iterator<char>());
  }
  std::istringstream in(qdf_text_);
  static const std::regex contents_re("^%% Contents for page ([0-9]+)");
  static const std::regex text_re("^BT (/F[0-9]+) ([-0-9.]+) Tf ([-0-9.]+) ([-0-9.]+) Td");
  static const std::regex width_re("^([-0-9.]+) w$");
  static const std::regex line_re("^([-0-9.]+) ([-0-9.]+) m ([-0-9.]+) ([-0-9.]+) l S$");
  static const std::regex image_re("^q ([-0-9.]+) 0 0 ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) cm /Im[0-9]+ Do Q$");
  // current 0 means outside any page's contents; width restarts at 1, the PDF default, on each
  // page.
  int current = 0;
  double width = 1;
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_search(line, m, contents_re)) {
      current = std::stoi(m[1]);
      width = 1;
    } else if (current == 0) {
      continue;
    } else if (line == "endstream") {
      current = 0;
    } else if (std::regex_search(line, m, text_re)) {
      texts_.push_back({current, m[1], std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
    } else if (std::regex_match(line, m, width_re)) {
      width = std::stod(m[1]);
    } else if (std::regex_match(line, m, line_re)) {
      // Each stroke records the most recent w value on its page.
      lines_.push_back({current, width, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
    } else if (std::regex_match(line, m, image_re)) {
      // The cm operands are scale, then position; they are stored as x, y, width, height.
      images_.push_back({current, std::stod(m[3]), std::stod(m[4]), std::stod(m[1]), std::stod(m[2])});
    }
  }
  std::remove(qdf.c_str());
}

std::vector<PlacedWord> PdfProbe::placed_words() const {
  std::vector<PlacedWord> placed;
  for (const Word& word : words_) {
    // The operator that starts at the word's left edge, with its baseline inside the word's box.
    const TextOp* best = nullptr;
    for (const TextOp& op : texts_) {
      if (op.page != word.page || std::abs(op.x - word.x_min) > 0.02) continue;
      // 841.8898 pt is 297 × 2.834646, the page height, used to turn pdftotext's top-down y into
      // PDF's bottom-up y. The operator's y must fall within the box; if several do, the last one
      // wins.
      const double top = 841.8898 - word.y_max;
      const double bottom = 841.8898 - word.y_min;
      if (op.y >= top - 0.01 && op.y <= bottom + 0.01) best = &op;
    }
    // A word that does not begin a text operator, such as one in the middle of a line, is left
    // out, so find() never reports it.
    if (best == nullptr) continue;
    placed.push_back({word.page, to_mm(word.x_min), from_top_mm(best->y), best->size, word.text, best->font_resource});
  }
  return placed;
}

std::optional<PlacedWord> PdfProbe::find(const std::string& text, int nth) const {
  for (const PlacedWord& word : placed_words()) {
    // nth counts down, so 0 returns the first match and 1 the second.
    if (word.text == text && nth-- == 0) return word;
  }
  return std::nullopt;
}

std::string PdfProbe::page_text(int page) const {
  std::string text;
  for (const Word& word : words_) {
    if (word.page != page) continue;
    if (!text.empty()) text += " ";
    text += word.text;
  }
  return text;
}

std::vector<LineOp> PdfProbe::lines_of_width(double width) const {
  std::vector<LineOp> result;
  for (const LineOp& line : lines_) {
    // Widths are compared within 0.01, since they are parsed back from decimal text.
    if (std::abs(line.width - width) < 0.01) result.push_back(line);
  }
  return result;
}

std::vector<std::pair<int, std::string>> PdfProbe::outlines() const {
  const std::string json = run_command("qpdf --json --json-key=outlines " + quoted(path_)).output;
  // The lazy match stops at the first "}", so only entries whose title follows destpageposfrom1 in
  // the same object are found; pages count from 1.
  static const std::regex entry_re("\"destpageposfrom1\": ([0-9]+),[^}]*?\"title\": \"([^\"]*)\"");
  std::vector<std::pair<int, std::string>> entries;
  for (auto it = std::sregex_iterator(json.begin(), json.end(), entry_re); it != std::sregex_iterator(); ++it) {
    entries.emplace_back(std::stoi((*it)[1]), (*it)[2]);
  }
  return entries;
}

std::string PdfProbe::pdffonts() const { return run_command("pdffonts " + quoted(path_)).output; }
std::string PdfProbe::pdfimages_list() const { return run_command("pdfimages -list " + quoted(path_)).output; }
std::string PdfProbe::pdfinfo() const { return run_command("pdfinfo " + quoted(path_)).output; }
// stderr is merged only for the record; the exit status alone decides, and 0 means the check
// passed.
bool PdfProbe::qpdf_check_ok() const { return run_command("qpdf --check " + quoted(path_), true).status == 0; }

}  // namespace pennaro::pdf::testing
