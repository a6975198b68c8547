// tabulon_delay_relay: a loopback TCP relay that stands in for a distant
// server by holding every chunk of bytes a fixed time in each direction.
//
//   tabulon_delay_relay --target 127.x.y.z:PORT [--listen PORT] [--delay-us N]
//                       [--connect-delay-us N] [--max-connections N]
//                       [--max-buffer BYTES] [--idle-exit SECONDS]
//                       [--max-lifetime SECONDS]
//
// Listens on 127.0.0.1 (port 0, the default, takes a free one) and prints
// "port N" on standard output once it accepts connections. Each accepted
// client gets its own connection to the target; whatever one side sends is
// read at once and written to the other side --delay-us (default 500)
// microseconds after it arrived (the kernel's receive time stamp), in order.
// The end of a stream is passed on after the same delay. A round trip
// through the relay thus costs twice the delay on top of the direct one. To
// keep its own wake-up latency out of that, the relay learns how late its
// timed sleeps end, sleeps that much less and waits out the rest awake, and
// asks for a higher scheduling priority where it may.
//
// The target connection is opened --connect-delay-us after the client's
// (default three times the delay): on a real network the server accepts a
// connection only once the client's SYN, the server's SYN-ACK and the
// client's ACK have crossed, so its greeting reaches the client two round
// trips after the client began. The client's own connect() returns at once.
//
// Bounds: at most --max-connections (64) clients at once (others wait in
// the listen queue); per direction of a connection, reading pauses while
// --max-buffer (1 MiB) or more is held, so at most that plus one 64 KiB read
// is held. The relay
// exits by itself after --idle-exit (60) seconds without any connection,
// after --max-lifetime (3600) seconds in all, when its parent process goes
// away, and on SIGTERM or SIGINT. Targets outside 127.0.0.0/8 are refused.
//
// On exit it prints to standard error one line with the connections served,
// the chunks passed and how long they were held (mean, maximum and how many
// were late by more than 100 us, from the kernel's receive time stamp to the
// first write), so a run can show the delay it got.
// Exit status 0 after a normal stop, 1 when it cannot listen, 2 on a bad
// command line.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

constexpr std::size_t kReadSize = 64 * 1024;
// How often the relay wakes without traffic to check its limits and parent.
constexpr auto kHousekeeping = std::chrono::milliseconds(200);
// The most a timed wake-up is assumed to be late (and so the longest the
// relay waits awake for a due time).
constexpr nanoseconds kMaxOversleep = std::chrono::microseconds(200);
// A chunk held this much longer than the delay counts as late in the summary.
constexpr nanoseconds kLate = std::chrono::microseconds(100);

struct Options {
  in_addr target_address{};
  unsigned short target_port = 0;
  unsigned short listen_port = 0;
  microseconds delay{500};
  std::optional<microseconds> connect_delay;  // default: three times `delay`
  std::size_t max_connections = 64;
  std::size_t max_buffer = 1 << 20;
  seconds idle_exit{60};
  seconds max_lifetime{3600};
};

// A piece of one stream as it was read; no bytes marks the end of the stream.
struct Chunk {
  Clock::time_point arrived_at;
  std::vector<char> bytes;
  std::size_t sent = 0;
};

// One direction of a relayed connection.
struct Stream {
  std::deque<Chunk> held;
  std::size_t held_bytes = 0;
  bool source_ended = false;   // the end of the stream has been read
  bool end_delivered = false;  // and passed on
  bool blocked = false;        // the last write would have blocked
};

struct Link {
  int client = -1;
  int server = -1;
  Clock::time_point connect_at;
  bool connecting = false;  // connect() on `server` is in progress
  bool connected = false;
  Stream up;    // client to server
  Stream down;  // server to client
  bool failed = false;
};

struct Stats {
  std::size_t links = 0;
  std::size_t chunks = 0;
  nanoseconds held_total{0};
  nanoseconds held_max{0};
  std::size_t late = 0;  // held longer than the delay plus kLate
};

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Small writes must leave at once: Nagle's algorithm would hold them back
// for an acknowledgement and add its own delay. Received data carries the
// time the kernel got it, so that the relay's own wake-up does not count
// towards the delay.
void prepareSocket(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
}

// When the bytes just read reached the machine, on the steady clock: the
// kernel's receive time stamp (wall-clock time) moved by the clocks' offset
// now, or the present moment when there is none.
Clock::time_point arrivalTime(const msghdr& message) {
  const Clock::time_point now = Clock::now();
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr;
       c = CMSG_NXTHDR(const_cast<msghdr*>(&message), c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
    timespec stamp;
    std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
    timespec wall;
    clock_gettime(CLOCK_REALTIME, &wall);
    const nanoseconds ago =
        seconds(wall.tv_sec - stamp.tv_sec) + nanoseconds(wall.tv_nsec - stamp.tv_nsec);
    // A stamp from the future or from long ago means the wall clock moved.
    if (ago < nanoseconds(0) || ago > seconds(1)) return now;
    return now - ago;
  }
  return now;
}

class Relay {
 public:
  Relay(const Options& options, int listener, int signals)
      : options_(options),
        connect_delay_(options.connect_delay.value_or(3 * options.delay)),
        listener_(listener),
        signals_(signals) {}

  // Runs until one of the stop conditions; returns why it stopped.
  std::string run(pid_t parent) {
    const Clock::time_point started = Clock::now();
    Clock::time_point last_busy = started;
    std::vector<pollfd> fds;
    for (;;) {
      Clock::time_point now = Clock::now();
      startDueConnects(now);
      std::optional<Clock::time_point> next = flushDue(now);
      removeFinished();
      if (!links_.empty()) last_busy = now;
      if (now - started >= options_.max_lifetime) return "maximum lifetime reached";
      if (links_.empty() && now - last_busy >= options_.idle_exit) return "idle";
      if (getppid() != parent) return "parent gone";

      for (const Link& l : links_) {
        if (!l.connected && !l.connecting) next = earliest(next, l.connect_at);
      }
      // The kernel wakes a sleeper some tens of microseconds late, which
      // would add to every hold. The relay sleeps until that much before the
      // next due time and waits out the rest awake.
      if (next && *next - now <= oversleep_) {
        while (Clock::now() < *next) {
        }
        continue;
      }
      Clock::time_point wake = now + kHousekeeping;
      const bool timed = next && *next - oversleep_ < wake;
      if (timed) wake = *next - oversleep_;
      const auto wait = std::max(nanoseconds(0), wake - now);

      fds.clear();
      fds.push_back({signals_, POLLIN, 0});
      fds.push_back({listener_,
                     static_cast<short>(links_.size() < options_.max_connections ? POLLIN : 0), 0});
      for (const Link& l : links_) {
        const short client_events = eventsFor(l.up, l.down);
        short server_events = 0;
        if (l.connecting) {
          server_events = POLLOUT;
        } else if (l.connected) {
          server_events = eventsFor(l.down, l.up);
        }
        // poll reports a hang-up even when nothing is asked for; a socket
        // with nothing to wait for is left out so that it cannot spin.
        fds.push_back({client_events ? l.client : -1, client_events, 0});
        fds.push_back({server_events ? l.server : -1, server_events, 0});
      }
      const timespec timeout{static_cast<time_t>(wait.count() / 1000000000),
                             static_cast<long>(wait.count() % 1000000000)};
      const int ready = ppoll(fds.data(), fds.size(), &timeout, nullptr);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return std::string("poll failed: ") + std::strerror(errno);
      }
      if (ready == 0) {
        if (timed) learnOversleep(Clock::now() - wake);
        continue;
      }
      if (fds[0].revents != 0) return "signal";
      if (fds[1].revents & POLLIN) acceptOne();
      std::size_t i = 2;
      for (auto it = links_.begin(); it != links_.end() && i + 1 < fds.size(); ++it, i += 2) {
        handleEvents(*it, fds[i].revents, fds[i + 1].revents);
      }
    }
  }

  ~Relay() {
    for (Link& l : links_) {
      closeFd(l.client);
      closeFd(l.server);
    }
  }

  const Stats& stats() const { return stats_; }

 private:
  // Keeps a running estimate of how late a timed sleep ends.
  void learnOversleep(nanoseconds late) {
    late = std::clamp(late, nanoseconds(0), kMaxOversleep);
    oversleep_ = (oversleep_ * 7 + late) / 8;
  }

  static std::optional<Clock::time_point> earliest(std::optional<Clock::time_point> a,
                                                   Clock::time_point b) {
    return a && *a < b ? *a : b;
  }

  // What to wait for on the socket that is the source of `in` and the
  // destination of `out`.
  short eventsFor(const Stream& in, const Stream& out) const {
    short events = 0;
    if (!in.source_ended && in.held_bytes < options_.max_buffer) events |= POLLIN;
    if (out.blocked) events |= POLLOUT;
    return events;
  }

  void acceptOne() {
    const int client = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0) return;
    prepareSocket(client);
    Link l;
    l.client = client;
    l.connect_at = Clock::now() + connect_delay_;
    links_.push_back(std::move(l));
    ++stats_.links;
  }

  void startDueConnects(Clock::time_point now) {
    for (Link& l : links_) {
      if (l.connected || l.connecting || l.failed || now < l.connect_at) continue;
      l.server = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (l.server < 0) {
        l.failed = true;
        continue;
      }
      prepareSocket(l.server);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_addr = options_.target_address;
      to.sin_port = htons(options_.target_port);
      if (connect(l.server, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
        l.connected = true;
      } else if (errno == EINPROGRESS) {
        l.connecting = true;
      } else {
        l.failed = true;
      }
    }
  }

  // Reads one chunk from `fd` into `s`; false when the connection broke.
  static bool readInto(int fd, Stream& s) {
    std::vector<char> buffer(kReadSize);
    iovec part{buffer.data(), buffer.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(fd, &message, 0);
    if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    const Clock::time_point at = arrivalTime(message);
    buffer.resize(static_cast<std::size_t>(got));
    if (got == 0) s.source_ended = true;
    s.held_bytes += buffer.size();
    s.held.push_back(Chunk{at, std::move(buffer), 0});
    return true;
  }

  void handleEvents(Link& l, short client_events, short server_events) {
    if (l.failed) return;
    if (l.connecting && server_events != 0) {
      int error = 0;
      socklen_t size = sizeof error;
      getsockopt(l.server, SOL_SOCKET, SO_ERROR, &error, &size);
      l.connecting = false;
      if (error != 0) {
        l.failed = true;
        return;
      }
      l.connected = true;
      server_events = 0;
    }
    // After an error or hang-up the next write fails and ends the link.
    constexpr short kWritable = POLLOUT | POLLERR | POLLHUP;
    if (client_events & kWritable) l.down.blocked = false;
    if (server_events & kWritable) l.up.blocked = false;
    if ((client_events & (POLLIN | POLLHUP | POLLERR)) && !l.up.source_ended) {
      if (!readInto(l.client, l.up)) l.failed = true;
    }
    if ((server_events & (POLLIN | POLLHUP | POLLERR)) && !l.down.source_ended) {
      if (!readInto(l.server, l.down)) l.failed = true;
    }
  }

  // Writes the chunks of `s` whose time has come to `fd`; returns when the
  // next one is due, if any. A broken destination fails the link.
  std::optional<Clock::time_point> flush(int fd, Stream& s, bool& failed, Clock::time_point now) {
    while (!s.held.empty() && !s.blocked) {
      Chunk& c = s.held.front();
      const Clock::time_point due = c.arrived_at + options_.delay;
      if (due > now) return due;
      if (c.bytes.empty()) {
        shutdown(fd, SHUT_WR);
        s.end_delivered = true;
        s.held.pop_front();
        continue;
      }
      const Clock::time_point sending = Clock::now();
      const ssize_t put = send(fd, c.bytes.data() + c.sent, c.bytes.size() - c.sent, MSG_NOSIGNAL);
      if (put < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          s.blocked = true;
          break;
        }
        if (errno == EINTR) continue;
        failed = true;
        break;
      }
      if (c.sent == 0) {
        const nanoseconds held = sending - c.arrived_at;
        ++stats_.chunks;
        stats_.held_total += held;
        stats_.held_max = std::max(stats_.held_max, held);
        if (held > options_.delay + kLate) ++stats_.late;
      }
      c.sent += static_cast<std::size_t>(put);
      if (c.sent < c.bytes.size()) {
        s.blocked = true;
        break;
      }
      s.held_bytes -= c.bytes.size();
      s.held.pop_front();
    }
    return std::nullopt;
  }

  std::optional<Clock::time_point> flushDue(Clock::time_point now) {
    std::optional<Clock::time_point> next;
    for (Link& l : links_) {
      if (l.failed) continue;
      if (l.connected) {
        if (auto due = flush(l.server, l.up, l.failed, now)) next = earliest(next, *due);
      }
      if (auto due = flush(l.client, l.down, l.failed, now)) next = earliest(next, *due);
    }
    return next;
  }

  void removeFinished() {
    for (auto it = links_.begin(); it != links_.end();) {
      if (it->failed || (it->up.end_delivered && it->down.end_delivered)) {
        closeFd(it->client);
        closeFd(it->server);
        it = links_.erase(it);
      } else {
        ++it;
      }
    }
  }

  const Options& options_;
  const microseconds connect_delay_;
  const int listener_;
  const int signals_;
  std::list<Link> links_;
  Stats stats_;
  nanoseconds oversleep_{std::chrono::microseconds(50)};
};

// A non-negative integer no larger than `max`, or nothing.
std::optional<unsigned long> parseCount(const char* text, unsigned long max) {
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (*text == '\0' || *end != '\0' || errno != 0 || value > max || text[0] == '-') {
    return std::nullopt;
  }
  return value;
}

bool parseTarget(const char* text, Options& o) {
  const std::string_view t = text;
  const std::size_t colon = t.rfind(':');
  if (colon == std::string_view::npos) return false;
  const std::string host(t.substr(0, colon));
  const std::string port(t.substr(colon + 1));
  auto p = parseCount(port.c_str(), 65535);
  if (!p || *p == 0 || inet_pton(AF_INET, host.c_str(), &o.target_address) != 1) return false;
  // Only loopback: the relay must not send traffic anywhere else.
  if ((ntohl(o.target_address.s_addr) >> 24) != 127) return false;
  o.target_port = static_cast<unsigned short>(*p);
  return true;
}

bool parseArgs(int argc, char** argv, Options& o) {
  bool have_target = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    const char* value = argv[i + 1];
    std::optional<unsigned long> n;
    if (flag == "--target") {
      if (!parseTarget(value, o)) return false;
      have_target = true;
      continue;
    }
    if (flag == "--listen") {
      if (!(n = parseCount(value, 65535))) return false;
      o.listen_port = static_cast<unsigned short>(*n);
    } else if (flag == "--delay-us") {
      if (!(n = parseCount(value, 10000000))) return false;
      o.delay = microseconds(*n);
    } else if (flag == "--connect-delay-us") {
      if (!(n = parseCount(value, 10000000))) return false;
      o.connect_delay = microseconds(*n);
    } else if (flag == "--max-connections") {
      if (!(n = parseCount(value, 1000)) || *n == 0) return false;
      o.max_connections = *n;
    } else if (flag == "--max-buffer") {
      if (!(n = parseCount(value, 1ul << 30)) || *n == 0) return false;
      o.max_buffer = *n;
    } else if (flag == "--idle-exit") {
      if (!(n = parseCount(value, 86400)) || *n == 0) return false;
      o.idle_exit = seconds(*n);
    } else if (flag == "--max-lifetime") {
      if (!(n = parseCount(value, 86400)) || *n == 0) return false;
      o.max_lifetime = seconds(*n);
    } else {
      return false;
    }
  }
  return have_target && argc % 2 == 1;
}

int usage() {
  std::fputs(
      "usage: tabulon_delay_relay --target 127.x.y.z:PORT [--listen PORT] [--delay-us N]\n"
      "                           [--connect-delay-us N] [--max-connections N]\n"
      "                           [--max-buffer BYTES] [--idle-exit SECONDS]\n"
      "                           [--max-lifetime SECONDS]\n",
      stderr);
  return 2;
}

// A listening socket on 127.0.0.1:`port`, or -1 with the reason printed.
int listenOn(unsigned short port, unsigned short& bound) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    std::perror("tabulon_delay_relay: socket");
    return -1;
  }
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  at.sin_port = htons(port);
  socklen_t size = sizeof at;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 || listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
    std::perror("tabulon_delay_relay: listen");
    close(fd);
    return -1;
  }
  bound = ntohs(at.sin_port);
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseArgs(argc, argv, options)) return usage();

  // Stop with the process that started it; SIGTERM then arrives like any
  // other stop request. A parent gone before this call shows as a new
  // parent process id in the loop.
  const pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // Wake-ups on time: the default timer slack of 50 us is a tenth of the delay.
  prctl(PR_SET_TIMERSLACK, 1ul);
  // The relay stands for a network, which does not wait for a busy CPU: on
  // two cores shared with the client and the server, a higher priority
  // (where the user may raise it) keeps it from being woken late. It uses
  // little CPU itself.
  setpriority(PRIO_PROCESS, 0, -10);

  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  sigprocmask(SIG_BLOCK, &stop_signals, nullptr);
  const int signals = signalfd(-1, &stop_signals, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signals < 0) {
    std::perror("tabulon_delay_relay: signalfd");
    return 1;
  }

  unsigned short port = 0;
  const int listener = listenOn(options.listen_port, port);
  if (listener < 0) return 1;
  std::printf("port %u\n", port);
  std::fflush(stdout);

  std::string why;
  Stats stats;
  {
    Relay relay(options, listener, signals);
    why = relay.run(parent);
    stats = relay.stats();
  }
  close(listener);
  close(signals);
  const double mean_us = stats.chunks
                             ? std::chrono::duration<double, std::micro>(stats.held_total).count() /
                                   static_cast<double>(stats.chunks)
                             : 0.0;
  std::fprintf(stderr,
               "relay: stopped (%s); %zu connections, %zu chunks held %.0f us on average, "
               "%.0f us at most, %zu over %lld us (delay %lld us)\n",
               why.c_str(), stats.links, stats.chunks, mean_us,
               std::chrono::duration<double, std::micro>(stats.held_max).count(), stats.late,
               static_cast<long long>((options.delay + kLate) / microseconds(1)),
               static_cast<long long>(options.delay.count()));
  return 0;
}
