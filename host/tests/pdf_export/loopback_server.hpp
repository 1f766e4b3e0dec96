// A tiny HTTP server on 127.0.0.1 for the remote-image tests: fixed replies by
// path, one path that never answers. It stops (and joins its thread) when destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace pennaro::pdf::testing {

struct CannedReply {
  int status = 200;
  std::vector<std::uint8_t> body;
  bool never_answer = false;
  std::string location;  // sent as a Location header when not empty

  static CannedReply with(int status, std::vector<std::uint8_t> body) {
    CannedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
  }
  static CannedReply redirect(std::string location) {
    CannedReply reply;
    reply.status = 302;
    reply.location = std::move(location);
    return reply;
  }
  static CannedReply silence() {
    CannedReply reply;
    reply.never_answer = true;
    return reply;
  }
};

class LoopbackServer {
 public:
  explicit LoopbackServer(std::map<std::string, CannedReply> routes);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string url(const std::string& path) const;

 private:
  void serve();
  void answer(int client);

  std::map<std::string, CannedReply> routes_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace pennaro::pdf::testing
