// A suite's program started again as a child process, to look at what the system hands a process
// of its own: its command line, its environment. A child runs one registered action instead of
// the tests, writes its answer to a file and ends.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pennaro::windows_testing {

// name -> what the child writes to its answer file
std::map<std::wstring, std::function<std::string()>>& child_actions();

struct ChildAction {
  ChildAction(const wchar_t* name, std::function<std::string()> action) { child_actions()[name] = std::move(action); }
};

// Starts this program as a child for each of the command lines (each beginning with a program
// path, as the system passes it on) to run `action`, all at once, and answers what each wrote.
// `program` is another copy of this program to start instead.
std::vector<std::string> run_child_action(const std::wstring& action, const std::vector<std::wstring>& command_lines,
                                          const std::wstring& program = {});

}  // namespace pennaro::windows_testing
