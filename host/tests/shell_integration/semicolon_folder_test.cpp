// A program folder whose name holds ";" would enter the PATH as several entries. The test
// copies this test program into such a folder and runs the command from the copy.
#include "registry_support.hpp"

#include "lib/json_text.hpp"

#include <sys/wait.h>

#include <cstdlib>

namespace pennaro {
namespace {

using namespace testing_support;

constexpr const char* reply_variable = "PENNARO_TEST_REPLY_FILE";

// Runs only inside the copy, where the parent test asks for it.
TEST(SemicolonFolderChild, RepliesToAddToPath) {
  const char* reply_file = std::getenv(reply_variable);
  if (reply_file == nullptr) GTEST_SKIP() << "run by FolderWithSemicolonIsNotAdded";
  Reply reply = invoke("add_to_path");
  write_bytes(reply_file, (reply.ok ? "ok " : "failed ") + reply.json);
}

TEST(ShellIntegration, FolderWithSemicolonIsNotAdded) {
  RegistryHome home;
  home.write_store("key\tEnvironment\nvalue\t1\tPath\tA;B\n");
  TempFolder copies;
  const fs::path folder = copies.path() / "Outils;Editeur";
  fs::create_directories(folder);
  const fs::path copy = folder / "pennaro";
  fs::copy_file("/proc/self/exe", copy);
  const std::string reply_file = copies / "reply";

  ::setenv(reply_variable, reply_file.c_str(), 1);
  int status = std::system(("'" + copy.string() + "' --gtest_filter=SemicolonFolderChild.* >/dev/null").c_str());
  ::unsetenv(reply_variable);

  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::string expected = "failed ";
  append_json_string(expected, "Le dossier du programme contient « ; » et ne peut pas entrer dans le PATH : " +
                                   folder.string());
  EXPECT_EQ(read_bytes(reply_file), expected);
  EXPECT_EQ(home.read_store(), "key\tEnvironment\nvalue\t1\tPath\tA;B\n");
}

}  // namespace
}  // namespace pennaro
