/*
 * Downloads one resource at a time into a buffer the owner supplies. A GET goes through a relay
 * host and is fetched in ranges by up to three socket slots that write into the same buffer; a
 * POST names the host in its own URL. Attach and SetRecvBuffer have to come before a request.
 * Socket events then reach OnSocketEvent, which sends the request, reads and de-frames the reply,
 * and lets ParseReply decide when it is complete; the owner learns the outcome from posted
 * messages. The client lock is recursive because these steps call one another while holding it.
 */
#include "engine/base/HttpClient.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/EngineHost.h"
#include "engine/base/GzipDecoder.h"
#include "engine/base/Markup.h"
#include "engine/base/VCMMap.h"
#include "engine/base/VGlobalMan.h"
#include "engine/base/VMem.h"
#include "engine/base/VMsgMan.h"

namespace mapengine {

namespace {

std::mutex g_relayLock;
CVString* g_relayHost = nullptr;  // null: the default
unsigned short g_relayPort = 80;

// Guards the map of clients by type that is kept in the global manager's slot, including its
// creation and deletion.
std::mutex g_registryLock;

CVString Ascii(const char* text) { return CVString(text); }

// The GBK bytes of a text into a new engine block with a zero byte after
// them; null when memory ran out.
char* ToGbk(const CVString& text, int& length) {
  // The first call only measures and the second converts. The length is set even when the
  // allocation then fails, so callers must go by the returned pointer.
  length = WideToMultiByte(kCodePageGbk, text.GetBuffer(), text.GetLength(), nullptr, 0);
  auto* bytes = static_cast<char*>(CVMem::Allocate(static_cast<size_t>(length) + 1));
  if (bytes) {
    WideToMultiByte(kCodePageGbk, text.GetBuffer(), text.GetLength(), bytes, length);
    bytes[length] = 0;
  }
  return bytes;
}

CVString FromGbk(const char* bytes, int length) {
  CVString text;
  int units = MultiByteToWide(kCodePageGbk, bytes, length, nullptr, 0);
  if (units > 0 && text.AllocBuffer(units)) {
    MultiByteToWide(kCodePageGbk, bytes, length, text.GetBuffer(), units);
  }
  return text;
}

// The colon counts as part of the host, so SplitUrl cuts "a.b:8080" out in one piece and takes the
// port from it afterwards.
bool IsHostUnit(unsigned short c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == ':';
}

// Where the chunked de-framer stands between reads: a size line (1 to 8
// hexadecimal digits, no extensions) and its line end, the chunk's data and
// its line end, and after the last chunk (size 0) the final line end.
enum ChunkState {
  kChunkSize = 0,
  kChunkSizeEnd,
  kChunkData,
  kChunkDataCR,
  kChunkDataLF,
  kChunkLastCR,
  kChunkLastLF,
  kChunkDone
};

// Framing bytes are read off the socket through a small area of their own:
// only data ever reaches the owner's buffer.
constexpr int kChunkScratch = 8192;

int HexValue(unsigned char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// Compares without regard to case. A null node gives false, which lets IsGatewayCard pass on a
// search that found no attribute.
bool SameName(const tagMarkupNode* node, int type, const char16_t* name) {
  return node && node->type == type && node->text.GetBuffer() && wide_stricmp(node->text.GetBuffer(), VStr(name)) == 0;
}

bool HasText(const tagMarkupNode* attribute) {
  return attribute->child && attribute->child->text.GetLength() > 0;
}

// A card that forwards at once: onenterforward, or onevent with a go href.
bool IsGatewayCard(const tagMarkupNode* card) {
  for (const tagMarkupNode* c = card->child; c; c = c->next) {
    if (SameName(c, kMarkupAttribute, u"onenterforward") && HasText(c)) {
      return true;
    }
    if (SameName(c, kMarkupElement, u"onevent")) {
      for (const tagMarkupNode* go = c->child; go; go = go->next) {
        if (!SameName(go, kMarkupElement, u"go")) {
          continue;
        }
        // Only the first attribute of the go element is examined: an href that follows another
        // attribute does not count.
        const tagMarkupNode* first = go->child;
        while (first && first->type != kMarkupAttribute) {
          first = first->next;
        }
        if (SameName(first, kMarkupAttribute, u"href") && HasText(first)) {
          return true;
        }
      }
    }
  }
  return false;
}

}  // namespace

// ---- set-up ----

CHttpClient::CHttpClient() : m_version(Ascii("1.1")) {
  for (auto& slot : m_slots) {
    slot.owner = this;
  }
}

// Detach comes first, so that the socket manager has let go of the slots before their buffers are
// freed.
CHttpClient::~CHttpClient() {
  if (m_pSocketMan) {
    Detach();
  }
  for (auto& slot : m_slots) {
    CVMem::Deallocate(slot.header);
    CVMem::Deallocate(slot.request);
    slot.header = slot.request = nullptr;
  }
}

void CHttpClient::SetRelayHost(const CVString& host, unsigned short port) {
  std::lock_guard<std::mutex> lock(g_relayLock);
  delete g_relayHost;
  g_relayHost = new CVString(host);
  g_relayPort = port;
}

// The port is always appended, for example ":80" by default. The result serves both as the Host
// header and, without a proxy, as the text ConnectSlot splits into host and port.
CVString CHttpClient::GetRelayHost() {
  std::lock_guard<std::mutex> lock(g_relayLock);
  CVString host = g_relayHost ? *g_relayHost : Ascii("map.vuriv.com");
  char port[16];
  std::snprintf(port, sizeof port, ":%u", static_cast<unsigned>(g_relayPort));
  return host + port;
}

int CHttpClient::SetClientType(int type) {
  if (m_clientType != -1) {
    HttpClientMapRemove(m_clientType);
  }
  m_clientType = type;
  return HttpClientMapAdd(type, this);
}

// The buffer stays the owner's and is never freed here. All slots get the same pointer: bodyPos is
// a position in the whole resource, not within a block, which is how parallel ranges land side by
// side. A null buffer or a size below 1 becomes size 0, so no body byte fits.
void CHttpClient::SetRecvBuffer(unsigned char* buffer, int* dataLength, int size) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_blocks.RemoveAll();
  m_pData = buffer;
  m_pDataLength = dataLength;
  m_nBufferSize = buffer && size > 0 ? size : 0;
  m_nextBlockStart = 0;
  for (auto& slot : m_slots) {
    slot.data = m_pData;
    slot.bufferSize = m_nBufferSize;
    slot.bodyPos = 0;
  }
}

void CHttpClient::SetTimeout(unsigned timeoutMs) {
  for (auto& slot : m_slots) {
    slot.SetParam(timeoutMs);
  }
}

void CHttpClient::SetBlockDeadline(unsigned deadlineMs) { m_blockDeadlineMs.store(deadlineMs); }

// A deadline that was set, zero included, wins over the one derived from the slot's timeout. The
// product is formed in 64 bits and capped at UINT_MAX, as a long timeout would otherwise wrap
// round to a short deadline.
unsigned CHttpClient::BlockDeadline(const tagClientSocket* slot) const {
  if (const long long set = m_blockDeadlineMs.load(); set >= 0) {
    return static_cast<unsigned>(set);
  }
  const unsigned long long bound = static_cast<unsigned long long>(slot->GetTimeout()) * kBlockBoundInTimeouts;
  return static_cast<unsigned>(std::min<unsigned long long>(bound, UINT_MAX));
}

// Called for an owner's request and for each new block, but not for a retry, so all attempts at
// one block share the same time allowance.
void CHttpClient::StartBlockTime(tagClientSocket* slot) {
  slot->blockAskedAt = GetRealTickCount();
  slot->SetDeadline(slot->blockAskedAt, BlockDeadline(slot));
}

// A deadline of 0 means no limit here; only the retry count then bounds the attempts.
bool CHttpClient::BlockTimeIsUp(tagClientSocket* slot) const {
  const unsigned deadline = BlockDeadline(slot);
  return deadline && GetRealTickCount() - slot->blockAskedAt > deadline;
}

// Returns 1 only when all three slots were accepted. m_pSocketMan is kept even after a partial
// success, so Detach can still unlist the slots that were added.
int CHttpClient::Attach() {
  CVGlobalMan* man = GetGlobalManPtr();
  auto* sockets = man ? static_cast<CVSocketMan*>(man->GetSlot(kSlotSocketMan)) : nullptr;
  if (!sockets) {
    return 0;
  }
  m_pSocketMan = sockets;
  int added = 0;
  for (auto& slot : m_slots) {
    added += sockets->AddSocket(&slot);
  }
  return added == 3 ? 1 : 0;
}

int CHttpClient::Detach() {
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Close(nullptr);
    m_pData = nullptr;
    m_pDataLength = nullptr;
    m_nBufferSize = 0;
    for (auto& slot : m_slots) {
      slot.data = nullptr;
      slot.bufferSize = 0;
    }
  }
  // Outside the client lock: unlisting waits for the worker's pass, which
  // may be inside this client's event handler.
  if (m_pSocketMan) {
    for (auto& slot : m_slots) {
      m_pSocketMan->RemoveSocket(&slot);
    }
    m_pSocketMan = nullptr;
  }
  if (m_clientType != -1) {
    HttpClientMapRemove(m_clientType);
  }
  return 1;
}

// ---- requests ----

int CHttpClient::RequestGet(const CVString& url, int& requestId, int progress, tagClientSocket* slot,
                            int resumeOffset) {
  return StartGet(url, requestId, progress, slot, resumeOffset, Start::Fresh);
}

int CHttpClient::RequestPost(const CVString& url, int requestId) { return StartPost(url, requestId, Start::Fresh); }

void CHttpClient::AddPostField(const CVString& name, const CVString& value) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_postFields.SetAt(name, value);
}

// Works on a copy of the URL, because BeginRequest empties m_lastUrl before storing the new one.
// An owner's resend keeps the retry and redirect counts, so a chain of redirects remains bounded
// by kMaxRedirects. With a slot given, the GET continues at that slot's bodyPos. Returns 1 without
// sending anything when there is no URL.
int CHttpClient::Resend(int useRedirect, tagClientSocket* slot) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CVString url = useRedirect ? m_redirectUrl : m_lastUrl;
  if (url.IsEmpty()) {
    return 1;
  }
  if (m_post) {
    return StartPost(url, m_requestId, Start::OwnerResend);
  }
  int id = m_requestId;
  return StartGet(url, id, m_progress, slot, slot ? slot->bodyPos : 0, slot ? Start::Internal : Start::OwnerResend);
}

// Emptying m_lastUrl makes IsRequestRunning report 0 and leaves Resend without a URL to repeat, so
// callers that want to go on with the same URL copy it first. Closing a single slot does not mark
// the request finished; closing all of them does.
void CHttpClient::Close(tagClientSocket* slot) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (slot) {
    slot->Close();
  } else {
    for (auto& s : m_slots) {
      s.Close();
    }
    m_finished = true;
  }
  m_lastUrl.Empty();
}

// Takes no client lock, and HttpClientMapIsBusy calls it while holding the registry lock. A slot
// that was asked to close no longer counts as busy, whatever its state.
int CHttpClient::IsBusy(tagClientSocket* slot) const {
  auto busy = [](const tagClientSocket& s) {
    int state = s.GetState();
    return state >= 1 && state <= 8 && !s.IsCloseRequested();
  };
  if (slot) {
    return busy(*slot) ? 1 : 0;
  }
  for (const auto& s : m_slots) {
    if (busy(s)) {
      return 1;
    }
  }
  return 0;
}

int CHttpClient::IsRequestRunning() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return !m_finished && !m_lastUrl.IsEmpty() ? 1 : 0;
}

// With a flag, the redirect target is handed out even when it is empty, and the result is 1.
// Without one, 0 means that no URL is current.
int CHttpClient::GetRequestUrl(int flag, CVString& url) const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (flag) {
    url = m_redirectUrl;
    return 1;
  }
  if (m_lastUrl.IsEmpty()) {
    return 0;
  }
  url = m_lastUrl;
  return 1;
}

bool CHttpClient::BeginRequest(const CVString& url, int requestId, tagClientSocket* slot, Start how) {
  // Has to precede the assignments below: it empties m_lastUrl and, without a slot, also sets
  // m_finished.
  Close(slot);
  m_requestId = requestId;
  m_lastUrl = url;
  if (how != Start::Internal) {
    m_finished = false;
    // Only a fresh request clears the counts. An owner's resend after a redirect must carry them
    // on, or two resources that redirect to each other would never reach the limit.
    if (how == Start::Fresh) {
      m_retryCount = 0;
      m_redirects = 0;
    }
  }
  tagClientSocket* s = slot ? slot : &m_slots[0];
  if (!m_pSocketMan) {
    // A slot no socket manager serves would never report anything.
    Terminate(kMsgHttpConnectFailed, false);
    return false;
  }
  s->SetCallback(&CHttpClient::SocketCallback, s);
  if (slot) {
    ResetReply(slot);
  } else {
    ResetAll();
  }
  return true;
}

// A null slot means a new download led by slot 0, with all block records reset. A given slot
// fetches or resumes one range and leaves the other slots alone. Returns 0 when nothing was
// started; if the same URL is already running, requestId receives the id of that request.
int CHttpClient::StartGet(const CVString& url, int& requestId, int progress, tagClientSocket* slot, int resume,
                          Start how) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_post = 0;
  bool running = slot ? IsBusy(slot) : IsRequestRunning();
  if (running && url.Compare(m_lastUrl) == 0) {
    requestId = m_requestId;
    return 0;
  }
  if (!BeginRequest(url, requestId, slot, how)) {
    return 0;
  }
  tagClientSocket* s = slot ? slot : &m_slots[0];
  if (how != Start::Internal) {
    StartBlockTime(s);
  }
  if (slot) {
    // Both positions start at the resume point, so bodyPos - blockStart counts the bytes of this
    // reply alone, which ParseReply compares with Content-Length.
    slot->bodyPos = slot->blockStart = resume;
  } else {
    // The record for block 0. An entry stays 0 until its block is complete, and its index is the
    // block's start divided by kBlockSize.
    m_blocks.Add(0);
    m_nextBlockStart = kBlockSize;
  }
  m_method = Ascii("GET");
  // Only the scheme survives from this call: host, port and path are replaced below by the
  // relay's, and the real URL travels encoded in the query.
  SplitUrl(url);
  m_host = GetRelayHost();
  m_port = 80;
  const char* tail = m_clientType == 1 || m_clientType == 12 ? "&rc=1" : m_clientType == 11 ? "&rc=2&pro=sdk" : "&rc=0";
  m_path = Ascii("/?qt=rg&url=") + UrlEncode(url) + tail;
  BuildHeaders(s);
  ConnectSlot(s);
  m_progress = progress;
  ReportProgress(s);
  return 1;
}

int CHttpClient::StartPost(const CVString& url, int requestId, Start how) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_post = 1;
  if (!BeginRequest(url, requestId, nullptr, how)) {
    return 0;
  }
  if (how != Start::Internal) {
    StartBlockTime(&m_slots[0]);
  }
  m_blocks.Add(0);
  // No further block is fetched in parallel for a POST.
  m_nextBlockStart = m_nBufferSize;
  m_method = Ascii("POST");
  SplitUrl(url);
  BuildHeaders(&m_slots[0]);
  ConnectSlot(&m_slots[0]);
  ReportProgress(&m_slots[0]);
  return 1;
}

void CHttpClient::SplitUrl(const CVString& url) {
  int colon = url.Find(static_cast<unsigned short>(':'));
  int pos = 0;
  m_scheme = Ascii("HTTP");
  if (colon >= 0) {
    m_scheme = url.Left(colon);
    m_scheme.MakeUpper();
    pos = colon + 1;
  }
  if (url.GetAt(pos) == '/' && url.GetAt(pos + 1) == '/') {
    pos += 2;
  }
  int end = pos;
  while (end < url.GetLength() && IsHostUnit(url.GetAt(end))) {
    ++end;
  }
  m_host = url.Mid(pos, end - pos);
  int portAt = m_host.Find(static_cast<unsigned short>(':'));
  m_port = portAt >= 0 ? wide_atoi(m_host.GetBuffer() + portAt + 1) : 80;
  m_path = url.Mid(end, url.GetLength() - end);
  if (m_path.GetAt(0) != '/') {
    m_path = Ascii("/") + m_path;
  }
}

// The slot's header map outlives the request. Host and Range are therefore overwritten each time,
// while the defaults give way to values that are already there.
void CHttpClient::BuildHeaders(tagClientSocket* slot) {
  CVMapStringToString& h = slot->requestHeaders;
  auto setDefault = [&h](const char16_t* name, const char* value) {
    CVString existing;
    if (!h.Lookup(VStr(name), existing)) {
      h.SetAt(VStr(name), Ascii(value));
    }
  };
  h.SetAt(VStr(u"Host"), m_host);
  setDefault(u"Accept", "*/*");
  setDefault(u"Cache-Control", "no-cache");
  setDefault(u"User-Agent", "Mozilla/4.0 (compatible; MSIE 4.01; Windows CE)");
  setDefault(u"Connection", "Keep-Alive");
  char range[48];
  // The range runs from bodyPos to the end of the block that holds blockStart. Were kBlockSize
  // 1000, a resume at 1100 would ask for "bytes=1100-1999", so a retry never reaches into the next
  // block.
  int start = slot->blockStart;
  std::snprintf(range, sizeof range, "bytes=%d-%d", slot->bodyPos, start - start % kBlockSize + kBlockSize - 1);
  h.SetAt(VStr(u"Range"), Ascii(range));
  if (m_gzip) {
    h.SetAt(VStr(u"Accept-Encoding"), Ascii("gzip"));
  } else {
    // An entry from an earlier request would otherwise still announce gzip after it was switched
    // off.
    h.RemoveKey(VStr(u"Accept-Encoding"));
  }
  m_proxyHost = m_pSocketMan ? m_pSocketMan->GetHost() : CVString();
  // With a proxy the socket connects to the proxy, and X-Online-Host tells it which host is meant.
  m_connectTo = m_proxyHost.IsEmpty() ? m_host : m_proxyHost;
  m_onlineHost = m_proxyHost.IsEmpty() ? CVString() : m_host;
  if (!m_onlineHost.IsEmpty()) {
    h.SetAt(VStr(u"X-Online-Host"), m_onlineHost);
  }
}

// The port comes from the text of m_connectTo, which may be the relay, the URL's host or the
// proxy; without a colon it is 80.
void CHttpClient::ConnectSlot(tagClientSocket* slot) {
  int colon = m_connectTo.Find(static_cast<unsigned short>(':'));
  CVString host = colon >= 0 ? m_connectTo.Left(colon) : m_connectTo;
  int port = colon >= 0 ? wide_atoi(m_connectTo.GetBuffer() + colon + 1) : 80;
  slot->Connect(host, static_cast<unsigned short>(port));
  if (EngineHost* engineHost = GetEngineHost()) {
    engineHost->NetworkActivityBegan();
  }
}

// Prepares a slot for one more reply. Dropping the old request text makes SendRequest build a new
// one with the current Range. The furthest mark is left alone, so a GET that is retried on its
// slot is still measured against its earlier attempts.
void CHttpClient::ResetReply(tagClientSocket* slot) {
  slot->bodyPos = 0;
  slot->headerDone = 0;
  slot->headerLength = 0;
  slot->sent = 0;
  slot->status = 0;
  slot->contentLength = -1;
  slot->ranged = false;
  slot->chunked = false;
  slot->chunkState = kChunkSize;
  slot->chunkLeft = 0;
  slot->chunkDigits = 0;
  // The header buffer is kept between replies, at the size it has grown to. If the allocation
  // fails the capacity is 0, and Receive turns that into -100 before reading.
  if (!slot->header) {
    slot->header = static_cast<char*>(CVMem::Allocate(kInitialHeaderBytes));
    slot->headerCapacity = slot->header ? kInitialHeaderBytes : 0;
  }
  slot->replyHeaders.RemoveAll();
  CVMem::Deallocate(slot->request);
  slot->request = nullptr;
  slot->requestLength = 0;
}

void CHttpClient::ResetAll() {
  m_blocks.RemoveAll();
  m_nextBlockStart = 0;
  if (m_pDataLength) {
    *m_pDataLength = 0;
  }
  for (auto& slot : m_slots) {
    ResetReply(&slot);
    slot.blockStart = 0;
    slot.furthest = 0;
  }
}

// Runs when the slot has connected, not when the request was started. Method, path and scheme
// belong to the client and are the same for all slots of a download; the slots differ in their
// header maps, above all in Range.
bool CHttpClient::BuildRequestText(tagClientSocket* slot) {
  CVMapStringToString& h = slot->requestHeaders;
  // Both entries may be left over from a POST and would be wrong on a GET that follows.
  h.RemoveKey(VStr(u"Content-Length"));
  h.RemoveKey(VStr(u"Content-Type"));
  CVString text = m_method + " " + m_path + " " + m_scheme + "/" + m_version + "\r\n";
  CVString body;
  if (m_post) {
    VPOSITION pos = m_postFields.GetStartPos();
    while (pos) {
      CVString name;
      CVString value;
      m_postFields.GetNextPair(pos, name, value);
      CVString pair = UrlEncode(name) + "=" + UrlEncode(value);
      // Each pair goes in front of the earlier ones: pairs read as a=1, then b=2 give "b=2&a=1".
      body = body.IsEmpty() ? pair : pair + "&" + body;
    }
    char length[16];
    // Counts the units of the text before its conversion to GBK. This equals the bytes sent as
    // long as the encoded body is plain ASCII.
    std::snprintf(length, sizeof length, "%d", body.GetLength());
    h.SetAt(VStr(u"Content-Length"), Ascii(length));
    h.SetAt(VStr(u"Content-Type"), Ascii("application/x-www-form-urlencoded"));
  }
  VPOSITION pos = h.GetStartPos();
  while (pos) {
    CVString name;
    CVString value;
    h.GetNextPair(pos, name, value);
    text += name + ": " + value + "\r\n";
  }
  text += "\r\n";
  text += body;
  CVMem::Deallocate(slot->request);
  slot->request = ToGbk(text, slot->requestLength);
  return slot->request != nullptr;
}

// Sends as much as the socket takes. The text is built once, at the first attempt; later calls go
// on at sent. Returns 0 when the send worked, even in part, -1 when it failed, -2 when memory ran
// out and -101 when the slot is closing.
int CHttpClient::SendRequest(tagClientSocket* slot) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (slot->sent == 0 && !slot->request && !BuildRequestText(slot)) {
    return -2;
  }
  if (slot->IsCloseRequested()) {
    return -101;
  }
  int n = slot->Send(slot->request + slot->sent, slot->requestLength - slot->sent);
  if (n < 0) {
    return -1;
  }
  slot->sent += n;
  return 0;
}

// ---- the reply side ----

int CHttpClient::SocketCallback(void* user) {
  auto* slot = static_cast<tagClientSocket*>(user);
  if (slot && slot->owner) {
    slot->owner->OnSocketEvent(slot);
  }
  return 0;
}

// Without a message manager the message is dropped. The client type goes along so that the
// receiver can tell the clients apart.
void CHttpClient::Post(int type, int message, int lParam) const {
  CVGlobalMan* man = GetGlobalManPtr();
  if (auto* msgs = man ? static_cast<CVMsgMan*>(man->GetSlot(kSlotMsgMan)) : nullptr) {
    msgs->PostMessage(type, message, m_clientType, lParam);
  }
}

// Ends a request with one message to the owner; the m_finished test keeps a second slot's failure
// from producing another.
void CHttpClient::Terminate(int message, bool closeAll) {
  if (m_finished) {
    return;
  }
  if (closeAll) {
    // Close empties m_lastUrl. Putting it back lets the owner call Resend after a failure.
    CVString url = m_lastUrl;
    Close(nullptr);
    m_lastUrl = url;
  }
  m_finished = true;
  Post(1, message, m_requestId);
}

// Reports a coarse phase (3, 6 or 8) derived from the slot's state, not a number of bytes. Only
// the listed client types get these messages.
void CHttpClient::ReportProgress(tagClientSocket* slot) {
  int t = m_clientType;
  if (!m_progress || !(t == 0 || t == 1 || t == 6 || t == 11 || t == 12)) {
    return;
  }
  int phase;
  switch (slot->GetState()) {
    case 0: case 2: case 3: phase = 3; break;
    case 4: case 5: case 6: case kSockKeptAlive: phase = 6; break;
    case 7: case 8: phase = 8; break;
    default: return;
  }
  Post(2, kMsgDownloadProgress, phase);
}

void CHttpClient::Retry(tagClientSocket* slot, int failure) {
  // The count is shared by all slots. With a limit of 3, the first and second failures lead to
  // another attempt and the third ends the request. Once the block's time is up no attempt
  // follows, whatever the count.
  if (!BlockTimeIsUp(slot) && ++m_retryCount < m_retryLimit) {
    CVString url = m_lastUrl;
    // A ranged reply resumes where it stopped; anything else starts over.
    int resume = slot->ranged ? slot->bodyPos : slot->blockStart;
    Close(slot);
    int id = m_requestId;
    if (m_post) {
      StartPost(url, id, Start::Internal);
    } else {
      StartGet(url, id, m_progress, slot, resume, Start::Internal);
    }
    return;
  }
  Terminate(failure, true);
  if (failure == kMsgHttpReceiveFailed) {
    m_retryCount = 0;
  }
}

// Drives one slot by its state. Sending may take several events: if 300 of 500 bytes went out
// first, the next kSockSent event sends the other 200, and the one after that falls through to
// receiving.
void CHttpClient::OnSocketEvent(tagClientSocket* slot) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // An event can still come in after the request has ended; acting on it would touch a download
  // that is over.
  if (slot->IsCloseRequested() || m_finished) {
    return;
  }
  int state = slot->GetState();
  switch (state) {
    case kSockConnected:
      if (SendRequest(slot) < 0) {
        Retry(slot, kMsgHttpSendFailed);
      } else {
        ReportProgress(slot);
      }
      return;
    case kSockSent:
      if (slot->sent < slot->requestLength) {
        if (SendRequest(slot) < 0) {
          Retry(slot, kMsgHttpSendFailed);
        }
        return;
      }
      [[fallthrough]];
    case kSockDataWaiting: {
      int n = Receive(slot);
      if (state == kSockSent) {
        ReportProgress(slot);
      }
      if (n == -2) {
        return;
      }
      // ParseReply also runs when the connection has ended (n is 0), because a reply without a
      // length is complete just then. If it is not complete, the same 0 leads to a retry below.
      int complete = n == -100 || n == -101 ? 0 : ParseReply(slot, n == 0);
      if (complete == 1) {
        Finish(slot);
      } else if (complete == -1 || n == -100) {
        Terminate(kMsgHttpBadReply, true);
      } else if (complete == -2) {
        // More body arrived than was announced. The length is cleared so that the owner does not
        // take the bytes for a result.
        if (m_pDataLength) {
          *m_pDataLength = 0;
        }
        Terminate(kMsgHttpConnectFailed, true);
        m_retryCount = 0;
      } else if (n >= 1) {
        // Only progress in the body beyond what earlier attempts reached earns
        // fresh attempts: a peer that hangs up at the same place every time
        // (after the headers, or after part of a body it sends from the start
        // again) must not be retried for ever.
        if (slot->bodyPos > slot->furthest) {
          slot->furthest = slot->bodyPos;
          m_retryCount = 0;
        }
        // The body of a redirect or an error page is not the reply.
        if (m_partial && slot->status >= 200 && slot->status < 300) {
          Post(1, kMsgHttpPartial, m_requestId);
        }
      } else if (n == 0 || n == -1) {
        Retry(slot, kMsgHttpReceiveFailed);
      } else {
        Terminate(kMsgHttpReceiveFailed, true);
      }
      return;
    }
    case kSockConnectFailed:
      Retry(slot, kMsgHttpConnectFailed);
      return;
    case kSockRecvFailed:
      Retry(slot, kMsgHttpReceiveFailed);
      return;
    case kSockSendTimeout:
      Retry(slot, kMsgHttpSendFailed);
      return;
    default:
      return;
  }
}

// Reads once from the slot, into the header buffer until the blank line is found and into the body
// afterwards. Returns Recv's result, or -100 when the reply is refused or does not fit, and -101
// when the slot is closing.
int CHttpClient::Receive(tagClientSocket* slot) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!slot->headerDone) {
    // A full buffer without the end of the headers is doubled, up to kMaxHeaderBytes. The test for
    // 0 or less also catches a buffer that could not be allocated.
    if (slot->headerLength == slot->headerCapacity) {
      int capacity = slot->headerCapacity * 2;
      if (capacity > kMaxHeaderBytes || capacity <= 0) {
        return -100;
      }
      auto* grown = static_cast<char*>(CVMem::Allocate(static_cast<size_t>(capacity)));
      if (!grown) {
        return -100;
      }
      std::memcpy(grown, slot->header, static_cast<size_t>(slot->headerLength));
      CVMem::Deallocate(slot->header);
      slot->header = grown;
      slot->headerCapacity = capacity;
    }
    if (slot->IsCloseRequested()) {
      return -101;
    }
    int n = slot->Recv(slot->header + slot->headerLength, slot->headerCapacity - slot->headerLength);
    if (n < 1) {
      return n;
    }
    // The blank line may be split between two reads, so the search goes back three bytes. If 100
    // bytes ended in CR LF CR, it starts at 97 and finds the match once the LF arrives.
    int from = slot->headerLength > 3 ? slot->headerLength - 3 : 0;
    slot->headerLength += n;
    for (int i = from; i + 4 <= slot->headerLength; ++i) {
      if (std::memcmp(slot->header + i, "\r\n\r\n", 4) != 0) {
        continue;
      }
      int end = i + 4;
      int extra = slot->headerLength - end;
      // Cuts the header off at its blank line; the extra bytes behind it are the start of the body
      // and are moved over below.
      slot->headerLength = end;
      slot->headerDone = 1;
      ParseHeaders(slot);
      // Chunked framing measures the body whatever Content-Length says: the
      // length of a relay that re-framed the reply is not the chunks'.
      CVString coding = ReplyHeader(slot, "transfer-encoding");
      coding.MakeLower();
      slot->chunked = coding.Compare("chunked") == 0;
      // Has to come before any body byte is stored: the check confirms that the reply belongs at
      // blockStart and that a stated total fits the buffer.
      if (!AcceptHeaders(slot)) {
        return -100;
      }
      if (slot->chunked) {
        if (Dechunk(slot, reinterpret_cast<const unsigned char*>(slot->header + end), extra) < 0) {
          return -100;
        }
      } else if (extra > slot->bufferSize - slot->bodyPos) {
        return -100;
      } else if (extra > 0) {
        std::memcpy(slot->data + slot->bodyPos, slot->header + end, static_cast<size_t>(extra));
        slot->bodyPos += extra;
      }
      // The first block of a fresh download starts the parallel slots.
      if (slot == &m_slots[0] && m_nextBlockStart == kBlockSize && slot->ranged) {
        int total = GetTotalLength(slot);
        for (int k = 1; k < 3 && total > m_nextBlockStart; ++k) {
          StartBlock(&m_slots[k]);
        }
      }
      break;
    }
    return n;
  }
  if (slot->IsCloseRequested()) {
    return -101;
  }
  if (slot->chunked) {
    // A full buffer may still have the last chunk's framing to come.
    unsigned char scratch[kChunkScratch];
    int n = slot->Recv(scratch, kChunkScratch);
    if (n > 0 && Dechunk(slot, scratch, n) < 0) {
      return -100;
    }
    return n;
  }
  // The buffer is full and the reply has not been found complete, so it is too large.
  if (slot->bodyPos >= slot->bufferSize) {
    return -100;
  }
  int n = slot->Recv(slot->data + slot->bodyPos, slot->bufferSize - slot->bodyPos);
  if (n > 0) {
    slot->bodyPos += n;
  }
  return n;
}

// Gives the slot the next range nobody has asked for. The start position and m_blocks advance
// together, which keeps the index of an entry equal to start / kBlockSize. The block's time is
// started here because StartGet does not do so for internal starts.
void CHttpClient::StartBlock(tagClientSocket* slot) {
  int start = m_nextBlockStart;
  m_nextBlockStart += kBlockSize;
  m_blocks.Add(0);
  slot->furthest = start;
  StartBlockTime(slot);
  // A copy is needed: StartGet takes the URL by reference and empties m_lastUrl before it reads
  // it.
  CVString url = m_lastUrl;
  int id = m_requestId;
  StartGet(url, id, m_progress, slot, start, Start::Internal);
}

// Checks the headers against the range that was asked for. Redirects and error statuses pass,
// since Finish deals with them. An unknown total is -1 and passes too; the body is then checked
// against the buffer as it arrives.
bool CHttpClient::AcceptHeaders(tagClientSocket* slot) {
  int status = slot->status;
  if (status == 206) {
    // A range must start where it was asked for and say how long it is.
    CVString range = ReplyHeader(slot, "content-range");
    int bytesAt = range.Find(VStr(u"bytes "));
    // "bytes " must stand at the very start, and the number after its 6 characters is the first
    // position sent: "bytes 1100-1999/5000" fits a blockStart of 1100.
    if (bytesAt != 0 || wide_atoi(range.GetBuffer() + 6) != slot->blockStart || GetContentLength(slot) < 0 ||
        range.Find(static_cast<unsigned short>('/')) < 0) {
      return false;
    }
    slot->ranged = true;
  } else if (status >= 200 && status < 300 && slot->blockStart != 0) {
    return false;  // the whole resource where a later range was asked for
  }
  return GetTotalLength(slot) <= slot->bufferSize;
}

// Names are stored in lower case because ReplyHeader looks them up that way. The buffer has no
// zero byte at its end, so the searches are bounded by length; atoi stops at the line end at the
// latest.
void CHttpClient::ParseHeaders(tagClientSocket* slot) {
  const char* h = slot->header;
  int length = slot->headerLength;
  const char* lineEnd = static_cast<const char*>(std::memchr(h, '\n', static_cast<size_t>(length)));
  const char* space = static_cast<const char*>(std::memchr(h, ' ', static_cast<size_t>(length)));
  // The status follows the first space, as in "HTTP/1.1 206 ...". A first line without a space
  // gives 0, which Finish treats as a failure.
  slot->status = space && (!lineEnd || space < lineEnd) ? std::atoi(space + 1) : 0;
  int pos = lineEnd ? static_cast<int>(lineEnd - h) + 1 : length;
  while (pos < length) {
    const char* line = h + pos;
    const char* nl = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(length - pos)));
    int lineLength = nl ? static_cast<int>(nl - line) : length - pos;
    int contentLength = lineLength > 0 && line[lineLength - 1] == '\r' ? lineLength - 1 : lineLength;
    const char* colon = static_cast<const char*>(std::memchr(line, ':', static_cast<size_t>(contentLength)));
    if (colon && colon > line) {
      CVString name = FromGbk(line, static_cast<int>(colon - line));
      name.MakeLower();
      const char* value = colon + 1;
      const char* valueEnd = line + contentLength;
      while (value < valueEnd && (*value == ' ' || *value == '\t')) {
        ++value;
      }
      while (valueEnd > value && (valueEnd[-1] == ' ' || valueEnd[-1] == '\t')) {
        --valueEnd;
      }
      slot->replyHeaders.SetAt(name, FromGbk(value, static_cast<int>(valueEnd - value)));
    }
    pos += lineLength + 1;
  }
}

CVString CHttpClient::ReplyHeader(tagClientSocket* slot, const char* name) const {
  CVString value;
  slot->replyHeaders.Lookup(Ascii(name), value);
  return value;
}

CVString CHttpClient::GetContentType(tagClientSocket* slot) const { return ReplyHeader(slot, "content-type"); }

// The size of the whole resource, -1 when unknown. For a range it is the number after the slash:
// "bytes 0-999/5000" gives 5000, although Content-Length is 1000. Content-Length counts only when
// the reply is not chunked.
int CHttpClient::GetTotalLength(tagClientSocket* slot) const {
  CVString range = ReplyHeader(slot, "content-range");
  int slash = range.ReverseFind(static_cast<unsigned short>('/'));
  if (slash >= 0) {
    return wide_atoi(range.GetBuffer() + slash + 1);
  }
  CVString length = slot->chunked ? CVString() : ReplyHeader(slot, "content-length");
  return length.IsEmpty() ? -1 : wide_atoi(length.GetBuffer());
}

int CHttpClient::GetContentLength(tagClientSocket* slot) {
  CVString length = ReplyHeader(slot, "content-length");
  slot->contentLength = length.IsEmpty() ? -1 : wide_atoi(length.GetBuffer());
  return slot->contentLength;
}

// Returns 1 when the whole resource is in the buffer, 0 when more is to come and -2 when the body
// is longer than announced. Along the way it updates the owner's length and may start the next
// block on this slot.
int CHttpClient::ParseReply(tagClientSocket* slot, bool atEnd) {
  if (!slot->headerDone) {
    return 0;
  }
  int length = GetContentLength(slot);
  int received = slot->bodyPos - slot->blockStart;
  // A whole reply sent in chunks ends with its last chunk, whatever length
  // it also claims.
  if (length < 0 || (slot->chunked && !slot->ranged)) {
    if (m_pDataLength) {
      *m_pDataLength = received;
    }
    if (slot->chunked) {
      // The framing is already off: complete once the last chunk ended.
      if (slot->chunkState == kChunkDone) {
        slot->SetState(kSockKeptAlive);
        return 1;
      }
      return 0;
    }
    // Without length or chunks the reply ends with the connection.
    return atEnd ? 1 : 0;
  }
  if (received > length) {
    return -2;
  }
  if (!slot->ranged) {
    // The whole reply in one piece.
    if (m_pDataLength) {
      *m_pDataLength = received;
    }
    if (received == length) {
      slot->SetState(kSockKeptAlive);
      return 1;
    }
    return 0;
  }
  // A chunked range also waits for its last chunk, as its closing framing may still be unread when
  // the data is all there.
  if (received == length && (!slot->chunked || slot->chunkState == kChunkDone)) {
    int block = slot->blockStart / kBlockSize;
    if (block < m_blocks.GetSize()) {
      // A resumed reply covers just the rest of its block. Were kBlockSize 1000, a reply that
      // resumed at 1100 and brought 900 bytes gives 900 + 100 = 1000, the full block.
      m_blocks[block] = received + slot->blockStart % kBlockSize;
    }
    slot->SetState(kSockKeptAlive);
    if (m_nextBlockStart < GetTotalLength(slot)) {
      StartBlock(slot);
    }
  }
  // Adds up the finished blocks from the start to the first gap, then this slot's part if it is
  // filling that gap. With blocks of 1000 recorded as 1000, 0, 1000 and this slot at 1400, the
  // result is 1400; the third block counts once the second is complete.
  int contiguous = 0;
  int k = 0;
  while (k < m_blocks.GetSize() && m_blocks[k] > 0) {
    contiguous += m_blocks[k++];
  }
  if (slot->blockStart / kBlockSize == k && slot->headerDone) {
    contiguous += slot->bodyPos - kBlockSize * k;
  }
  if (m_pDataLength) {
    *m_pDataLength = contiguous;
  }
  int total = GetTotalLength(slot);
  // Whichever slot closes the last gap completes the download, not necessarily the one with the
  // last block.
  if (contiguous == total) {
    slot->SetState(kSockKeptAlive);
    return 1;
  }
  return 0;
}

// Goes through the framing with its state kept in the slot, so a read may end anywhere, even
// inside a size line. "5", CR LF, "hello", CR LF, "0", CR LF, CR LF stores five bytes and ends in
// kChunkDone. Returns -1 for broken framing, trailer fields or data beyond the buffer.
int CHttpClient::Dechunk(tagClientSocket* slot, const unsigned char* bytes, int n) {
  if (!slot->data) {
    return -1;
  }
  for (int i = 0; i < n; ++i) {
    const unsigned char c = bytes[i];
    switch (slot->chunkState) {
      case kChunkSize: {
        // A size line needs at least one digit: a CR without any goes on to HexValue and is
        // refused.
        if (c == '\r' && slot->chunkDigits > 0) {
          slot->chunkState = kChunkSizeEnd;
          break;
        }
        const int value = HexValue(c);
        if (value < 0 || ++slot->chunkDigits > 8) {
          return -1;
        }
        // Digits arrive from the highest down: "1a" gives 1, then 1 * 16 + 10 = 26.
        slot->chunkLeft = slot->chunkLeft * 16 + value;
        break;
      }
      case kChunkSizeEnd:
        if (c != '\n') {
          return -1;
        }
        slot->chunkDigits = 0;
        slot->chunkState = slot->chunkLeft == 0 ? kChunkLastCR : kChunkData;
        break;
      case kChunkData: {
        // Takes what is left of the chunk or of this read, whichever is less; the remainder of the
        // chunk follows with the next read.
        const int take = static_cast<int>(std::min<long long>(slot->chunkLeft, n - i));
        if (take > slot->bufferSize - slot->bodyPos) {
          return -1;
        }
        std::memcpy(slot->data + slot->bodyPos, bytes + i, static_cast<size_t>(take));
        slot->bodyPos += take;
        slot->chunkLeft -= take;
        // One less than was taken, since the loop itself advances by one.
        i += take - 1;
        if (slot->chunkLeft == 0) {
          slot->chunkState = kChunkDataCR;
        }
        break;
      }
      case kChunkDataCR:
      case kChunkLastCR:
        if (c != '\r') {
          return -1;
        }
        // Relies on the order of ChunkState, where each of the two CR states is directly followed
        // by its LF state.
        ++slot->chunkState;
        break;
      case kChunkDataLF:
        if (c != '\n') {
          return -1;
        }
        slot->chunkState = kChunkSize;
        break;
      case kChunkLastLF:
        if (c != '\n') {
          return -1;
        }
        slot->chunkState = kChunkDone;
        break;
      default:
        return -1;  // bytes after the last chunk
    }
  }
  return 0;
}

// Unpacks the finished download in place. It can only run on the complete buffer, as the blocks
// together form one gzip image. Returns 0 also when there is nothing to unpack, -1 when decoding
// fails.
int CHttpClient::DecodeGzip(tagClientSocket* slot) {
  CVString coding = ReplyHeader(slot, "content-encoding");
  coding.MakeLower();
  if (coding.Compare("gzip") != 0 || !m_pData || !m_pDataLength || *m_pDataLength == 0) {
    return 0;
  }
  unsigned char* decoded = nullptr;
  int length = 0;
  // The output is capped at the owner's buffer size, so the copy back fits. It needs a block of
  // its own because the input still occupies the owner's buffer.
  if (!GunzipToBuffer(m_pData, *m_pDataLength, &decoded, &length, m_nBufferSize)) {
    return -1;
  }
  std::memset(m_pData, 0, static_cast<size_t>(m_nBufferSize));
  std::memcpy(m_pData, decoded, static_cast<size_t>(length));
  CVMem::Deallocate(decoded);
  *m_pDataLength = length;
  return 0;
}

// Recognises a small markup page that a proxy sends instead of the resource and that only
// forwards. Type, size and first character are tested before anything is parsed, which keeps
// ordinary downloads away from the parser.
bool CHttpClient::IsGatewayPage(tagClientSocket* slot) const {
  int total = GetTotalLength(slot);
  int length = m_pDataLength ? *m_pDataLength : 0;
  if (GetContentType(slot).Find(VStr(u"text")) < 0 || total > kMaxGatewayPage || length <= 0 ||
      length > kMaxGatewayPage || m_pData[0] != '<') {
    return false;
  }
  tagMarkupNode* tree = ParseMarkup(FromGbk(reinterpret_cast<const char*>(m_pData), length));
  const tagMarkupNode* node = tree ? tree->next : nullptr;
  while (node && node->type != kMarkupElement) {
    node = node->next;
  }
  bool gateway = false;
  const tagMarkupNode* child = node ? node->child : nullptr;
  while (child && !gateway) {
    if (SameName(child, kMarkupElement, u"wml")) {
      child = child->child;  // entered; an empty wml ends the search
      continue;
    }
    gateway = SameName(child, kMarkupElement, u"card") && IsGatewayCard(child);
    child = child->next;
  }
  FreeMarkupTree(tree);
  return gateway;
}

// Does not follow a redirect itself: it stores the target for Resend, posts kMsgHttpAskAgain and
// returns 1. Returns 0 for an ordinary reply and -1 when Location is missing or the limit is
// passed; kMaxRedirects hops are allowed, and the next one fails.
int CHttpClient::CheckRedirect(tagClientSocket* slot) {
  // Every status that names the resource's place in Location: a relay may
  // answer with any of them, and refusing all but 302 would lose the reply.
  const int status = slot->status;
  if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
    CVString location = ReplyHeader(slot, "location");
    if (location.IsEmpty() || ++m_redirects > kMaxRedirects) {
      return -1;
    }
    m_redirectUrl = location;
    Terminate(kMsgHttpAskAgain, false);
    return 1;
  }
  if (!m_proxyHost.IsEmpty() && IsGatewayPage(slot)) {
    if (++m_redirects > kMaxRedirects) {
      return -1;
    }
    // The page came in place of the resource, so the same URL is to be asked for again.
    m_redirectUrl = m_lastUrl;
    Terminate(kMsgHttpAskAgain, false);
    return 1;
  }
  return 0;
}

void CHttpClient::Finish(tagClientSocket* slot) {
  // Decoding comes before the redirect check, because IsGatewayPage reads the buffer as text.
  if (DecodeGzip(slot) < 0) {
    Terminate(kMsgHttpBadReply, true);
    return;
  }
  int redirect = CheckRedirect(slot);
  if (redirect == 1) {
    return;
  }
  if (redirect < 0 || slot->status < 200 || slot->status >= 300) {
    // Error pages, redirects that lead nowhere and endless redirects are
    // failures, never downloads.
    Terminate(kMsgHttpBadReply, true);
    return;
  }
  m_retryCount = 0;
  // Closes this slot alone. Close(nullptr) would set m_finished, and Terminate would then return
  // without posting the completion.
  Close(slot);
  Terminate(kMsgHttpComplete, false);
}

// ---- registry ----

int HttpClientMapInit() {
  CVGlobalMan* man = GetGlobalManPtr();
  if (!man) {
    return 0;
  }
  std::lock_guard<std::mutex> lock(g_registryLock);
  if (!man->GetSlot(kSlotHttpClients)) {
    man->SetSlot(kSlotHttpClients, VNew<CVMapWordToPtr>());
  }
  return man->GetSlot(kSlotHttpClients) ? 1 : 0;
}

// Callers hold g_registryLock for as long as they use the map, since HttpClientMapDestroy deletes
// it under that lock.
static CVMapWordToPtr* Registry() {
  CVGlobalMan* man = GetGlobalManPtr();
  return man ? static_cast<CVMapWordToPtr*>(man->GetSlot(kSlotHttpClients)) : nullptr;
}

// The first client to register a type keeps it; a second one gets 0. The map holds plain pointers
// and does not own the clients, so each must be removed before it goes away.
int HttpClientMapAdd(int type, CHttpClient* client) {
  std::lock_guard<std::mutex> lock(g_registryLock);
  CVMapWordToPtr* map = Registry();
  void* existing = nullptr;
  if (!map || !client || map->Lookup(static_cast<unsigned short>(type), existing)) {
    return 0;
  }
  return map->SetAt(static_cast<unsigned short>(type), client);
}

int HttpClientMapRemove(int type) {
  std::lock_guard<std::mutex> lock(g_registryLock);
  CVMapWordToPtr* map = Registry();
  return map ? map->RemoveKey(static_cast<unsigned short>(type)) : 0;
}

// Asks the clients registered under types 0 to 12; one with a higher type is not considered.
int HttpClientMapIsBusy() {
  std::lock_guard<std::mutex> lock(g_registryLock);
  CVMapWordToPtr* map = Registry();
  for (int type = 0; map && type <= 12; ++type) {
    void* client = nullptr;
    if (map->Lookup(static_cast<unsigned short>(type), client) && client &&
        static_cast<CHttpClient*>(client)->IsBusy(nullptr)) {
      return 1;
    }
  }
  return 0;
}

// Deletes the map but not the clients in it. Clearing the slot makes later lookups find no
// registry instead of a deleted one.
void HttpClientMapDestroy() {
  CVGlobalMan* man = GetGlobalManPtr();
  if (!man) {
    return;
  }
  std::lock_guard<std::mutex> lock(g_registryLock);
  VDelete(static_cast<CVMapWordToPtr*>(man->GetSlot(kSlotHttpClients)));
  man->SetSlot(kSlotHttpClients, nullptr);
}

}  // namespace mapengine
