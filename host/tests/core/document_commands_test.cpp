/*
 * Drives document commands through invoke, which takes a command name and JSON argument text and
 * returns a Reply with an ok flag and JSON result text. read_file must return the bytes unchanged
 * as a JSON string. write_file must replace content exactly while keeping permissions, owner,
 * symbolic links and hard links. It writes in place where no new file can be made and keeps the
 * old file whole when a write fails. Both refuse non-regular files and paths holding NUL, and
 * failures come back as system_error_text strings. initial_file is checked against command lines
 * set through set_command_line.
 */
#include "lib/json_text.hpp"
#include "platform/command_line.hpp"
#include "platform/system_error.hpp"
#include "test_support.hpp"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace pennaro {
namespace {

using namespace testing_support;

// The path goes through json_string, so quotes, backslashes and control bytes are escaped inside
// the argument object.
std::string path_args(const std::string& path) { return "{\"path\":" + json_string(path) + "}"; }

std::string write_args(const std::string& path, const std::string& content) {
  return "{\"path\":" + json_string(path) + ",\"content\":" + json_string(content) + "}";
}

TEST(ReadFile, RepliesTheContentUnchanged) {
  TempFolder folder;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // A leading byte-order mark, CRLF line ends, an empty file and non-ASCII UTF-8 must all come
  // back unchanged, with nothing stripped or converted.
  const Case cases[] = {
      {"bom.md", "\xEF\xBB\xBF# Titre\r\n"},
      {"empty.md", ""},
      {"accents.md", "Idées\n\n- été\r\nfin"},
  };
  for (const Case& c : cases) {
    write_bytes(folder / c.name, c.bytes);
    Reply reply = invoke("read_file", path_args(folder / c.name));
    EXPECT_TRUE(reply.ok) << c.name;
    EXPECT_EQ(reply.json, json_string(c.bytes)) << c.name;
  }
}

TEST(ReadFile, Failures) {
  TempFolder folder;
  write_bytes(folder / "latin1.md", "caf\xE9");
  fs::create_directory(folder / "dossier.md");
  struct Case {
    std::string path;
    std::string failure;
  };
  // Each failure reply is the message as a JSON string: invalid UTF-8 has its own text, while a
  // missing path and a folder give the OS text for ENOENT and EISDIR.
  const Case cases[] = {
      {folder / "latin1.md", "stream did not contain valid UTF-8"},
      {folder / "missing.md", system_error_text(ENOENT)},
      {folder / "dossier.md", system_error_text(EISDIR)},
  };
  for (const Case& c : cases) {
    Reply reply = invoke("read_file", path_args(c.path));
    EXPECT_FALSE(reply.ok) << c.path;
    EXPECT_EQ(reply.json, json_string(c.failure)) << c.path;
  }
  // system_error_text is expected to give the C library's message followed by " (os error N)",
  // where N is the errno value.
  EXPECT_EQ(system_error_text(ENOENT), "No such file or directory (os error 2)");
}

TEST(WriteFile, CreatesAndReplacesExactly) {
  TempFolder folder;
  std::string path = folder / "Plan.md";
  // Success replies with JSON null; writing "" must leave a zero-byte file, and the folder must
  // hold only Plan.md afterwards.
  EXPECT_EQ(invoke("write_file", write_args(path, "premier\r\njet")).json, "null");
  EXPECT_EQ(read_bytes(path), "premier\r\njet");
  EXPECT_EQ(invoke("write_file", write_args(path, "x")).json, "null");
  EXPECT_EQ(read_bytes(path), "x");
  EXPECT_EQ(invoke("write_file", write_args(path, "")).json, "null");
  EXPECT_EQ(read_bytes(path), "");
  EXPECT_EQ(entry_count(folder.path()), 1u);
}

TEST(WriteFile, NewFileGetsTheUsualPermissions) {
  TempFolder folder;
  // With umask 022 a new file is expected to be 0644, i.e. 0666 less the mask; the old mask is put
  // back at once so that other tests are not affected.
  mode_t old_mask = ::umask(022);
  invoke("write_file", write_args(folder / "n.md", "x"));
  ::umask(old_mask);
  EXPECT_EQ(fs::status(folder / "n.md").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST(WriteFile, MissingFolderFailsAndCreatesNothing) {
  TempFolder folder;
  Reply reply = invoke("write_file", write_args(folder / "absent/Plan.md", "x"));
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.json, json_string(system_error_text(ENOENT)));
  // The refused write must not create the missing folder or any file.
  EXPECT_EQ(entry_count(folder.path()), 0u);
}

TEST(WriteFile, RefusedContentLeavesTheFileAlone) {
  TempFolder folder;
  write_bytes(folder / "a.md", "old");
  // content is a number rather than a string, so the arguments are refused before the file is
  // opened.
  Reply reply = invoke("write_file", "{\"path\":" + json_string(folder / "a.md") + ",\"content\":5}");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(read_bytes(folder / "a.md"), "old");
}

TEST(WriteFile, KeepsPermissions) {
  TempFolder folder;
  std::string path = folder / "script.md";
  write_bytes(path, "old");
  // The second mode is 0750, so execute bits must survive the rewrite as well as the plain read
  // and write bits.
  const fs::perms modes[] = {fs::perms::owner_read | fs::perms::owner_write,
                             fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec};
  for (fs::perms mode : modes) {
    fs::permissions(path, mode);
    ASSERT_EQ(invoke("write_file", write_args(path, "new")).json, "null");
    EXPECT_EQ(fs::status(path).permissions(), mode);
    EXPECT_EQ(read_bytes(path), "new");
  }
}

TEST(WriteFile, WritesThroughSymbolicLinks) {
  TempFolder folder;
  fs::create_directory(folder.path() / "real");
  write_bytes(folder.path() / "real" / "target.md", "old");
  // link2.md leads to link.md, which leads to real/target.md; the write must follow the whole
  // chain, leave both links as links and add nothing beside the target.
  fs::create_symlink("real/target.md", folder.path() / "link.md");
  fs::create_symlink("link.md", folder.path() / "link2.md");
  ASSERT_EQ(invoke("write_file", write_args(folder / "link2.md", "new")).json, "null");
  EXPECT_TRUE(fs::is_symlink(folder.path() / "link.md"));
  EXPECT_TRUE(fs::is_symlink(folder.path() / "link2.md"));
  EXPECT_EQ(read_bytes(folder.path() / "real" / "target.md"), "new");
  EXPECT_EQ(entry_count(folder.path() / "real"), 1u);

  // A link to a file that does not exist yet creates that file.
  fs::create_symlink("real/later.md", folder.path() / "dangling.md");
  ASSERT_EQ(invoke("write_file", write_args(folder / "dangling.md", "made")).json, "null");
  EXPECT_TRUE(fs::is_symlink(folder.path() / "dangling.md"));
  EXPECT_EQ(read_bytes(folder.path() / "real" / "later.md"), "made");
}

TEST(WriteFile, HardLinkedFileIsWrittenInPlace) {
  TempFolder folder;
  write_bytes(folder / "a.md", "old");
  // Both names share one file, so the new content must land in that shared file, seen through
  // b.md, and the link count must stay 2.
  fs::create_hard_link(folder / "a.md", folder / "b.md");
  ASSERT_EQ(invoke("write_file", write_args(folder / "a.md", "new")).json, "null");
  EXPECT_EQ(read_bytes(folder / "b.md"), "new");
  EXPECT_EQ(fs::hard_link_count(folder / "a.md"), 2u);
}

TEST(WriteFile, FolderTargetFails) {
  TempFolder folder;
  fs::create_directory(folder.path() / "d.md");
  Reply reply = invoke("write_file", write_args(folder / "d.md", "x"));
  EXPECT_EQ(reply.json, json_string(system_error_text(EISDIR)));
}

// A pipe never ends a read and blocks a write until someone reads; a device may stream
// for ever: both commands refuse them before opening anything.
TEST(FileCommands, RefuseWhatIsNotARegularFile) {
  TempFolder folder;
  std::string fifo = folder / "x.md";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ::symlink(fifo.c_str(), (folder / "to-fifo.md").c_str());
  // The refusal gives code 22, like the NUL refusal below, but with its own text.
  const std::string refused = json_string("not a regular file (os error 22)");
  // The link to the fifo is refused too, so the check applies to what the link leads to; /dev/zero
  // and /dev/full are character devices.
  for (const std::string& path : {fifo, folder / "to-fifo.md", std::string("/dev/zero"), std::string("/dev/full")}) {
    Reply read = invoke("read_file", path_args(path));
    EXPECT_FALSE(read.ok) << path;
    EXPECT_EQ(read.json, refused) << path;
    Reply written = invoke("write_file", write_args(path, "x"));
    EXPECT_FALSE(written.ok) << path;
    EXPECT_EQ(written.json, refused) << path;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  // Two entries, the fifo and its link, show that neither command created a file or a temporary.
  EXPECT_EQ(entry_count(folder.path()), 2u);
}

// Every command that opens or lists by a path refuses one with NUL, whichever path it is.
TEST(FileCommands, EveryPathArgumentHoldingNulIsRefused) {
  TempFolder folder;
  // Appending "" leaves the folder path with a trailing separator, so names can be added as plain
  // text, NUL bytes included.
  const std::string dir = folder / "";
  const std::string good = json_string(dir + "out.html");
  // The explicit length keeps the embedded NUL, which a plain C string would end at.
  const std::string bad = json_string(dir + std::string("out.html\0.x", 12));
  const std::string bad_current = json_string(dir + std::string("a.md\0", 5));
  struct Case {
    const char* command;
    std::string arguments;
  } cases[] = {
      {"export_html", "{\"path\":" + bad + ",\"markdown\":\"x\",\"inlineImages\":false}"},
      {"export_html", "{\"path\":" + good + ",\"markdown\":\"x\",\"inlineImages\":false,\"current\":" + bad_current + "}"},
      {"export_html", "{\"path\":" + good + ",\"markdown\":\"x\",\"inlineImages\":false,\"cssPath\":" + bad + "}"},
      {"export_pdf", "{\"path\":" + bad + ",\"markdown\":\"x\",\"author\":\"\",\"date\":\"\"}"},
      {"export_pdf", "{\"path\":" + good + ",\"markdown\":\"x\",\"author\":\"\",\"date\":\"\",\"current\":" + bad_current + "}"},
      {"resolve_wikilink", "{\"current\":" + bad_current + ",\"href\":\"b\"}"},
      {"resolve_wikilink", "{\"href\":" + json_string(std::string("b\0", 2)) + "}"},
  };
  // Each path-like argument, including the optional current and cssPath, must get the
  // invalid-argument reply, not just the main path.
  for (const Case& c : cases) {
    Reply reply = invoke(c.command, c.arguments);
    EXPECT_FALSE(reply.ok) << c.command << " " << c.arguments;
    EXPECT_EQ(reply.json, json_string("Invalid argument (os error 22)")) << c.command << " " << c.arguments;
  }
  // list_md_siblings answers an empty list rather than an error when current holds a NUL.
  EXPECT_EQ(invoke("list_md_siblings", "{\"current\":" + bad_current + "}").json, "[]");
  // No command may have created a file, such as out.html cut short at the NUL.
  EXPECT_EQ(entry_count(folder.path()), 0u);
}

// The system would see the path cut at the NUL and use another file.
TEST(FileCommands, PathHoldingNulTouchesNothing) {
  TempFolder folder;
  write_bytes(folder / "notes.txt", "secret");
  const std::string refused = json_string("Invalid argument (os error 22)");
  // Cut at the NUL, the first name would be notes.txt, which already exists, and the last would be
  // the folder itself.
  for (const std::string& name : {std::string("notes.txt\0.md", 13), std::string("nul.md\0.evil", 12),
                                  std::string("\0", 1)}) {
    std::string path = (folder / "") + name;
    Reply read = invoke("read_file", path_args(path));
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.json, refused);
    Reply written = invoke("write_file", write_args(path, "x"));
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.json, refused);
  }
  // notes.txt must keep its bytes and remain the only entry in the folder.
  EXPECT_EQ(read_bytes(folder / "notes.txt"), "secret");
  EXPECT_EQ(entry_count(folder.path()), 1u);
}

TEST(WriteFile, FailurePartWayKeepsTheOldFileWhole) {
  TempFolder folder;
  std::string path = folder / "Plan.md";
  const std::string old_content(1000, 'o');
  write_bytes(path, old_content);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = old_limit;
  limit.rlim_cur = 4096;  // the write stops past 4 KiB, as on a full disk
  setrlimit(RLIMIT_FSIZE, &limit);
  // 10000 bytes exceed the 4096-byte limit, so the write fails with EFBIG; SIGXFSZ is ignored so
  // that the test process survives it.
  Reply reply = invoke("write_file", write_args(path, std::string(10000, 'n')));
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.json, json_string(system_error_text(EFBIG)));
  // The old 1000 bytes must be intact, and no temporary may be left beside the file.
  EXPECT_EQ(read_bytes(path), old_content);
  EXPECT_EQ(entry_count(folder.path()), 1u) << "the temporary file was left behind";
}

TEST(WriteFile, ReadOnlyFileIsRefusedNotReplaced) {
  TempFolder folder;
  write_bytes(folder / "ro.md", "old");
  fs::permissions(folder / "ro.md", fs::perms::owner_read);
  // The read-only file must be refused with EACCES and keep its content, rather than being
  // replaced by a new file in the writable folder.
  UnprivilegedUser user(folder.path());
  Reply reply = invoke("write_file", write_args(folder / "ro.md", "new"));
  EXPECT_EQ(reply.json, json_string(system_error_text(EACCES)));
  EXPECT_EQ(read_bytes(folder / "ro.md"), "old");
}

TEST(WriteFile, FolderRefusingNewFilesIsWrittenInPlace) {
  TempFolder folder;
  fs::create_directory(folder.path() / "locked");
  write_bytes(folder.path() / "locked" / "a.md", "old");
  {
    UnprivilegedUser user(folder.path());
    // The folder can be listed and entered but not written, so a.md can only be rewritten in
    // place, and creating b.md must fail with EACCES.
    fs::permissions(folder.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(invoke("write_file", write_args((folder.path() / "locked" / "a.md").string(), "new")).json, "null");
    EXPECT_EQ(read_bytes(folder.path() / "locked" / "a.md"), "new");
    EXPECT_EQ(entry_count(folder.path() / "locked"), 1u);
    // A new file cannot be made there at all.
    EXPECT_EQ(invoke("write_file", write_args((folder.path() / "locked" / "b.md").string(), "x")).json,
              json_string(system_error_text(EACCES)));
    // Full permissions are restored while the unprivileged user guard is still in scope.
    fs::permissions(folder.path() / "locked", fs::perms::owner_all);
  }
}

TEST(WriteFile, FileOfAnotherOwnerKeepsItsOwner) {
  // Only root can give a file to another owner, so the test is skipped otherwise; a write through
  // a fresh file would give it the writer's owner.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file away";
  TempFolder folder;
  write_bytes(folder / "theirs.md", "old");
  // 65534 is used here only as an id other than root's, for both user and group.
  ASSERT_EQ(::chown((folder / "theirs.md").c_str(), 65534, 65534), 0);
  ASSERT_EQ(invoke("write_file", write_args(folder / "theirs.md", "new")).json, "null");
  struct stat info;
  ASSERT_EQ(::stat((folder / "theirs.md").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(read_bytes(folder / "theirs.md"), "new");
}

// Runs the test from inside `folder`, as if the program had been started there.
class CurrentFolder {
 public:
  // Changes the process working folder for the object's lifetime and restores the previous one on
  // destruction, so relative paths in the test resolve inside folder.
  explicit CurrentFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
  ~CurrentFolder() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// arguments is taken by value and outlives argv, whose pointers point into those strings while
// set_command_line and invoke run.
std::string initial_file_with(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  set_command_line(static_cast<int>(argv.size()), argv.data());
  return invoke("initial_file").json;
}

TEST(InitialFile, FirstArgumentWhenItIsAnExistingFile) {
  TempFolder folder;
  CurrentFolder inside(folder.path());
  write_bytes("notes.md", "x");
  write_bytes("other.txt", "x");
  fs::create_directory("dossier");
  fs::create_symlink("notes.md", "link.md");
  fs::create_symlink("dossier", "folder-link");

  // A relative path comes back absolute, against the folder the program started in; a link
  // is named as given, not followed.
  const std::string here = fs::current_path().string();
  // With no argument after the program name the reply is null.
  EXPECT_EQ(initial_file_with({"pennaro"}), "null");
  EXPECT_EQ(initial_file_with({"pennaro", "notes.md"}), json_string(here + "/notes.md"));
  EXPECT_EQ(initial_file_with({"pennaro", "./notes.md"}), json_string(here + "/notes.md"));
  EXPECT_EQ(initial_file_with({"pennaro", "././notes.md"}), json_string(here + "/notes.md"));
  EXPECT_EQ(initial_file_with({"pennaro", "other.txt"}), json_string(here + "/other.txt"));
  EXPECT_EQ(initial_file_with({"pennaro", "link.md"}), json_string(here + "/link.md"));
  // The path is not normalised: a relative argument is only prefixed with the starting folder,
  // keeping "..", and a link keeps its own name.
  EXPECT_EQ(initial_file_with({"pennaro", "dossier/../notes.md"}), json_string(here + "/dossier/../notes.md"));
  EXPECT_EQ(initial_file_with({"pennaro", (folder.path() / "notes.md").string()}),
            json_string((folder.path() / "notes.md").string()));
  // Folders, links to folders, missing files and the empty string give null; only the first
  // argument counts, so a later existing file does not stand in for a missing first one.
  EXPECT_EQ(initial_file_with({"pennaro", "dossier"}), "null");
  EXPECT_EQ(initial_file_with({"pennaro", "folder-link"}), "null");
  EXPECT_EQ(initial_file_with({"pennaro", "missing.md", "notes.md"}), "null");
  EXPECT_EQ(initial_file_with({"pennaro", ""}), "null");
  // Clears the stored command line so that later tests do not see these arguments.
  set_command_line(0, nullptr);
}

}  // namespace
}  // namespace pennaro
