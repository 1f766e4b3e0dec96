/*
 * Tests the user registry layer directly: opening and creating keys, reading and writing string
 * values, and how they are kept in the tab-separated store file. Opening and reading never create
 * the store, and creating a key also adds any missing parents. Key and value names compare without
 * ASCII case. A damaged, unreadable or unwritable store is left as it was, and the call reports an
 * errno value.
 */
#include "platform/user_registry.hpp"

#include "registry_support.hpp"

#include <cerrno>

namespace pennaro {
namespace {

using namespace testing_support;
using namespace std::string_literals;

// Opens key_path without creating it and reads one value. A failed open records a test failure and
// returns a default StoredText.
StoredText read_value(std::string_view key_path, std::string_view name) {
  OpenedKey opened = open_user_key(key_path);
  EXPECT_TRUE(opened.key.has_value()) << key_path << ": " << opened.error;
  if (!opened.key) return {};
  return read_string_value(*opened.key, name);
}

// A fresh profile already answers for Environment even though no store file exists, and its Path
// is absent. A missing key reports registry_not_found_error, which equals ENOENT.
TEST(UserRegistry, FreshProfileHasEnvironmentButNoPath) {
  RegistryHome home;
  OpenedKey environment = open_user_key("Environment");
  ASSERT_TRUE(environment.key.has_value());
  StoredText path = read_string_value(*environment.key, "Path");
  EXPECT_EQ(path.outcome, StoredText::Outcome::absent);
  EXPECT_FALSE(home.read_store().has_value());  // opening and reading write nothing

  OpenedKey missing = open_user_key("Software\\Nowhere");
  EXPECT_FALSE(missing.key.has_value());
  EXPECT_EQ(missing.error, registry_not_found_error);
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_FALSE(home.read_store().has_value());
}

TEST(UserRegistry, CreatedKeysHoldValuesOfEveryTextTypeExactly) {
  RegistryHome home;
  {
    OpenedKey created = create_user_key("Software\\Test\\Deep\\Key");
    ASSERT_TRUE(created.key.has_value()) << created.error;
    // Tabs, line feeds, backslashes and carriage returns in both names and data must survive,
    // escaped in the store, as the final comparison shows.
    const std::string awkward = "tab\there\nline\\back\rcr \"quoted\" é";
    EXPECT_EQ(set_string_value(*created.key, "", "default"), 0);
    EXPECT_EQ(set_string_value(*created.key, "awkward\tname", awkward), 0);
    EXPECT_EQ(set_string_value(*created.key, "Expand", "%HOME%\\x", RegistryValueType::expandable_string), 0);
    EXPECT_EQ(set_string_value(*created.key, "List", "A\nB", RegistryValueType::multi_string), 0);
    EXPECT_EQ(set_string_value(*created.key, "Empty", ""), 0);
    EXPECT_EQ(read_value("Software\\Test\\Deep\\Key", "awkward\tname").text, awkward);
  }
  // Parents were created on the way; names compare without ASCII case.
  EXPECT_TRUE(open_user_key("software\\TEST").key.has_value());
  StoredText text = read_value("SOFTWARE\\test\\deep\\KEY", "");
  EXPECT_EQ(text.outcome, StoredText::Outcome::found);
  EXPECT_EQ(text.text, "default");
  EXPECT_EQ(text.type, RegistryValueType::string);
  StoredText expand = read_value("Software\\Test\\Deep\\Key", "expand");
  EXPECT_EQ(expand.text, "%HOME%\\x");
  EXPECT_EQ(expand.type, RegistryValueType::expandable_string);
  StoredText list = read_value("Software\\Test\\Deep\\Key", "List");
  EXPECT_EQ(list.text, "A\nB");
  EXPECT_EQ(list.type, RegistryValueType::multi_string);
  StoredText empty = read_value("Software\\Test\\Deep\\Key", "Empty");
  EXPECT_EQ(empty.outcome, StoredText::Outcome::found);
  EXPECT_EQ(empty.text, "");
  EXPECT_EQ(read_value("Software\\Test\\Deep\\Key", "Missing").outcome, StoredText::Outcome::absent);

  // Each created parent gets its own key line before the leaf. Type 1 is a string, 2 an expandable
  // string and 7 a multi-string. A multi-string is stored with an escaped NUL after each line.
  EXPECT_EQ(home.read_store(),
            "key\tSoftware\\\\Test\n"
            "key\tSoftware\\\\Test\\\\Deep\n"
            "key\tSoftware\\\\Test\\\\Deep\\\\Key\n"
            "value\t1\t\tdefault\n"
            "value\t1\tawkward\\tname\ttab\\there\\nline\\\\back\\rcr \"quoted\" é\n"
            "value\t2\tExpand\t%HOME%\\\\x\n"
            "value\t7\tList\tA\\0B\\0\n"
            "value\t1\tEmpty\t\n");
}

// Setting "PATH" updates the existing "Path" entry. The entry keeps its first spelling and its
// place before Other, while its data and type change.
TEST(UserRegistry, RewritingAValueKeepsItsPlaceAndFirstSpelling) {
  RegistryHome home;
  OpenedKey key = create_user_key("Environment");
  ASSERT_TRUE(key.key.has_value());
  EXPECT_EQ(set_string_value(*key.key, "Path", "A"), 0);
  EXPECT_EQ(set_string_value(*key.key, "Other", "O"), 0);
  EXPECT_EQ(set_string_value(*key.key, "PATH", "B", RegistryValueType::expandable_string), 0);
  EXPECT_EQ(home.read_store(), "key\tEnvironment\nvalue\t2\tPath\tB\nvalue\t1\tOther\tO\n");
}

// Type 4 is not a text type, so reading reports failed with registry_value_not_text_error instead
// of returning text.
TEST(UserRegistry, ValueOfAnotherTypeIsAnErrorNotText) {
  RegistryHome home;
  home.write_store("key\tEnvironment\nvalue\t4\tPath\t1\n");
  StoredText path = read_value("Environment", "Path");
  EXPECT_EQ(path.outcome, StoredText::Outcome::failed);
  EXPECT_EQ(path.error, registry_value_not_text_error);
}

// Each damaged form makes both open and create fail with EBADMSG and leaves the file untouched.
// The forms are a type that is not a number, a value with no key before it, a backslash escape the
// format lacks, a value line missing its data, and an unknown line.
TEST(UserRegistry, DamagedOrUnreadableStoreFailsAndIsLeftAlone) {
  RegistryHome home;
  for (const std::string& damaged : {"key\tA\nvalue\tx\tName\tdata\n"s, "value\t1\tName\tdata\n"s,
                                     "key\tA\\q\n"s, "key\tA\nvalue\t1\tName\n"s, "garbage\n"s}) {
    home.write_store(damaged);
    OpenedKey created = create_user_key("Software\\Classes\\X");
    EXPECT_FALSE(created.key.has_value()) << damaged;
    EXPECT_EQ(created.error, EBADMSG) << damaged;
    EXPECT_EQ(open_user_key("Environment").error, EBADMSG) << damaged;
    EXPECT_EQ(home.read_store(), damaged);
  }
  fs::remove(home.store());
  fs::create_directories(home.store());
  EXPECT_EQ(open_user_key("Environment").error, EISDIR);
  EXPECT_EQ(create_user_key("Software\\Classes\\X").error, EISDIR);
}

// The limit equals the current size, so the longer rewrite fails with EFBIG. The store keeps its
// old bytes, and the folder holds only the store file.
TEST(UserRegistry, FailedWriteKeepsThePreviousStore) {
  RegistryHome home;
  OpenedKey key = create_user_key("Environment");
  ASSERT_TRUE(key.key.has_value());
  ASSERT_EQ(set_string_value(*key.key, "Path", "A"), 0);
  const std::optional<std::string> before = home.read_store();
  {
    FileSizeLimit limit(before->size());
    EXPECT_EQ(set_string_value(*key.key, "Path", "A;B;C;D"), EFBIG);
  }
  EXPECT_EQ(home.read_store(), before);
  EXPECT_EQ(entry_count(home.store().parent_path()), 1u);  // no temporary left behind
}

// executable_path must agree with the kernel's /proc/self/exe link once that link is resolved.
TEST(ExecutablePath, IsThisProgram) {
  ExecutablePath path = executable_path();
  EXPECT_EQ(path.error, 0);
  EXPECT_EQ(path.path, fs::canonical("/proc/self/exe").string());
}

}  // namespace
}  // namespace pennaro
