/*
 * Exercises config_path, load_config and save_config against a throw-away configuration home from
 * test_support. The path must come from XDG_CONFIG_HOME, or from HOME/.config when that variable
 * is unset or relative. Loading a missing or unreadable file gives default_config and leaves the
 * file untouched. Saving writes config_file_text's layout and leaves only the config file in its
 * folder. It must keep the permissions, a symbolic link and a second hard name, and it writes in
 * place where no new file can be made. A save that fails part-way must leave the old file whole.
 */
#include "lib/config_store.hpp"
#include "lib/config_text.hpp"
#include "test_support.hpp"

#include <sys/resource.h>

#include <csignal>

namespace pennaro {
namespace {

using namespace testing_support;

TEST(ConfigStore, PathFollowsTheConfigurationHome) {
  ConfigHome home;
  EXPECT_EQ(config_path(), home.file().string());
}

TEST(ConfigStore, FallsBackToHomeDotConfig) {
  ConfigHome home;
  ::unsetenv("XDG_CONFIG_HOME");
  const char* old_home = std::getenv("HOME");
  // HOME is copied into a string because setenv may invalidate the pointer getenv returned; an
  // unset HOME comes back as empty.
  std::string saved = old_home ? old_home : "";
  ::setenv("HOME", home.root().c_str(), 1);
  EXPECT_EQ(config_path(), (home.root() / ".config" / "Pennaro" / "config.json").string());
  ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  EXPECT_EQ(config_path(), (home.root() / ".config" / "Pennaro" / "config.json").string());
  ::setenv("HOME", saved.c_str(), 1);
}

TEST(ConfigStore, MissingFileLoadsTheDefaults) {
  ConfigHome home;
  EXPECT_EQ(load_config(), default_config());
  EXPECT_FALSE(fs::exists(home.file()));
}

TEST(ConfigStore, DamagedFileLoadsTheDefaultsAndStaysAsItIs) {
  ConfigHome home;
  // The negative editor_width makes the whole file unreadable, so not even the valid theme "zen"
  // is kept, and loading must not rewrite the file.
  const std::string damaged = R"({"theme":"zen","editor_width":-1})";
  home.write(damaged);
  EXPECT_EQ(load_config(), default_config());
  EXPECT_EQ(home.read(), damaged);
}

TEST(ConfigStore, SaveWritesTheExactLayoutAndCreatesTheFolder) {
  ConfigHome home;
  Config config;
  config.theme = "sombre";
  save_config(config);
  // Only the theme differs from the defaults, so the file must equal the default layout with
  // "clair" swapped for "sombre", which makes "clair" the expected default theme.
  EXPECT_EQ(home.read(), replacing(default_file_text, "\"clair\"", "\"sombre\""));
  EXPECT_EQ(load_config(), config);
}

TEST(ConfigStore, SaveKeepsTheFilePermissionsAndLeavesNoTemporary) {
  ConfigHome home;
  home.write("{}");
  fs::permissions(home.file(), fs::perms::owner_read | fs::perms::owner_write);
  save_config(default_config());
  EXPECT_EQ(fs::status(home.file()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // The folder must hold the config file alone, so no temporary may remain after the save.
  EXPECT_EQ(entry_count(home.file().parent_path()), 1u);
}

TEST(ConfigStore, LinkedFileStaysALink) {
  ConfigHome home;
  fs::create_directories(home.file().parent_path());
  write_bytes(home.root() / "dotfiles.json", "{}");
  fs::create_symlink(home.root() / "dotfiles.json", home.file());
  Config config;
  config.theme = "sombre";
  save_config(config);
  EXPECT_TRUE(fs::is_symlink(home.file()));
  // The link's target gets the new text while the link itself stays a link and is not replaced by
  // a plain file.
  EXPECT_EQ(read_bytes(home.root() / "dotfiles.json"), config_file_text(config));
}

TEST(ConfigStore, PlainFileInPlaceOfTheFolderIsSilentlyIgnored) {
  ConfigHome home;
  // A plain file named Pennaro sits where the folder would go; the save must neither throw nor
  // overwrite it, and loading still gives the defaults.
  write_bytes(home.root() / "Pennaro", "not a folder");
  save_config(default_config());
  EXPECT_EQ(load_config(), default_config());
  EXPECT_EQ(read_bytes(home.root() / "Pennaro"), "not a folder");
}

// Where a new file cannot take the old one's place, the file is rewritten where it is, as
// documents are: a folder that takes no new file, a file with a second name.
TEST(ConfigStore, SaveWritesInPlaceWhereTheRenameCannotServe) {
  ConfigHome home;
  home.write("{}");
  const fs::path folder = home.file().parent_path();
  Config config;
  config.theme = "sombre";
  {
    // With the folder made read-and-enter only and the test run as an unprivileged user, nothing
    // new can be created beside the file, so the save can only succeed by rewriting the file
    // itself.
    UnprivilegedUser user(home.root());
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    save_config(config);
    fs::permissions(folder, fs::perms::owner_all);
  }
  EXPECT_EQ(load_config(), config);
  EXPECT_EQ(entry_count(folder), 1u);

  // A rename would give home.file() a new inode and part it from second-name.json; the test checks
  // that both names still share one file holding the new text.
  fs::create_hard_link(home.file(), home.root() / "second-name.json");
  config.theme = "zen";
  save_config(config);
  EXPECT_EQ(fs::hard_link_count(home.file()), 2u);
  EXPECT_EQ(read_bytes(home.root() / "second-name.json"), config_file_text(config));
  EXPECT_EQ(entry_count(folder), 1u);
}

// The file-size limit makes the write fail part-way, as a full disk would.
class FileSizeLimit {
 public:
  // Lowers only the soft limit, rlim_cur, so restoring the old value later is allowed. Ignoring
  // SIGXFSZ makes an oversized write fail with an error instead of killing the process. The
  // destructor restores both the limit and the handler.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int);
};

TEST(ConfigStore, SaveThatFailsPartWayKeepsTheOldFileWhole) {
  ConfigHome home;
  Config old_config;
  old_config.theme = "sombre";
  save_config(old_config);
  const std::optional<std::string> before = home.read();
  Config big;
  // 200 paths of 100 bytes make well over 20000 bytes of text, far past the 4096-byte limit, so
  // the write must stop part-way.
  big.session_files.assign(200, std::string(100, 'x'));
  {
    FileSizeLimit limit(4096);
    save_config(big);
  }
  // The file must keep its earlier bytes and still load as the earlier record, with no temporary
  // left beside it.
  EXPECT_EQ(home.read(), before);
  EXPECT_EQ(load_config(), old_config);
  EXPECT_EQ(entry_count(home.file().parent_path()), 1u) << "the temporary file was left behind";
}

}  // namespace
}  // namespace pennaro
