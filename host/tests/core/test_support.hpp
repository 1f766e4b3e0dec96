// Temporary folders and small file helpers shared by the host core tests.
#pragma once

#include "lib/dispatch.hpp"
#include "file_bytes.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace pennaro::testing_support {

namespace fs = std::filesystem;

// A fresh folder under /tmp, removed with everything in it at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "pennaro-core-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

using test_files::read_bytes;
using test_files::write_bytes;

inline std::size_t entry_count(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Permission checks mean nothing to root: when the tests run as root, the folder is handed to
// "nobody" and the test body runs with that user's rights.
class UnprivilegedUser {
 public:
  explicit UnprivilegedUser(const fs::path& folder) {
    if (::geteuid() != 0) return;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      EXPECT_EQ(::lchown(entry.path().c_str(), nobody, nobody), 0);
    }
    EXPECT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
    EXPECT_EQ(::setegid(nobody), 0);
    EXPECT_EQ(::seteuid(nobody), 0);
    switched_ = true;
  }
  ~UnprivilegedUser() {
    if (!switched_) return;
    EXPECT_EQ(::seteuid(0), 0);
    EXPECT_EQ(::setegid(0), 0);
  }
  UnprivilegedUser(const UnprivilegedUser&) = delete;
  UnprivilegedUser& operator=(const UnprivilegedUser&) = delete;

 private:
  static constexpr uid_t nobody = 65534;
  bool switched_ = false;
};

// Points the configuration at a temporary folder for the test's lifetime.
class ConfigHome {
 public:
  ConfigHome() {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old != nullptr) old_ = old;
    ::setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
  }
  ~ConfigHome() {
    if (old_) {
      ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }

  const fs::path& root() const { return folder_.path(); }
  fs::path file() const { return folder_.path() / "Pennaro" / "config.json"; }
  void write(const std::string& text) const {
    fs::create_directories(file().parent_path());
    write_bytes(file(), text);
  }
  std::optional<std::string> read() const { return read_bytes(file()); }

 private:
  TempFolder folder_;
  std::optional<std::string> old_;
};

// The reply text the page would receive (the value, or the failure as a JSON string).
struct Reply {
  bool ok;
  std::string json;
};

inline Reply invoke(std::string_view command, std::string_view arguments = "{}") {
  std::optional<CommandReply> reply = dispatch_command(command, arguments);
  if (!reply) {
    ADD_FAILURE() << "command not handled: " << command;
    return {false, ""};
  }
  return {reply->ok, reply->json_text()};
}

// The default record in the file's layout.
inline const std::string default_file_text =
    "{\n"
    "  \"recent_files\": [],\n"
    "  \"session_files\": [],\n"
    "  \"theme\": \"clair\",\n"
    "  \"editor_width\": 820,\n"
    "  \"autosave_interval_s\": 30,\n"
    "  \"slide_separator\": \"hr\",\n"
    "  \"reading_wpm\": 200,\n"
    "  \"date_format\": \"YYYY-MM-DD\",\n"
    "  \"datetime_format\": \"YYYY-MM-DD HH:mm:ss\",\n"
    "  \"auto_close_pairs\": true,\n"
    "  \"pdf_author\": \"\",\n"
    "  \"html_inline_images\": true,\n"
    "  \"html_css_path\": null,\n"
    "  \"outline_collapsed\": {},\n"
    "  \"window_w\": 0,\n"
    "  \"window_h\": 0,\n"
    "  \"window_x\": 0,\n"
    "  \"window_y\": 0\n"
    "}";

inline const std::string default_compact_text =
    R"({"recent_files":[],"session_files":[],"theme":"clair","editor_width":820,"autosave_interval_s":30,)"
    R"("slide_separator":"hr","reading_wpm":200,"date_format":"YYYY-MM-DD","datetime_format":"YYYY-MM-DD HH:mm:ss",)"
    R"("auto_close_pairs":true,"pdf_author":"","html_inline_images":true,"html_css_path":null,)"
    R"("outline_collapsed":{},"window_w":0,"window_h":0,"window_x":0,"window_y":0})";

// Test names for parameterised cases from their `name` field.
struct CaseName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    std::string name = info.param.name;
    for (char& c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
  }
};
inline constexpr CaseName case_name{};

// `text` with one line replaced.
inline std::string replacing(std::string text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("fixture line not found: " + from);
  return text.replace(at, from.size(), to);
}

}  // namespace pennaro::testing_support
