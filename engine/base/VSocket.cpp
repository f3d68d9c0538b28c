/*
 * Runs non-blocking TCP connections on one worker thread that sleeps in poll until a descriptor, a
 * time-out or a byte in its wake pipe needs it. Owner calls queue commands under the socket's lock
 * and write to that pipe. The worker copies its socket list, runs the queued commands, polls, then
 * stores a new state before it fires the callback. Descriptor and state are atomics used by both
 * sides, while mutexes guard the lists. Init has to come before AddSocket. Resolved addresses go
 * into a shared cache, so a later connect to the same host and port skips the lookup.
 */
#include "engine/base/VSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/base/VCMMap.h"
#include "engine/base/VGlobalMan.h"
#include "engine/base/VMsgMan.h"

namespace mapengine {

namespace {

// Longest wait of one worker round while the engine is stopped.
constexpr int kStoppedRoundMs = 100;

// How long (ms) from now until the socket's state times out, or -1 when its
// state has no time-out. A limit is passed once the time since the last
// activity exceeds it; a state that waits for the peer also once the time
// since the deadline's start exceeds the deadline's limit (0: none).
int MsUntilTimeOut(int state, unsigned elapsed, unsigned timeout, unsigned sinceStart, unsigned deadline) {
  // The + 1 makes the limit the first expired millisecond: a time-out of 20000 gives a connecting
  // socket 20000 / 2 + 1 = 10001, so 10000 elapsed leaves 1 and 10001 leaves 0. The 64-bit sum
  // keeps the largest time-out from wrapping.
  unsigned long long limit = 0;
  switch (state) {
    case kSockConnecting:
      limit = timeout / 2 + 1ULL;
      break;
    case kSockDataWaiting:
    case kSockReadDone:
    case kSockSending:
      limit = timeout + 1ULL;
      break;
    case kSockKeptAlive:
      limit = kKeepAliveIdleMs;
      break;
    default:
      return -1;
  }
  unsigned long long due = elapsed >= limit ? 0 : limit - elapsed;
  // The nearer limit wins: a deadline of 5000 begun 4990 ms ago leaves 11 ms, however recent the
  // last activity.
  if (deadline && state != kSockKeptAlive) {
    due = std::min<unsigned long long>(due, sinceStart > deadline ? 0 : deadline + 1ULL - sinceStart);
  }
  return static_cast<int>(std::min<unsigned long long>(due, INT_MAX));
}

// The unsigned differences stay right when the tick counter wraps: activity at 4294967290 and a
// now of 10 give 16 ms.
int MsUntilTimeOut(const CVSocket& socket, unsigned now, unsigned lastActivity, unsigned deadlineStart,
                   unsigned deadline) {
  return MsUntilTimeOut(socket.GetState(), now - lastActivity, socket.GetTimeout(), now - deadlineStart, deadline);
}

// Answers from the cache or else from getaddrinfo, which blocks the worker's round while it runs.
// Failures are not cached, so the next connect asks again.
bool Resolve(const char* host, unsigned short port, unsigned int& address, unsigned short& netPort) {
  CVGlobalMan* man = GetGlobalManPtr();
  auto* cache = man ? static_cast<CHostAddrCache*>(man->GetSlot(kSlotHostAddrCache)) : nullptr;
  if (cache && cache->Lookup(host, port, address, netPort)) {
    return true;
  }
  if (!host[0]) {
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
    return false;
  }
  // The AF_INET hint limits the results to IPv4, which makes this cast valid.
  address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  netPort = htons(port);
  if (cache) {
    cache->SetAt(host, port, address, netPort);
  }
  return true;
}

}  // namespace

// ---- CVSocket: the owner's side ----

CVSocket::~CVSocket() {
  // Unlisting comes first because RemoveSocket waits for a running pass; closing earlier would
  // take the descriptor away from under the worker.
  if (CVSocketMan* man = m_pMan.load()) {
    man->RemoveSocket(this);
  }
  CloseDescriptor();
}

// The caller holds m_lock, which guards m_commands. The command is added before the wake-up so
// that the woken worker finds it; without a manager it stays queued until AddSocket wakes the
// worker.
void CVSocket::Queue(int command) {
  m_commands.Add(command);
  if (CVSocketMan* man = m_pMan.load()) {
    man->Wake();
  }
}

void CVSocket::Touch() { m_lastActivity.store(GetRealTickCount()); }

void CVSocket::SetDeadline(unsigned startTick, unsigned limitMs) {
  m_deadlineStart.store(startTick);
  m_deadline.store(limitMs);
}

void CVSocket::SetCallback(EventCallback callback, void* user) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_callback.store(callback);
  m_user.store(user);
  // State 12 is kept so that RunCommands skips the open and a following Connect can still reuse
  // the connection.
  if (m_state.load() != kSockKeptAlive) {
    m_state.store(kSockIdle);
  }
  Queue(kSockCmdOpen);
}

int CVSocket::Connect(const CVString& host, unsigned short port) {
  char gbk[kHostBytes] = {};
  int n = WideToMultiByte(kCodePageGbk, host.GetBuffer(), host.GetLength(), gbk, kHostBytes - 1);
  gbk[std::max(0, n)] = 0;
  std::lock_guard<std::mutex> lock(m_lock);
  // Leaving state 12 in place tells DoConnect to reuse the descriptor. From state 0 it replaces a
  // descriptor that was used before.
  if (m_state.load() != kSockKeptAlive || std::strcmp(gbk, m_host) != 0 || port != m_port) {
    m_state.store(kSockIdle);
    std::memcpy(m_host, gbk, sizeof m_host);
    m_port = port;
  }
  Queue(kSockCmdConnect);
  return 0;
}

void CVSocket::Close() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_closeRequest.store(1);
  m_commands.RemoveAll();
  Queue(kSockCmdClose);
}

int CVSocket::Send(const void* bytes, int length) {
  int fd = m_fd.load();
  if (fd < 0 || m_state.load() == kSockSending) {
    return -1;
  }
  Touch();
  m_state.store(kSockSending);
  // The kernel may take less than length: if 600 of 1000 bytes fit, 600 is returned and the caller
  // has 400 left to send. MSG_NOSIGNAL turns a broken connection into an error instead of SIGPIPE.
  ssize_t n = send(fd, bytes, static_cast<size_t>(std::max(0, length)), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    n = 0;  // nothing taken yet: the worker reports when the socket can take more
  }
  if (CVSocketMan* man = m_pMan.load()) {
    man->Wake();
  }
  return static_cast<int>(n);
}

int CVSocket::Recv(void* buffer, int size) {
  int fd = m_fd.load();
  int state = m_state.load();
  if (fd < 0 || state == kSockReadDone) {
    return -1;
  }
  // A call in state 7, for example, reads nothing but moves the socket to state 6, in which the
  // worker watches for input. size must be above 0, since a recv of 0 bytes returns 0 and would
  // count as the peer's close.
  int result = -2;
  if (state == kSockDataWaiting) {
    ssize_t n = recv(fd, buffer, static_cast<size_t>(std::max(0, size)), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      result = -2;  // a wake-up without data: wait for more
    } else {
      result = static_cast<int>(n);
      Touch();
    }
  }
  // State 10 is neither polled nor timed, so the worker does not report this failure; the return
  // value tells the caller.
  m_state.store(result == 0 || result == -1 ? kSockRecvFailed : kSockReadDone);
  if (CVSocketMan* man = m_pMan.load()) {
    man->Wake();
  }
  return result;
}

// ---- CVSocket: the worker's side ----

void CVSocket::Fire() {
  // Runs on the worker with no lock of this code held, so the callback may call Send, Recv,
  // Connect or Close.
  if (EventCallback callback = m_callback.load()) {
    callback(m_user.load());
  }
}

void CVSocket::CloseDescriptor() {
  // The exchange hands the descriptor to a single caller, so a second call finds -1 and does not
  // close it twice.
  int fd = m_fd.exchange(-1);
  if (fd >= 0) {
    ::close(fd);
  }
  m_connectStarted = false;
}

void CVSocket::RunCommands() {
  CVArray<int, int> commands;
  {
    // The commands run without the lock, because DoClose and DoConnect take it themselves and a
    // callback may queue more; those wait for the next round.
    std::lock_guard<std::mutex> lock(m_lock);
    commands.Copy(m_commands);
    m_commands.RemoveAll();
  }
  for (int i = 0; i < commands.GetSize(); ++i) {
    switch (commands[i]) {
      case kSockCmdClose:
        DoClose();
        break;
      case kSockCmdOpen:
        if (m_state.load() != kSockKeptAlive) {
          DoOpen();
        }
        break;
      case kSockCmdConnect:
        DoConnect();
        break;
      default:
        break;
    }
  }
}

void CVSocket::DoClose() {
  // A kept connection survives a close: just the request flag is cleared.
  if (m_state.load() != kSockKeptAlive) {
    CloseDescriptor();
    m_state.store(kSockIdle);
  }
  std::lock_guard<std::mutex> lock(m_lock);
  m_closeRequest.store(0);
}

void CVSocket::DoOpen() {
  // A fresh descriptor is kept, so an open followed by a connect creates one socket. If none can
  // be created, m_fd stays -1 and DoConnect reports it.
  if (m_fd.load() >= 0 && !m_connectStarted) {
    return;
  }
  CloseDescriptor();
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return;
  }
  linger off{0, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &off, sizeof off);
  m_fd.store(fd);
}

void CVSocket::DoConnect() {
  // The old state decides on reuse, so it is read as it is replaced. A reused connection waits in
  // state 3, and Serve then reports it as connected just like a new one.
  int old = m_state.exchange(kSockConnecting);
  if (old == kSockKeptAlive && m_fd.load() >= 0) {
    Touch();  // the kept connection is reused; poll reports it writable
    return;
  }
  // A descriptor that was connected before cannot connect again.
  DoOpen();
  char host[kHostBytes];
  unsigned short port;
  {
    // Copied so that the lookup runs without the lock; otherwise the owner's Connect and Close
    // would block for its duration.
    std::lock_guard<std::mutex> lock(m_lock);
    std::memcpy(host, m_host, sizeof host);
    port = m_port;
  }
  unsigned int address = 0;
  unsigned short netPort = 0;
  if (m_fd.load() < 0 || !Resolve(host, port, address, netPort)) {
    m_state.store(kSockConnectFailed);
    Fire();
    return;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = address;
  to.sin_port = netPort;
  // Set after the lookup, so a slow one does not use up the connect time-out.
  Touch();
  m_connectStarted = true;
  // EINPROGRESS is the normal answer of a non-blocking connect. An immediate success goes the same
  // way: Serve sees the descriptor writable and reports state 4.
  if (::connect(m_fd.load(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
    m_state.store(kSockConnectFailed);
    Fire();
  }
}

// ---- CVSocketMan ----

CVSocketMan::CVSocketMan() {
  // Non-blocking at both ends: the draining read stops on an empty pipe, and Wake does not hang on
  // a full one.
  if (pipe2(m_wakeFd, O_NONBLOCK | O_CLOEXEC) != 0) {
    m_wakeFd[0] = m_wakeFd[1] = -1;
  }
}

CVSocketMan::~CVSocketMan() {
  Release();
  for (int fd : m_wakeFd) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
}

int CVSocketMan::Init(int capacity) {
  std::lock_guard<std::mutex> lock(m_lock);
  for (CVSocket* socket : m_sockets) {
    socket->m_pMan.store(nullptr);
  }
  m_sockets.clear();
  m_sockets.reserve(static_cast<size_t>(std::max(0, capacity)));
  m_capacity = std::max(0, capacity);
  return 1;
}

// Add a socket once, as RemoveSocket erases a single entry. Before Init the capacity is 0 and
// nothing is accepted. The wake-up lets the worker run commands queued while the socket had no
// manager.
int CVSocketMan::AddSocket(CVSocket* socket) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!socket || static_cast<int>(m_sockets.size()) >= m_capacity) {
      return 0;
    }
    m_sockets.push_back(socket);
    socket->m_pMan.store(this);
  }
  Wake();
  return 1;
}

int CVSocketMan::RemoveSocket(CVSocket* socket) {
  std::unique_lock<std::mutex> lock(m_lock);
  auto it = std::find(m_sockets.begin(), m_sockets.end(), socket);
  if (it == m_sockets.end()) {
    return 0;
  }
  m_sockets.erase(it);
  socket->m_pMan.store(nullptr);
  // From a callback the worker would wait for itself, so the wait is skipped. The caller must not
  // hold a lock the pass needs, such as the socket's m_lock.
  if (m_inPass && !IsWorkerThread()) {
    // The worker may be using the socket right now: wait for the end of
    // that pass (a later pass no longer sees the socket).
    unsigned long passEnd = m_passesEnded + 1;
    lock.unlock();
    Wake();
    lock.lock();
    // The counter is compared, not m_inPass, because the next pass may begin before this thread
    // runs: with 7 passes ended it waits for 8, and 9 will do as well.
    m_passEnded.wait(lock, [this, passEnd] { return m_passesEnded >= passEnd; });
  }
  return 1;
}

bool CVSocketMan::StillListed(CVSocket* socket) {
  std::lock_guard<std::mutex> lock(m_lock);
  return std::find(m_sockets.begin(), m_sockets.end(), socket) != m_sockets.end();
}

bool CVSocketMan::IsWorkerThread() const { return m_thread.get_id() == std::this_thread::get_id(); }

int CVSocketMan::StartThread() {
  if (m_thread.joinable() || m_wakeFd[0] < 0) {
    return 0;
  }
  // Set before the thread starts, or ThreadProc could read false and end at once.
  m_run.store(true);
  m_thread = std::thread([this] { ThreadProc(); });
  pthread_setname_np(m_thread.native_handle(), "VSocketWorker");
  return 1;
}

void CVSocketMan::StopThread() {
  m_run.store(false);
  Wake();
  // A thread cannot join itself. After a stop from a callback the thread stays joinable, so
  // StartThread returns 0 until another thread calls StopThread.
  if (m_thread.joinable() && !IsWorkerThread()) {
    m_thread.join();
  }
}

// The lock is taken after the join, since the worker needs it to finish its pass. Capacity 0
// refuses new sockets until the next Init.
void CVSocketMan::Release() {
  StopThread();
  std::lock_guard<std::mutex> lock(m_lock);
  for (CVSocket* socket : m_sockets) {
    socket->m_pMan.store(nullptr);
  }
  m_sockets.clear();
  m_capacity = 0;
}

CVString CVSocketMan::GetHost() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_proxyHost;
}

void CVSocketMan::SetHost(const CVString& host) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_proxyHost = host;
}

void CVSocketMan::Wake() {
  // A full pipe makes the write fail, which can be ignored: the bytes in it already wake the
  // worker.
  if (m_wakeFd[1] >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wakeFd[1], &byte, 1);
  }
}

void CVSocketMan::ThreadProc() {
  std::vector<CVSocket*> sockets;
  for (;;) {
    // Wake-ups are consumed before anything they announce is looked at (the
    // stop, the socket list, the commands, the states), so one that arrives
    // later stays pending and ends the coming poll at once: the poll waits
    // with no period.
    char drain[64];
    while (::read(m_wakeFd[0], drain, sizeof drain) > 0) {
    }
    if (!m_run.load()) {
      break;
    }
    // While the engine is stopped no socket work is done; a wake-up or the
    // next round looks again.
    auto* runtime = static_cast<CVMsgMan*>(GetGlobalMan()->GetSlot(kSlotMsgMan));
    if (runtime && runtime->IsReset()) {
      pollfd wake{m_wakeFd[0], POLLIN, 0};
      poll(&wake, 1, kStoppedRoundMs);
      continue;
    }
    {
      // The list copy and m_inPass change under one lock, so RemoveSocket either erases the socket
      // before the copy or sees the pass and waits. Serve works on the copy, which lets callbacks
      // add and remove sockets.
      std::lock_guard<std::mutex> lock(m_lock);
      sockets = m_sockets;
      m_inPass = true;
    }
    Serve(sockets);
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_inPass = false;
      ++m_passesEnded;
    }
    m_passEnded.notify_all();
  }
}

void CVSocketMan::Serve(std::vector<CVSocket*>& sockets) {
  for (CVSocket* socket : sockets) {
    if (StillListed(socket)) {
      socket->RunCommands();
    }
  }
  // Only the conditions each state waits for are watched, so a socket whose
  // data the owner has not read yet does not keep waking the worker; and the
  // wait lasts until the first time-out is due, or a descriptor or command
  // wakes it: with nothing pending the worker does not wake at all.
  std::vector<pollfd> fds{{m_wakeFd[0], POLLIN, 0}};
  // fds[0] is the wake pipe, so polled[i] belongs to fds[i + 1].
  std::vector<CVSocket*> polled;
  int wait = -1;
  const unsigned before = GetRealTickCount();
  for (CVSocket* socket : sockets) {
    int fd = socket->GetDescriptor();
    if (fd < 0) {
      continue;
    }
    const int due = MsUntilTimeOut(*socket, before, socket->m_lastActivity.load(), socket->m_deadlineStart.load(),
                                   socket->m_deadline.load());
    if (due >= 0 && (wait < 0 || due < wait)) {
      wait = due;
    }
    short events = 0;
    switch (socket->GetState()) {
      case kSockConnecting:
      case kSockSending:
        events = POLLOUT;
        break;
      case kSockReadDone:
      case kSockKeptAlive:
        events = POLLIN;
        break;
      default:
        // Continues the loop over the sockets: state 5 is not polled, yet its time-out has already
        // shortened the wait.
        continue;
    }
    fds.push_back({fd, events, 0});
    polled.push_back(socket);
  }
  // A failed poll, for instance one cut short by a signal, gives no usable revents, so they are
  // cleared and the round goes on to the time-outs.
  if (poll(fds.data(), fds.size(), wait) < 0) {
    fds.assign(fds.size(), pollfd{-1, 0, 0});
  }
  for (size_t i = 0; i < polled.size(); ++i) {
    CVSocket* socket = polled[i];
    short revents = fds[i + 1].revents;
    // A callback earlier in this loop may have removed the socket or replaced its descriptor.
    if (!revents || !StillListed(socket) || socket->GetDescriptor() != fds[i + 1].fd) {
      continue;
    }
    switch (socket->GetState()) {
      case kSockReadDone:
        socket->SetState(kSockDataWaiting);
        socket->Fire();
        break;
      case kSockConnecting: {
        int error = 0;
        socklen_t length = sizeof error;
        // A failed connect makes the descriptor ready too, so SO_ERROR has to tell success from
        // failure.
        bool failed = getsockopt(socket->GetDescriptor(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0;
        socket->SetState(failed ? kSockConnectFailed : kSockConnected);
        socket->Fire();
        break;
      }
      case kSockSending:
        socket->SetState(kSockSent);
        socket->Fire();
        break;
      case kSockKeptAlive: {
        // The idle peer may only close; anything it sends is dropped.
        char byte;
        ssize_t n = recv(socket->GetDescriptor(), &byte, 1, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
          socket->CloseDescriptor();
          socket->SetState(kSockIdle);
        }
        break;
      }
      default:
        break;
    }
  }
  // Read again after the poll, so that time-outs which fell due during the wait are seen now.
  unsigned now = GetRealTickCount();
  for (CVSocket* socket : sockets) {
    if (socket->GetDescriptor() < 0 || !StillListed(socket)) {
      continue;
    }
    int state = socket->GetState();
    if (MsUntilTimeOut(*socket, now, socket->m_lastActivity.load(), socket->m_deadlineStart.load(),
                       socket->m_deadline.load()) != 0) {
      continue;
    }
    int next = state;
    if (state == kSockConnecting) {
      next = kSockConnectFailed;
    } else if (state == kSockDataWaiting || state == kSockReadDone) {
      next = kSockRecvFailed;
    } else if (state == kSockSending) {
      next = kSockSendTimeout;
    } else if (state == kSockKeptAlive) {
      socket->CloseDescriptor();
      socket->SetState(kSockIdle);
      continue;
    }
    if (next != state) {
      // The descriptor is left open here; a close, a new connect or the destructor disposes of it.
      socket->SetState(next);
      socket->Fire();
    }
  }
}

int GetConnectStatus() { return 2; }

// ---- CHostAddrCache ----

CVString CHostAddrCache::Key(const char* host, unsigned short port) {
  // 127 host bytes, a colon, up to 5 digits and the zero take 134 of the 136 bytes.
  char key[CVSocket::kHostBytes + 8];
  std::snprintf(key, sizeof key, "%.127s:%u", host ? host : "", static_cast<unsigned>(port));
  return CVString(key);
}

int CHostAddrCache::Lookup(const char* host, unsigned short port, unsigned int& address, unsigned short& netPort) {
  CVString key = Key(host, port);
  std::lock_guard<std::mutex> lock(m_lock);
  void* value = nullptr;
  // Index 0 is stored as a null pointer, so the return value, not the pointer, tells whether the
  // key exists.
  if (!m_index.Lookup(key, value)) {
    return 0;
  }
  intptr_t index = reinterpret_cast<intptr_t>(value);
  if (index < 0 || index >= m_addresses.GetSize()) {
    m_index.RemoveKey(key);
    return 0;
  }
  address = m_addresses[static_cast<int>(index)];
  netPort = static_cast<unsigned short>(m_ports[static_cast<int>(index)]);
  return 1;
}

int CHostAddrCache::SetAt(const char* host, unsigned short port, unsigned int address, unsigned short netPort) {
  CVString key = Key(host, port);
  std::lock_guard<std::mutex> lock(m_lock);
  void* value = nullptr;
  if (m_index.Lookup(key, value)) {
    intptr_t index = reinterpret_cast<intptr_t>(value);
    if (index >= 0 && index < m_addresses.GetSize()) {
      m_addresses.SetAt(static_cast<int>(index), address);
      m_ports.SetAt(static_cast<int>(index), netPort);
      return 1;
    }
  }
  int index = m_addresses.Add(address);
  if (index < 0 || m_ports.Add(netPort) < 0) {
    return 0;
  }
  m_index.SetAt(key, reinterpret_cast<void*>(static_cast<intptr_t>(index)));
  return 1;
}

}  // namespace mapengine
