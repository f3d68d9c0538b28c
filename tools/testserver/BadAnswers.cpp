/*
 * Produces HTTP answers that a robust client has to survive: slow, stalled, truncated, flooding,
 * hugely compressed, or replaced by a sign-in page. One switch picks the behaviour and writes
 * either raw header text, where the announced length must differ from what follows or be
 * controlled exactly, or a complete response through the connection. Floods stop as soon as a
 * flush fails, and compressed bodies are built once per size and shared by later requests.
 */
#include "tools/testserver/BadAnswers.h"

#include <zlib.h>

#include <chrono>
#include <map>
#include <mutex>

namespace testserver {

namespace {

constexpr size_t kFloodChunk = 64 * 1024;
// What a trickle or a stall announces: a length any client takes.
constexpr size_t kPlausibleLength = 64 * 1024;
const char *const kSignInPage =
    "<!DOCTYPE html>\n<html><head><title>Welcome aboard</title></head>"
    "<body><form action=\"/login\" method=\"post\">Accept the terms to use the network "
    "<input type=\"submit\" value=\"Connect\"></form></body></html>\n";

// Sends `total` filler bytes in pieces until done or the peer is gone.
void flood(Connection &c, size_t total, bool chunked) {
    const std::string piece(kFloodChunk, 'x');
    // The chunked form sends whole pieces, so its total rounds up: 100000 bytes go out as two
    // chunks of 65536. The plain form trims the last piece to 34464, because the body must match
    // its Content-Length.
    for (size_t sent = 0; sent < total; sent += piece.size()) {
        if (chunked) {
            c.writeChunk(piece);
        } else {
            c.write(std::string_view(piece).substr(0, std::min(piece.size(), total - sent)));
        }
        if (!c.flush()) {
            return;
        }
    }
}

// The sign-in page's address, on another host than the one asked (the
// loopback address by its name) but this same server, so that a client
// that follows it never leaves the machine.
std::string signInPageOf(const Request &request) {
    const std::string host = request.headers.get("Host").value_or("");
    const size_t colon = host.rfind(':');
    const std::string port = colon == std::string::npos || host.back() == ']' ? "" : host.substr(colon);
    return "http://localhost" + port + "/login";
}

} // namespace

const char *nameOf(BadAnswer answer) {
    switch (answer) {
    case BadAnswer::Trickle: return "trickle";
    case BadAnswer::Stall: return "stall";
    case BadAnswer::Cut: return "cut";
    case BadAnswer::EndlessChunks: return "chunked without end";
    case BadAnswer::Oversized: return "oversized";
    case BadAnswer::GzipBomb: return "gzip bomb";
    case BadAnswer::SignInPage: return "sign-in page";
    case BadAnswer::RedirectToSignIn: return "redirect to a sign-in page";
    case BadAnswer::RedirectHere: return "redirect to a sign-in page on the host asked";
    }
    // Reached only by a value outside the enumerators; leaving out a default label lets compilers
    // warn when a new one has no name.
    return "?";
}

const std::string &gzipOfZeros(size_t size) {
    static std::mutex lock;
    static std::map<size_t, std::string> made;
    std::lock_guard hold(lock);
    // An empty string marks a size not made yet, since even zero input yields a gzip header and
    // trailer. Entries are never erased and map nodes do not move, so the returned reference stays
    // valid after the lock is released.
    std::string &out = made[size];
    if (!out.empty()) {
        return out;
    }
    z_stream s{};
    // Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own.
    deflateInit2(&s, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const std::string zeros(1 << 20, '\0');
    unsigned char buffer[1 << 16];
    // The same 1 MiB of zeros is fed repeatedly, so a large size needs no equally large input. For
    // 1.5 MiB the first pass takes 1 MiB without flushing and the second takes 512 KiB with
    // Z_FINISH.
    for (size_t left = size;;) {
        const size_t take = std::min(left, zeros.size());
        left -= take;
        s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.data()));
        s.avail_in = static_cast<uInt>(take);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int status = Z_OK;
        // A completely filled buffer may mean more output is pending, so deflate is called again
        // until it leaves room.
        do {
            s.next_out = buffer;
            s.avail_out = sizeof buffer;
            status = deflate(&s, flush);
            out.append(reinterpret_cast<const char *>(buffer), sizeof buffer - s.avail_out);
        } while (s.avail_out == 0);
        if (left == 0 && status == Z_STREAM_END) {
            break;
        }
    }
    deflateEnd(&s);
    return out;
}

void answerBadly(BadAnswer answer, const Request &request, Connection &c, const BadAnswerOptions &options) {
    c.setKeepAlive(false);
    const auto head = [](size_t length) {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(length) +
               "\r\nConnection: close\r\n\r\n";
    };
    switch (answer) {
    case BadAnswer::Trickle: {
        c.write(head(kPlausibleLength));
        const auto until = std::chrono::steady_clock::now() + options.trickleFor;
        while (std::chrono::steady_clock::now() < until) {
            c.write("x");
            // A failed flush or delay ends the trickle early, without waiting for the deadline.
            if (!c.flush() || !c.delay(options.trickleGap)) {
                return;
            }
        }
        return c.close();
    }
    case BadAnswer::Stall:
        c.write(head(kPlausibleLength) + "xxxx");
        c.stall();
        return;
    case BadAnswer::Cut:
        // Half of the announced 4096 bytes are sent, so only the length tells the client that the
        // body is incomplete.
        c.write("HTTP/1.1 200 OK\r\nContent-Length: 4096\r\nConnection: close\r\n\r\n" + std::string(2048, 'x'));
        return c.close();
    case BadAnswer::EndlessChunks:
        c.write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n"
                "Connection: close\r\n\r\n");
        // No terminating zero-length chunk is written here before the close.
        flood(c, options.floodBytes, true);
        return c.close();
    case BadAnswer::Oversized:
        c.write(head(options.floodBytes));
        flood(c, options.floodBytes, false);
        return c.close();
    case BadAnswer::GzipBomb: {
        const std::string &bomb = gzipOfZeros(options.bombBytes);
        c.send(200, bomb, {{"Content-Encoding", "gzip"}, {"Content-Type", "application/octet-stream"}});
        return c.close();
    }
    case BadAnswer::SignInPage:
        c.send(200, kSignInPage, {{"Content-Type", "text/html; charset=utf-8"}});
        return c.close();
    case BadAnswer::RedirectToSignIn:
    case BadAnswer::RedirectHere:
        // The sign-in page's own address (directly, through a proxy or a relay) gets the page.
        if (request.target.find("login") != std::string::npos) {
            // Without this a client following the redirect would be redirected again and again.
            // The nested call takes the page case, so it goes no deeper.
            return answerBadly(BadAnswer::SignInPage, request, c, options);
        }
        // The relative form resolves against the host the client asked, while the absolute one
        // moves it to another host name.
        c.send(302, kSignInPage,
               {{"Location", answer == BadAnswer::RedirectHere ? std::string("/login") : signInPageOf(request)},
                {"Content-Type", "text/html; charset=utf-8"}});
        return c.close();
    }
}

} // namespace testserver
