/*
 * Serves canned HTTP answers to tests over loopback. The constructor binds a listening socket on a
 * port the kernel picks and starts one acceptor thread. That thread polls the listener and a
 * self-pipe, and runs each accepted connection on its own thread through Serve. Serve reads the
 * request head, records the target, head and per-path hit count under the one mutex, then writes
 * the answer set for the path, or a 404. A stalled answer blocks on the condition variable until
 * the destructor sets stopping_. The destructor then writes to the pipe so the acceptor returns,
 * and joins every thread before closing the descriptors.
 */
#include "tests/lettereditor/support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace {

// Loops because send may take only part of the buffer. MSG_NOSIGNAL makes a peer that has gone
// away an error return instead of a SIGPIPE that would end the test process. A zero or negative
// result stops with false.
bool SendAll(int socket, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Reason phrase for the status line; codes not listed get the generic word "Status", since clients
// go by the number.
const char* Reason(int status) {
  switch (status) {
  case 200:
    return "OK";
  case 301:
    return "Moved Permanently";
  case 302:
    return "Found";
  case 401:
    return "Unauthorized";
  case 404:
    return "Not Found";
  default:
    return "Status";
  }
}

} // namespace

LocalHttpServer::LocalHttpServer() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port; getsockname below reads back the one it chose.
  address.sin_port = 0;
  if (listener_ < 0 ||
      bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 16) != 0)
    throw std::runtime_error("the test server cannot listen");
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // A self-pipe: a byte written to it wakes the acceptor's otherwise endless poll so it can return
  // at shutdown.
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  wakeRead_ = pipeEnds[0];
  wakeWrite_ = pipeEnds[1];
  // Started last, after every descriptor the loop reads has been set.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() {
  {
    // stopping_ is set under the lock so a stalling Serve thread between its predicate check and
    // its wait cannot miss the notify.
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  stopped_.notify_all();
  (void)!write(wakeWrite_, "x", 1);
  acceptor_.join();
  // Joined only after the acceptor has returned, so connections_ no longer grows while it is
  // walked.
  for (std::thread& t : connections_)
    t.join();
  close(listener_);
  close(wakeRead_);
  close(wakeWrite_);
}

std::string LocalHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LocalHttpServer::Answer(const std::string& path, LocalHttpAnswer answer) {
  std::lock_guard<std::mutex> guard(lock_);
  answers_[path] = std::move(answer);
}

// operator[] makes a zero entry for a path never requested, so the answer is 0 rather than an
// error.
int LocalHttpServer::Hits(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  return hits_[path];
}

std::vector<std::string> LocalHttpServer::Targets() {
  std::lock_guard<std::mutex> guard(lock_);
  return targets_;
}

std::string LocalHttpServer::LastRequest() {
  std::lock_guard<std::mutex> guard(lock_);
  return lastRequest_;
}

int LocalHttpServer::Stalled() {
  std::lock_guard<std::mutex> guard(lock_);
  return stalled_;
}

// The lambda runs once per process; every call returns the same port.
int LocalHttpServer::UnusedPort() {
  // Bound but never listening: connections to it are refused.
  static const int port = [] {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    return static_cast<int>(ntohs(address.sin_port)); // s stays open so nobody else takes it
  }();
  return port;
}

void LocalHttpServer::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    // A failed poll is retried rather than ending the loop.
    if (poll(fds, 2, -1) < 0) continue;
    // The wake pipe is checked before the listener, so a connection pending at shutdown is not
    // accepted.
    if (fds[1].revents != 0) return;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard<std::mutex> guard(lock_);
    connections_.emplace_back([this, client] {
      Serve(client);
      close(client);
    });
  }
}

void LocalHttpServer::Serve(int client) {
  std::string request;
  char buffer[4096];
  // Reads until the blank line that ends the head; any request body is not read. A 5-second
  // silence or a closed connection drops the client with no answer and no record.
  while (request.find("\r\n\r\n") == std::string::npos) {
    pollfd fd{client, POLLIN, 0};
    if (poll(&fd, 1, 5000) <= 0) return;
    const ssize_t n = recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request.append(buffer, static_cast<size_t>(n));
  }
  // The target is the second word of the request line. For example, "GET /a?b=1 HTTP/1.1" gives
  // target "/a?b=1" and path "/a".
  const size_t firstBlank = request.find(' ');
  const size_t secondBlank = request.find(' ', firstBlank + 1);
  const std::string target = request.substr(firstBlank + 1, secondBlank - firstBlank - 1);
  const std::string path = target.substr(0, target.find('?'));
  LocalHttpAnswer answer;
  {
    std::lock_guard<std::mutex> guard(lock_);
    targets_.push_back(target);
    // The +2 keeps the CR LF of the last header line and drops the blank line.
    lastRequest_ = request.substr(0, request.find("\r\n\r\n") + 2);
    ++hits_[path];
    auto it = answers_.find(path);
    if (it != answers_.end())
      answer = it->second;
    else
      answer = LocalHttpAnswer{404, "text/plain", "not here"};
  }
  std::string head = "HTTP/1.1 " + std::to_string(answer.Status) + " " + Reason(answer.Status) +
                     "\r\nContent-Type: " + answer.ContentType + "\r\nConnection: close\r\n";
  // -1 declares the body's own size, any other value at or above zero is sent as given even if the
  // body differs, and -2 leaves the header out.
  if (answer.DeclaredLength != -2)
    head +=
        "Content-Length: " +
        std::to_string(answer.DeclaredLength >= 0 ? answer.DeclaredLength
                                                  : static_cast<long long>(answer.Body.size())) +
        "\r\n";
  for (const std::string& line : answer.Headers)
    head += line + "\r\n";
  head += "\r\n";
  if (answer.StallAfter < 0) {
    SendAll(client, head + answer.Body);
    return;
  }
  // substr clamps, so a StallAfter beyond the body sends the whole body and still stalls.
  SendAll(client, head + answer.Body.substr(0, static_cast<size_t>(answer.StallAfter)));
  // The predicate wait returns at once if the stop already happened and ignores spurious wakeups.
  // stalled_ counts the threads inside it.
  std::unique_lock<std::mutex> guard(lock_);
  ++stalled_;
  stopped_.wait(guard, [this] { return stopping_; });
  --stalled_;
}
