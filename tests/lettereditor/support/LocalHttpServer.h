#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the network tests: it starts on a free port in its
// constructor and stops (closing every connection) in its destructor. Each path has a canned
// answer; the server counts the requests per path and keeps the request targets it saw.
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct LocalHttpAnswer {
  int Status = 200;
  std::string ContentType = "application/octet-stream";
  std::string Body;
  std::vector<std::string> Headers; // extra header lines without CR LF
  // A Content-Length other than the body's (-1: the body's; -2: none, the body ends with the
  // connection).
  long long DeclaredLength = -1;
  // Sends the headers and this many body bytes, then stays silent until the server stops.
  long long StallAfter = -1;
};

class LocalHttpServer {
public:
  LocalHttpServer();
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:PORT" + path.
  std::string Url(const std::string& path) const;
  void Answer(const std::string& path, LocalHttpAnswer answer);
  // Requests seen for a path (without the query).
  int Hits(const std::string& path);
  // Every request target as it arrived, in order.
  std::vector<std::string> Targets();
  // The head of the last request (request line and header lines, CR LF each).
  std::string LastRequest();
  // Stalled answers still waiting for the stop.
  int Stalled();

  // A port on 127.0.0.1 where nobody listens.
  static int UnusedPort();

private:
  void AcceptLoop();
  void Serve(int client);

  int listener_ = -1;
  int port_ = 0;
  int wakeRead_ = -1, wakeWrite_ = -1;
  std::mutex lock_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  int stalled_ = 0;
  std::map<std::string, LocalHttpAnswer> answers_;
  std::map<std::string, int> hits_;
  std::vector<std::string> targets_;
  std::string lastRequest_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};
