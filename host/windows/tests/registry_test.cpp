// The registry layer on the real registry of the Wine prefix, read back through `reg query`.
#include "windows_test_support.hpp"

#include "platform/user_registry.hpp"

namespace pennaro {
namespace {

using namespace windows_testing;

// Every test works under this key of HKEY_CURRENT_USER, which the fixture removes before and after
// each test so no run sees values left by another.
const std::string test_root = "Software\\PennaroTests";

class Registry : public ::testing::Test {
 protected:
  void SetUp() override { delete_key_tree(test_root); }
  void TearDown() override { delete_key_tree(test_root); }

  // Records a failure naming the key and its error when it cannot be opened, then returns an empty
  // StoredText so the caller's own expectations still run and fail.
  static StoredText read(const std::string& key, const std::string& name) {
    OpenedKey opened = open_user_key(key);
    EXPECT_TRUE(opened.key.has_value()) << key << ": " << opened.error;
    if (!opened.key) return {};
    return read_string_value(*opened.key, name);
  }
};

TEST_F(Registry, CreatedKeysHoldEveryTextTypeAsRegQueryShowsThem) {
  const std::string key = test_root + "\\Deep\\Key";
  {
    // The scope ends the created key's lifetime before the values are read back.
    OpenedKey created = create_user_key(key);
    ASSERT_TRUE(created.key.has_value()) << created.error;
    EXPECT_EQ(set_string_value(*created.key, "", "Document Markdown (Pennaro)"), 0);
    // Values written with no type argument show as REG_SZ below.
    EXPECT_EQ(set_string_value(*created.key, "Expand", "%USERPROFILE%\\bin", RegistryValueType::expandable_string), 0);
    EXPECT_EQ(set_string_value(*created.key, "List", "A\nB", RegistryValueType::multi_string), 0);
    EXPECT_EQ(set_string_value(*created.key, "Empty", ""), 0);
    EXPECT_EQ(set_string_value(*created.key, "Accents", "Id\u00e9es \U0001F600"), 0);
  }
  EXPECT_EQ(reg_query(key, ""), (RegQueryValue{"REG_SZ", "Document Markdown (Pennaro)"}));
  EXPECT_EQ(reg_query(key, "Expand"), (RegQueryValue{"REG_EXPAND_SZ", "%USERPROFILE%\\bin"}));
  // reg query prints the NUL between list items as \0, while read_string_value, further down,
  // joins them with a newline.
  EXPECT_EQ(reg_query(key, "List"), (RegQueryValue{"REG_MULTI_SZ", "A\\0B"}));
  EXPECT_EQ(reg_query(key, "Empty"), (RegQueryValue{"REG_SZ", ""}));

  // Parents were created on the way; names compare without case.
  EXPECT_TRUE(open_user_key("software\\PENNAROTESTS\\deep").key.has_value());
  StoredText text = read(key, "");
  EXPECT_EQ(text.outcome, StoredText::Outcome::found);
  EXPECT_EQ(text.text, "Document Markdown (Pennaro)");
  EXPECT_EQ(text.type, RegistryValueType::string);
  // "expand" in lower case finds the value "Expand": value names compare without case too.
  StoredText expand = read(key, "expand");
  EXPECT_EQ(expand.text, "%USERPROFILE%\\bin");
  EXPECT_EQ(expand.type, RegistryValueType::expandable_string);
  StoredText list = read(key, "List");
  EXPECT_EQ(list.text, "A\nB");
  EXPECT_EQ(list.type, RegistryValueType::multi_string);
  EXPECT_EQ(read(key, "Empty").outcome, StoredText::Outcome::found);
  EXPECT_EQ(read(key, "Empty").text, "");
  EXPECT_EQ(read(key, "Accents").text, "Id\u00e9es \U0001F600");
  EXPECT_EQ(read(key, "Missing").outcome, StoredText::Outcome::absent);
}

TEST_F(Registry, StoredBytesEndWithOneNul) {
  OpenedKey created = create_user_key(test_root);
  ASSERT_TRUE(created.key.has_value());
  ASSERT_EQ(set_string_value(*created.key, "Empty", ""), 0);
  ASSERT_EQ(set_string_value(*created.key, "Short", "ab"), 0);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, wide_from_utf8(test_root).c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  BYTE bytes[16];
  DWORD size = sizeof bytes;
  DWORD type = 0;
  // The empty string stores 2 bytes, a single UTF-16 NUL; "ab" stores two 2-byte units plus the
  // NUL, 6 bytes, so exactly one terminator is written.
  ASSERT_EQ(RegQueryValueExW(key, L"Empty", nullptr, &type, bytes, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 2u);
  size = sizeof bytes;
  ASSERT_EQ(RegQueryValueExW(key, L"Short", nullptr, &type, bytes, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  RegCloseKey(key);
}

TEST_F(Registry, LongValuesAreReadWhole) {
  // 1023 characters and the NUL fill the first 2,048-byte read exactly; one more needs a second.
  for (std::size_t length : {1023u, 1024u, 5000u}) {
    std::string text;
    // Numbered folder entries are cut to the exact length; 1024 characters need 2050 bytes and
    // 5000 need 10002, both past the first read.
    for (std::size_t i = 0; text.size() < length; ++i) text += "C:\\Dossier" + std::to_string(i) + ";";
    text.resize(length);
    set_raw_text(test_root, "Path", text, REG_EXPAND_SZ);
    StoredText read_back = read(test_root, "Path");
    EXPECT_EQ(read_back.outcome, StoredText::Outcome::found) << length;
    EXPECT_EQ(read_back.type, RegistryValueType::expandable_string);
    EXPECT_EQ(read_back.text, text) << length;
  }
}

TEST_F(Registry, RawDataIsDecodedByTheTextRules) {
  // Two units with no terminator still read as "ab".
  const wchar_t no_nul[] = {L'a', L'b'};
  set_raw_value(test_root, "NoNul", REG_SZ, no_nul, sizeof no_nul);
  EXPECT_EQ(read(test_root, "NoNul").text, "ab");
  // Five bytes: two whole UTF-16 units and one odd byte, which is dropped, giving "xy".
  const BYTE odd[] = {'x', 0, 'y', 0, 'z'};
  set_raw_value(test_root, "Odd", REG_SZ, odd, sizeof odd);
  EXPECT_EQ(read(test_root, "Odd").text, "xy");
  // The unpaired high surrogate 0xD800 becomes one replacement character between p and q.
  const wchar_t surrogate[] = {L'p', 0xD800, L'q', 0, 0};
  set_raw_value(test_root, "Surrogate", REG_SZ, surrogate, sizeof surrogate);
  EXPECT_EQ(read(test_root, "Surrogate").text, "p\xEF\xBF\xBDq");
  // Items A and B separated by NUL and ended by two NULs come back joined by a newline.
  const wchar_t multi[] = {L'A', 0, L'B', 0, 0};
  set_raw_value(test_root, "Multi", REG_MULTI_SZ, multi, sizeof multi);
  EXPECT_EQ(read(test_root, "Multi").text, "A\nB");
}

TEST_F(Registry, ValueOfAnotherTypeIsErrorTwoHundredTwentyTwo) {
  const DWORD number = 1;
  // A REG_DWORD and a REG_BINARY value whose bytes look like UTF-16 text are both refused with
  // 222, the value of registry_value_not_text_error.
  set_raw_value(test_root, "Path", REG_DWORD, &number, sizeof number);
  const BYTE binary[] = {'C', 0, ':', 0};
  set_raw_value(test_root, "Binary", REG_BINARY, binary, sizeof binary);
  for (const char* name : {"Path", "Binary"}) {
    StoredText read_back = read(test_root, name);
    EXPECT_EQ(read_back.outcome, StoredText::Outcome::failed) << name;
    EXPECT_EQ(read_back.error, 222) << name;
    EXPECT_EQ(read_back.error, registry_value_not_text_error);
  }
  // The refused value is still a REG_DWORD holding 1.
  EXPECT_EQ(reg_query(test_root, "Path"), (RegQueryValue{"REG_DWORD", "0x1"}));
}

TEST_F(Registry, MissingKeysAreErrorTwoAndNotCreatedByOpening) {
  OpenedKey missing = open_user_key(test_root + "\\Nowhere");
  EXPECT_FALSE(missing.key.has_value());
  EXPECT_EQ(missing.error, 2);
  EXPECT_EQ(missing.error, registry_not_found_error);
  // A second open still finding nothing proves the first did not create the key.
  EXPECT_FALSE(open_user_key(test_root + "\\Nowhere").key.has_value());
  // Environment is there in every profile.
  EXPECT_TRUE(open_user_key("Environment").key.has_value());
}

TEST_F(Registry, EnvironmentBroadcastReturns) {
  // Nothing answers in a session without windows; the call must come back all the same.
  broadcast_environment_change();
  // Returning at all is the check, so success is recorded outright.
  SUCCEED();
}

}  // namespace
}  // namespace pennaro
