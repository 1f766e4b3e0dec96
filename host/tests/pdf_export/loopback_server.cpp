#include "loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace pennaro::pdf::testing {

LoopbackServer::LoopbackServer(std::map<std::string, CannedReply> routes) : routes_(std::move(routes)) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads it back for url().
  address.sin_port = 0;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0) {
    close(listener_);
    throw std::runtime_error("bind");
  }
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // The thread starts last, so routes_ and port_ are already set when serve() reads them.
  thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
  // The order matters: stop, then join, then close, so the thread never polls a descriptor that
  // has already been closed.
  stopping_ = true;
  thread_.join();
  close(listener_);
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackServer::serve() {
  // Polls in short steps so that the destructor's stop request is seen quickly; the
  // whole life is also bounded, so a forgotten server cannot outlive a test run for long.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{listener_, POLLIN, 0};
    // The 50 ms timeout brings the loop back to the stop flag and the deadline even when nothing
    // connects.
    if (poll(&ready, 1, 50) <= 0) continue;
    const int client = accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    // Clients are served one after another, so a silent route holds up every later connection
    // until the server stops.
    answer(client);
    close(client);
  }
}

void LoopbackServer::answer(int client) {
  std::string request;
  char buffer[2048];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Only the headers are awaited, up to the blank line or 5 s; a request body is never read.
  while (request.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{client, POLLIN, 0};
    if (poll(&ready, 1, 50) <= 0) continue;
    const ssize_t n = recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  // The path lies between the first two spaces, so "GET /a.png HTTP/1.1" gives "/a.png"; with no
  // second space it runs to the end of the request.
  const std::size_t start = request.find(' ');
  const std::size_t end = request.find(' ', start + 1);
  const std::string path = start == std::string::npos ? "" : request.substr(start + 1, end - start - 1);
  auto route = routes_.find(path);
  CannedReply reply = route == routes_.end() ? CannedReply::with(404, {}) : route->second;
  if (reply.never_answer) {
    // Holds the connection open without a byte until the test stops the server.
    while (!stopping_) {
      pollfd idle{client, POLLIN, 0};
      poll(&idle, 1, 50);
      // A hang-up, an error, or a recv of zero bytes (the peer closed) ends the wait early.
      if ((idle.revents & (POLLHUP | POLLERR)) != 0) return;
      if ((idle.revents & POLLIN) != 0 && recv(client, buffer, sizeof buffer, 0) <= 0) return;
    }
    return;
  }
  const std::string location = reply.location.empty() ? "" : "Location: " + reply.location + "\r\n";
  // The reason phrase is always "X". Content-Length and Connection: close let the client read
  // exactly the body and then see the end of the connection.
  const std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\n" + location +
                           "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
  std::string whole = head + std::string(reply.body.begin(), reply.body.end());
  std::size_t sent = 0;
  while (sent < whole.size() && !stopping_) {
    // MSG_NOSIGNAL makes writing to a closed peer return an error instead of raising SIGPIPE in
    // the test process.
    const ssize_t n = send(client, whole.data() + sent, whole.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace pennaro::pdf::testing
