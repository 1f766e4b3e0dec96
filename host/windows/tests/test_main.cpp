/*
 * When PENNARO_CHILD_ACTION is set, the test program runs as its own child: main runs the action
 * named before the bar and writes its result to the path after it. run_child_action starts one
 * child per command line, waits for all of them, then collects each answer in order from a
 * numbered file in one temporary folder.
 */
#include "child_process.hpp"
#include "windows_test_support.hpp"

#include <cstdlib>

namespace pennaro::windows_testing {

std::map<std::wstring, std::function<std::string()>>& child_actions() {
  // Built on first call, so the map exists for any caller.
  static std::map<std::wstring, std::function<std::string()>> actions;
  return actions;
}

std::vector<std::string> run_child_action(const std::wstring& action, const std::vector<std::wstring>& command_lines,
                                          const std::wstring& program) {
  TempFolder folder;
  std::vector<std::optional<PROCESS_INFORMATION>> children;
  for (std::size_t i = 0; i < command_lines.size(); ++i) {
    fs::path answer = folder.path() / std::to_wstring(i);
    children.push_back(start_child(program.empty() ? this_program() : program, command_lines[i], L"PENNARO_CHILD_ACTION",
                                   action + L"|" + answer.native()));
  }
  std::vector<std::string> answers;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i]) {
      EXPECT_EQ(wait_for_child(*children[i]), 0u) << utf8_from_wide(command_lines[i]);
    }
    // A child that never started or wrote nothing gives "<no answer>".
    answers.push_back(read_bytes(folder.path() / std::to_wstring(i)).value_or("<no answer>"));
  }
  return answers;
}

}  // namespace pennaro::windows_testing

int main(int argc, char** argv) {
  using namespace pennaro::windows_testing;
  if (const wchar_t* child = _wgetenv(L"PENNARO_CHILD_ACTION")) {
    std::wstring request = child;
    std::size_t bar = request.find(L'|');
    auto action = child_actions().find(request.substr(0, bar));
    // Exits with 2 when the request has no bar or names no registered action.
    if (bar == std::wstring::npos || action == child_actions().end()) return 2;
    write_bytes(fs::path(request.substr(bar + 1)), action->second());
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
