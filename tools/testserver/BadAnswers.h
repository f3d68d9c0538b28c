#pragma once

// The answers of a server on a bad day, or of something in its way: each a
// handler of the test server that answers any request so. A client that is
// not bounded still gets an end: a trickle stops after trickleFor, a flood
// after floodBytes, so a test of such a client fails instead of hanging.

#include <string>

#include "tools/testserver/TestServer.h"

namespace testserver {

enum class BadAnswer {
    Trickle,           // a 200 head announcing 64 KiB, then one byte every trickleGap
    Stall,             // a 200 head announcing 64 KiB and a few of its bytes, then silence
    Cut,               // half the announced body, then the connection closes
    EndlessChunks,     // chunked, 64 KiB chunks that never end with the last one
    Oversized,         // a Content-Length of floodBytes, and the bytes to match
    GzipBomb,          // "Content-Encoding: gzip": a small body inflating to bombBytes of zeros
    SignInPage,        // 200 "text/html": a network's sign-in page where the reply belongs
    RedirectToSignIn,  // 302 to a sign-in page on another host ("localhost": this same server, which serves it)
    RedirectHere,      // 302 to a sign-in page on the host asked ("/login"), as a portal answering in its name does
};

struct BadAnswerOptions {
    Millis trickleGap{50};
    Millis trickleFor{30000};
    size_t floodBytes = size_t{192} << 20;
    size_t bombBytes = size_t{512} << 20;
};

const char *nameOf(BadAnswer answer);

// The handler's body: answers the request as the day says.
void answerBadly(BadAnswer answer, const Request &request, Connection &connection, const BadAnswerOptions &options = {});

// The gzip form of `size` zero bytes (made once per size and kept).
const std::string &gzipOfZeros(size_t size);

} // namespace testserver
